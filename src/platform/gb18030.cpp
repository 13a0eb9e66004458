#include "platform/gb18030.h"

#include "platform/encodingindex.h"

#include <algorithm>

namespace {

constexpr uint32_t kGbTrailsPerLead = 190;
// The four-byte sequences that name a code point: 0x81 0x30 0x81 0x30 on to 0x84 0x31 0xA4 0x39
// for the Basic Multilingual Plane, from 0x90 0x30 0x81 0x30 on for the planes above.
constexpr uint32_t kLastBmpRangePointer = 39419;
constexpr uint32_t kFirstPlanePointer = 189000;
constexpr uint32_t kLastPlanePointer = 1237575;
// A pointer of the ranges whose code point breaks their pattern.
constexpr uint32_t kOddRangePointer = 7457;
constexpr char32_t kOddRangeCodePoint = 0xE7C7;
// No bytes read as this code point since A3A0 reads as U+3000.
constexpr char32_t kNeverRead = 0xE5E5;

// The private-use points GB18030-2005 gave the pairs that GB18030-2022 gave to the characters it
// moved out of that area (A6D9 reads as U+FE10 now): browsers still write these points as those
// pairs, which read back as the characters.
struct MovedPair
{
    char32_t codePoint;
    uint8_t lead;
    uint8_t trail;
};
constexpr MovedPair kMovedPrivateUse[] = {
    {0xE78D, 0xA6, 0xD9}, {0xE78E, 0xA6, 0xDA}, {0xE78F, 0xA6, 0xDB}, {0xE790, 0xA6, 0xDC},
    {0xE791, 0xA6, 0xDD}, {0xE792, 0xA6, 0xDE}, {0xE793, 0xA6, 0xDF}, {0xE794, 0xA6, 0xEC},
    {0xE795, 0xA6, 0xED}, {0xE796, 0xA6, 0xF3}, {0xE81E, 0xFE, 0x59}, {0xE826, 0xFE, 0x61},
    {0xE82B, 0xFE, 0x66}, {0xE82C, 0xFE, 0x67}, {0xE832, 0xFE, 0x6D}, {0xE843, 0xFE, 0x7E},
    {0xE854, 0xFE, 0x90}, {0xE864, 0xFE, 0xA0},
};

const std::vector<char32_t> &twoByteIndex()
{
    return encodingIndex("gb18030");
}

// The ranges of the four-byte sequences: their pointers and code points both ascend.
struct GbRange
{
    uint32_t pointer;
    char32_t codePoint;
};

const std::vector<GbRange> &gbRanges()
{
    static const std::vector<GbRange> list = [] {
        std::vector<GbRange> entries;
        for (const auto &[pointer, codePoint] : encodingIndexEntries("gb18030-ranges"))
            entries.push_back({pointer, codePoint});
        return entries;
    }();
    return list;
}

char32_t rangesCodePoint(uint32_t pointer)
{
    if ((pointer > kLastBmpRangePointer && pointer < kFirstPlanePointer) ||
        pointer > kLastPlanePointer)
        return 0;
    if (pointer == kOddRangePointer)
        return kOddRangeCodePoint;
    const std::vector<GbRange> &list = gbRanges();
    const auto after = std::upper_bound(
        list.begin(), list.end(), pointer,
        [](uint32_t value, const GbRange &range) { return value < range.pointer; });
    return after[-1].codePoint + (pointer - after[-1].pointer);
}

uint32_t rangesPointer(char32_t c)
{
    if (c == kOddRangeCodePoint)
        return kOddRangePointer;
    const std::vector<GbRange> &list = gbRanges();
    const auto after =
        std::upper_bound(list.begin(), list.end(), c, [](char32_t value, const GbRange &range) {
            return value < range.codePoint;
        });
    return after[-1].pointer + (c - after[-1].codePoint);
}

const IndexPointers &twoBytePointers()
{
    static const IndexPointers pointers(twoByteIndex(), [](uint32_t) { return true; });
    return pointers;
}

} // namespace

void decodeGb18030(std::string_view bytes, DecodedOutput &to)
{
    const std::vector<char32_t> &index = twoByteIndex();
    decodeLeadBytes(bytes, to, [&](const uint8_t *in, size_t left) -> size_t {
        const uint8_t first = in[0];
        if (first == 0x80) {
            to.append(0x20AC);
            return 1;
        }
        // A sequence cut by the end of the bytes is one error.
        if (first == 0xFF || left == 1) {
            to.error();
            return 1;
        }
        const uint8_t second = in[1];
        if (isBetween(second, 0x30, 0x39)) {
            // Bytes that cannot go on a four-byte sequence are read again after its first.
            if (left == 2 || (left == 3 && isBetween(in[2], 0x81, 0xFE))) {
                to.error();
                return left;
            }
            if (!isBetween(in[2], 0x81, 0xFE) || !isBetween(in[3], 0x30, 0x39)) {
                to.error();
                return 1;
            }
            const uint32_t pointer =
                (((first - 0x81u) * 10 + second - 0x30u) * 126 + in[2] - 0x81u) * 10 + in[3] -
                0x30u;
            const char32_t c = rangesCodePoint(pointer);
            if (c != 0)
                to.append(c);
            else
                to.error();
            return 4;
        }
        const bool trail = isBetween(second, 0x40, 0x7E) || isBetween(second, 0x80, 0xFE);
        const uint32_t pointer =
            (first - 0x81u) * kGbTrailsPerLead + second - (second < 0x7F ? 0x40u : 0x41u);
        return readPair(trail && pointer < index.size() ? index[pointer] : 0, second, to);
    });
}

void encodeGb18030(std::u16string_view text, bool gbk, EncoderForm form, EncodedOutput &to)
{
    const IndexPointers &pointers = twoBytePointers();
    encodeCodePoints(text, 2, to, [&](char32_t c, size_t &) {
        if (c == kNeverRead || c == kLoneSurrogate)
            return false;
        if (gbk && c == 0x20AC) {
            to.bytes.push_back('\x80');
            return true;
        }
        if (form == EncoderForm::Browser && isBetween(c, 0xE78D, 0xE864)) {
            for (const MovedPair &moved : kMovedPrivateUse) {
                if (moved.codePoint == c) {
                    to.bytes.push_back(static_cast<char>(moved.lead));
                    to.bytes.push_back(static_cast<char>(moved.trail));
                    return true;
                }
            }
        }
        if (const int32_t pointer = pointers.find(c); pointer >= 0) {
            const uint32_t trail = static_cast<uint32_t>(pointer) % kGbTrailsPerLead;
            to.bytes.push_back(static_cast<char>(pointer / kGbTrailsPerLead + 0x81));
            to.bytes.push_back(static_cast<char>(trail + (trail < 0x3F ? 0x40 : 0x41)));
            return true;
        }
        uint32_t pointer = rangesPointer(c);
        // GBK's own encoder writes no four-byte sequence; a page read as GBK holds them all
        // the same (its decoder is gb18030's). A code point the ranges leave out (some
        // private-use points) has bytes that read as another.
        if ((gbk && form == EncoderForm::Browser) ||
            (form == EncoderForm::ReadBack && rangesCodePoint(pointer) != c))
            return false;
        const char fourth = static_cast<char>(pointer % 10 + 0x30);
        pointer /= 10;
        const char third = static_cast<char>(pointer % 126 + 0x81);
        pointer /= 126;
        to.bytes.push_back(static_cast<char>(pointer / 10 + 0x81));
        to.bytes.push_back(static_cast<char>(pointer % 10 + 0x30));
        to.bytes.push_back(third);
        to.bytes.push_back(fourth);
        return true;
    });
}
