#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Reads a decimal int32 at text[i] after white space, with an optional sign and
// at least one digit; saturates at the 32-bit range. On success i moves past
// the number; on failure value and i are unspecified.
[[nodiscard]] bool readDecimalInt(std::u16string_view text, size_t &i, int32_t &value);
