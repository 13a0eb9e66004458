/*
 * Converts between EUC-KR byte pairs and UTF-16 through one index, laid out as rows of 190 trail
 * bytes per lead byte. Decoding computes a pointer from the pair and looks up the character;
 * encoding finds the pointer and splits it again.
 */
#include "platform/euckr.h"

#include "platform/encodingindex.h"

#include <cstdint>

namespace {

constexpr uint32_t kEucKrTrailsPerLead = 190;

const std::vector<char32_t> &eucKrIndex()
{
    return encodingIndex("euc-kr");
}

} // namespace

void decodeEucKr(std::string_view bytes, DecodedOutput &to)
{
    const std::vector<char32_t> &index = eucKrIndex();
    decodeLeadBytes(bytes, to, [&](const uint8_t *in, size_t left) -> size_t {
        if (in[0] == 0x80 || in[0] == 0xFF || left == 1) {
            to.error();
            return 1;
        }
        const uint8_t trail = in[1];
        // Bytes B0 A1 give 47 * 190 + 96 = 9026. The trail is checked before the lookup, since one
        // below 0x41 would land in another lead's row.
        const uint32_t pointer = (in[0] - 0x81u) * kEucKrTrailsPerLead + trail - 0x41u;
        return readPair(trail >= 0x41 && trail <= 0xFE && pointer < index.size() ? index[pointer]
                                                                                 : 0,
                        trail, to);
    });
}

void encodeEucKr(std::u16string_view text, EncodedOutput &to)
{
    static const IndexPointers pointers(eucKrIndex(), [](uint32_t) { return true; });
    encodeCodePoints(text, 2, to, [&](char32_t c, size_t &) {
        const int32_t pointer = pointers.find(c);
        if (pointer < 0)
            return false;
        // The reverse: 9026 / 190 is 47, remainder 96, giving B0 A1.
        to.bytes.push_back(static_cast<char>(pointer / kEucKrTrailsPerLead + 0x81));
        to.bytes.push_back(static_cast<char>(pointer % kEucKrTrailsPerLead + 0x41));
        return true;
    });
}
