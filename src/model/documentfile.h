#pragma once

#include "model/editdocument.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Document files as text and back. Reading keeps what a save needs to give the same bytes
// again: the code page, the byte-order mark, every line end as it was (mixed ones too) and
// NUL characters. What cannot be kept exactly is counted, never dropped silently.

// Byte sequences of a file that are not text in the code page it was read in: they read as a
// replacement character and cannot be written back as they were. The first one's place is
// 1-based (column in UTF-16 units); 0 when it is not known.
struct UndecodedText
{
    int64_t count = 0;
    int32_t line = 0;
    int32_t column = 0;
    int32_t codePage = 0; // the one the file was read in
    // Characters were read whole from a byte form the code page writes in another (Shift_JIS's
    // NEC forms, GBK's A2E3 euro sign): a save writes that other form of the same characters.
    bool otherByteForms = false;
    // Characters read whole that the code page writes as no bytes reading back as them (a
    // converter that reads a byte form it never writes): a save would change them. The first
    // one's place is notWrittenLine and notWrittenColumn (1-based, UTF-16 units).
    int64_t notWrittenBack = 0;
    int32_t notWrittenLine = 0;
    int32_t notWrittenColumn = 0;

    // Whether a save as it stands would change the text.
    bool losesText() const { return count > 0 || notWrittenBack > 0; }
};

// A file read as text.
struct DocumentFileText
{
    std::u16string text; // every line break as one LF
    // One LineBreakStyle code per line break when they differ; empty when every break is
    // lineBreakStyle.
    std::vector<uint8_t> lineEnds;
    LineBreakStyle lineBreakStyle = LineBreakStyle::Lf; // the first break's
    int32_t codePage = 65001;                           // the code page the text was read in
    bool byteOrderMark = false;
    UndecodedText undecoded;
};

// The code page and byte-order mark of a file's first bytes: UTF-32 and UTF-16 of both orders
// and UTF-8; 0 when they hold no mark. markLength receives the mark's length in bytes.
int32_t codePageOfByteOrderMark(std::string_view bytes, int32_t preferred, size_t *markLength);

// The largest file, in bytes, a document is read from: every offset of a document's text
// must fit 32 bits, and no code page gives more UTF-16 units than bytes.
size_t documentFileSizeLimit();
// Lowers the limit (tests); 0 restores the default.
void setDocumentFileSizeLimit(size_t bytes);

// Reads a whole file (path in UTF-8) as text. A file above documentFileSizeLimit() is
// refused before it is read, with its size and the limit in error. A byte-order mark decides the code page;
// otherwise codePage does (< 0: the one the text declares, else 0), where 0 (the system code
// page) reads UTF-8 when the bytes are valid UTF-8 and windows-1252 otherwise, so that a file
// without a declared encoding always reads back exactly. breakStyle is the style of a text without
// line breaks. False with error set when the file cannot be read or the code page is not supported.
[[nodiscard]] bool readDocumentFile(const std::string &path, int32_t codePage,
                                    LineBreakStyle breakStyle, DocumentFileText &out,
                                    std::u16string &error);

// What writeDocumentFile does with characters the code page cannot hold.
enum class UnwritableCharacters { Refuse, WriteQuestionMarks };
enum class DocumentWrite { Written, Refused, Failed };

// Writes the document's text to path (UTF-8) through a file beside it that is renamed into
// place, so that a failed write leaves the old file whole. Each line break is written as the
// file had it (the document's lineEnds) or in the document's line-break style. A code page
// < 0 writes UTF-8. The byte-order mark is written for UTF-8, UTF-16 and UTF-32 only. With
// Refuse, a text the code page cannot hold all of is not written (Refused), and error names
// the characters and where they are. Failed: error says why.
[[nodiscard]] DocumentWrite writeDocumentFile(const std::string &path, const EditDocument &document,
                                              int32_t codePage, bool byteOrderMark,
                                              UnwritableCharacters unwritable,
                                              std::u16string &error);

// The bytes writeDocumentFile would write, in memory, with what the code page cannot hold as
// '?'. False with error set when the code page is not supported.
[[nodiscard]] bool encodeDocument(const EditDocument &document, int32_t codePage,
                                  bool byteOrderMark, std::string &bytes, std::u16string &error);
