#pragma once

#include <sys/stat.h>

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
    // The code page the document declares (XML declaration, meta, @charset), 0 when none.
    uint32_t declaredCodePage = 0;
    // The bytes are valid UTF-8 and not all ASCII.
    bool utf8Bytes = false;
    // Where the text starts in the bytes (after a byte-order mark).
    size_t bodyOffset = 0;
    // The text may hold CR line breaks; without them its breaks are all LF.
    bool carriageReturns = true;
};

DecodedText decodeDocumentBytes(std::string_view bytes);

// The code page a document declares in its first kilobyte of text (XML declaration, meta,
// @charset), read as browsers do; 0 when none.
uint32_t declaredCodePage(std::string_view head);
// Whether the charset the text declares is a UTF-16 one (which declaredCodePage reads as UTF-8).
bool declaresUtf16(std::string_view head);

// The charset label a document's head declares as written ("ISO-8859-1"), with the 1-based
// line it stands on; empty when none is found.
std::u16string declaredCharsetLabel(std::u16string_view head, int32_t &line);
// A code page as people name it: "UTF-8", "windows-1252", "code page 850".
std::u16string codePageLabel(uint32_t codePage);

// Splits at CRLF, LF and CR; text ending in a break ends with an empty line. The style of the first
// break found: 3 CRLF, 2 LF, 1 CR, 0 none.
std::vector<std::u16string> splitLines(std::u16string_view text, int32_t *lineBreakStyle);

// The text with every CRLF and CR made LF, as joining splitLines' lines with '\n' gives it;
// `lineBreakStyle` as splitLines sets it, but 2 (LF) when the text has no break.
std::u16string normalizeLineBreaks(std::u16string text, int32_t &lineBreakStyle);

[[nodiscard]] bool readFileBytes(const std::string &path, std::string &bytes,
                                 std::u16string &error);
// The same for the regular file open as fd (read from its start; fd stays open), named path;
// asRead, when given, gets the file's status as it was read; changed, when given, is set
// where the read failed because the file was written to while it was read.
[[nodiscard]] bool readOpenFileBytes(int fd, const std::string &path, std::string &bytes,
                                     std::u16string &error, struct stat *asRead = nullptr,
                                     bool *changed = nullptr);
// Writes through a temporary file in the same folder, renamed into place: a failed write leaves
// the old file whole.
[[nodiscard]] bool writeFileAtomically(const std::string &path, std::string_view bytes,
                                       std::u16string &error);
// The same in place of the file a job read (read: its status as it was read, readBytes what
// it held), named leafName in the folder held open as folder, only while that name still
// leads to that very file and nothing was written into it since; replaced is set when either
// failed (nothing was written). path names the file in error.
[[nodiscard]] bool writeHeldFile(int folder, const std::string &leafName, const struct stat &read,
                                 std::string_view readBytes, const std::string &path,
                                 std::string_view bytes, std::u16string &error, bool &replaced);

// Encodes a document for writing back in the code page it was read in.
std::string encodeDocument(std::u16string_view text, uint32_t codePage, bool bom);

} // namespace validator
