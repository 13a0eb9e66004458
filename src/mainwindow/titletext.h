#pragma once

#include "foundation/strstorew.h"

// The product part of the main window's title.
constexpr const char16_t *kProductTitle = u"Tessaline Pro v15.04";
// Shown while the program shuts down, when no title is built.
constexpr const char16_t *kShuttingDownTitle = u"[shutting down]";

// What the title tells of the current document.
struct TitleDocument
{
    const char16_t *name = nullptr; // path or address; null or empty: none is shown
    bool modified = false;
    bool readOnly = false;
};

// "Tessaline Pro v15.04 - /site/index.html** - [READ-ONLY]"; the product title alone without
// a document.
StrStoreW buildTitleText(const TitleDocument *document);
