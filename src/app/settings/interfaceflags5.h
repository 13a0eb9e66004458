#pragma once

#include <cstdint>

// The bits of interfaceclass::Flags5 (value "Flags5" under Editor\Interface).
struct InterfaceFlags5
{
    static constexpr uint32_t kMultiLineTabs = 0x4000;
    static constexpr uint32_t kLinesColouredOnlyWithResults = 0x10000;
    static constexpr uint32_t kDynamicHelp = 0x1000;
    // The web browser: no script error messages; the library maps preview addresses; only the
    // navigated address is mapped (clear: the page's internal links too).
    static constexpr uint32_t kBrowserSilent = 0x1;
    static constexpr uint32_t kPathMapping = 0x400;
    static constexpr uint32_t kMapNavigatedUrlOnly = 0x800;

    uint32_t word = 0;

    constexpr bool has(uint32_t bit) const { return (word & bit) != 0; }
    constexpr bool multiLineTabs() const { return has(kMultiLineTabs); }
    constexpr bool linesColouredOnlyWithResults() const
    {
        return has(kLinesColouredOnlyWithResults);
    }
    constexpr bool dynamicHelp() const { return has(kDynamicHelp); }
};
