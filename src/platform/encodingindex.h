#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

// The Encoding Standard's indexes as the decoders and encoders use them: code points by pointer,
// and pointers by code point as one encoder chooses them.

// The code point of each pointer of the index named (the file's name without "index-" and
// ".txt"), 0 where it has none; built on first use. An index the build does not have is empty.
const std::vector<char32_t> &encodingIndex(std::string_view name);
// The pointers and code points of the index named, ascending by pointer, for an index whose
// pointers are too sparse for a table (gb18030's ranges).
std::vector<std::pair<uint32_t, char32_t>> encodingIndexEntries(std::string_view name);

// The pointer an encoder writes each code point at.
class IndexPointers
{
public:
    // Every code point of index at its first pointer for which take(pointer) is true.
    template <typename Take> IndexPointers(const std::vector<char32_t> &index, Take take);

    // c at pointer, in place of the one chosen before.
    void set(char32_t c, uint32_t pointer);
    // The pointer of c; -1 when it has none.
    [[nodiscard]] int32_t find(char32_t c) const
    {
        if (c < m_bmp.size())
            return static_cast<int32_t>(m_bmp[c]) - 1;
        return findAbove(c);
    }

private:
    void add(char32_t c, uint32_t pointer);
    [[nodiscard]] int32_t findAbove(char32_t c) const;

    std::vector<uint16_t> m_bmp; // pointer + 1 by code point below U+10000; 0 for none
    std::vector<std::pair<char32_t, uint32_t>> m_above; // by code point
};

template <typename Take>
IndexPointers::IndexPointers(const std::vector<char32_t> &index, Take take) : m_bmp(0x10000, 0)
{
    for (uint32_t pointer = 0; pointer < index.size(); ++pointer) {
        if (index[pointer] != 0 && take(pointer))
            add(index[pointer], pointer);
    }
}
