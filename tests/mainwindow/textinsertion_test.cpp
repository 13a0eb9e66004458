/*
 * Tests insertText, which puts start and end texts around a selection or wraps its lines one by
 * one. The cases are strings with the caret and selection marked in them; they are parsed, loaded
 * into a port, changed, and compared in the same marked form. The same table runs on a
 * MemoryViewPort and on a ScintillaViewPort over a real editor, so both ports must agree on text,
 * caret and selection. On the editor, each insertion must also undo in one step.
 */
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "mainwindow/scintillaviewport.h"
#include "mainwindow/textinsertion.h"
#include "mainwindow/textviewport.h"
#include "memoryviewport.h"
#include "platform/charclass.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <memory>
#include <string>

namespace {

using testviews::MarkedText;
using testviews::MemoryViewPort;
using testviews::marked;
using testviews::parseMarked;

// In before and after, "|" is the caret and "[" and "]" enclose the selection, so the caret stands
// at one end of it. The marks are not part of the text.
struct InsertCase
{
    const char *name;
    std::u16string_view before;
    TextInsertRequest request;
    // Asks for upper-case tags; kInsertKeepCase in the request overrides it.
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
    // Copied before the list texts are set, so eachLine itself stays a plain wrap of the lines.
    TextInsertRequest eachLineInList = eachLine;
    eachLineInList.startText = u"<ul>\r";
    eachLineInList.endText = u"</ul>";
    // In the inserted texts "\r" starts a new line with the indentation of the current one, "\t"
    // adds a tab and "\b" takes one back. In the <ul> case the second "\r" therefore brings the
    // tab along, and in the placeholder case "\b" removes it before </ul>. When lines are wrapped
    // one by one, their outer blanks are dropped, empty lines stay bare, and a break at the end of
    // the selection stays behind the last wrapped line.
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
        {"each line before an indented line", u"[a\nb\n|]    next", eachLine, false,
         u"<li>a</li>\n<li>b</li>\n|    next"},
        {"each line after blanks, the selection's own blanks dropped", u"  [  a\n  b|]x",
         eachLine, false, u"  <li>a</li>\n  <li>b</li>|x"},
        {"each line from an empty line under an indented one", u"  x\n[\nb\n|]", eachLine,
         false, u"  x\n\n  <li>b</li>\n  |"},
        {"each line with the caret at the start", u"a\n[|b\nc\n]d", eachLine, false,
         u"a\n|<li>b</li>\n<li>c</li>\nd"},
        {"each line inside a list", u"[a\nb|]", eachLineInList, false,
         u"<ul>\n<li>a</li>\n<li>b</li>|</ul>"},
        {"a character beyond the BMP is one", u"[\U0001F600|]x", request(u"<b>", u"</b>"),
         false, u"<b>[\U0001F600|]</b>x"},
    };
}

// load must replace the whole text and selection, because one port serves all the cases in turn.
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
    // Each compound change that was opened has also been closed.
    EXPECT_EQ(port.compoundDepth, 0);
}

TEST(TextInsertion, CasesOnTheEditorUndoInOneStep)
{
    EditorView view;
    // The editor's own indenting is on, yet the results must equal those in memory: the line
    // breaks of an insertion must not be indented a second time.
    view.setAutoIndent(true);
    // Held by pointer so that it can be destroyed before the view, which the last check needs.
    auto port = std::make_unique<ScintillaViewPort>(view);
    for (const InsertCase &c : insertCases()) {
        SCOPED_TRACE(c.name);
        const MarkedText m = parseMarked(c.before);
        view.setText(QString::fromStdU16String(m.text));
        // Forgets the loading of the text, so the undo below can only take back the insertion.
        view.SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        port->setSelection(m.anchor, m.caret);
        insertText(*port, c.request, c.upperCase);
        EXPECT_EQ(marked(*port), QString::fromStdU16String(std::u16string(c.after)).toStdString());
        view.undo();
        EXPECT_EQ(view.text().toStdU16String(), m.text) << "one undo step";
    }
    // The typing hooks stay suspended as long as the port lives, not just during an insertion.
    EXPECT_TRUE(view.typingHooksSuspended());
    port.reset();
    EXPECT_FALSE(view.typingHooksSuspended());
}

// A wrap of many lines in a document shown in two views changes the document in large pieces:
// the same text, caret and selection as in memory, both views and the document agree, and it
// undoes in one step.
TEST(TextInsertion, ALargeWrapInADocumentShownTwice)
{
    std::u16string text = u"head\n";
    // Each seventh line is empty and must stay unwrapped. The others hold an accented letter and a
    // character beyond the BMP, whose lengths differ between UTF-8 and UTF-16, so a mix-up of byte
    // and character offsets would shift the result.
    for (int i = 0; i < 4000; ++i)
        text += i % 7 == 0
                    ? u"\n"
                    : u"  caf\u00e9 \U0001F600 item " + std::u16string(1, u'0' + i % 10) + u"\n";
    text += u"tail";
    auto document = std::make_shared<SciEditDocument>();
    document->setText(text);
    EditorView view;
    EditorView other;
    view.setEditDocument(document);
    other.setEditDocument(document);
    TextInsertRequest request;
    request.prependEachLine = u"<li>";
    request.appendEachLine = u"</li>";
    // "head" and its break are 5 units long and "tail" is 4, so the selection covers exactly the
    // generated lines.
    const int32_t start = 5;
    const int32_t end = int32_t(text.size()) - 4;

    MemoryViewPort memory;
    memory.text = text;
    memory.anchor = start;
    memory.caret = end;
    insertText(memory, request, false);
    {
        // Scoped so that the port is gone before the document is compared and undone.
        ScintillaViewPort port(view);
        port.setSelection(start, end);
        insertText(port, request, false);
        EXPECT_EQ(port.caretOffset(), memory.caret);
        // The caret may stand at either end, so the ends are ordered before comparing.
        EXPECT_EQ(port.selectionStart(), std::min(memory.anchor, memory.caret));
        EXPECT_EQ(port.selectionEnd(), std::max(memory.anchor, memory.caret));
    }
    // Compared inside EXPECT_TRUE, so a failure does not print thousands of lines.
    EXPECT_TRUE(document->text() == memory.text);
    EXPECT_EQ(document->charCount(), int32_t(memory.text.size()));
    EXPECT_TRUE(other.text().toStdU16String() == memory.text);
    EXPECT_TRUE(document->undo());
    EXPECT_TRUE(document->text() == text);
    // Nothing is left after one undo: the wrap was a single step, and setting the text left none
    // of its own.
    EXPECT_FALSE(document->canUndo());
}
