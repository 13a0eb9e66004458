#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace validator {

// A text file as the library reads it by itself: decoded with byte-order-mark and declared
// charset detection, falling back to UTF-8 when the bytes are valid UTF-8 and windows-1252
// otherwise.
struct DecodedText
{
    std::u16string text;
    uint32_t codePage = 65001;
    bool bom = false;
    // The declared or detected encoding was UTF-8 but some bytes were not; the 1-based line of
    // the first bad byte (0 when all were good).
    int32_t firstInvalidUtf8Line = 0;
    bool binary = false; // NUL bytes in an 8-bit text
};

DecodedText decodeDocumentBytes(std::string_view bytes);

// Splits at CRLF, LF and CR; text ending in a break ends with an empty line. The style of the first break found: 3 CRLF, 2 LF, 1 CR, 0 none.
std::vector<std::u16string> splitLines(std::u16string_view text, int32_t *lineBreakStyle);

[[nodiscard]] bool readFileBytes(const std::string &path, std::string &bytes,
                                 std::u16string &error);
// Writes through a temporary file in the same folder, renamed into place: a failed write leaves
// the old file whole.
[[nodiscard]] bool writeFileAtomically(const std::string &path, std::string_view bytes,
                                       std::u16string &error);

// Encodes a document for writing back in the code page it was read in.
std::string encodeDocument(std::u16string_view text, uint32_t codePage, bool bom);

} // namespace validator
