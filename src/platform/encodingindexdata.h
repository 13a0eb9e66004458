#pragma once

#include <cstddef>
#include <cstdint>

// One index of the Encoding Standard as the build writes it from data/encoding
// (cmake/EncodingIndexes.cmake): its pointers and code points in the file's order, ascending by
// pointer, each array in the narrowest type that holds it.
struct EncodingIndexData
{
    const char *name; // the file's name without "index-" and ".txt": "jis0208", "windows-1253"
    uint32_t size;
    const uint16_t *pointers16; // one of the two pointer arrays; the other is null
    const uint32_t *pointers32;
    const char16_t *codePoints16; // likewise
    const char32_t *codePoints32;

    uint32_t pointer(size_t i) const
    {
        return pointers16 != nullptr ? pointers16[i] : pointers32[i];
    }
    char32_t codePoint(size_t i) const
    {
        return codePoints16 != nullptr ? codePoints16[i] : codePoints32[i];
    }
};

extern const EncodingIndexData kEncodingIndexData[];
extern const size_t kEncodingIndexDataCount;
