#pragma once

#include <string>
#include <string_view>

// The one UTF-8/UTF-16 conversion. Bad sequences become U+FFFD (decoding) and
// unpaired surrogates become U+FFFD (encoding).
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);
// Writes the UTF-8 of utf16 to out, which must hold 3 bytes per unit; returns
// the number of bytes written (no terminator).
size_t utf16ToUtf8(std::u16string_view utf16, char *out);
