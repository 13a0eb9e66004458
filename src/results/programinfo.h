#pragma once

#include "foundation/strstorew.h"

// What Help > Copy Program Info reports, gathered before the text is made.
struct ProgramInfoValues
{
    StrStoreW platform;
    StrStoreW libraryVersion; // empty without the library
    StrStoreW date;
    StrStoreW time;
    StrStoreW dialogVersion;  // the toolkit's
    StrStoreW spellerVersion; // empty: no spell checker, and no line for it
    StrStoreW connection;     // "LAN", "Modem", "None" or "Unknown"
    StrStoreW computerName;
    StrStoreW systemName;
    int pixelsPerInch = 96;
    StrStoreW appDataFolder;
    StrStoreW docFolder;
    StrStoreW installFolder;
    StrStoreW tempFolder;
    StrStoreW messageWindowName;
    StrStoreW browserSourceFile;
    bool updateReady = false;
    StrStoreW updateFileName; // only read when updateReady
};

// The troubleshooting report: fixed labels in a fixed order, each with its value.
StrStoreW programInfoText(const ProgramInfoValues &values);
// The values of this run.
ProgramInfoValues collectProgramInfo();
// Help > Copy Program Info: the report onto the clipboard, then a box that says so.
void CopyProgramInfoToClipboardClick();
