#include "mainwindow/scintillaviewport.h"

#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "editor/utf16positions.h"
#include "platform/utf.h"

#include <Qsci/qscilexer.h>

#include <algorithm>
#include <cstring>

namespace {

using Sci = QsciScintillaBase;

// From this many bytes changed on, a replacement is one change made by the document.
constexpr int64_t kQuietChangeBytes = 65536;

} // namespace

ScintillaViewPort::ScintillaViewPort(EditorView &view) : m_view(view)
{
    m_backspaceUnindented = send(Sci::SCI_GETBACKSPACEUNINDENTS) != 0;
    send(Sci::SCI_SETBACKSPACEUNINDENTS, 1);
    m_hooksWereSuspended = m_view.typingHooksSuspended();
    m_view.setTypingHooksSuspended(true);
}

ScintillaViewPort::~ScintillaViewPort()
{
    send(Sci::SCI_SETBACKSPACEUNINDENTS, m_backspaceUnindented ? 1 : 0);
    m_view.setTypingHooksSuspended(m_hooksWereSuspended);
}

int64_t ScintillaViewPort::send(unsigned int message, unsigned long wParam, long lParam) const
{
    return m_view.SendScintilla(message, wParam, lParam);
}

bool ScintillaViewPort::isReadOnly() const
{
    const SciEditDocument *document = m_view.editDocument();
    return m_view.isReadOnly() || (document != nullptr && document->isReadOnly());
}

int32_t ScintillaViewPort::charCount() const
{
    return utf16OffsetOfPosition(m_view, send(Sci::SCI_GETLENGTH));
}

std::u16string ScintillaViewPort::textRange(int32_t offset, int32_t length) const
{
    if (length <= 0)
        return {};
    const int64_t start = positionOfUtf16Offset(m_view, offset);
    const int64_t end = positionOfUtf16Offset(m_view, offset + length);
    if (end <= start)
        return {};
    const auto *bytes =
        reinterpret_cast<const char *>(send(Sci::SCI_GETRANGEPOINTER, start, end - start));
    return utf8ToUtf16(std::string_view(bytes, size_t(end - start)));
}

int32_t ScintillaViewPort::lineStartOfOffset(int32_t offset) const
{
    const int64_t position = positionOfUtf16Offset(m_view, offset);
    return utf16LineStart(m_view, send(Sci::SCI_LINEFROMPOSITION, position));
}

bool ScintillaViewPort::hasSelection() const
{
    return send(Sci::SCI_GETSELECTIONSTART) != send(Sci::SCI_GETSELECTIONEND);
}

int32_t ScintillaViewPort::selectionStart() const
{
    return utf16OffsetOfPosition(m_view, send(Sci::SCI_GETSELECTIONSTART));
}

int32_t ScintillaViewPort::selectionEnd() const
{
    return utf16OffsetOfPosition(m_view, send(Sci::SCI_GETSELECTIONEND));
}

int32_t ScintillaViewPort::caretOffset() const
{
    return utf16OffsetOfPosition(m_view, send(Sci::SCI_GETCURRENTPOS));
}

void ScintillaViewPort::setSelection(int32_t anchor, int32_t caret)
{
    send(Sci::SCI_SETSEL, positionOfUtf16Offset(m_view, anchor),
         positionOfUtf16Offset(m_view, caret));
}

void ScintillaViewPort::replaceSelection(std::u16string_view text)
{
    std::string utf8 = utf16ToUtf8(text);
    // The control takes the text up to a NUL.
    utf8.resize(std::strlen(utf8.c_str()));
    const int64_t start = send(Sci::SCI_GETSELECTIONSTART);
    const int64_t end = send(Sci::SCI_GETSELECTIONEND);
    SciEditDocument *document = m_view.editDocument();
    // A large change goes to the document as one change it tells the views of itself: the
    // controls' own notices would copy and convert all of it once for each view.
    if (document != nullptr && !document->showsLongLinesInPieces() && !m_view.isReadOnly() &&
        send(Sci::SCI_GETSELECTIONS) == 1 && !send(Sci::SCI_SELECTIONISRECTANGLE) &&
        end - start + int64_t(utf8.size()) >= kQuietChangeBytes) {
        if (document->replaceUtf8(start, end, utf8)) {
            send(Sci::SCI_SETEMPTYSELECTION, start + int64_t(utf8.size()));
            send(Sci::SCI_SCROLLCARET);
        }
        return;
    }
    send(Sci::SCI_REPLACESEL, 0, reinterpret_cast<long>(utf8.c_str()));
}

void ScintillaViewPort::newLine()
{
    send(Sci::SCI_NEWLINE);
}

void ScintillaViewPort::tab()
{
    send(Sci::SCI_TAB);
}

void ScintillaViewPort::backspaceOrUnindent()
{
    send(Sci::SCI_DELETEBACK);
}

std::optional<std::u16string> ScintillaViewPort::plainLineBreak(bool firstLineEmpty) const
{
    if (!m_view.autoIndent())
        return u"\n";
    // Block-structured lexers indent by what the lines hold; only plain keeping is foreseeable.
    if (QsciLexer *lexer = m_view.lexer();
        lexer != nullptr && !(lexer->autoIndentStyle() & QsciScintilla::AiMaintain))
        return std::nullopt;
    // The editor takes the indentation of the nearest line above the new one that is not
    // empty. For the first break that is the text before the selection with the first line
    // behind it (the text after the selection moves down); every later line starts alike.
    const int64_t start = send(Sci::SCI_GETSELECTIONSTART);
    const int64_t line = send(Sci::SCI_LINEFROMPOSITION, start);
    const int64_t lineStart = send(Sci::SCI_POSITIONFROMLINE, line);
    const int64_t tabWidth = std::max<int64_t>(1, send(Sci::SCI_GETTABWIDTH));
    int64_t indentation = 0;
    if (start > lineStart) {
        for (int64_t position = lineStart; position < start; ++position) {
            const int64_t c = send(Sci::SCI_GETCHARAT, position);
            if (c == ' ')
                ++indentation;
            else if (c == '\t')
                indentation = (indentation / tabWidth + 1) * tabWidth;
            else
                break;
        }
    } else if (firstLineEmpty) {
        for (int64_t above = line - 1; above >= 0; --above) {
            if (send(Sci::SCI_GETLINEENDPOSITION, above) > send(Sci::SCI_POSITIONFROMLINE, above)) {
                indentation = send(Sci::SCI_GETLINEINDENTATION, above);
                break;
            }
        }
    }
    // A new line re-indents the text it moves down, blanks in front of it included.
    if (indentation > 0) {
        const int64_t after = send(Sci::SCI_GETCHARAT, send(Sci::SCI_GETSELECTIONEND));
        if (after == ' ' || after == '\t')
            return std::nullopt;
    }
    std::u16string text = u"\n";
    if (send(Sci::SCI_GETUSETABS)) {
        text.append(size_t(indentation / tabWidth), u'\t');
        indentation %= tabWidth;
    }
    text.append(size_t(indentation), u' ');
    return text;
}

void ScintillaViewPort::beginCompoundEdit()
{
    m_view.beginUndoAction();
}

void ScintillaViewPort::endCompoundEdit()
{
    m_view.endUndoAction();
}
