/*
 * Turns the compact index arrays of the build into lookups in both directions. encodingIndex
 * expands a row into a table by pointer, once per row and under its own flag, while
 * encodingIndexEntries copies the pairs without filling the gaps. IndexPointers holds the reverse
 * mapping, with a flat array below U+10000 and a sorted vector above.
 */
#include "platform/encodingindex.h"

#include "platform/encodingindexdata.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

// A once_flag can be neither copied nor moved, so these live in a fixed array rather than a
// vector.
struct DenseIndex
{
    std::once_flag built;
    std::vector<char32_t> byPointer;
};

DenseIndex &denseIndex(size_t row)
{
    static const std::unique_ptr<DenseIndex[]> indexes =
        std::make_unique<DenseIndex[]>(kEncodingIndexDataCount);
    return indexes[row];
}

const EncodingIndexData *findIndexData(std::string_view name, size_t &row)
{
    for (row = 0; row < kEncodingIndexDataCount; ++row) {
        if (name == kEncodingIndexData[row].name)
            return &kEncodingIndexData[row];
    }
    return nullptr;
}

} // namespace

const std::vector<char32_t> &encodingIndex(std::string_view name)
{
    static const std::vector<char32_t> none;
    size_t row = 0;
    const EncodingIndexData *data = findIndexData(name, row);
    if (data == nullptr)
        return none;
    DenseIndex &dense = denseIndex(row);
    std::call_once(dense.built, [&] {
        // Pointers ascend, so the last is the largest: a last pointer of 5 gives six slots, gaps
        // staying 0. The row must have at least one entry.
        dense.byPointer.assign(data->pointer(data->size - 1) + 1, 0);
        for (size_t i = 0; i < data->size; ++i)
            dense.byPointer[data->pointer(i)] = data->codePoint(i);
    });
    return dense.byPointer;
}

std::vector<std::pair<uint32_t, char32_t>> encodingIndexEntries(std::string_view name)
{
    std::vector<std::pair<uint32_t, char32_t>> entries;
    size_t row = 0;
    if (const EncodingIndexData *data = findIndexData(name, row)) {
        for (size_t i = 0; i < data->size; ++i)
            entries.emplace_back(data->pointer(i), data->codePoint(i));
    }
    return entries;
}

void IndexPointers::add(char32_t c, uint32_t pointer)
{
    if (c < m_bmp.size()) {
        // Stored one higher so that 0 can mean none: pointer 0 is kept as 1, and find gives back
        // 0. An earlier pointer stays.
        if (m_bmp[c] == 0)
            m_bmp[c] = static_cast<uint16_t>(pointer + 1);
        return;
    }
    // Pointers come in ascending order: the first one of a code point is the lower.
    const auto at = std::lower_bound(m_above.begin(), m_above.end(), std::make_pair(c, 0u));
    if (at == m_above.end() || at->first != c)
        m_above.insert(at, {c, pointer});
}

void IndexPointers::set(char32_t c, uint32_t pointer)
{
    if (c < m_bmp.size()) {
        m_bmp[c] = static_cast<uint16_t>(pointer + 1);
        return;
    }
    // Pointer 0 sorts before any other pair of c, so the search lands on c's entry or where it
    // belongs.
    const auto at = std::lower_bound(m_above.begin(), m_above.end(), std::make_pair(c, 0u));
    if (at != m_above.end() && at->first == c)
        at->second = pointer;
    else
        m_above.insert(at, {c, pointer});
}

int32_t IndexPointers::findAbove(char32_t c) const
{
    const auto at = std::lower_bound(m_above.begin(), m_above.end(), std::make_pair(c, 0u));
    return at != m_above.end() && at->first == c ? static_cast<int32_t>(at->second) : -1;
}
