#pragma once

#include <cstdint>

// The bits of prgconfigclass::Flags40, the editor options' word (value "Flags40" under
// Editor\Options). Not the interface word of the same value name: that is
// InterfaceFlags40. A set bit means on.
struct OptionsFlags40
{
    static constexpr uint32_t kDropUseValidator = 0x1; // files dropped on the drop window
    static constexpr uint32_t kDropUseTool = 0x2;      // the default tool on dropped files
    static constexpr uint32_t kSaveBeforeExternal = 0x800; // no question before an outside program
    static constexpr uint32_t kMessageLineHighlighting = 0x20000000;

    uint32_t word = 0;

    constexpr bool has(uint32_t bit) const { return (word & bit) != 0; }
    constexpr bool messageLineHighlighting() const { return has(kMessageLineHighlighting); }
};
