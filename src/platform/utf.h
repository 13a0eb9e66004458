#pragma once

#include <string>
#include <string_view>

// The one UTF-8/UTF-16 conversion. Bad sequences become U+FFFD (decoding) and
// unpaired surrogates become U+FFFD (encoding).
std::u16string utf8ToUtf16(std::string_view utf8);
// Writes the UTF-16 of utf8 to out, which must hold one unit per byte; returns
// the number of units written (no terminator).
size_t utf8ToUtf16(std::string_view utf8, char16_t *out);
std::string utf16ToUtf8(std::u16string_view utf16);
// Writes the UTF-8 of utf16 to out, which must hold 3 bytes per unit; returns
// the number of bytes written (no terminator).
size_t utf16ToUtf8(std::u16string_view utf16, char *out);
// How many bytes from the start form well-formed UTF-8: all of them for a valid text.
size_t validUtf8Length(std::string_view utf8);
