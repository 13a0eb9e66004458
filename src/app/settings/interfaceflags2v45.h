/*
 * Names single bits of one 32-bit settings word and gives each a yes-or-no reader. Every reader
 * goes through has(), so a word of 0x10008 answers true for specialSymbols() and linkInfoPanel()
 * and false for the other three. There are no setters: a caller changes word directly.
 */
#pragma once

#include <cstdint>

// The bits of interfaceclass::Flags2V45 (value "Flags2V45" under Editor\Interface).
struct InterfaceFlags2V45
{
    static constexpr uint32_t kSpecialSymbols = 0x8; // tabs, spaces and line ends
    static constexpr uint32_t kShellDynamicRefresh = 0x100;
    static constexpr uint32_t kLinkInfoPanel = 0x10000;
    static constexpr uint32_t kNavigateBrowserOnEveryShow = 0x40000;
    static constexpr uint32_t kEditorToolbar = 0x08000000;

    uint32_t word = 0;

    constexpr bool has(uint32_t bit) const { return (word & bit) != 0; }
    constexpr bool specialSymbols() const { return has(kSpecialSymbols); }
    constexpr bool shellDynamicRefresh() const { return has(kShellDynamicRefresh); }
    constexpr bool linkInfoPanel() const { return has(kLinkInfoPanel); }
    constexpr bool navigateBrowserOnEveryShow() const { return has(kNavigateBrowserOnEveryShow); }
    constexpr bool editorToolbar() const { return has(kEditorToolbar); }
};
