/*
 * Builds a node tree from markup text by recursive descent over a cursor that holds the text as
 * views of its lines. The characters at the cursor decide whether a node is a comment, CDATA, text
 * or a tag; a tag reads its attributes and then its children, one level deeper, in the same way.
 * Results steer the loops: 0 means a node was read, 1 that an end tag is next, 2 that the text has
 * ended, and negative values are failures. The steps share one cursor position, so each must leave
 * it where the next has to start.
 */
#include "foundation/filestorew.h"
#include "foundation/qvnodeclassw.h"
#include "foundation/qvnodereadcursor.h"

#include "platform/charclass.h"
#include "platform/utf.h"

#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <new>
#include <string>

namespace {

constexpr std::u16string_view kPrefix = u"QvNodeClassW::loadNodeTree(): ";

inline bool isWhite(char16_t c)
{
    // Below 0x100 only the blank and codes 9 to 13 count, so a no-break space (U+00A0) is text
    // here, not white space.
    if (c < 0x100)
        return c == u' ' || (c >= u'\t' && c <= u'\r');
    return isSpaceChar(c);
}

inline bool isXmlNameStartChar(char16_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u':' || c == u'_';
    return StrStoreW::isXmlNameStartCharNonAscii(c);
}

inline bool isXmlNameChar(char16_t c)
{
    if (c < 0x80) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u':' || c == u'_' ||
               c == u'-' || c == u'.' || (c >= u'0' && c <= u'9');
    }
    return StrStoreW::isXmlNameChar(c);
}

// Decides how far an unquoted attribute value runs: '.' is not in the set, so 1.5 yields the word
// "1".
inline bool isValueWordChar(char16_t c)
{
    if (c < 0x80) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'-';
    }
    return isAlphaChar(c);
}

std::u16string quoted(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size() + 2);
    out.push_back(u'"');
    out.append(text);
    out.push_back(u'"');
    return out;
}

std::u16string lineText(int line)
{
    const std::string digits = std::to_string(line);
    return std::u16string(digits.begin(), digits.end());
}

// Adds decoded text to a multi-line text node's lines.
void addDecodedPiece(QvNodeTextLines &lines, std::u16string_view piece, bool keepOpen)
{
    if (piece.find(u'&') == std::u16string_view::npos) {
        lines.addText(piece, keepOpen);
        return;
    }
    StrStoreW decoded(piece);
    decoded.decodeEntities(nullptr, nullptr, 1);
    lines.addText(decoded.view(), keepOpen);
}

} // namespace

// ---- QvNodeReadCursor ----

QvNodeReadCursor::QvNodeReadCursor(std::u16string_view text, bool fileLineEnds)
{
    cutLines(text, fileLineEnds);
}

QvNodeReadCursor::QvNodeReadCursor(const QvNodeTextLines &lines)
{
    m_lines.reserve(lines.size());
    lines.forEachLine([&](std::u16string_view line, uint32_t) { m_lines.push_back(line); });
}

QvNodeReadCursor::QvNodeReadCursor(const FileStoreW &file)
{
    m_lines.reserve(file.getInArray());
    for (uint32_t i = 0; i < file.getInArray(); ++i) {
        const StrStoreW *line = file.getAt(i);
        // A null line is entered as an empty one, which keeps the cursor's line numbers in step
        // with the store's.
        m_lines.push_back(line != nullptr ? line->view() : std::u16string_view());
    }
}

// An empty text gives no lines at all. "a\n\rb" gives two lines, but three with fileLineEnds: "a",
// an empty one and "b".
void QvNodeReadCursor::cutLines(std::u16string_view text, bool fileLineEnds)
{
    size_t start = 0;
    const size_t n = text.size();
    while (start < n) {
        size_t end = start;
        while (end < n && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        m_lines.push_back(text.substr(start, end - start));
        if (end >= n)
            break;
        size_t next = end + 1;
        // Two equal characters are two line ends, so the blank line in "a\n\nb" is kept.
        if (fileLineEnds ? (text[end] == u'\r' && next < n && text[next] == u'\n')
                         : (next < n && text[next] != text[end] &&
                            (text[next] == u'\n' || text[next] == u'\r')))
            ++next;
        start = next;
    }
}

void QvNodeReadCursor::moveToStart()
{
    m_line = 0;
    m_column = 0;
}

void QvNodeReadCursor::moveToEnd()
{
    if (m_lines.empty()) {
        m_line = 0;
        m_column = 0;
        return;
    }
    m_line = static_cast<uint32_t>(m_lines.size() - 1);
    m_column = static_cast<uint32_t>(m_lines.back().size());
}

bool QvNodeReadCursor::skipWhitespace()
{
    uint32_t line = m_line;
    uint32_t column = m_column;
    while (line < m_lines.size()) {
        const std::u16string_view text = m_lines[line];
        while (column < text.size() && isWhite(text[column]))
            ++column;
        if (column < text.size()) {
            m_line = line;
            m_column = column;
            return true;
        }
        ++line;
        column = 0;
    }
    moveToEnd();
    return false;
}

// On an earlier line this is false even when only blank lines follow, so a caller that wants those
// ignored must skip white space first.
bool QvNodeReadCursor::isAtEnd() const
{
    if (m_line + 1 < m_lines.size())
        return false;
    if (m_line >= m_lines.size())
        return true;
    return m_column >= m_lines[m_line].size();
}

char16_t QvNodeReadCursor::currentChar() const
{
    if (m_line >= m_lines.size() || m_column >= m_lines[m_line].size())
        return 0;
    return m_lines[m_line][m_column];
}

bool QvNodeReadCursor::startsWith(std::u16string_view text) const
{
    if (m_line >= m_lines.size())
        return false;
    const std::u16string_view line = m_lines[m_line];
    // The column may lie beyond the line, for instance from a file's stored cursor, and substr
    // would throw then, so the size is tested first.
    return m_column < line.size() && line.substr(m_column).starts_with(text);
}

char16_t QvNodeReadCursor::peekNextNonSpace() const
{
    if (m_line >= m_lines.size())
        return 0;
    const std::u16string_view line = m_lines[m_line];
    for (size_t i = m_column + 1; i < line.size(); ++i) {
        if (!isWhite(line[i]))
            return line[i];
    }
    return 0;
}

std::u16string_view QvNodeReadCursor::restOfLine() const
{
    if (m_line >= m_lines.size())
        return {};
    const std::u16string_view line = m_lines[m_line];
    return m_column < line.size() ? line.substr(m_column) : std::u16string_view();
}

// The end of the text yields an empty token, so callers just compare with what they expect. An
// empty quoted value yields one as well.
std::u16string_view QvNodeReadCursor::readToken(bool nameMode)
{
    // White space, across lines.
    while (true) {
        if (m_line >= m_lines.size()) {
            moveToEnd();
            return {};
        }
        const std::u16string_view text = m_lines[m_line];
        while (m_column < text.size() && isWhite(text[m_column]))
            ++m_column;
        if (m_column < text.size())
            break;
        if (m_line + 1 >= m_lines.size())
            return {}; // the cursor stays on the end of the last line
        ++m_line;
        m_column = 0;
    }
    const std::u16string_view text = m_lines[m_line];
    const uint32_t start = m_column;
    const char16_t x = text[start];
    if (x == u'"' || x == u'\'') {
        const size_t close = text.find(x, start + 1);
        if (close != std::u16string_view::npos) {
            m_column = static_cast<uint32_t>(close + 1);
            return text.substr(start + 1, close - start - 1);
        }
        // The value goes on over line breaks, each of them one space.
        m_token.assign(text.substr(start + 1));
        // A value opened as "a on one line and closed as b" on the next gives a, a space and b.
        // With no closing quote it takes everything to the end of the last line.
        while (m_line + 1 < m_lines.size()) {
            ++m_line;
            const std::u16string_view next = m_lines[m_line];
            m_token.push_back(u' ');
            const size_t end = next.find(x);
            if (end != std::u16string_view::npos) {
                m_token.append(next.substr(0, end));
                m_column = static_cast<uint32_t>(end + 1);
                return m_token;
            }
            m_token.append(next);
        }
        m_column = static_cast<uint32_t>(m_lines[m_line].size());
        return m_token;
    }
    if (x == u'/' || x == u'<' || x == u'=' || x == u'>') {
        m_column = start + 1;
        return text.substr(start, 1);
    }
    uint32_t end = start + 1;
    if (nameMode) {
        if (isXmlNameStartChar(x)) {
            while (end < text.size() && isXmlNameChar(text[end]))
                ++end;
        }
    } else {
        while (end < text.size() && isValueWordChar(text[end]))
            ++end;
    }
    m_column = end;
    return text.substr(start, end - start);
}

// ---- reading nodes ----

int QvNodeClassW::loadNodeTree(QvNodeReadCursor &cursor, int flags)
{
    return readNode(cursor, flags, 0);
}

int QvNodeClassW::loadNodeTree(QvNodeReadCursor &cursor, int flags, QvNodeChildSink &sink)
{
    // The sink is offered the direct children of the node read; readChildren does not pass it on
    // to deeper levels.
    return readNode(cursor, flags, 0, &sink);
}

int QvNodeClassW::loadNodeTreeAsChildren(QvNodeReadCursor &cursor, int flags)
{
    return readAsChildren(cursor, flags, 0);
}

// Reads nodes until something other than 0 comes back, each into a child added beforehand. The
// result is therefore never 0: 2 is the regular end of the text, 1 a stray end tag, and negative
// values are failures.
int QvNodeClassW::readAsChildren(QvNodeReadCursor &cursor, int flags, int depth,
                                 QvNodeChildSink *sink)
{
    int result = 0;
    QvNodeClassW *node = nullptr;
    do {
        try {
            node = addChildTag(nullptr, 0);
        } catch (const std::bad_alloc &) {
            return -5;
        }
        result = node->readNode(cursor, flags, depth + 1, sink);
        // Only the first node may go back to the start; with the flag left set each pass would
        // read the first node again.
        flags &= ~kReadDocumentStart;
        if (result == 0 && node->m_type == NodeType::Skipped) {
            deleteChild(node);
            node = nullptr;
        }
    } while (result == 0);
    if (result == 1 || result < 0) {
        if (node->m_errors && node->m_errors->hasError())
            addErrors(*node->m_errors);
        addError(2004120702, u"loadNodeTreeAsChildren(): error loading child");
    }
    // The last child was added for a read that met the end or failed, so it is removed with
    // whatever it holds.
    deleteChild(node);
    return result;
}

int QvNodeClassW::loadNodeTreeFromText(std::u16string_view text, int flags)
{
    QvNodeReadCursor cursor(text);
    return loadNodeTree(cursor, flags | kReadDocumentStart);
}

// Reads one node at the cursor into this object. White space is not skipped first, so blanks
// between two tags become a text node of their own unless kReadDropText is set.
int QvNodeClassW::readNode(QvNodeReadCursor &cursor, int flags, int depth, QvNodeChildSink *sink)
{
    // The flag is cleared for the nested calls, which would otherwise divert again without end.
    if (flags & kReadToEnd)
        return readAsChildren(cursor, flags & ~kReadToEnd, depth, sink);
    m_errors.reset();
    if (flags & kReadDocumentStart) {
        cursor.moveToStart();
        cursor.skipWhitespace();
        if (cursor.startsWith(u"<?xml")) {
            const std::u16string_view rest = cursor.restOfLine();
            // The search covers this line only, so a declaration must close on the line where it
            // starts. 5 passes "<?xml"; in <?xml version="1.0"?> the end is at 19 and the cursor
            // moves on by 21.
            const size_t close = rest.find(u"?>", 5);
            if (close == std::u16string_view::npos)
                return -4;
            cursor.advance(static_cast<uint32_t>(close + 2));
            cursor.skipWhitespace();
        }
        flags &= ~kReadDocumentStart;
    }
    if (cursor.isAtEnd())
        return 2;
    // Comments and CDATA are tested first because they also start with '<' and would be read as
    // tags below.
    if (cursor.startsWith(u"<!--"))
        return readMarkedText(cursor, u"<!--", u"-->", kComment);
    if (cursor.startsWith(u"<![CDATA["))
        return readMarkedText(cursor, u"<![CDATA[", u"]]>", kCData);
    // A cursor on a line's end also comes here, since currentChar is 0 there; the line break then
    // counts as text.
    if (cursor.currentChar() != u'<') {
        // Text up to the next '<', or to the end of the text.
        const uint32_t line = cursor.line();
        const std::u16string_view first = cursor.restOfLine();
        const size_t lt = first.find(u'<');
        if (lt != std::u16string_view::npos) {
            if (flags & kReadDropText) {
                // The cursor still passes the text; the type tells readChildren and readAsChildren
                // to throw the node away.
                setType(NodeType::Skipped);
            } else {
                const std::u16string_view piece = first.substr(0, lt);
                if (piece.find(u'&') != std::u16string_view::npos) {
                    StrStoreExW &text = cursor.scratch(piece);
                    text.decodeEntities(nullptr, nullptr, 1);
                    setOneLineText(text.view(), cursor.arena());
                } else {
                    setOneLineText(piece, cursor.arena());
                }
            }
            cursor.advance(static_cast<uint32_t>(lt));
            return 0;
        }
        // The text runs to the next '<' on a later line, or to the end.
        uint32_t endLine = line + 1;
        size_t endColumn = std::u16string_view::npos;
        for (; endLine < cursor.lineCount(); ++endLine) {
            endColumn = cursor.lineAt(endLine).find(u'<');
            if (endColumn != std::u16string_view::npos)
                break;
        }
        const bool found = endLine < cursor.lineCount();
        if (flags & kReadDropText) {
            setType(NodeType::Skipped);
        } else {
            setType(NodeType::MultiLineText);
            QvNodeTextLines &lines = textMultiPayload()->lines;
            addDecodedPiece(lines, first, false);
            for (uint32_t i = line + 1; i < endLine; ++i)
                addDecodedPiece(lines, cursor.lineAt(i), false);
            // The last piece ends at '<' and not at a line break, so its line stays open. With '<'
            // in column 0 there is no such piece: "a" with "<b>" on the next line gives just "a".
            if (found && endColumn > 0)
                addDecodedPiece(lines, cursor.lineAt(endLine).substr(0, endColumn), true);
        }
        if (found)
            cursor.setPosition(endLine, static_cast<uint32_t>(endColumn));
        else
            cursor.moveToEnd();
        return 0;
    }
    // The cursor stays on the '<', which readEndTag reads again. White space may stand between, so
    // "< /a>" is an end tag as well.
    if (cursor.peekNextNonSpace() == u'/')
        return 1; // an end tag follows
    // Each level of tags adds a readNode and a readChildren call to the stack, so this limit
    // bounds the recursion.
    if (depth > kMaxNestingDepth) {
        addError(2026121201, (std::u16string(kPrefix) + u"elements nested deeper than " +
                              lineText(kMaxNestingDepth) + u" levels near/on line " +
                              lineText(cursor.lineNumber()))
                                 .c_str());
        return -10;
    }

    // A tag.
    cursor.readToken(true); // the '<'
    const std::u16string_view name = cursor.readToken(true);
    {
        setType(NodeType::Tag);
        auto attribute = std::make_unique<QvNodeAttributeStoreW>(name, cursor.arena());
        attribute->m_noValue = true;
        appendAttribute(std::move(attribute));
    }
    // Ends at '/', '>' or a failed attribute. At the end of the text the tokens are empty, so the
    // '=' test fails and the loop cannot run on.
    while (true) {
        const std::u16string_view token = cursor.readToken(true);
        if (token == u"/") {
            if (cursor.readToken(false) != u">") {
                addError(2004120703,
                         (std::u16string(kPrefix) + u"missing '>' after '/' near/on line " +
                          lineText(cursor.lineNumber()))
                             .c_str());
            }
            (void)tagPayload()->attributes.shrinkArrayLength();
            return 0;
        }
        if (token == u">") {
            // Lists of a tree read from a file keep no spare slots either.
            (void)tagPayload()->attributes.shrinkArrayLength();
            const int result = readChildren(cursor, flags, depth, sink);
            (void)m_children.shrinkArrayLength();
            return result;
        }
        // The attribute is made before the next token is read, as the view of its name lasts only
        // until then.
        auto attribute = std::make_unique<QvNodeAttributeStoreW>(token, cursor.arena());
        // An attribute needs a value: <a b> fails here, because '>' follows b.
        if (cursor.readToken(false) != u"=") {
            addError(2004120705, (std::u16string(kPrefix) + u"missing '=' for attribute " +
                                  quoted(attribute->view()) + u" for tag " +
                                  quoted(tagPayload()->name->view()) + u" near/on line " +
                                  lineText(cursor.lineNumber()))
                                     .c_str());
            return -7;
        }
        // For b="x &lt; y" the value is passed on as x &lt; y, with the reference not yet decoded.
        const std::u16string_view value = cursor.readToken(false);
        attribute->m_rawValue =
            std::make_unique<QvNodeAttributeStoreW::RawValue>(value, cursor.arena());
        appendAttribute(std::move(attribute));
    }
}

// Reads children until this tag's end tag, which readNode reports as 1 without consuming it. Each
// pass makes a fresh node, freed with the pass unless it is handed on.
int QvNodeClassW::readChildren(QvNodeReadCursor &cursor, int flags, int depth,
                               QvNodeChildSink *sink)
{
    while (true) {
        auto node = std::make_unique<QvNodeClassW>();
        const int result = node->readNode(cursor, flags, depth + 1);
        if (node->m_type == NodeType::Skipped)
            continue;
        if (result == 0) {
            // The sink takes over the node and gives back a node to append, or null to have none
            // appended here.
            if (sink != nullptr)
                node = sink->takeChild(*this, std::move(node));
            if (node != nullptr)
                appendChild(node.release());
            continue;
        }
        // The child may be dropped below and its code replaced by -2, so its errors are passed to
        // this node first.
        if (node->m_errors && node->m_errors->hasError())
            addErrors(*node->m_errors);
        if (result == 1)
            return readEndTag(cursor);
        if (result == 2) {
            addError(2004120704,
                     (std::u16string(kPrefix) + u"ran into end of file before end tag for " +
                      quoted(tagPayload()->name->view()) + u".")
                         .c_str());
            return -6;
        }
        // A failed child that already has children is kept, so what was read before the error
        // stays in this tag. Each enclosing tag then does the same and returns -2, whatever the
        // first code was.
        if (node->childCount() > 0)
            appendChild(node.release());
        addError(2002071604, (std::u16string(kPrefix) + u"failed for a child node").c_str());
        return -2;
    }
}

// The checks are chained so that only the first mismatch is reported. Names must match exactly,
// case included: <a></A> gives the misplaced error and -3.
int QvNodeClassW::readEndTag(QvNodeReadCursor &cursor)
{
    if (cursor.readToken(true) != u"<") {
        addError(2002071600,
                 (std::u16string(kPrefix) + u"'<' for end tag not found where expected").c_str());
    } else if (cursor.readToken(true) != u"/") {
        addError(2002071601,
                 (std::u16string(kPrefix) + u"'/' for end tag not found where expected").c_str());
    } else {
        const std::u16string_view name = cursor.readToken(true);
        if (name == tagPayload()->name->view()) {
            if (cursor.readToken(true) != u">") {
                addError(2002071603,
                         (std::u16string(kPrefix) + u"'>' for end tag not found where expected")
                             .c_str());
            }
        } else {
            addError(2002071602,
                     (std::u16string(kPrefix) + u"found misplaced end tag for " + quoted(name) +
                      u" near/on line " + lineText(cursor.lineNumber()) + u" - end tag for " +
                      quoted(tagPayload()->name->view()) + u" should come first")
                         .c_str());
        }
    }
    return m_errors && m_errors->hasError() ? -3 : 0;
}

// The caller has already matched open at the cursor. The content is kept as written, with no
// reference decoded. For <!--hi--> the cursor moves by 4, finds the end at 2 and moves by 5 more.
int QvNodeClassW::readMarkedText(QvNodeReadCursor &cursor, std::u16string_view open,
                                 std::u16string_view close, uint32_t flag)
{
    m_flags |= flag;
    cursor.advance(static_cast<uint32_t>(open.size()));
    const std::u16string_view first = cursor.restOfLine();
    const size_t end = first.find(close);
    if (end != std::u16string_view::npos) {
        setOneLineText(first.substr(0, end), cursor.arena());
        cursor.advance(static_cast<uint32_t>(end + close.size()));
        return 0;
    }
    setType(NodeType::MultiLineText);
    QvNodeTextLines &lines = textMultiPayload()->lines;
    lines.addText(first, false);
    for (uint32_t line = cursor.line() + 1; line < cursor.lineCount(); ++line) {
        const std::u16string_view text = cursor.lineAt(line);
        const size_t k = text.find(close);
        if (k != std::u16string_view::npos) {
            if (k > 0)
                lines.addText(text.substr(0, k), true);
            cursor.setPosition(line, static_cast<uint32_t>(k + close.size()));
            return 0;
        }
        lines.addText(text, false);
    }
    // Without a closing mark the node keeps all text up to the end, and the result tells which
    // mark was missing.
    cursor.moveToEnd();
    if (flag == kComment) {
        addError(2004120900, (std::u16string(kPrefix) + u"missing '-->' after '<!--'").c_str());
        return -8;
    }
    addError(2004120901, (std::u16string(kPrefix) + u"missing ']]>' after '<![CDATA['").c_str());
    return -9;
}

int QvNodeClassW::loadNodeTree(FileStoreW &file, int flags)
{
    QvNodeReadCursor cursor(file);
    const SpecificLocationW &at = file.getCursor();
    // Stored positions count from 1 and the cursor from 0; anything below 1 becomes the start.
    cursor.setPosition(at.line > 0 ? static_cast<uint32_t>(at.line - 1) : 0,
                       at.column > 0 ? static_cast<uint32_t>(at.column - 1) : 0);
    const int result = loadNodeTree(cursor, flags);
    // Written back after failures too, so the file's cursor shows how far the read got.
    file.setCursor(cursor.lineNumber(), cursor.columnNumber());
    return result;
}

// Returns -100 when the path is empty or the file cannot be opened or loaded; other results come
// from reading the nodes.
int QvNodeClassW::loadNodeTreeFromFile(const StrStoreW &path, int flags)
{
    if (path.isEmpty())
        return -100;
    FILE *stream = std::fopen(utf16ToUtf8(path.view()).c_str(), "rb");
    if (stream == nullptr)
        return -100;
    // On POSIX systems fopen can open a directory for reading, so the mode from fstat is needed to
    // turn it down.
    struct stat info
    {
    };
    FileStoreW file;
    // Decoded as a whole and read in place: a large file is not cut into line
    // strings first.
    const bool loaded = fstat(fileno(stream), &info) == 0 && !S_ISDIR(info.st_mode) &&
                        file.loadWholeFile(stream, -1, FileStoreW::kLoadDetectCharset) == 1;
    std::fclose(stream);
    if (!loaded)
        return -100;
    // The cursor holds views into the text of file, so file must outlive the read.
    QvNodeReadCursor cursor(file.getText().view(), true);
    return loadNodeTree(cursor, flags | kReadDocumentStart);
}
