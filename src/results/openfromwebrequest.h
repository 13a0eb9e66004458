#pragma once

#include "foundation/strstorew.h"

#include <memory>

class fileinfoextraclass;

// The dialog's fields as OK left them.
struct OpenFromWebFields
{
    StrStoreW url;
    StrStoreW agent;
    StrStoreW postData;
    StrStoreW acceptLanguage;
    StrStoreW userName;
    StrStoreW password; // never logged or shown
    bool useCredentials = false;
    bool http11 = true;
    bool setsCookieBit = true; // false for a Batch Wizard target: the request keeps its own
    bool cookiesEnabled = false;
};

// The address as OK leaves it: blanks trimmed, and "http://" put before it unless its first
// four characters are "http" in any case.
StrStoreW normalizedWebAddress(const StrStoreW &typed);

// A new request from the fields: the pooled agent (none for "(not specified)" in any case),
// POST data unless "(none)", the Accept-Language, the credentials and the flag bits.
std::unique_ptr<fileinfoextraclass> buildWebRequest(const OpenFromWebFields &fields);
