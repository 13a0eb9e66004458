#pragma once

#include "platform/utf.h"

#include <cstdint>
#include <string>
#include <string_view>

// What the decoders and encoders the program builds from the Encoding Standard's indexes
// share: code points read off UTF-16 text and appended to it, and what stands for a byte
// sequence read as nothing or a character an encoder cannot write.

// Whether value lies in first-last, both included.
inline bool isBetween(uint32_t value, uint32_t first, uint32_t last)
{
    return value >= first && value <= last;
}

// Stands for a lone surrogate, which no encoding writes.
constexpr char32_t kLoneSurrogate = 0xFFFFFFFF;

// The code point of text at i (a surrogate pair as one); i moves past it.
inline char32_t nextCodePoint(std::u16string_view text, size_t &i)
{
    const char32_t c = text[i++];
    if (c < 0xD800 || c > 0xDFFF)
        return c;
    if (c <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
        return 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
    return kLoneSurrogate;
}

// A decoder's text, with a replacement character for each sequence read as nothing.
struct DecodedOutput
{
    std::u16string &text;
    CodecFaults *faults; // counts the replacement characters; may be null

    void append(char32_t c)
    {
        if (c < 0x10000) {
            text.push_back(static_cast<char16_t>(c));
            return;
        }
        text.push_back(static_cast<char16_t>(0xD7C0 + (c >> 10)));
        text.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
    }
    void error()
    {
        if (faults != nullptr)
            faults->add(text.size());
        text.push_back(u'\uFFFD');
    }
};

// An encoder's bytes, with what stands for each character it cannot write.
struct EncodedOutput
{
    std::string &bytes;
    CodecFaults *faults; // counts the characters not written; may be null
    bool references;     // such a character as a numeric character reference, else as '?'

    // Writes what stands for c (kLoneSurrogate for a lone surrogate), which begins at offset
    // (in UTF-16 units) of the text.
    void unwritable(char32_t c, size_t offset)
    {
        if (faults != nullptr)
            faults->add(offset);
        if (!references) {
            bytes.push_back('?');
            return;
        }
        bytes += "&#";
        bytes += std::to_string(c == kLoneSurrogate ? 0xFFFDu : static_cast<uint32_t>(c));
        bytes.push_back(';');
    }
};
