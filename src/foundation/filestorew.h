#pragma once

#include "foundation/intstorew.h"
#include "foundation/pointerarraymanagert.h"
#include "foundation/specificlocationw.h"
#include "foundation/strstoreexw.h"
#include "foundation/strstorew.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

class ErrorStoreW;

// A text file held as lines (element i is line i, without its line end), with
// the file's name, the code page and byte-order mark found when loading, an
// error record and a read cursor over the lines.
//
// Expected failures are results plus a message in the error record: loading
// gives 1 or kLoadFailed, saving 0 or -1.
class FileStoreW : public PointerArrayManagerT<StrStoreW>
{
public:
    static constexpr int kLoadFailed = -1000000000;

    // Flags of addLine.
    static constexpr uint32_t kAddKeepOpen = 1;       // the last line stays open
    static constexpr uint32_t kAddUnescape = 2;       // "&lt;", "&gt;", then "&amp;"
    static constexpr uint32_t kAddOpenUnlessLf = 4;   // keep open unless T ends with LF
    static constexpr uint32_t kAddDecodeEntities = 8; // all character references
    static constexpr uint32_t kAddSpaceJoin = 0x10;   // a space between continued pieces
    static constexpr uint32_t kAddCloseFirst = 0x20;  // close the open last line first

    // Flags of loadFileEx.
    static constexpr uint32_t kLoadCollapseCrCrLf = 1;
    static constexpr uint32_t kLoadNoUnicodeTest = 2;
    static constexpr uint32_t kLoadDetectCharset = 4;
    static constexpr uint32_t kLoadRetryOpen = 8;
    static constexpr uint32_t kLoadPreferUtf8 = 0x10;

    FileStoreW();
    FileStoreW(const FileStoreW &) = delete;
    ~FileStoreW();
    // Copies the lines and the record's state; the sniff mode becomes 0.
    FileStoreW &operator=(const FileStoreW &other);

    // Line store (filestorew.cpp).

    // Takes ownership of *text (null counts as empty), adds it as one or more
    // lines and deletes it; *text becomes null.
    void addLine(StrStoreW **text, uint32_t flags); // transfers ownership
    // Index of the first CR or LF and the length of the line end (2 for CR LF
    // or LF CR); -1 when there is none.
    static int findLineEnd(const char16_t *text, int *length);
    void appendLines(const FileStoreW &other);
    void clear();
    // The text of line index, or null beyond the lines; moves the cursor to it.
    const char16_t *getLine(int index, SpecificLocationW *location);
    // One less while the last line is open.
    int getLineCount() const;
    bool deleteLine(uint32_t index);
    int removeDuplicateLines();
    bool hasNonBlankLine() const;
    bool containsLine(const StrStoreW &text) const;
    // Lines joined by LF (flag 2: CR LF); flag 8 appends to out; flag 4 returns
    // out's text, else null.
    const char16_t *joinLines(StrStoreW &out, uint32_t flags) const;
    int replaceInLines(const char16_t *find, const char16_t *replacement);
    void sortAscending();
    void sortDescending();
    void sortAscendingNoCase();
    void sortDescendingNoCase();
    void trimLines();

    // Read cursor and tokens (filestorew_cursor.cpp). Line and column are
    // 1-based; a column of -1 or 0 reads as the line's first character.
    // Operations with flags do nothing unless flag 1 is set.

    char16_t currentChar() const;
    const char16_t *currentCharPointer() const;
    void setCursor(int line, int column);
    void setCursorToPointer(const char16_t *p);
    // 0 with the cursor on the next other character; 1 when the lines end first.
    int skipWhitespace();
    bool isAtEnd() const;
    char16_t peekNextChar(uint32_t flags) const;
    bool hasCharAhead(char16_t c, uint32_t flags) const;
    bool hasStringAhead(const char16_t *text, uint32_t flags) const;
    // Flag 1 skips white space first; flag 2 moves past a match.
    bool startsWithAtCursor(const char16_t *text, uint32_t flags);
    int readToChar(StrStoreExW &out, char16_t c, uint32_t flags);
    // Flag 2 collapses white space of the result; flag 4 goes on over lines.
    int readUntilString(StrStoreExW &out, const char16_t *terminator, uint32_t flags);
    // Flag 2 unescapes "&lt;", "&gt;", "&amp;"; flag 8 (readLinesUntilChar
    // only) decodes every character reference.
    int readLinesUntilChar(FileStoreW *out, char16_t c, uint32_t flags);
    int readLinesUntilString(FileStoreW *out, const char16_t *terminator, uint32_t flags);
    // nameMode 1: XML names; otherwise a character and the letters, digits
    // and '-' after it.
    void readToken(StrStoreW &out, int nameMode);
    const SpecificLocationW &getCursor() const { return m_cursor; }

    // Loading (filestorew_load.cpp).

    // name may be quoted; mode as for fopen ("rb"); codePage -1 decides.
    int loadFileEx(const char16_t *name, const char16_t *mode, int codePage, uint32_t flags);
    int loadOpenFile(FILE *file, bool close, int codePage, uint32_t flags);
    int loadWholeFile(FILE *file, int codePage, uint32_t flags);
    void splitIntoLines();

    // Writing (filestorew_write.cpp). lineEnd null means CR LF.

    // codePage < 0: the record's; bom 0 off, 1 on, -1 the record's member.
    // Flag 4: append (no mark); 0x80: delete the lines afterwards. Result 0;
    // -1 for a code page that cannot be written (nothing written); -2 when
    // the stream reported a write error.
    int writeFileEx(FILE *file, int codePage, int bom, const char16_t *lineEnd, uint32_t flags);
    // Replaces (or, with flag 4, appends to) the file so that a failed save
    // leaves the old file whole. 0, or -1 with the error record set.
    int saveFile(const StrStoreW &path, int codePage, int bom, const char16_t *lineEnd,
                 uint32_t flags);
    int writeToStream(FILE *file, const char16_t *lineEnd, uint32_t flags);
    // 0; -1 when the file cannot be opened or the code page not written; -2
    // for a write error (the old file is then whole).
    int writeFile(const StrStoreW &path, const char16_t *lineEnd, uint32_t flags);

    // Content sniffing (filestorew_sniff.cpp).

    bool looksLikeHtml() const;
    bool looksLikeXml() const;
    bool looksLikeJavaScript() const;
    bool looksLikeCss() const;

    // Record state.
    ErrorStoreW *getErrors() const { return m_errors; } // null until a failure
    const IntStoreW &getState() const { return m_state; }
    const StrStoreW &getName() const { return m_name; }
    const StrStoreExW &getText() const { return m_text; }
    const char16_t *getCurrentLine() const { return m_currentLine; }
    int getCodePage() const { return m_codePage; }
    void setCodePage(int codePage) { m_codePage = codePage; }
    int getSniffMode() const { return m_sniffMode; }
    void setSniffMode(int sniffMode) { m_sniffMode = sniffMode; }
    int getFirstLineEnd() const { return m_firstLineEnd; }
    bool hasByteOrderMark() const { return m_byteOrderMark != 0; }
    void setByteOrderMark(bool present) { m_byteOrderMark = present ? 1 : 0; }

    // Waits between attempts to open a file (200 ms); tests shorten it.
    static void setOpenRetryDelay(int milliseconds);
    static int openRetryDelay();

private:
    void addPiece(const char16_t *text, size_t length, bool first, uint32_t flags);
    // The record's error, created when absent.
    ErrorStoreW &errors();
    // The line at the cursor, or null.
    const StrStoreW *cursorLine() const;
    int cursorIndex() const;
    struct UnitFree
    {
        void operator()(char16_t *units) const;
    };
    using UnitBuffer = std::unique_ptr<char16_t, UnitFree>; // qvMalloc'ed
    // linesCut (may be null): cut the lines too where the decoding allows, and
    // say whether it did.
    int readWholeFile(FILE *file, int codePage, uint32_t flags, bool *linesCut);
    int decodeBytes(const char *bytes, size_t size, int codePage, bool signature);
    void decodeUtf8InPlace(UnitBuffer buffer, const char *bytes, size_t size, bool cutLines);
    // The system code page's bytes (one unit each) up to the first zero byte, in place.
    void decodeAnsiInPlace(UnitBuffer buffer, const char *bytes, size_t size);
    // The decoded units as the text, the buffer fitted to them.
    void adoptDecoded(UnitBuffer buffer, size_t length);
    // Decodes the bytes into units and adds a line for each line of them, up
    // to the first zero byte; returns the number of units. The bytes may lie
    // in the same buffer behind the units (decoded in place).
    size_t decodeUtf8Lines(const char *bytes, const char *end, char16_t *units);
    // The lines of a load are cut from one arena.
    void addSplitLine(std::u16string_view text, bool first, int breakKind, StringArena &arena);
    int writeLines(FILE *file, int codePage, bool mark, const char16_t *lineEnd);
    // The code page writeToStream writes with these flags.
    int streamCodePage(uint32_t flags) const;
    template <class Less>
    void sortLines(Less less, bool descending);
    int readLinesUntil(FileStoreW *out, std::u16string_view target, uint32_t flags, bool single);
    void readQuotedToken(StrStoreW &out, char16_t quote, size_t from);

    const char16_t *m_currentLine = nullptr; // not owned; the line getLine returned last
    ErrorStoreW *m_errors = nullptr;         // owned; created at the first failure
    // [0] size of the last decoded text, [1] 1-based line last fetched,
    // [2] 1 while the last line is open.
    IntStoreW m_state;
    StrStoreW m_name;
    StrStoreExW m_text;    // the whole decoded text of the last load
    StrStoreExW m_scratch; // work text for unescaping while adding
    SpecificLocationW m_cursor;
    int m_codePage = 0;     // 0: the system code page
    int m_sniffMode = 0;    // 1: look for a meta charset whatever the text begins with
    int m_firstLineEnd = 0; // 0 none, 1 CR, 2 LF, 3 CR LF
    uint8_t m_byteOrderMark = 1;
};

// Low 32 bits of the file's size; false (size 0) for a null name or a file
// that cannot be queried.
bool getFileSize(const char16_t *name, uint32_t *size);

// Charset declared by the bytes (which end with a zero byte): byte-order mark,
// XML declaration, CSS "@charset" or HTML meta.
bool detectCharset(const char *bytes, int *codePage, int sniffMode);
// The code page detectCharset finds, or -1.
int detectCharsetInBuffer(const char *bytes, int sniffMode);
// The encoding a page's first bytes declare as a browser reads them: detectCharset, its <meta>
// looked for whatever the text starts with; a UTF-16 label without a byte-order mark is UTF-8.
// -1 when none.
int detectPageCharsetInBuffer(const char *bytes);
// detectCharsetInBuffer over the file's first 1023 bytes; -1 when it cannot be read.
int detectCharsetOfFile(const char16_t *name, int sniffMode);

// File kinds: 1 HTML, 7 other, 10 no extension.
int getFileTypeFromExtension(const StrStoreW &extension);
int getFileTypeFromContentType(const StrStoreW &contentType);
// The list of extensions that mean HTML, comma-separated.
const StrStoreW &htmlExtensionList();
// mode 0 judges a whole line, mode 1 only an at-rule; *decided false when the
// line says nothing either way.
bool lineLooksLikeCss(const char16_t *line, bool *decided, int mode);
