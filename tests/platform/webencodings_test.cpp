// The encodings of the Encoding Standard as its decoders and encoders work, checked against its
// index files (data/encoding): every pointer of every index read through the program's decoder,
// and every code point of the Basic Multilingual Plane (with the characters above it that the
// indexes hold) written through its encoders.
#include "platform/codepage.h"
#include "platform/utf.h"
#include "support/encodingindexfile.h"
#include "testpaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using Index = std::map<uint32_t, char32_t>;

const Index &indexFile(const std::string &name)
{
    static std::map<std::string, Index> read;
    auto found = read.find(name);
    if (found == read.end())
        found = read.emplace(name, readEncodingIndexFile(std::string(TESSALINE_SOURCE_DIR) +
                                                         "/data/encoding/index-" + name + ".txt"))
                    .first;
    return found->second;
}

std::optional<char32_t> codePointAt(const Index &index, uint32_t pointer)
{
    const auto found = index.find(pointer);
    return found != index.end() ? std::optional<char32_t>(found->second) : std::nullopt;
}

// Each code point at its first pointer for which take(pointer) is true.
std::unordered_map<char32_t, uint32_t> firstPointers(const Index &index,
                                                     const std::function<bool(uint32_t)> &take)
{
    std::unordered_map<char32_t, uint32_t> pointers;
    for (const auto &[pointer, c] : index) {
        if (take(pointer))
            pointers.emplace(c, pointer);
    }
    return pointers;
}

std::u16string utf16Of(char32_t c)
{
    if (c < 0x10000)
        return std::u16string(1, static_cast<char16_t>(c));
    return {static_cast<char16_t>(0xD7C0 + (c >> 10)), static_cast<char16_t>(0xDC00 | (c & 0x3FF))};
}

std::string hex(std::string_view bytes)
{
    std::string text;
    for (const char b : bytes) {
        static const char digits[] = "0123456789ABCDEF";
        text += digits[static_cast<uint8_t>(b) >> 4];
        text += digits[static_cast<uint8_t>(b) & 0xF];
        text += ' ';
    }
    return text;
}

std::string bytesOf(std::initializer_list<uint32_t> values)
{
    std::string bytes;
    for (const uint32_t b : values)
        bytes.push_back(static_cast<char>(b));
    return bytes;
}

enum class Kind { SingleByte, Gbk, Gb18030, Big5, EucJp, Iso2022Jp, ShiftJis, EucKr, UserDefined };

struct Encoding
{
    const char *name;
    uint32_t codePage;
    Kind kind;
    const char *index = nullptr; // a single-byte encoding's
};

// Every encoding of the standard that has an index, and x-user-defined.
const Encoding kEncodings[] = {
    {"ibm866", 866, Kind::SingleByte, "ibm866"},
    {"iso-8859-2", 28592, Kind::SingleByte, "iso-8859-2"},
    {"iso-8859-3", 28593, Kind::SingleByte, "iso-8859-3"},
    {"iso-8859-4", 28594, Kind::SingleByte, "iso-8859-4"},
    {"iso-8859-5", 28595, Kind::SingleByte, "iso-8859-5"},
    {"iso-8859-6", 28596, Kind::SingleByte, "iso-8859-6"},
    {"iso-8859-7", 28597, Kind::SingleByte, "iso-8859-7"},
    {"iso-8859-8", 28598, Kind::SingleByte, "iso-8859-8"},
    {"iso-8859-8-i", 38598, Kind::SingleByte, "iso-8859-8"},
    {"iso-8859-10", 28600, Kind::SingleByte, "iso-8859-10"},
    {"iso-8859-13", 28603, Kind::SingleByte, "iso-8859-13"},
    {"iso-8859-14", 28604, Kind::SingleByte, "iso-8859-14"},
    {"iso-8859-15", 28605, Kind::SingleByte, "iso-8859-15"},
    {"iso-8859-16", 28606, Kind::SingleByte, "iso-8859-16"},
    {"koi8-r", 20866, Kind::SingleByte, "koi8-r"},
    {"koi8-u", 21866, Kind::SingleByte, "koi8-u"},
    {"macintosh", 10000, Kind::SingleByte, "macintosh"},
    {"windows-874", 874, Kind::SingleByte, "windows-874"},
    {"windows-1250", 1250, Kind::SingleByte, "windows-1250"},
    {"windows-1251", 1251, Kind::SingleByte, "windows-1251"},
    {"windows-1252", 1252, Kind::SingleByte, "windows-1252"},
    {"windows-1253", 1253, Kind::SingleByte, "windows-1253"},
    {"windows-1254", 1254, Kind::SingleByte, "windows-1254"},
    {"windows-1255", 1255, Kind::SingleByte, "windows-1255"},
    {"windows-1256", 1256, Kind::SingleByte, "windows-1256"},
    {"windows-1257", 1257, Kind::SingleByte, "windows-1257"},
    {"windows-1258", 1258, Kind::SingleByte, "windows-1258"},
    {"x-mac-cyrillic", 10007, Kind::SingleByte, "x-mac-cyrillic"},
    {"gbk", 936, Kind::Gbk},
    {"gb18030", 54936, Kind::Gb18030},
    {"big5", 951, Kind::Big5},
    {"euc-jp", 51932, Kind::EucJp},
    {"iso-2022-jp", 50220, Kind::Iso2022Jp},
    {"shift_jis", 932, Kind::ShiftJis},
    {"euc-kr", 949, Kind::EucKr},
    {"x-user-defined", 50000, Kind::UserDefined},
};

// Bytes, the text the standard's decoder reads them as and how many errors it reads (each a
// U+FFFD of the text; gb18030 also reads a U+FFFD of its own).
struct Reading
{
    std::string bytes;
    std::u16string text;
    size_t errors;
};

constexpr char16_t kError = u'\uFFFD';

// A lead byte and the byte after it, when that pair names pointer (nullopt: the pair is no
// pointer): the index's character, or an error after which an ASCII byte is read again.
std::u16string pairText(const Index &index, std::optional<uint32_t> pointer, uint8_t trail)
{
    if (pointer)
        if (const auto c = codePointAt(index, *pointer))
            return utf16Of(*c);
    std::u16string text(1, kError);
    if (trail < 0x80)
        text.push_back(trail);
    return text;
}

// The ranges' code point of a four-byte pointer, as the standard computes it.
std::optional<char32_t> rangesCodePoint(uint32_t pointer)
{
    if ((pointer > 39419 && pointer < 189000) || pointer > 1237575)
        return std::nullopt;
    if (pointer == 7457)
        return 0xE7C7;
    const Index &ranges = indexFile("gb18030-ranges");
    const auto offset = std::prev(ranges.upper_bound(pointer));
    return offset->second + (pointer - offset->first);
}

uint32_t rangesPointer(char32_t c)
{
    if (c == 0xE7C7)
        return 7457;
    static const std::map<char32_t, uint32_t> byCodePoint = [] {
        std::map<char32_t, uint32_t> map;
        for (const auto &[pointer, codePoint] : indexFile("gb18030-ranges"))
            map.emplace(codePoint, pointer);
        return map;
    }();
    const auto offset = std::prev(byCodePoint.upper_bound(c));
    return offset->second + (c - offset->first);
}

std::string fourBytes(uint32_t pointer)
{
    return bytesOf({pointer / 12600 + 0x81, pointer / 1260 % 10 + 0x30, pointer / 10 % 126 + 0x81,
                    pointer % 10 + 0x30});
}

bool isIn(uint32_t b, uint32_t first, uint32_t last)
{
    return b >= first && b <= last;
}

// One in every 4,099 code points of the planes above the Basic Multilingual Plane, and its last.
std::vector<char32_t> planeSamples()
{
    std::vector<char32_t> samples;
    for (char32_t c = 0x10000; c < 0x10FFFF; c += 4099)
        samples.push_back(c);
    samples.push_back(0x10FFFF);
    return samples;
}

// Every pointer of the encoding's indexes in the bytes that name it, every byte alone, and each
// lead byte before every other byte.
std::vector<Reading> allReadingsOf(const Encoding &encoding)
{
    std::vector<Reading> readings;
    const auto add = [&](std::string bytes, std::u16string text) {
        const auto errors = static_cast<size_t>(std::count(text.begin(), text.end(), kError));
        readings.push_back({std::move(bytes), std::move(text), errors});
    };
    const auto asciiOnItsOwn = [&](uint32_t last) {
        for (uint32_t b = 0; b <= last; ++b)
            add(bytesOf({b}), std::u16string(1, static_cast<char16_t>(b)));
    };
    switch (encoding.kind) {
    case Kind::SingleByte: {
        const Index &index = indexFile(encoding.index);
        for (uint32_t b = 0; b < 256; ++b) {
            const auto c = b < 0x80 ? std::optional<char32_t>(b) : codePointAt(index, b - 0x80);
            add(bytesOf({b}), c ? utf16Of(*c) : std::u16string(1, kError));
        }
        break;
    }
    case Kind::UserDefined:
        for (uint32_t b = 0; b < 256; ++b)
            add(bytesOf({b}), utf16Of(b < 0x80 ? b : 0xF780 + b - 0x80));
        break;
    case Kind::Gbk:
    case Kind::Gb18030: {
        const Index &index = indexFile("gb18030");
        asciiOnItsOwn(0x7F);
        add("\x80", u"\u20AC");
        add("\xFF", u"\uFFFD");
        for (uint32_t lead = 0x81; lead <= 0xFE; ++lead) {
            for (uint32_t trail = 0; trail < 256; ++trail) {
                if (isIn(trail, 0x30, 0x39))
                    continue; // the second byte of a four-byte sequence
                const bool pairs = isIn(trail, 0x40, 0x7E) || isIn(trail, 0x80, 0xFE);
                const uint32_t pointer = (lead - 0x81) * 190 + trail - (trail < 0x7F ? 0x40 : 0x41);
                add(bytesOf({lead, trail}),
                    pairText(index, pairs ? std::optional(pointer) : std::nullopt,
                             static_cast<uint8_t>(trail)));
            }
        }
        std::vector<uint32_t> pointers;
        for (uint32_t pointer = 0; pointer <= 39419 + 200; ++pointer)
            pointers.push_back(pointer);
        for (const char32_t c : planeSamples())
            pointers.push_back(189000 + c - 0x10000);
        pointers.insert(pointers.end(), {1237576, 1237577});
        for (const uint32_t pointer : pointers) {
            const auto c = rangesCodePoint(pointer);
            add(fourBytes(pointer), c ? utf16Of(*c) : std::u16string(1, kError));
            readings.back().errors = c ? 0 : 1;
        }
        break;
    }
    case Kind::Big5: {
        const Index &index = indexFile("big5");
        const std::map<uint32_t, std::u16string> twoCharacters = {{1133, u"\u00CA\u0304"},
                                                                  {1135, u"\u00CA\u030C"},
                                                                  {1164, u"\u00EA\u0304"},
                                                                  {1166, u"\u00EA\u030C"}};
        asciiOnItsOwn(0x7F);
        add("\x80", u"\uFFFD");
        add("\xFF", u"\uFFFD");
        for (uint32_t lead = 0x81; lead <= 0xFE; ++lead) {
            for (uint32_t trail = 0; trail < 256; ++trail) {
                const bool pairs = isIn(trail, 0x40, 0x7E) || isIn(trail, 0xA1, 0xFE);
                const uint32_t pointer = (lead - 0x81) * 157 + trail - (trail < 0x7F ? 0x40 : 0x62);
                const auto two = twoCharacters.find(pointer);
                add(bytesOf({lead, trail}),
                    pairs && two != twoCharacters.end()
                        ? two->second
                        : pairText(index, pairs ? std::optional(pointer) : std::nullopt,
                                   static_cast<uint8_t>(trail)));
            }
        }
        break;
    }
    case Kind::EucJp: {
        const Index &jis0208 = indexFile("jis0208");
        const Index &jis0212 = indexFile("jis0212");
        asciiOnItsOwn(0x7F);
        for (uint32_t b = 0x80; b < 256; ++b) {
            if (b != 0x8E && b != 0x8F && !isIn(b, 0xA1, 0xFE))
                add(bytesOf({b}), u"\uFFFD");
        }
        for (uint32_t second = 0; second < 256; ++second) {
            add(bytesOf({0x8E, second}),
                isIn(second, 0xA1, 0xDF)
                    ? utf16Of(0xFF61 - 0xA1 + second)
                    : pairText(jis0208, std::nullopt, static_cast<uint8_t>(second)));
        }
        for (uint32_t lead = 0xA1; lead <= 0xFE; ++lead) {
            for (uint32_t trail = 0; trail < 256; ++trail) {
                const uint32_t pointer = (lead - 0xA1) * 94 + trail - 0xA1;
                add(bytesOf({lead, trail}),
                    pairText(jis0208,
                             isIn(trail, 0xA1, 0xFE) ? std::optional(pointer) : std::nullopt,
                             static_cast<uint8_t>(trail)));
                if (isIn(trail, 0xA1, 0xFE))
                    add(bytesOf({0x8F, lead, trail}),
                        pairText(jis0212, std::optional(pointer), static_cast<uint8_t>(trail)));
            }
        }
        break;
    }
    case Kind::Iso2022Jp: {
        const Index &jis0208 = indexFile("jis0208");
        for (uint32_t b = 0; b < 256; ++b) {
            if (b != 0x1B)
                add(bytesOf({b}), b < 0x80 && b != 0x0E && b != 0x0F
                                      ? std::u16string(1, static_cast<char16_t>(b))
                                      : std::u16string(1, kError));
        }
        for (uint32_t lead = 0x21; lead <= 0x7E; ++lead) {
            for (uint32_t trail = 0x21; trail <= 0x7E; ++trail) {
                const uint32_t pointer = (lead - 0x21) * 94 + trail - 0x21;
                const auto c = codePointAt(jis0208, pointer);
                add("\x1B$B" + bytesOf({lead, trail}) + "\x1B(B",
                    c ? utf16Of(*c) : std::u16string(1, kError));
            }
        }
        for (uint32_t b = 0x21; b <= 0x5F; ++b)
            add("\x1B(I" + bytesOf({b}) + "\x1B(B", utf16Of(0xFF61 - 0x21 + b));
        add("\x1B(J\x5C\x1B(B", u"\u00A5");
        add("\x1B(J\x7E\x1B(B", u"\u203E");
        break;
    }
    case Kind::ShiftJis: {
        const Index &jis0208 = indexFile("jis0208");
        asciiOnItsOwn(0x80);
        for (uint32_t b = 0xA0; b < 256; ++b) {
            if (isIn(b, 0xA1, 0xDF))
                add(bytesOf({b}), utf16Of(0xFF61 - 0xA1 + b));
            else if (!isIn(b, 0xE0, 0xFC))
                add(bytesOf({b}), u"\uFFFD");
        }
        for (uint32_t lead = 0x81; lead <= 0xFC; ++lead) {
            if (isIn(lead, 0xA0, 0xDF))
                continue;
            for (uint32_t trail = 0; trail < 256; ++trail) {
                const bool pairs = isIn(trail, 0x40, 0x7E) || isIn(trail, 0x80, 0xFC);
                const uint32_t pointer = (lead - (lead < 0xA0 ? 0x81 : 0xC1)) * 188 + trail -
                                         (trail < 0x7F ? 0x40 : 0x41);
                add(bytesOf({lead, trail}),
                    pairs && isIn(pointer, 8836, 10715)
                        ? utf16Of(0xE000 - 8836 + pointer)
                        : pairText(jis0208, pairs ? std::optional(pointer) : std::nullopt,
                                   static_cast<uint8_t>(trail)));
            }
        }
        break;
    }
    case Kind::EucKr: {
        const Index &index = indexFile("euc-kr");
        asciiOnItsOwn(0x7F);
        add("\x80", u"\uFFFD");
        add("\xFF", u"\uFFFD");
        for (uint32_t lead = 0x81; lead <= 0xFE; ++lead) {
            for (uint32_t trail = 0; trail < 256; ++trail) {
                const bool pairs = isIn(trail, 0x41, 0xFE);
                add(bytesOf({lead, trail}),
                    pairText(index,
                             pairs ? std::optional((lead - 0x81) * 190 + trail - 0x41)
                                   : std::nullopt,
                             static_cast<uint8_t>(trail)));
            }
        }
        break;
    }
    }
    return readings;
}

const std::vector<Reading> &readingsOf(const Encoding &encoding)
{
    static std::map<std::string, std::vector<Reading>> made;
    auto found = made.find(encoding.name);
    if (found == made.end())
        found = made.emplace(encoding.name, allReadingsOf(encoding)).first;
    return found->second;
}

// The standard's gb18030 encoder writes these private-use points as the pairs GB18030-2005 gave
// them, which its index now reads as the characters GB18030-2022 moved out of that area.
const std::pair<char32_t, uint32_t> kMovedPrivateUse[] = {
    {0xE78D, 0xA6D9}, {0xE78E, 0xA6DA}, {0xE78F, 0xA6DB}, {0xE790, 0xA6DC}, {0xE791, 0xA6DD},
    {0xE792, 0xA6DE}, {0xE793, 0xA6DF}, {0xE794, 0xA6EC}, {0xE795, 0xA6ED}, {0xE796, 0xA6F3},
    {0xE81E, 0xFE59}, {0xE826, 0xFE61}, {0xE82B, 0xFE66}, {0xE82C, 0xFE67}, {0xE832, 0xFE6D},
    {0xE843, 0xFE7E}, {0xE854, 0xFE90}, {0xE864, 0xFEA0},
};

// What the standard's encoder writes for c, nullopt for an error. Not for ISO-2022-JP, whose
// bytes depend on the characters before.
class StandardEncoder
{
public:
    explicit StandardEncoder(const Encoding &encoding) : m_kind(encoding.kind)
    {
        const auto all = [](uint32_t) { return true; };
        switch (m_kind) {
        case Kind::SingleByte:
            m_pointers = firstPointers(indexFile(encoding.index), all);
            break;
        case Kind::Gbk:
        case Kind::Gb18030:
            m_pointers = firstPointers(indexFile("gb18030"), all);
            break;
        case Kind::Big5: {
            const Index &index = indexFile("big5");
            m_pointers = firstPointers(
                index, [](uint32_t pointer) { return pointer >= (0xA1 - 0x81) * 157; });
            for (const auto &[pointer, c] : index) {
                if (c == 0x2550 || c == 0x255E || c == 0x2561 || c == 0x256A || c == 0x5341 ||
                    c == 0x5345)
                    m_pointers[c] = pointer;
            }
            break;
        }
        case Kind::EucJp:
        case Kind::Iso2022Jp:
            m_pointers = firstPointers(indexFile("jis0208"), all);
            break;
        case Kind::ShiftJis:
            m_pointers = firstPointers(indexFile("jis0208"), [](uint32_t pointer) {
                return pointer < 8272 || pointer > 8835;
            });
            break;
        case Kind::EucKr:
            m_pointers = firstPointers(indexFile("euc-kr"), all);
            break;
        case Kind::UserDefined:
            break;
        }
    }

    std::optional<uint32_t> pointer(char32_t c) const
    {
        const auto found = m_pointers.find(c);
        return found != m_pointers.end() ? std::optional(found->second) : std::nullopt;
    }

    std::optional<std::string> encode(char32_t c) const
    {
        if (c < 0x80)
            return bytesOf({c});
        switch (m_kind) {
        case Kind::SingleByte:
            if (const auto p = pointer(c))
                return bytesOf({*p + 0x80});
            return std::nullopt;
        case Kind::UserDefined:
            if (isIn(c, 0xF780, 0xF7FF))
                return bytesOf({c - 0xF780 + 0x80});
            return std::nullopt;
        case Kind::Gbk:
        case Kind::Gb18030: {
            if (c == 0xE5E5)
                return std::nullopt;
            if (m_kind == Kind::Gbk && c == 0x20AC)
                return "\x80";
            for (const auto &[moved, pair] : kMovedPrivateUse) {
                if (moved == c)
                    return bytesOf({pair >> 8, pair & 0xFF});
            }
            if (const auto p = pointer(c)) {
                const uint32_t trail = *p % 190;
                return bytesOf({*p / 190 + 0x81, trail + (trail < 0x3F ? 0x40 : 0x41)});
            }
            if (m_kind == Kind::Gbk)
                return std::nullopt;
            return fourBytes(rangesPointer(c));
        }
        case Kind::Big5:
            if (const auto p = pointer(c)) {
                const uint32_t trail = *p % 157;
                return bytesOf({*p / 157 + 0x81, trail + (trail < 0x3F ? 0x40 : 0x62)});
            }
            return std::nullopt;
        case Kind::EucJp:
            if (c == 0xA5)
                return "\x5C";
            if (c == 0x203E)
                return "\x7E";
            if (isIn(c, 0xFF61, 0xFF9F))
                return bytesOf({0x8E, c - 0xFF61 + 0xA1});
            if (const auto p = pointer(c == 0x2212 ? 0xFF0D : c))
                return bytesOf({*p / 94 + 0xA1, *p % 94 + 0xA1});
            return std::nullopt;
        case Kind::ShiftJis:
            if (c == 0x80)
                return "\x80";
            if (c == 0xA5)
                return "\x5C";
            if (c == 0x203E)
                return "\x7E";
            if (isIn(c, 0xFF61, 0xFF9F))
                return bytesOf({c - 0xFF61 + 0xA1});
            if (const auto p = pointer(c == 0x2212 ? 0xFF0D : c)) {
                const uint32_t lead = *p / 188;
                const uint32_t trail = *p % 188;
                return bytesOf(
                    {lead + (lead < 0x1F ? 0x81 : 0xC1), trail + (trail < 0x3F ? 0x40 : 0x41)});
            }
            return std::nullopt;
        case Kind::EucKr:
            if (const auto p = pointer(c))
                return bytesOf({*p / 190 + 0x81, *p % 190 + 0x41});
            return std::nullopt;
        case Kind::Iso2022Jp:
            break;
        }
        return std::nullopt;
    }

private:
    Kind m_kind;
    std::unordered_map<char32_t, uint32_t> m_pointers;
};

std::string reference(char32_t c)
{
    return "&#" + std::to_string(static_cast<uint32_t>(c)) + ";";
}

// The standard's ISO-2022-JP encoder over the code points, with the numeric character reference
// of each it cannot write put in its place (in its input, as a form's answer is written).
std::string standardIso2022Jp(const StandardEncoder &encoder, const std::vector<char32_t> &text)
{
    enum class State { Ascii, Roman, Jis0208 };
    State state = State::Ascii;
    const Index &katakana = indexFile("iso-2022-jp-katakana");
    std::vector<char32_t> queue(text.rbegin(), text.rend()); // the next one last
    std::string out;
    while (!queue.empty()) {
        char32_t c = queue.back();
        queue.pop_back();
        const auto error = [&](char32_t shown) {
            const std::string text = reference(shown);
            for (auto it = text.rbegin(); it != text.rend(); ++it)
                queue.push_back(static_cast<unsigned char>(*it));
        };
        if (state != State::Jis0208 && (c == 0x0E || c == 0x0F || c == 0x1B)) {
            error(0xFFFD);
            continue;
        }
        if (state == State::Ascii && c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        if (state == State::Roman &&
            ((c < 0x80 && c != 0x5C && c != 0x7E) || c == 0xA5 || c == 0x203E)) {
            out.push_back(c == 0xA5 ? '\x5C' : c == 0x203E ? '\x7E' : static_cast<char>(c));
            continue;
        }
        if (c < 0x80) {
            queue.push_back(c);
            state = State::Ascii;
            out += "\x1B(B";
            continue;
        }
        if (c == 0xA5 || c == 0x203E) {
            queue.push_back(c);
            state = State::Roman;
            out += "\x1B(J";
            continue;
        }
        if (c == 0x2212)
            c = 0xFF0D;
        if (isIn(c, 0xFF61, 0xFF9F))
            c = *codePointAt(katakana, c - 0xFF61);
        const auto pointer = encoder.pointer(c);
        if (!pointer) {
            if (state == State::Jis0208) {
                queue.push_back(c);
                state = State::Ascii;
                out += "\x1B(B";
                continue;
            }
            error(c);
            continue;
        }
        if (state != State::Jis0208) {
            queue.push_back(c);
            state = State::Jis0208;
            out += "\x1B$B";
            continue;
        }
        out += bytesOf({*pointer / 94 + 0x21, *pointer % 94 + 0x21});
    }
    if (state != State::Ascii)
        out += "\x1B(B";
    return out;
}

// Every code point of the Basic Multilingual Plane but the surrogates, the characters above it
// that readings hold, and the samples of the planes above.
std::vector<char32_t> codePointsToWrite(const std::set<char32_t> &read)
{
    std::vector<char32_t> all(read.lower_bound(0x10000), read.end());
    for (char32_t c = 0; c < 0x10000; ++c) {
        if (!isIn(c, 0xD800, 0xDFFF))
            all.push_back(c);
    }
    for (const char32_t c : planeSamples())
        all.push_back(c);
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

std::u16string textOf(const std::vector<char32_t> &codePoints)
{
    std::u16string text;
    for (const char32_t c : codePoints)
        text += utf16Of(c);
    return text;
}

} // namespace

// ICU's converters read many byte sequences otherwise than browsers: Shift_JIS swapped 0x1A,
// 0x1C and 0x7F, EUC-KR and Shift_JIS dropped an ASCII byte after a lead byte whose pair has no
// character, EUC-JP read 8E E0-E2 and C1 bytes as characters, EUC-KR read its user-defined rows,
// windows-1253 and windows-874 read bytes their indexes leave empty. Every byte sequence reads as
// the index and the standard's decoder say, and counts each error it reads.
TEST(WebEncodings, EveryPointerOfEveryIndexReadsAsTheStandardsDecoderReadsIt)
{
    for (const Encoding &encoding : kEncodings) {
        SCOPED_TRACE(encoding.name);
        const std::vector<Reading> readings = readingsOf(encoding);
        ASSERT_GT(readings.size(), 255u);
        size_t wrong = 0;
        std::string first;
        for (const Reading &reading : readings) {
            std::u16string decoded;
            CodecFaults faults;
            ASSERT_TRUE(decodeFromCodePage(reading.bytes, encoding.codePage, decoded, &faults));
            if (decoded == reading.text && faults.count == reading.errors)
                continue;
            if (wrong++ == 0)
                first = hex(reading.bytes) + "read as " + hex(utf16ToUtf8(decoded));
        }
        EXPECT_EQ(wrong, 0u) << "first: " << first;
    }
}

// Byte sequences the indexes say nothing of, as the standard's decoders read them.
TEST(WebEncodings, BytesOutsideThePairsReadAsTheStandardsDecoderReadsThem)
{
    struct Case
    {
        uint32_t codePage;
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        // Controls are themselves.
        {932, "\x1A\x1C\x7F", u"\x1A\x1C\x7F"},
        {866, "\x1A\x1C\x7F", u"\x1A\x1C\x7F"},
        // An ASCII byte after a lead byte whose pair has no character is read again.
        {949,
         "\xC7"
         "Ab",
         u"\uFFFDAb"},
        {932,
         "\x85"
         "Ab",
         u"\uFFFDAb"},
        {932, "\x82~b", u"\uFFFD~b"},
        {932, "\x82\"b", u"\uFFFD\"b"},
        {51932, "\xA9\"", u"\uFFFD\""},
        {951, "\x81@", u"\uFFFD@"},
        {54936, "\x81\x7F", u"\uFFFD\x7F"},
        // A lead byte at the end, or before a byte no pair takes, is one error.
        {949, "a\xB0", u"a\uFFFD"},
        {951,
         "\xA4\x80"
         "b",
         u"\uFFFDb"},
        {51932, "\x8E\xE0\x8E\xE1\x8E\xE2", u"\uFFFD\uFFFD\uFFFD"},
        {51932, "\x8F\xA1", u"\uFFFD"},
        {51932,
         "\x8F\xA2"
         "A",
         u"\uFFFDA"},
        {51932, "\x80\x8D\x90\xA0\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {949, "\x80\xFF\xC9\xA1\xFE\xA1", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        // gb18030: a four-byte sequence cut short, or broken off, is read again after its
        // first byte; cut by the end, it is one error.
        {54936, "\x81\x30", u"\uFFFD"},
        {54936, "\x81\x30\x81", u"\uFFFD"},
        {54936,
         "\x81\x30"
         "A",
         u"\uFFFD0A"},
        {54936,
         "\x81\x30\x81"
         "A",
         u"\uFFFD0\u4E04"},
        {54936, "\x84\x31\xA5\x30", u"\uFFFD"},
        {936, "\x90\x30\x81\x30", u"\U00010000"},
        // ISO-2022-JP: an escape sequence cut by the end, unknown or doubled; a byte no mode
        // takes.
        {50220, "a\x1B$", u"a\uFFFD$"},
        {50220, "a\x1B(", u"a\uFFFD("},
        {50220, "\x1B", u"\uFFFD"},
        {50220, "\x1B(Z", u"\uFFFD(Z"},
        {50220, "\x1B(I\n", u"\uFFFD"},
        {50220, "\x1B$B\x1B(B", u"\uFFFD"},
        {50220, "\x1B$B\x30", u"\uFFFD"},
        {50220, "\x1B$B\x30\x1B(Bx", u"\uFFFDx"},
        {50220, "\x0E\x0F\x80", u"\uFFFD\uFFFD\uFFFD"},
        {50220, "\x1B(J\\~\x1B(B\\~", u"\u00A5\u203E\\~"},
        // Single bytes an index has nothing for.
        {1253, "\xAA", u"\uFFFD"},
        {874, "\xDB\xDC\xDD\xDE\xFC\xFD\xFE\xFF",
         u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.codePage << ": " << hex(c.bytes));
        std::u16string decoded;
        CodecFaults faults;
        ASSERT_TRUE(decodeFromCodePage(c.bytes, c.codePage, decoded, &faults));
        EXPECT_EQ(utf16ToUtf8(decoded), utf16ToUtf8(c.text));
        EXPECT_EQ(faults.count,
                  static_cast<size_t>(std::count(c.text.begin(), c.text.end(), kError)));
    }
}

// ICU's converters wrote GBK's A8BF, A8BC, A989-A995 and FE50-FE9F, ISO-2022-JP's IBM rows
// 0x79-0x7C and Shift_JIS's U+0080, yen sign, overline and minus sign otherwise than browsers.
// In what browsers write into a form's answer and an address, every code point is written as
// the standard's encoder writes it, and one it cannot write as its numeric character reference.
TEST(WebEncodings, EveryCodePointIsWrittenForBrowsersAsTheStandardsEncoderWritesIt)
{
    for (const Encoding &encoding : kEncodings) {
        SCOPED_TRACE(encoding.name);
        std::set<char32_t> read;
        for (const Reading &reading : readingsOf(encoding)) {
            for (size_t i = 0; i < reading.text.size(); ++i) {
                const char16_t unit = reading.text[i];
                if (isIn(unit, 0xD800, 0xDBFF) && i + 1 < reading.text.size())
                    read.insert(0x10000 + ((unit - 0xD800) << 10) + (reading.text[++i] - 0xDC00));
            }
        }
        const std::vector<char32_t> codePoints = codePointsToWrite(read);
        const StandardEncoder standard(encoding);
        std::string expected;
        if (encoding.kind == Kind::Iso2022Jp) {
            expected = standardIso2022Jp(standard, codePoints);
        } else {
            for (const char32_t c : codePoints) {
                if (const std::optional<std::string> bytes = standard.encode(c))
                    expected += *bytes;
                else
                    expected += reference(c);
            }
        }
        std::string written;
        ASSERT_TRUE(encodeWithReferences(textOf(codePoints), encoding.codePage,
                                         EncoderForm::Browser, written));
        if (written == expected)
            continue;
        const auto differ =
            std::mismatch(written.begin(), written.end(), expected.begin(), expected.end());
        const size_t at = static_cast<size_t>(differ.first - written.begin());
        ADD_FAILURE() << "written otherwise from byte " << at << ": "
                      << hex(written.substr(at > 16 ? at - 16 : 0, 40))
                      << "where the standard writes "
                      << hex(expected.substr(at > 16 ? at - 16 : 0, 40));
    }
}

// A page read whole in an encoding saves: every character a byte sequence reads as alone is
// written as bytes that read back as that character, and no other is written (a character
// browsers write as the bytes of another, as Shift_JIS writes the yen sign as the backslash's,
// is refused). ICU's converters could not write some 500 characters GBK, Big5, EUC-JP and
// ISO-2022-JP pages are read with.
TEST(WebEncodings, EveryCharacterAPageIsReadWithIsWrittenBackAndNoOther)
{
    for (const Encoding &encoding : kEncodings) {
        SCOPED_TRACE(encoding.name);
        std::set<char32_t> read;
        for (const Reading &reading : readingsOf(encoding)) {
            std::vector<char32_t> codePoints;
            for (size_t i = 0; i < reading.text.size(); ++i) {
                const char16_t unit = reading.text[i];
                codePoints.push_back(isIn(unit, 0xD800, 0xDBFF) && i + 1 < reading.text.size()
                                         ? 0x10000 + ((unit - 0xD800) << 10) +
                                               (reading.text[++i] - 0xDC00)
                                         : unit);
            }
            if (codePoints.size() == 1 && reading.errors == 0)
                read.insert(codePoints[0]);
        }
        const std::vector<char32_t> codePoints = codePointsToWrite(read);
        std::string written;
        ASSERT_TRUE(encodeWithReferences(textOf(codePoints), encoding.codePage,
                                         EncoderForm::ReadBack, written));
        std::u16string back;
        ASSERT_TRUE(decodeFromCodePage(written, encoding.codePage, back));
        // Each code point reads back as itself or as its reference.
        std::vector<char32_t> notWritten;
        std::vector<char32_t> changed;
        size_t at = 0;
        for (const char32_t c : codePoints) {
            const char16_t units[2] = {static_cast<char16_t>(c < 0x10000 ? c : 0xD7C0 + (c >> 10)),
                                       static_cast<char16_t>(0xDC00 | (c & 0x3FF))};
            const std::u16string_view itself(units, c < 0x10000 ? 1 : 2);
            if (back.compare(at, itself.size(), itself) == 0) {
                at += itself.size();
                if (read.count(c) == 0)
                    changed.push_back(c);
                continue;
            }
            // ISO-2022-JP writes no shift or escape byte of the text, nor tells which it was.
            const bool shift =
                encoding.kind == Kind::Iso2022Jp && (c == 0x0E || c == 0x0F || c == 0x1B);
            const std::u16string referenced = utf8ToUtf16(reference(shift ? 0xFFFD : c));
            if (back.compare(at, referenced.size(), referenced) == 0) {
                at += referenced.size();
                if (read.count(c) != 0)
                    notWritten.push_back(c);
            } else {
                FAIL() << "U+" << std::hex << static_cast<uint32_t>(c)
                       << " read back as neither itself nor its reference";
            }
        }
        EXPECT_EQ(at, back.size());
        EXPECT_TRUE(notWritten.empty())
            << notWritten.size() << " read characters not written, "
            << "the first U+" << std::hex << static_cast<uint32_t>(notWritten.front());
        EXPECT_TRUE(changed.empty())
            << changed.size() << " characters no bytes read as written, "
            << "the first U+" << std::hex << static_cast<uint32_t>(changed.front());
    }
}

// A letter and a combining mark Big5 reads from one pair are written back as that pair, and
// the encoder's state of ISO-2022-JP ends where each character needs it.
TEST(WebEncodings, WhatOneSequenceReadsIsWrittenBackAsIt)
{
    struct Case
    {
        uint32_t codePage;
        std::u16string text;
        std::string saved;   // the read-back form
        std::string browser; // what browsers write
    };
    const Case cases[] = {
        {951, u"\u00CA\u0304\u00CA\u030C\u00EA\u0304\u00EA\u030C",
         "\x88\x62\x88\x64\x88\xA3\x88\xA5", "&#202;&#772;&#202;&#780;&#234;&#772;&#234;&#780;"},
        {951, u"\u00CA", "\x88\x66", "&#202;"},
        {951, u"\u0304", "?", "&#772;"},
        {50220, u"\uFF71a\u00A5\u7E8A", "\x1B(I1\x1B(Ba\x1B(J\\\x1B$By!\x1B(B",
         "\x1B$B%\"\x1B(Ba\x1B(J\\\x1B$By!\x1B(B"},
        {50220, u"\u6F22\u00A9", "\x1B$B4A\x1B(B?", "\x1B$B4A\x1B(B&#169;"},
        {51932, u"\u00A6", "\x8F\xA2\xC3", "&#166;"},
        {932, u"\uE000\uE757", "\xF0\x40\xF9\xFC", "&#57344;&#59223;"},
        {936, u"\u01F9\U00010000", "\xA8\xBF\x90\x30\x81\x30", "\xA8\xBF&#65536;"},
        {54936, u"\uE5E5", "?", "&#58853;"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.codePage << ": " << hex(c.saved));
        std::string saved;
        ASSERT_TRUE(encodeToCodePage(c.text, c.codePage, saved));
        EXPECT_EQ(hex(saved), hex(c.saved));
        std::string browser;
        ASSERT_TRUE(encodeWithReferences(c.text, c.codePage, EncoderForm::Browser, browser));
        EXPECT_EQ(hex(browser), hex(c.browser));
    }
}

// GBK wrote nothing and gb18030 four bytes for the 18 private-use points whose pairs GB18030-2022
// gave to characters it moved out of that area; browsers write each as its old pair, which the
// index reads as the moved character. A save, which writes only bytes that read back as the very
// character, still refuses them.
TEST(WebEncodings, ThePointsGb18030MovedOutOfPrivateUseAreWrittenAsTheirOldPairsForBrowsers)
{
    const Index &index = indexFile("gb18030");
    std::set<char32_t> moved;
    for (const auto &[c, pair] : kMovedPrivateUse) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<uint32_t>(c));
        const uint32_t trail = pair & 0xFF;
        const std::optional<char32_t> now =
            codePointAt(index, ((pair >> 8) - 0x81) * 190 + trail - (trail < 0x7F ? 0x40 : 0x41));
        ASSERT_TRUE(now.has_value());
        EXPECT_FALSE(isIn(*now, 0xE000, 0xF8FF));
        moved.insert(*now);
        const std::string bytes = bytesOf({pair >> 8, trail});
        for (const uint32_t codePage : {936u, 54936u}) {
            std::string browser;
            ASSERT_TRUE(encodeWithReferences(utf16Of(c), codePage, EncoderForm::Browser, browser));
            EXPECT_EQ(hex(browser), hex(bytes));
            ASSERT_TRUE(
                encodeWithReferences(utf16Of(*now), codePage, EncoderForm::Browser, browser));
            EXPECT_EQ(hex(browser), hex(bytes));
            std::string saved;
            CodecFaults faults;
            ASSERT_TRUE(encodeToCodePage(utf16Of(c), codePage, saved, &faults));
            EXPECT_EQ(faults.count, 1u);
        }
    }
    EXPECT_EQ(moved.size(), 18u);
}
