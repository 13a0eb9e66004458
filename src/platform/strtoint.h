#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The class library's whole-text integer conversion: leading blanks, an
// optional sign, then decimal digits or a "$", "0x" or "x" hex prefix and hex
// digits, and nothing after them. Values beyond 32 bits saturate (the
// 32-bit conversion's range) instead of wrapping. Empty for any other text.
std::optional<int32_t> strToInt(std::u16string_view text);
