/*
 * Converts between bytes and UTF-16 for encodings with one byte a character. The table-driven ones
 * share a cache filled on the first request for an index name: decoding reads a flat array the
 * caller fetched from it, encoding looks up the reverse pointers itself. The user-defined pair
 * needs no table, only a fixed offset.
 */
#include "platform/singlebytecodec.h"

#include "platform/encodingindex.h"

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

struct SingleByteTables
{
    std::array<char16_t, 128> high;
    IndexPointers pointers;

    explicit SingleByteTables(const std::vector<char32_t> &index)
        : pointers(index, [](uint32_t) { return true; })
    {
        // Positions that are zero in the index, or past its end, keep U+FFFD, which the decoder
        // takes as a fault.
        high.fill(u'\uFFFD');
        for (size_t pointer = 0; pointer < index.size() && pointer < high.size(); ++pointer) {
            if (index[pointer] != 0)
                high[pointer] = static_cast<char16_t>(index[pointer]);
        }
    }
};

const SingleByteTables &tablesOf(std::string_view indexName)
{
    // Entries are never erased and each table sits behind its own pointer, so references handed
    // out stay valid after the lock is dropped and while other names are added.
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<SingleByteTables>, std::less<>> tables;
    std::scoped_lock lock(mutex);
    auto found = tables.find(indexName);
    if (found == tables.end())
        found = tables
                    .emplace(std::string(indexName),
                             std::make_unique<SingleByteTables>(encodingIndex(indexName)))
                    .first;
    return *found->second;
}

} // namespace

const char16_t *singleByteCharacters(std::string_view indexName)
{
    return tablesOf(indexName).high.data();
}

void decodeSingleByte(std::string_view bytes, const char16_t *high, DecodedOutput &to)
{
    // One unit a byte: the text is sized once and written in place.
    const size_t start = to.text.size();
    // Resizing may move the text, so the write pointer is taken only afterwards.
    to.text.resize(start + bytes.size());
    char16_t *out = to.text.data() + start;
    const auto *in = reinterpret_cast<const uint8_t *>(bytes.data());
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint8_t b = in[i];
        out[i] = b < 0x80 ? static_cast<char16_t>(b) : high[b - 0x80];
        // Faults are positions in the whole text: with 10 units already there, a bad third byte is
        // recorded as 12.
        if (out[i] == u'\uFFFD' && to.faults != nullptr)
            to.faults->add(start + i);
    }
}

void encodeSingleByte(std::u16string_view text, std::string_view indexName, EncodedOutput &to)
{
    const IndexPointers &pointers = tablesOf(indexName).pointers;
    encodeCodePoints(text, 1, to, [&](char32_t c, size_t &) {
        // Pointers count from byte 0x80, so pointer 5 is written as 0x85; a negative one means the
        // index lacks the character.
        const int32_t pointer = pointers.find(c);
        if (pointer >= 0)
            to.bytes.push_back(static_cast<char>(0x80 + pointer));
        return pointer >= 0;
    });
}

void decodeUserDefined(std::string_view bytes, DecodedOutput &to)
{
    to.text.reserve(to.text.size() + bytes.size());
    for (const char byte : bytes) {
        const auto b = static_cast<uint8_t>(byte);
        to.text.push_back(b < 0x80 ? b : static_cast<char16_t>(0xF780 + b - 0x80));
    }
}

void encodeUserDefined(std::u16string_view text, EncodedOutput &to)
{
    encodeCodePoints(text, 1, to, [&](char32_t c, size_t &) {
        // U+F7A5 becomes byte 0xA5.
        if (c < 0xF780 || c > 0xF7FF)
            return false;
        to.bytes.push_back(static_cast<char>(c - 0xF780 + 0x80));
        return true;
    });
}
