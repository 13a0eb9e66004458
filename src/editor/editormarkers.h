#pragma once

#include <QColor>

#include <cstdint>

// Line markers and indicators of the editor's documents. Which lines carry them belongs to the
// document (all its views show the same); how they look belongs to each view.
struct EditorMarkers
{
    static constexpr int kBookmark = 0;      // named line bookmarks, in the bookmark margin
    static constexpr int kLineMarkFirst = 1; // line-mark kind k is marker k: 1 error,
    static constexpr int kLineMarkLast = 3;  // 2 warning, 3 any other message
    static constexpr int kFlash = 4;         // a line briefly flashed in one view
    // Text colours over marked and flashed lines: indicator kTextFirst - 1 + kind, and kFlashText.
    static constexpr int kTextFirst = 9;
    static constexpr int kFlashText = 12;
    static constexpr int kHighlight = 13; // the characters a message points at
};

// A line's colours while marked or flashed, as 0x00BBGGRR colour values.
struct LineColours
{
    uint32_t background;
    uint32_t text;
};

// The colours of a line-mark kind: errors white on maroon, warnings black on yellow, other
// messages white on navy.
LineColours lineMarkColours(int kind);
// A 0x00BBGGRR colour value as a QColor.
QColor colourFromBgr(uint32_t value);
// A QColor as a 0x00BBGGRR colour value.
uint32_t bgrFromColour(const QColor &colour);
