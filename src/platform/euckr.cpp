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
    const auto *in = reinterpret_cast<const uint8_t *>(bytes.data());
    const size_t size = bytes.size();
    to.text.reserve(to.text.size() + size);
    for (size_t i = 0; i < size;) {
        const uint8_t lead = in[i];
        if (lead < 0x80) {
            to.text.push_back(lead);
            ++i;
            continue;
        }
        if (lead == 0x80 || lead == 0xFF) {
            to.error();
            ++i;
            continue;
        }
        if (i + 1 == size) {
            to.error();
            break;
        }
        const uint8_t trail = in[i + 1];
        const uint32_t pointer = (lead - 0x81u) * kEucKrTrailsPerLead + trail - 0x41u;
        const char32_t c =
            trail >= 0x41 && trail <= 0xFE && pointer < index.size() ? index[pointer] : 0;
        if (c != 0) {
            to.append(c);
            i += 2;
            continue;
        }
        to.error();
        // An ASCII byte after the lead byte is read again on its own.
        i += trail < 0x80 ? 1 : 2;
    }
}

void encodeEucKr(std::u16string_view text, EncodedOutput &to)
{
    static const IndexPointers pointers(eucKrIndex(), [](uint32_t) { return true; });
    to.bytes.reserve(to.bytes.size() + text.size() * 2);
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        const char32_t c = nextCodePoint(text, i);
        if (c < 0x80) {
            to.bytes.push_back(static_cast<char>(c));
            continue;
        }
        const int32_t pointer = pointers.find(c);
        if (pointer < 0) {
            to.unwritable(c, start);
            continue;
        }
        to.bytes.push_back(static_cast<char>(pointer / kEucKrTrailsPerLead + 0x81));
        to.bytes.push_back(static_cast<char>(pointer % kEucKrTrailsPerLead + 0x41));
    }
}
