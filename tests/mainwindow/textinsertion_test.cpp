#include "editor/editorview.h"
#include "mainwindow/scintillaviewport.h"
#include "mainwindow/textinsertion.h"
#include "mainwindow/textviewport.h"
#include "platform/charclass.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// An editor in memory: the text, the anchor and the caret; new lines keep the indentation
// of the nearest line above that is not empty, as the editor's auto-indent does.
class MemoryViewPort : public TextViewPort
{
public:
    std::u16string text;
    int32_t anchor = 0;
    int32_t caret = 0;
    int compoundDepth = 0;

    bool isReadOnly() const override { return false; }
    int32_t charCount() const override { return int32_t(text.size()); }
    std::u16string textRange(int32_t offset, int32_t length) const override
    {
        offset = std::clamp(offset, 0, charCount());
        return text.substr(size_t(offset), size_t(std::clamp(length, 0, charCount() - offset)));
    }
    int32_t lineStartOfOffset(int32_t offset) const override
    {
        const size_t lf = offset > 0 ? text.rfind(u'\n', size_t(offset - 1)) : std::u16string::npos;
        return lf == std::u16string::npos ? 0 : int32_t(lf + 1);
    }
    bool hasSelection() const override { return anchor != caret; }
    int32_t selectionStart() const override { return std::min(anchor, caret); }
    int32_t selectionEnd() const override { return std::max(anchor, caret); }
    int32_t caretOffset() const override { return caret; }
    void setSelection(int32_t newAnchor, int32_t newCaret) override
    {
        anchor = std::clamp(newAnchor, 0, charCount());
        caret = std::clamp(newCaret, 0, charCount());
    }
    void replaceSelection(std::u16string_view inserted) override
    {
        const int32_t start = selectionStart();
        text.replace(size_t(start), size_t(selectionEnd() - start), inserted);
        anchor = caret = start + int32_t(inserted.size());
    }
    void newLine() override
    {
        std::u16string indentation;
        for (int32_t start = lineStartOfOffset(caret);; start = lineStartOfOffset(start - 1)) {
            const size_t end = std::min(text.find(u'\n', size_t(start)), text.size());
            if (end > size_t(start)) {
                size_t blanks = size_t(start);
                while (blanks < end && (text[blanks] == u' ' || text[blanks] == u'\t'))
                    ++blanks;
                indentation = text.substr(size_t(start), blanks - size_t(start));
                break;
            }
            if (start == 0)
                break;
        }
        replaceSelection(u"\n" + indentation);
    }
    void tab() override { replaceSelection(u"\t"); }
    void backspaceOrUnindent() override
    {
        if (hasSelection()) {
            replaceSelection(u"");
        } else if (caret > 0) {
            text.erase(size_t(caret - 1), 1);
            anchor = --caret;
        }
    }
    void beginCompoundEdit() override { ++compoundDepth; }
    void endCompoundEdit() override { --compoundDepth; }
};

// Text with markers: "[" and "]" around the selection, "|" for the caret (beside one of
// them when there is a selection).
struct MarkedText
{
    std::u16string text;
    int32_t anchor = 0;
    int32_t caret = 0;
};

MarkedText parseMarked(std::u16string_view marked)
{
    MarkedText out;
    int32_t open = -1;
    int32_t close = -1;
    for (char16_t c : marked) {
        const int32_t at = int32_t(out.text.size());
        if (c == u'[')
            open = at;
        else if (c == u']')
            close = at;
        else if (c == u'|')
            out.caret = at;
        else
            out.text += c;
    }
    out.anchor = out.caret;
    if (open >= 0 && close >= 0)
        out.anchor = out.caret == open ? close : open;
    return out;
}

std::string marked(const TextViewPort &port)
{
    std::u16string text = port.textRange(0, port.charCount());
    const int32_t caret = port.caretOffset();
    const int32_t start = port.selectionStart();
    const int32_t end = port.selectionEnd();
    std::u16string out;
    for (int32_t i = 0; i <= int32_t(text.size()); ++i) {
        if (port.hasSelection() && i == start)
            out += u'[';
        if (i == caret)
            out += u'|';
        if (port.hasSelection() && i == end)
            out += u']';
        if (i < int32_t(text.size()))
            out += text[size_t(i)];
    }
    // "]|" reads better as "|]" when the caret is at the end.
    const QString shown = QString::fromStdU16String(out).replace(QStringLiteral("]|"),
                                                                 QStringLiteral("|]"));
    return shown.toStdString();
}

struct InsertCase
{
    const char *name;
    std::u16string_view before;
    TextInsertRequest request;
    bool upperCase;
    std::u16string_view after;
};

std::vector<InsertCase> insertCases()
{
    auto request = [](std::u16string start, std::u16string end, uint32_t options = 0) {
        TextInsertRequest r;
        r.startText = std::move(start);
        r.endText = std::move(end);
        r.options = options;
        return r;
    };
    TextInsertRequest eachLine;
    eachLine.prependEachLine = u"<li>";
    eachLine.appendEachLine = u"</li>";
    TextInsertRequest eachLineInList = eachLine;
    eachLineInList.startText = u"<ul>\r";
    eachLineInList.endText = u"</ul>";
    return {
        {"pair wraps, caret after", u"x [abc|] y", request(u"<b>", u"</b>"), false,
         u"x <b>[abc|]</b> y"},
        {"pair wraps, caret before", u"[|abc]", request(u"<b>", u"</b>"), false,
         u"<b>[|abc]</b>"},
        {"pair without selection", u"a|b", request(u"<b>", u"</b>"), false, u"a<b>|</b>b"},
        {"upper case", u"|", request(u"<b>", u"</b>"), true, u"<B>|</B>"},
        {"upper case kept", u"|", request(u"<b>", u"</b>", kInsertKeepCase), true, u"<b>|</b>"},
        {"start tag of the selection", u"[div|]", request(u"<", u">"), false, u"<[div|]>"},
        {"empty element replaces", u"a[x|]b", request(u"<br>", u""), false, u"a<br>|b"},
        {"declaration ends its line", u"|", request(u"<!DOCTYPE html>", u"", 0x03), false,
         u"<!DOCTYPE html>\n|"},
        {"meta puts the end on the next line", u"|",
         request(u"<meta name=\"author\" content=\"", u"\">", kInsertNewLineAfter), false,
         u"<meta name=\"author\" content=\"\n|\">"},
        {"blank before a word", u"ab|", request(u"x", u"", kInsertBlankBefore), false,
         u"ab x|"},
        {"no second blank", u"ab |", request(u"x", u"", kInsertBlankBefore), false, u"ab x|"},
        {"no blank at a line start", u"a\n|", request(u"x", u"", kInsertBlankBefore), false,
         u"a\nx|"},
        {"control characters run commands", u"|", request(u"<ul>\r\t<li>", u"</li>\r</ul>"),
         false, u"<ul>\n\t<li>|</li>\n\t</ul>"},
        {"indentation and last break stay outside", u"[  a\n|]b",
         request(u"<div>\r", u"\r</div>"), false, u"  <div>\n  [a|]\n  </div>\nb"},
        {"placeholder taken away", u"|", request(u"<ul>\r\tx", u"\r\b</ul>", 0x04), false,
         u"<ul>\n\t|\n</ul>"},
        {"each line, blank kept, break kept", u"[ a\n\n b \n|]", eachLine, false,
         u"<li>a</li>\n\n<li>b</li>\n|"},
        {"each line inside a list", u"[a\nb|]", eachLineInList, false,
         u"<ul>\n<li>a</li>\n<li>b</li>|</ul>"},
        {"a character beyond the BMP is one", u"[\U0001F600|]x", request(u"<b>", u"</b>"),
         false, u"<b>[\U0001F600|]</b>x"},
    };
}

void runCases(TextViewPort &port, const std::function<void(const MarkedText &)> &load)
{
    for (const InsertCase &c : insertCases()) {
        SCOPED_TRACE(c.name);
        load(parseMarked(c.before));
        insertText(port, c.request, c.upperCase);
        EXPECT_EQ(marked(port), QString::fromStdU16String(std::u16string(c.after)).toStdString());
    }
}

} // namespace

TEST(TextInsertion, CasesInMemory)
{
    MemoryViewPort port;
    runCases(port, [&](const MarkedText &m) {
        port.text = m.text;
        port.setSelection(m.anchor, m.caret);
    });
    EXPECT_EQ(port.compoundDepth, 0);
}

TEST(TextInsertion, CasesOnTheEditorUndoInOneStep)
{
    EditorView view;
    view.setAutoIndent(true);
    auto port = std::make_unique<ScintillaViewPort>(view);
    for (const InsertCase &c : insertCases()) {
        SCOPED_TRACE(c.name);
        const MarkedText m = parseMarked(c.before);
        view.setText(QString::fromStdU16String(m.text));
        view.SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        port->setSelection(m.anchor, m.caret);
        insertText(*port, c.request, c.upperCase);
        EXPECT_EQ(marked(*port), QString::fromStdU16String(std::u16string(c.after)).toStdString());
        view.undo();
        EXPECT_EQ(view.text().toStdU16String(), m.text) << "one undo step";
    }
    EXPECT_TRUE(view.typingHooksSuspended());
    port.reset();
    EXPECT_FALSE(view.typingHooksSuspended());
}
