#pragma once

#include <cstdint>

// The bits of interfaceclass::Flags40, the interface word (value "Flags40" under
// Editor\Interface). The editor options keep a word of the same value name under
// Editor\Options: that one is OptionsFlags40. A set bit means on.
struct InterfaceFlags40
{
    static constexpr uint32_t kResultsInFullScreen = 0x1; // the results pane may stay
    static constexpr uint32_t kWordWrap = 0x2;
    static constexpr uint32_t kMainToolbar = 0x4;
    static constexpr uint32_t kStatusBar = 0x8;
    static constexpr uint32_t kLineNumbers = 0x80;
    static constexpr uint32_t kGutter = 0x100; // kept for its button only
    static constexpr uint32_t kRightMarginLine = 0x200;
    static constexpr uint32_t kResultsPane = 0x400;
    static constexpr uint32_t kFullScreen = 0x800;
    static constexpr uint32_t kDragDropWindow = 0x1000; // the floating drop window is shown
    static constexpr uint32_t kMaximized = 0x4000;
    static constexpr uint32_t kSplitView = 0x8000;
    static constexpr uint32_t kCursorBoundToCharacters = 0x20000;
    static constexpr uint32_t kWebBrowser = 0x100000;
    static constexpr uint32_t kWrapAtRightMargin = 0x200000;
    static constexpr uint32_t kHorizontalSplit = 0x400000; // views above each other
    static constexpr uint32_t kAutoIndent = 0x800000;
    static constexpr uint32_t kBackspaceUnindents = 0x04000000;
    static constexpr uint32_t kTabInsertsTab = 0x20000000;

    uint32_t word = 0;

    constexpr bool has(uint32_t bit) const { return (word & bit) != 0; }
    constexpr bool resultsInFullScreen() const { return has(kResultsInFullScreen); }
    constexpr bool wordWrap() const { return has(kWordWrap); }
    constexpr bool mainToolbar() const { return has(kMainToolbar); }
    constexpr bool statusBar() const { return has(kStatusBar); }
    constexpr bool lineNumbers() const { return has(kLineNumbers); }
    constexpr bool gutter() const { return has(kGutter); }
    constexpr bool rightMarginLine() const { return has(kRightMarginLine); }
    constexpr bool resultsPane() const { return has(kResultsPane); }
    constexpr bool fullScreen() const { return has(kFullScreen); }
    constexpr bool maximized() const { return has(kMaximized); }
    constexpr bool splitView() const { return has(kSplitView); }
    constexpr bool cursorBoundToCharacters() const { return has(kCursorBoundToCharacters); }
    constexpr bool webBrowser() const { return has(kWebBrowser); }
    constexpr bool wrapAtRightMargin() const { return has(kWrapAtRightMargin); }
    constexpr bool horizontalSplit() const { return has(kHorizontalSplit); }
    constexpr bool autoIndent() const { return has(kAutoIndent); }
    constexpr bool backspaceUnindents() const { return has(kBackspaceUnindents); }
    constexpr bool tabInsertsTab() const { return has(kTabInsertsTab); }
};
