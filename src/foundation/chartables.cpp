#include "foundation/chartables.h"

#include <algorithm>
#include <array>
#include <span>

namespace {

std::span<const CodePointRange> allowedRanges()
{
    static const std::span<const CodePointRange> ranges = [] {
        size_t count = 0;
        while (kAllowedCodePointRanges[count].first != 0 || kAllowedCodePointRanges[count].last != 0)
            ++count;
        return std::span<const CodePointRange>(kAllowedCodePointRanges, count);
    }();
    return ranges;
}

const std::array<uint8_t, kAllowedTableSize> &allowedTable()
{
    static const std::array<uint8_t, kAllowedTableSize> table = [] {
        std::array<uint8_t, kAllowedTableSize> built{};
        for (uint32_t cp = 0; cp < kAllowedTableSize; ++cp)
            built[cp] = isAllowedCodePoint(cp) ? 1 : 0;
        return built;
    }();
    return table;
}

const std::array<uint8_t, kControlTableSize> &controlTable()
{
    static const std::array<uint8_t, kControlTableSize> table = [] {
        std::array<uint8_t, kControlTableSize> built{};
        for (uint32_t cp = 0; cp < 0x20; ++cp)
            built[cp] = (cp == 0x09 || cp == 0x0A || cp == 0x0C) ? 0 : 1;
        built[0x7F] = 1;
        return built;
    }();
    return table;
}

} // namespace

void initCharacterTables()
{
    allowedTable();
    controlTable();
}

bool isAllowedCodePoint(uint32_t cp)
{
    const std::span<const CodePointRange> ranges = allowedRanges();
    // The first range whose last value is at or above cp.
    const auto found = std::lower_bound(
        ranges.begin(), ranges.end(), cp,
        [](const CodePointRange &range, uint32_t wanted) { return range.last < wanted; });
    return found != ranges.end() && found->first <= cp;
}

const uint8_t *allowedCharacterTable()
{
    return allowedTable().data();
}

const uint8_t *controlCharacterTable()
{
    return controlTable().data();
}
