#pragma once

#include "foundation/strstorew.h"

#include <cstdint>

class fileinfoclass;
class fileinfoextraclass;

// A request to open or create a document in a tab: a file name or a web request,
// where to return the new document, a code page and open flags.
class AddNewFileTabParmClass
{
public:
    static constexpr uint32_t kOpenFromCommand = 16;

    int tabBar = -1;                       // the bar that gets the tab (0 or 1); -1 the current
    StrStoreW fileName;                    // empty: a new document
    fileinfoextraclass *request = nullptr; // not owned; the web request, null for files
    fileinfoclass **result = nullptr;      // not owned; receives the new document when set
    int32_t codePage = -1;                 // -1: detect
    uint32_t openFlags = 0;
};
