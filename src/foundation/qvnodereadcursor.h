#pragma once

#include "foundation/qvnodeclassw.h"
#include "foundation/stringarena.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The node reader's read cursor over lines of text that the caller keeps alive.
// The reader never sees line-break characters: a line break is the boundary
// between two lines.
class QvNodeReadCursor
{
public:
    // Lines cut at CR, LF, CR LF and LF CR; a final line end starts no extra
    // line. With fileLineEnds, LF CR are two line ends, as in a loaded file.
    explicit QvNodeReadCursor(std::u16string_view text, bool fileLineEnds = false);
    explicit QvNodeReadCursor(const QvNodeTextLines &lines);
    // The lines of a file store, an open last line included.
    explicit QvNodeReadCursor(const FileStoreW &file);

    uint32_t lineCount() const { return static_cast<uint32_t>(m_lines.size()); }
    // 1-based, as error messages name it.
    int lineNumber() const { return static_cast<int>(m_line) + 1; }
    // 1-based; the line's length + 1 on its end.
    int columnNumber() const { return static_cast<int>(m_column) + 1; }

    void moveToStart();
    // From the cursor character on over white space, across lines. When the
    // lines end first the cursor goes to the end of the last line and the
    // result is false.
    bool skipWhitespace();
    bool isAtEnd() const;
    // The cursor character, 0 on a line's end or beyond the lines.
    char16_t currentChar() const;
    // The line is not at its end at the cursor and continues with text.
    bool startsWith(std::u16string_view text) const;
    // The first character after the cursor character, on the same line, that is
    // not white space; 0 when there is none.
    char16_t peekNextNonSpace() const;
    // The rest of the cursor line from the cursor character on.
    std::u16string_view restOfLine() const;
    std::u16string_view lineAt(uint32_t index) const { return m_lines[index]; }
    void advance(uint32_t count) { m_column += count; }
    void setPosition(uint32_t line, uint32_t column)
    {
        m_line = line;
        m_column = column;
    }
    uint32_t line() const { return m_line; }
    uint32_t column() const { return m_column; }
    // Cursor on the end of the last line.
    void moveToEnd();

    // The next token: white space is skipped across lines, then a quoted value
    // (line breaks inside become one space), one of / < = >, or a word. With
    // nameMode a word is an XML name (or a single other character); otherwise a
    // character followed by letters, digits and '-'. The view stays valid until
    // the next token is read.
    std::u16string_view readToken(bool nameMode);

    // The names, values and texts of the nodes read are cut from it.
    StringArena &arena() { return m_arena; }
    // Work text of the reader.
    StrStoreExW &scratch() { return m_scratch; }
    StrStoreExW &scratch(std::u16string_view text)
    {
        m_scratch.setStringAndStringLength(text.data(), static_cast<int>(text.size()));
        return m_scratch;
    }

private:
    void cutLines(std::u16string_view text, bool fileLineEnds);

    std::vector<std::u16string_view> m_lines;
    uint32_t m_line = 0;
    uint32_t m_column = 0;
    std::u16string m_token; // a quoted value that spans lines
    StrStoreExW m_scratch;
    StringArena m_arena;
};
