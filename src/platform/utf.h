#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What a conversion could not carry over exactly: the number of bad input
// sequences (decoding) or of characters the target cannot hold (encoding), and
// where the first one is (a UTF-16 offset in the decoded text, or in the text
// being encoded); firstOffset stays npos while count is 0.
struct CodecFaults
{
    static constexpr size_t npos = static_cast<size_t>(-1);
    size_t count = 0;
    size_t firstOffset = npos;

    void add(size_t offset)
    {
        if (count++ == 0)
            firstOffset = offset;
    }
};

// The one UTF-8/UTF-16 conversion. Bad sequences become U+FFFD (decoding) and
// unpaired surrogates become U+FFFD (encoding).
std::u16string utf8ToUtf16(std::string_view utf8);
// Writes the UTF-16 of utf8 to out, which must hold one unit per byte; returns
// the number of units written (no terminator). Bad sequences are counted in
// faults when given.
size_t utf8ToUtf16(std::string_view utf8, char16_t *out, CodecFaults *faults = nullptr);
std::string utf16ToUtf8(std::u16string_view utf16);
// The exact length of utf16's UTF-8 (an unpaired surrogate counts as U+FFFD, three bytes).
size_t utf8LengthOf(std::u16string_view utf16);
// Writes the UTF-8 of utf16 to out, which must hold 3 bytes per unit; returns
// the number of bytes written (no terminator). Unpaired surrogates are counted
// in faults when given.
size_t utf16ToUtf8(std::u16string_view utf16, char *out, CodecFaults *faults = nullptr);
// How many bytes from the start form well-formed UTF-8: all of them for a valid text.
size_t validUtf8Length(std::string_view utf8);
