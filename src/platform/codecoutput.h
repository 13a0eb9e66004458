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

// What stands for a character an encoder cannot write.
enum class Unwritable : uint8_t {
    QuestionMark,
    Reference,        // its numeric character reference, "&#N;"
    EscapedReference, // that reference as an address's query holds it, "%26%23N%3B"
};

// An encoder's bytes, with what stands for each character it cannot write.
struct EncodedOutput
{
    std::string &bytes;
    CodecFaults *faults; // counts the characters not written; may be null
    Unwritable written;

    // Writes what stands for c (kLoneSurrogate for a lone surrogate), which begins at offset
    // (in UTF-16 units) of the text.
    void unwritable(char32_t c, size_t offset)
    {
        if (faults != nullptr)
            faults->add(offset);
        if (written == Unwritable::QuestionMark) {
            bytes.push_back('?');
            return;
        }
        const bool escaped = written == Unwritable::EscapedReference;
        bytes += escaped ? "%26%23" : "&#";
        bytes += std::to_string(c == kLoneSurrogate ? 0xFFFDu : static_cast<uint32_t>(c));
        bytes += escaped ? "%3B" : ";";
    }
};

// Reads bytes as the multi-byte decoders of the Encoding Standard do: an ASCII byte as itself,
// and from any other byte on as readLead(the bytes from it, how many are left) reads them into
// to, returning how many it took (at least one).
template <typename ReadLead>
void decodeLeadBytes(std::string_view bytes, DecodedOutput &to, ReadLead readLead)
{
    const auto *in = reinterpret_cast<const uint8_t *>(bytes.data());
    const size_t size = bytes.size();
    to.text.reserve(to.text.size() + size);
    for (size_t i = 0; i < size;) {
        if (in[i] < 0x80)
            to.text.push_back(in[i++]);
        else
            i += readLead(in + i, size - i);
    }
}

// A lead byte and trail read as c, or as an error where c is 0; an ASCII trail is then read
// again on its own. Returns how many bytes were taken.
inline size_t readPair(char32_t c, uint8_t trail, DecodedOutput &to)
{
    if (c != 0) {
        to.append(c);
        return 2;
    }
    to.error();
    return trail < 0x80 ? 1 : 2;
}

// Writes text as the encoders of the Encoding Standard do: an ASCII character as its byte, any
// other as write(c, i) writes it into to.bytes, which is false for one it cannot write (i lies
// just past c; write may move it past what it wrote with c).
template <typename Write>
void encodeCodePoints(std::u16string_view text, size_t bytesPerCharacter, EncodedOutput &to,
                      Write write)
{
    to.bytes.reserve(to.bytes.size() + text.size() * bytesPerCharacter);
    for (size_t i = 0; i < text.size();) {
        const size_t at = i;
        const char32_t c = nextCodePoint(text, i);
        if (c < 0x80)
            to.bytes.push_back(static_cast<char>(c));
        else if (!write(c, i))
            to.unwritable(c, at);
    }
}
