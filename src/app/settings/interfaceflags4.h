/*
 * Names bits of one 32-bit settings word, with has() as the single test behind the named readers.
 * The word starts at 0, so all readers answer false until a caller fills it in.
 */
#pragma once

#include <cstdint>

// The bits of interfaceclass::Flags4 (value "Flags4" under Editor\Interface).
struct InterfaceFlags4
{
    static constexpr uint32_t kDragAndDropMenu = 0x1;
    static constexpr uint32_t kToolbarsLocked = 0x4;
    // Has no reader below, like kKeepProgressOnTop and kDefaultToHttp11; these three are tested
    // with has().
    static constexpr uint32_t kCloseProgressWhenDone = 0x8; // the web fetch's progress window
    static constexpr uint32_t kShell2Panel = 0x10;
    static constexpr uint32_t kLargerResultsFont = 0x40;
    static constexpr uint32_t kFoldBar = 0x400;
    static constexpr uint32_t kBookmarkBar = 0x800;
    static constexpr uint32_t kCaretLineHighlight = 0x100000;
    static constexpr uint32_t kKeepProgressOnTop = 0x200000;
    static constexpr uint32_t kShell1Panel = 0x01000000;
    static constexpr uint32_t kMainPageTabs = 0x02000000;
    static constexpr uint32_t kTagsMenu = 0x08000000;
    static constexpr uint32_t kDefaultToHttp11 = 0x20000000; // open from the web

    uint32_t word = 0;

    // The result is compared with 0 instead of being narrowed, so high bits count as well:
    // 0x08000000 in word makes has(kTagsMenu) true.
    constexpr bool has(uint32_t bit) const { return (word & bit) != 0; }
    constexpr bool dragAndDropMenu() const { return has(kDragAndDropMenu); }
    constexpr bool toolbarsLocked() const { return has(kToolbarsLocked); }
    constexpr bool shell2Panel() const { return has(kShell2Panel); }
    constexpr bool largerResultsFont() const { return has(kLargerResultsFont); }
    constexpr bool foldBar() const { return has(kFoldBar); }
    constexpr bool bookmarkBar() const { return has(kBookmarkBar); }
    constexpr bool caretLineHighlight() const { return has(kCaretLineHighlight); }
    constexpr bool shell1Panel() const { return has(kShell1Panel); }
    constexpr bool mainPageTabs() const { return has(kMainPageTabs); }
    constexpr bool tagsMenu() const { return has(kTagsMenu); }
};
