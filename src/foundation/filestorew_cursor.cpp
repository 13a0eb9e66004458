/*
 * Scans the stored lines through one shared cursor, m_cursor, whose line and column both count
 * from 1. The const methods look at the text without moving it, while the reading methods copy
 * text out and leave the cursor where the next call goes on. Searches run line by line, so a
 * target split over two lines is not found. A column below 1 stands for the start of the line, and
 * some reads leave -1 there. readToken builds on skipWhitespace and hands quoted text to
 * readQuotedToken.
 */
#include "foundation/filestorew.h"

#include "platform/charclass.h"

#include <algorithm>
#include <string_view>

namespace {

// This bit has two meanings. For the hasCharAhead, hasStringAhead and read methods it is a switch,
// without which they find nothing; for peekNextChar and startsWithAtCursor it asks to pass over
// whitespace.
constexpr uint32_t kFlagActive = 1;

bool isNameStart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u':' || c == u'_' ||
           StrStoreW::isXmlNameStartCharNonAscii(c);
}

// Empties a result text; its owner integers stay for the caller.
void emptyText(StrStoreExW &out)
{
    out.dropLocations();
    out.setStringAndStringLength(u"", 0);
}

} // namespace

const StrStoreW *FileStoreW::cursorLine() const
{
    if (m_cursor.line < 1 || static_cast<uint32_t>(m_cursor.line) > getCount())
        return nullptr;
    return getAt(static_cast<uint32_t>(m_cursor.line - 1));
}

int FileStoreW::cursorIndex() const
{
    return m_cursor.column <= 0 ? 0 : m_cursor.column - 1;
}

char16_t FileStoreW::currentChar() const
{
    const StrStoreW *line = cursorLine();
    if (line == nullptr)
        return 0;
    // A column past the end gives 0, which isAtEnd relies on.
    const uint32_t index = static_cast<uint32_t>(cursorIndex());
    return index < line->getLength() ? line->getString()[index] : 0;
}

const char16_t *FileStoreW::currentCharPointer() const
{
    const StrStoreW *line = cursorLine();
    if (line == nullptr)
        return nullptr;
    // Clamped, so a cursor past the end yields the pointer just after the last character, which
    // setCursorToPointer accepts back.
    const uint32_t index = std::min(static_cast<uint32_t>(cursorIndex()), line->getLength());
    return line->getString() + index;
}

// A zero or negative argument leaves that half of the cursor as it was. Neither value is checked
// against the stored text; the readers cope with a position out of range.
void FileStoreW::setCursor(int line, int column)
{
    if (line > 0)
        m_cursor.line = line;
    if (column > 0)
        m_cursor.column = column;
}

// Only a pointer into the cursor's own line counts, its end included; any other leaves the cursor
// alone. Offset 3 becomes column 4.
void FileStoreW::setCursorToPointer(const char16_t *p)
{
    const StrStoreW *line = cursorLine();
    if (line == nullptr || p < line->getString() || p > line->getString() + line->getLength())
        return;
    m_cursor.column = static_cast<int>(p - line->getString()) + 1;
}

// Returns 0 with the cursor on the first non-space character, crossing lines if needed, or 1 with
// the cursor unmoved when there is none.
int FileStoreW::skipWhitespace()
{
    if (m_cursor.line < 1)
        return 1;
    uint32_t index = static_cast<uint32_t>(cursorIndex());
    for (uint32_t number = static_cast<uint32_t>(m_cursor.line); number <= getCount();
         ++number, index = 0) {
        const StrStoreW *line = getAt(number - 1);
        if (line == nullptr)
            continue;
        const std::u16string_view text = line->view();
        for (uint32_t i = index; i < text.size(); ++i) {
            if (!isSpaceChar(text[i])) {
                m_cursor.line = static_cast<int>(number);
                m_cursor.column = static_cast<int>(i) + 1;
                return 0;
            }
        }
    }
    return 1;
}

// On any line before the last this is false, even if only blank lines follow; skipWhitespace tells
// whether something is left to read.
bool FileStoreW::isAtEnd() const
{
    const int count = static_cast<int>(getCount());
    if (m_cursor.line < 1 || m_cursor.line > count)
        return true;
    if (m_cursor.line < count)
        return false;
    return currentChar() == 0;
}

// Looks no further than the current line. In "a =" with the cursor on "a", flag 1 gives "=", and
// without it the space is returned.
char16_t FileStoreW::peekNextChar(uint32_t flags) const
{
    const StrStoreW *line = cursorLine();
    if (line == nullptr)
        return 0;
    const std::u16string_view text = line->view();
    for (size_t i = static_cast<size_t>(cursorIndex()) + 1; i < text.size(); ++i) {
        if (!(flags & kFlagActive) || !isSpaceChar(text[i]))
            return text[i];
    }
    return 0;
}

bool FileStoreW::hasCharAhead(char16_t c, uint32_t flags) const
{
    const StrStoreW *line = cursorLine();
    if (!(flags & kFlagActive) || line == nullptr)
        return false;
    const std::u16string_view text = line->view();
    const size_t from = static_cast<size_t>(cursorIndex()) + 1;
    return from < text.size() && text.find(c, from) != std::u16string_view::npos;
}

bool FileStoreW::hasStringAhead(const char16_t *needle, uint32_t flags) const
{
    const StrStoreW *line = cursorLine();
    if (!(flags & kFlagActive) || needle == nullptr || line == nullptr)
        return false;
    const std::u16string_view text = line->view();
    const size_t from = static_cast<size_t>(cursorIndex()) + 1;
    return from <= text.size() && text.find(needle, from) != std::u16string_view::npos;
}

// The cursor moves only on a match with flag 2. For "  <a" at column 1, needle "<a" and flags 3,
// the match is at index 2 and the column becomes 5.
bool FileStoreW::startsWithAtCursor(const char16_t *needle, uint32_t flags)
{
    const StrStoreW *line = cursorLine();
    if (needle == nullptr || line == nullptr)
        return false;
    const std::u16string_view text = line->view();
    size_t index = static_cast<size_t>(cursorIndex());
    if (flags & kFlagActive) {
        while (index < text.size() && isSpaceChar(text[index]))
            ++index;
    }
    if (index >= text.size() || !text.substr(index).starts_with(needle))
        return false;
    if (flags & 2)
        m_cursor.column = static_cast<int>(index + textLength(needle)) + 1;
    return true;
}

// The search starts one past the cursor, so a c under the cursor is taken as text. In "a=b" at
// column 1, reading to "=" gives "a" and column 2, on the "=" itself. On failure the column is -1,
// so the next read starts the line over.
int FileStoreW::readToChar(StrStoreExW &out, char16_t c, uint32_t flags)
{
    if (!(flags & kFlagActive))
        return 0;
    emptyText(out);
    const StrStoreW *line = cursorLine();
    if (line != nullptr) {
        const std::u16string_view text = line->view();
        const size_t start = static_cast<size_t>(cursorIndex());
        const size_t found = start < text.size() ? text.find(c, start + 1)
                                                 : std::u16string_view::npos;
        if (found != std::u16string_view::npos) {
            out.setStringAndStringLength(text.data() + start, static_cast<int>(found - start));
            m_cursor.column = static_cast<int>(found) + 1;
            return 1;
        }
    }
    m_cursor.column = -1;
    return 0;
}

int FileStoreW::readUntilString(StrStoreExW &out, const char16_t *terminator, uint32_t flags)
{
    if (terminator == nullptr)
        return -2;
    emptyText(out);
    if (!(flags & kFlagActive))
        return 0;
    const std::u16string_view wanted(terminator);
    int number = m_cursor.line;
    // The column, used as an index, already points one past the cursor's character, which is thus
    // left out. In "(ab)" at column 1, reading to ")" gives "ab" and column 5.
    size_t start = m_cursor.column < 1 ? 0 : static_cast<size_t>(m_cursor.column);
    for (;;) {
        if (number < 1 || static_cast<uint32_t>(number) > getCount())
            break;
        const StrStoreW *line = getAt(static_cast<uint32_t>(number - 1));
        const std::u16string_view text = line != nullptr ? line->view() : std::u16string_view();
        // substr throws when its start lies beyond the text, and the cursor may be past the end of
        // the line.
        start = std::min(start, text.size());
        const size_t found = text.find(wanted, start);
        if (found != std::u16string_view::npos) {
            out.append(text.substr(start, found - start));
            m_cursor.line = number;
            m_cursor.column = static_cast<int>(found + wanted.size()) + 1;
            if (flags & 2)
                out.collapseWhitespace(0);
            return 1;
        }
        // Flag 4 lets the search go on into the following lines, each line end becoming one space
        // in the result.
        if (!(flags & 4) || static_cast<uint32_t>(number) >= getCount())
            break;
        out.append(text.substr(start));
        out.appendChar(u' ');
        ++number;
        m_cursor.line = number;
        m_cursor.column = -1;
        start = 0;
    }
    // Text gathered from earlier lines is dropped, but the cursor stays on the last line searched.
    emptyText(out);
    return 0;
}

int FileStoreW::readLinesUntilChar(FileStoreW *out, char16_t c, uint32_t flags)
{
    // The view gets its length explicitly, so a zero c is still a target of one unit, not an empty
    // one.
    const char16_t target[2] = {c, 0};
    return readLinesUntil(out, std::u16string_view(target, 1), flags, true);
}

int FileStoreW::readLinesUntilString(FileStoreW *out, const char16_t *terminator, uint32_t flags)
{
    if (out == nullptr)
        return -1;
    if (terminator == nullptr)
        return -2;
    return readLinesUntil(out, std::u16string_view(terminator), flags, false);
}

// Unlike readToChar, the search includes the character under the cursor. Without a match, out
// keeps the lines gathered and the cursor ends after the last one; only a string search reports
// this, with -3.
int FileStoreW::readLinesUntil(FileStoreW *out, std::u16string_view target, uint32_t flags,
                               bool single)
{
    if (!(flags & kFlagActive) || out == nullptr)
        return 0;
    out->clear();
    uint32_t addFlags = (flags & 2) ? kAddUnescape : 0;
    if (single && (flags & 8))
        addFlags |= kAddDecodeEntities;
    auto addPart = [&](std::u16string_view part, uint32_t extra) {
        StrStoreW *piece = new StrStoreW(part);
        out->addLine(&piece, addFlags | extra);
    };
    size_t start = static_cast<size_t>(cursorIndex());
    for (int number = std::max(m_cursor.line, 1); static_cast<uint32_t>(number) <= getCount();
         ++number, start = 0) {
        const StrStoreW *line = getAt(static_cast<uint32_t>(number - 1));
        const std::u16string_view text = line != nullptr ? line->view() : std::u16string_view();
        start = std::min(start, text.size());
        const size_t found = text.find(target, start);
        m_cursor.line = number;
        if (found != std::u16string_view::npos) {
            // A target at the very start of a line adds no part for that line.
            if (found > 0)
                addPart(text.substr(start, found - start), kAddKeepOpen);
            // A single character is left under the cursor, a string is stepped over: found at
            // index 4, "-->" gives column 8 and a lone ">" column 5.
            m_cursor.column = static_cast<int>(found + (single ? 0 : target.size())) + 1;
            return 0;
        }
        addPart(text.substr(start), 0);
        m_cursor.column = static_cast<int>(text.size()) + 1;
    }
    return (!single && !target.empty()) ? -3 : 0;
}

void FileStoreW::readToken(StrStoreW &out, int nameMode)
{
    out.setStringAndStringLength(u"", 0);
    if (skipWhitespace() != 0) {
        // The lines ran out: the cursor ends after the last character.
        const uint32_t count = getCount();
        if (count > 0) {
            const StrStoreW *last = getAt(count - 1);
            m_cursor.line = static_cast<int>(count);
            m_cursor.column = static_cast<int>(last != nullptr ? last->getLength() : 0) + 1;
        }
        return;
    }
    // skipWhitespace returned 0, so the line exists and start is inside it; no checks are needed.
    const std::u16string_view text = cursorLine()->view();
    const size_t start = static_cast<size_t>(cursorIndex());
    const char16_t x = text[start];
    if (x == u'"' || x == u'\'') {
        readQuotedToken(out, x, start + 1);
        return;
    }
    if (x == u'/' || x == u'<' || x == u'=' || x == u'>') {
        out.appendChar(x);
        m_cursor.column = static_cast<int>(start) + 2;
        return;
    }
    // The first character is taken whatever it is, so each call moves on. With nameMode 1, "5ab"
    // gives just "5", as a digit starts no name; otherwise it gives "5ab".
    size_t end = start + 1;
    if (nameMode == 1) {
        if (isNameStart(x)) {
            while (end < text.size() && StrStoreW::isXmlNameChar(text[end]))
                ++end;
        }
    } else {
        while (end < text.size() &&
               (isAlphaChar(text[end]) || isDigitChar(text[end]) || text[end] == u'-'))
            ++end;
    }
    out.append(text.substr(start, end - start));
    m_cursor.column = static_cast<int>(end) + 1;
}

// Appends the text between the quotes, without them, and puts the cursor after the closing one. If
// none follows, the rest of the lines is taken, joined by spaces.
void FileStoreW::readQuotedToken(StrStoreW &out, char16_t quote, size_t from)
{
    for (int number = m_cursor.line; static_cast<uint32_t>(number) <= getCount();
         ++number, from = 0) {
        const StrStoreW *line = getAt(static_cast<uint32_t>(number - 1));
        const std::u16string_view text = line != nullptr ? line->view() : std::u16string_view();
        from = std::min(from, text.size());
        m_cursor.line = number;
        const size_t found = text.find(quote, from);
        if (found != std::u16string_view::npos) {
            out.append(text.substr(from, found - from));
            m_cursor.column = static_cast<int>(found) + 2;
            return;
        }
        out.append(text.substr(from));
        m_cursor.column = static_cast<int>(text.size()) + 1;
        if (static_cast<uint32_t>(number) < getCount())
            out.appendChar(u' ');
    }
}
