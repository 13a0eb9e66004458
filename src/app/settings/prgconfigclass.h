#pragma once

#include "foundation/strstorew.h"

#include <cstdint>

// The editor font as the settings keep it.
struct EditorFontSettings
{
    // style bits, in the low byte.
    static constexpr uint8_t kBold = 1;
    static constexpr uint8_t kItalic = 2;
    static constexpr uint8_t kUnderline = 4;
    static constexpr uint8_t kStrikeOut = 8;

    StrStoreW name; // empty until the settings reader supplies one
    int32_t size = 10;
    uint8_t style = 0;
};

// The persistent editor preferences. Dialogs edit a copy and assign it back on
// OK. Field names are the registry value names; colours are 0x00BBGGRR.
class prgconfigclass
{
public:
    prgconfigclass();
    prgconfigclass(const prgconfigclass &source);
    prgconfigclass &operator=(const prgconfigclass &source);

    uint32_t Flags40 = 0x3ff003fd;
    uint32_t PrintFlags = 0xffff;
    int32_t RightMargin = 80;
    int32_t SaveFileFormat = 2; // 1 CR LF, 2 LF (new documents on Linux), 3 CR
    int32_t DocChangeAction = 1;
    int32_t EditorFocusTime = 500; // milliseconds
    StrStoreW DefaultFileExtension;
    int32_t TabWidth = 4;
    int32_t IndentWidth = 1;
    EditorFontSettings editorFont;
    StrStoreW ScratchPad1FileV150;
    StrStoreW ScratchPad2FileV150;
    StrStoreW BrowserPreviewExtensions;
    uint32_t EditorBackgroundColor = 0xffffff;
    uint32_t EditorFontColor = 0x800000;
    uint32_t EditorLineNumberColor = 0;
    uint32_t EditorSelectedLineBgColor = 0xcefffc;
    uint32_t EditorFocusLineBgColor = 0x008000;
    StrStoreW NoExtensionFileTypeID;
};

// The editor font's name when the settings hold none: a monospaced family that
// is installed, preferring the designed one.
StrStoreW defaultEditorFontName();
