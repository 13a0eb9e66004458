#include "mainwindow/scintillaviewport.h"

#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "editor/utf16positions.h"

#include <Qsci/qscilexer.h>

#include <algorithm>

namespace {

using Sci = QsciScintillaBase;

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
    const QString text = m_view.text(int(start), int(end));
    return std::u16string(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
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
    const QByteArray utf8 =
        QString::fromUtf16(text.data(), qsizetype(text.size())).toUtf8();
    send(Sci::SCI_REPLACESEL, 0, reinterpret_cast<long>(utf8.constData()));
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

std::optional<std::u16string> ScintillaViewPort::plainLineBreak() const
{
    if (!m_view.autoIndent())
        return u"\n";
    // Block-structured lexers indent by what the lines hold; only plain keeping is foreseeable.
    if (QsciLexer *lexer = m_view.lexer();
        lexer != nullptr && !(lexer->autoIndentStyle() & QsciScintilla::AiMaintain))
        return std::nullopt;
    // The editor takes the indentation of the nearest line above the new one that is not empty.
    int64_t line = send(Sci::SCI_LINEFROMPOSITION, send(Sci::SCI_GETCURRENTPOS));
    int64_t indentation = 0;
    for (; line >= 0; --line) {
        if (send(Sci::SCI_GETLINEENDPOSITION, line) > send(Sci::SCI_POSITIONFROMLINE, line)) {
            indentation = send(Sci::SCI_GETLINEINDENTATION, line);
            break;
        }
    }
    std::u16string text = u"\n";
    if (send(Sci::SCI_GETUSETABS)) {
        const int64_t width = std::max<int64_t>(1, send(Sci::SCI_GETTABWIDTH));
        text.append(size_t(indentation / width), u'\t');
        indentation %= width;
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
