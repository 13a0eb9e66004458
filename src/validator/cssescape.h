#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace validator {

// CSS escapes as the CSS tokenizer reads them in strings, url() values and names: a backslash
// and up to six hex digits (with one white space after them, a CR LF counting as one), or a
// backslash and any other character but a line break.

// The length of the escape whose backslash is at `pos`; 0 when there is none there (no
// backslash, or one before a line break or at the end of `text`).
size_t cssEscapeLength(std::u16string_view text, size_t pos);

// `text` with its escapes replaced by the characters they stand for, an escaped line break
// (which continues a string) removed. Code point 0, a surrogate or one past U+10FFFF becomes
// U+FFFD; a backslash at the end of `text` is dropped.
std::u16string decodedCssEscapes(std::u16string_view text);

} // namespace validator
