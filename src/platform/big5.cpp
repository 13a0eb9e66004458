/*
 * Converts between Big5 bytes and UTF-16 through pointers, which are positions in the index.
 * Decoding turns a lead and a trail byte into a pointer and looks it up. Encoding goes from
 * character to pointer through one of two tables, then splits the pointer into bytes. Both tables
 * are built on first use and shared from then on; choosing between them is what separates the
 * browser form from the read-back form.
 */
#include "platform/big5.h"

#include "platform/encodingindex.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

// 63 trails from 0x40 to 0x7E, then 94 from 0xA1 to 0xFE.
constexpr uint32_t kBig5TrailsPerLead = 157;
// Browsers write nothing from the Hong Kong rows below lead 0xA1.
constexpr uint32_t kFirstBrowserPointer = (0xA1 - 0x81) * kBig5TrailsPerLead;

// The pointers read as a letter followed by a combining mark; the index has nothing for them.
struct TwoCharacters
{
    uint32_t pointer;
    char16_t letter;
    char16_t mark;
};
constexpr TwoCharacters kTwoCharacterPointers[] = {
    {1133, 0x00CA, 0x0304}, {1135, 0x00CA, 0x030C}, {1164, 0x00EA, 0x0304}, {1166, 0x00EA, 0x030C}};

// Characters browsers write at their last pointer, where the others take their first.
constexpr char32_t kWrittenAtLastPointer[] = {0x2550, 0x255E, 0x2561, 0x256A, 0x5341, 0x5345};

const std::vector<char32_t> &big5Index()
{
    return encodingIndex("big5");
}

IndexPointers browserPointers()
{
    const std::vector<char32_t> &index = big5Index();
    IndexPointers pointers(index, [](uint32_t pointer) { return pointer >= kFirstBrowserPointer; });
    for (const char32_t c : kWrittenAtLastPointer) {
        // The reverse search stops at the last pointer, and the distance to rend() less one is its
        // place from the front: a match in the final entry gives size() - 1.
        const auto last = std::find(index.rbegin(), index.rend(), c);
        if (last != index.rend())
            pointers.set(c, static_cast<uint32_t>(std::distance(last, index.rend()) - 1));
    }
    return pointers;
}

const IndexPointers &pointersOf(EncoderForm form)
{
    static const IndexPointers browser = browserPointers();
    // A character only the rows below 0xA1 hold at its first pointer there.
    static const IndexPointers readBack = [] {
        IndexPointers pointers = browserPointers();
        const std::vector<char32_t> &index = big5Index();
        for (uint32_t pointer = 0; pointer < kFirstBrowserPointer && pointer < index.size();
             ++pointer) {
            // Only characters still without a pointer are added, so the browser's choices stay and
            // the lowest of several low pointers wins.
            if (index[pointer] != 0 && pointers.find(index[pointer]) < 0)
                pointers.set(index[pointer], pointer);
        }
        return pointers;
    }();
    return form == EncoderForm::Browser ? browser : readBack;
}

// Undoes the arithmetic of decodeBig5. 1133 is 7 * 157 + 34, so lead 0x88 and trail 0x62; 1164
// leaves 65, past the 63 low trails, so its trail is 0xA3.
void writePointer(uint32_t pointer, std::string &bytes)
{
    const uint32_t trail = pointer % kBig5TrailsPerLead;
    bytes.push_back(static_cast<char>(pointer / kBig5TrailsPerLead + 0x81));
    bytes.push_back(static_cast<char>(trail + (trail < 0x3F ? 0x40 : 0x62)));
}

} // namespace

void decodeBig5(std::string_view bytes, DecodedOutput &to)
{
    const std::vector<char32_t> &index = big5Index();
    decodeLeadBytes(bytes, to, [&](const uint8_t *in, size_t left) -> size_t {
        if (in[0] == 0x80 || in[0] == 0xFF || left == 1) {
            to.error();
            return 1;
        }
        const uint8_t trail = in[1];
        const bool pairs = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE);
        // For a trail outside both ranges this number means nothing and may wrap around, so it is
        // used only where pairs is true.
        const uint32_t pointer =
            (in[0] - 0x81u) * kBig5TrailsPerLead + trail - (trail < 0x7F ? 0x40u : 0x62u);
        if (pairs) {
            const auto *two =
                std::find_if(std::begin(kTwoCharacterPointers), std::end(kTwoCharacterPointers),
                             [&](const TwoCharacters &t) { return t.pointer == pointer; });
            if (two != std::end(kTwoCharacterPointers)) {
                to.text.push_back(two->letter);
                to.text.push_back(two->mark);
                return 2;
            }
        }
        return readPair(pairs && pointer < index.size() ? index[pointer] : 0, trail, to);
    });
}

void encodeBig5(std::u16string_view text, EncoderForm form, EncodedOutput &to)
{
    const IndexPointers &pointers = pointersOf(form);
    encodeCodePoints(text, 2, to, [&](char32_t c, size_t &i) {
        // i already lies past c, so text[i] is the possible mark, and the extra step below takes
        // it together with the letter.
        if (form == EncoderForm::ReadBack && i < text.size()) {
            const auto *two = std::find_if(
                std::begin(kTwoCharacterPointers), std::end(kTwoCharacterPointers),
                [&](const TwoCharacters &t) { return t.letter == c && t.mark == text[i]; });
            if (two != std::end(kTwoCharacterPointers)) {
                writePointer(two->pointer, to.bytes);
                ++i;
                return true;
            }
        }
        const int32_t pointer = pointers.find(c);
        if (pointer >= 0)
            writePointer(static_cast<uint32_t>(pointer), to.bytes);
        return pointer >= 0;
    });
}
