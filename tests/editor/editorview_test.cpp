#include "editor/editorfont.h"
#include "editor/editorview.h"
#include "editor/editviewnavigation.h"
#include "editor/schemelexers.h"
#include "editor/scieditdocument.h"
#include "support/eventwait.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>

#include <Qsci/qscilexer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

std::shared_ptr<SciEditDocument> documentWith(std::string_view utf8)
{
    auto document = std::make_shared<SciEditDocument>();
    document->setUtf8Text(utf8);
    return document;
}

// A shown view of 400 x 300 pixels over the document.
struct ShownView
{
    explicit ShownView(const std::shared_ptr<SciEditDocument> &document)
    {
        view.resize(400, 300);
        view.setEditDocument(document);
        view.show();
    }

    // The colour painted in the text area of a line, right of its text.
    QColor lineColour(long line)
    {
        const QImage image = view.viewport()->grab().toImage();
        const long position = view.SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
        const long y = view.SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, position) +
                       view.SendScintilla(Sci::SCI_TEXTHEIGHT, line) / 2;
        return image.pixelColor(image.width() - 20, int(y));
    }

    EditorView view;
};

long styleAt(const QsciScintillaBase &view, long position)
{
    view.SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
    return view.SendScintilla(Sci::SCI_GETSTYLEAT, position);
}

} // namespace

TEST(EditorView, TwoViewsShareOneDocument)
{
    auto document = documentWith("<p>one</p>\nline two");
    EditorView first;
    EditorView second;
    first.setEditDocument(document);
    second.setEditDocument(document);
    ASSERT_TRUE(document->addMark(EditDocument::kBookmarks, u"mark1", 11, 1));

    // Typed in the first view, as the user would: the text, the other view and the mark follow.
    first.SendScintilla(Sci::SCI_GOTOPOS, 0UL);
    first.SendScintilla(Sci::SCI_REPLACESEL, 0UL, "\xF0\x9F\x98\x80!"); // U+1F600 and "!"
    EXPECT_EQ(document->lineText(0), u"\U0001F600!<p>one</p>");
    EXPECT_EQ(second.text(), QString::fromUtf8("\xF0\x9F\x98\x80!<p>one</p>\nline two"));
    EXPECT_EQ(document->charCount(), 22);
    EXPECT_EQ(document->findMark(EditDocument::kBookmarks, u"mark1")->offset, 14);
    EXPECT_TRUE(document->isModified());

    // Undone in the second view.
    second.undo();
    EXPECT_EQ(document->text(), u"<p>one</p>\nline two");
    EXPECT_EQ(document->findMark(EditDocument::kBookmarks, u"mark1")->offset, 11);
    EXPECT_FALSE(document->isModified());

    // Removing the marked character by hand invalidates the mark.
    second.SendScintilla(Sci::SCI_DELETERANGE, 11UL, 4L);
    EXPECT_FALSE(document->findMark(EditDocument::kBookmarks, u"mark1")->valid);
    EXPECT_EQ(document->charCount(), 15);
}

TEST(EditorView, SchemesChooseTheirLexers)
{
    struct Case
    {
        const char16_t *scheme;
        const char *language; // null: plain text
    };
    const Case cases[] = {
        {u"default", nullptr}, {u"HTML", "HTML"},      {u"JavaScript", "JavaScript"},
        {u"VB", "VBScript"},   {u"PHP", "HTML"},       {u"CSS", "CSS"},
        {u"C", "C++"},         {u"CPP", "C++"},        {u"DELPHI", "Pascal"},
        {u"DFM", "Pascal"},    {u"Lua", "Lua"},        {u"Perl", "Perl"},
        {u"Python", "Python"}, {u"Rexx", nullptr},     {u"SQL", "SQL"},
        {u"TCL", "TCL"},       {u"TEXTFILE", nullptr}, {u"XML", "XML"},
        {u"html", "HTML"},     {u"", nullptr},         {u"Klingon", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language ? c.language : "plain");
        const std::unique_ptr<QsciLexer> lexer = createSchemeLexer(c.scheme);
        if (c.language == nullptr) {
            EXPECT_EQ(lexer, nullptr);
            continue;
        }
        ASSERT_NE(lexer, nullptr);
        EXPECT_STREQ(lexer->language(), c.language);
    }
}

TEST(EditorView, DocumentSchemeColoursEveryView)
{
    auto document = documentWith("<p>text</p>");
    EditorView first;
    EditorView second;
    first.setEditDocument(document);
    second.setEditDocument(document);
    EXPECT_FALSE(first.isColoured());
    document->setSyntaxSchemeName(u"HTML");
    ASSERT_TRUE(first.isColoured());
    EXPECT_STREQ(second.lexer()->language(), "HTML");
    EXPECT_EQ(styleAt(first, 0), 1); // a tag

    document->setSyntaxSchemeName(u"VB");
    document->setUtf8Text("Dim x");
    EXPECT_EQ(styleAt(second, 0), 3); // a keyword

    document->setWordCharacters(u"abc-");
    char characters[64] = {};
    first.SendScintilla(Sci::SCI_GETWORDCHARS, 0UL, characters);
    std::string got(characters);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, "-abc");

    document->setSyntaxSchemeName(u"TEXTFILE");
    EXPECT_FALSE(first.isColoured());
    EXPECT_FALSE(second.isColoured());
}

TEST(EditorView, LongLinesSwitchColouringOff)
{
    auto document = documentWith("<p>short</p>");
    document->setMaxLineLengthToParse(20);
    document->setSyntaxSchemeName(u"HTML");
    EditorView view;
    view.setEditDocument(document);
    EXPECT_TRUE(view.isColoured());
    document->setUtf8Text("<p>" + std::string(30, 'x') + "</p>\n<p>short</p>");
    EXPECT_FALSE(view.isColoured());
    document->setUtf8Text("<p>short again</p>");
    EXPECT_TRUE(view.isColoured());
}

TEST(EditorView, MessageLinesArePaintedInTheirColours)
{
    auto document = documentWith("first\nerror\nwarning\nnote\nlast");
    ShownView shown(document);
    ShownView other(document);
    const QColor white = shown.lineColour(0);
    ASSERT_TRUE(document->addMark(EditDocument::kLineMarks, u"line1", document->lineStart(1), 1));
    ASSERT_TRUE(document->addMark(EditDocument::kLineMarks, u"line2", document->lineStart(2), 2));
    ASSERT_TRUE(document->addMark(EditDocument::kLineMarks, u"line3", document->lineStart(3), 3));
    EXPECT_EQ(shown.lineColour(1), QColor(128, 0, 0));
    EXPECT_EQ(shown.lineColour(2), QColor(255, 255, 0));
    EXPECT_EQ(shown.lineColour(3), QColor(0, 0, 128));
    EXPECT_EQ(shown.lineColour(4), white);
    EXPECT_EQ(other.lineColour(1), QColor(128, 0, 0));

    // Off in one view, on in the other; and a removed mark takes its colour with it.
    shown.view.setLineHighlighting(false);
    EXPECT_EQ(shown.lineColour(1), white);
    EXPECT_EQ(other.lineColour(1), QColor(128, 0, 0));
    ASSERT_TRUE(document->removeMark(EditDocument::kLineMarks, u"line1"));
    EXPECT_EQ(other.lineColour(1), white);
}

TEST(EditorView, MessageLineColoursFollowEachMarkAddedReplacedOrRemoved)
{
    auto document = documentWith("a\nb\nc\nd");
    ShownView shown(document);
    const QColor white = shown.lineColour(0);
    ASSERT_TRUE(document->addMark(EditDocument::kLineMarks, u"line1", document->lineStart(1), 2));
    EXPECT_EQ(shown.lineColour(1), QColor(255, 255, 0));
    // The same name again with another kind: the line takes the new colours only.
    ASSERT_TRUE(document->addMark(EditDocument::kLineMarks, u"line1", document->lineStart(1), 1));
    EXPECT_EQ(shown.lineColour(1), QColor(128, 0, 0));
    ASSERT_TRUE(document->removeMark(EditDocument::kLineMarks, u"line1"));
    EXPECT_EQ(shown.lineColour(1), white);
    // Two marks of a kind on one line: taking one away leaves the other's colour.
    ASSERT_TRUE(document->addMark(EditDocument::kLineMarks, u"x", document->lineStart(2), 1));
    ASSERT_TRUE(document->addMark(EditDocument::kLineMarks, u"y", document->lineStart(2) + 1, 1));
    ASSERT_TRUE(document->removeMark(EditDocument::kLineMarks, u"x"));
    EXPECT_EQ(shown.lineColour(2), QColor(128, 0, 0));
    ASSERT_TRUE(document->removeMark(EditDocument::kLineMarks, u"y"));
    EXPECT_EQ(shown.lineColour(2), white);
}

// Regression: an error line under the caret showed its white text on the pale caret-line
// colour. A message line keeps its colours there; other lines take the caret-line colour.
TEST(EditorView, MessageLineKeepsItsColoursUnderTheCaret)
{
    auto document = documentWith("plain\nerror\nlast");
    ShownView shown(document);
    const QColor caretLine(255, 255, 200);
    shown.view.setCaretLineVisible(true);
    shown.view.setCaretLineBackgroundColor(caretLine);
    // Shown without the focus too, as the view has none here.
    shown.view.SendScintilla(Sci::SCI_SETCARETLINEVISIBLEALWAYS, 1UL);
    ASSERT_TRUE(document->addMark(EditDocument::kLineMarks, u"line1", document->lineStart(1), 1));
    shown.view.setCursorPosition(1, 2);
    EXPECT_EQ(shown.lineColour(1), QColor(128, 0, 0));
    shown.view.setCursorPosition(0, 2);
    EXPECT_EQ(shown.lineColour(0), caretLine);
    EXPECT_EQ(shown.lineColour(1), QColor(128, 0, 0));
    shown.view.setCursorPosition(1, 0);
    EXPECT_EQ(shown.lineColour(1), QColor(128, 0, 0));
}

TEST(EditorView, FlashShowsInItsOwnViewOnly)
{
    auto document = documentWith("a\nb\nc");
    ShownView flashing(document);
    ShownView other(document);
    int painted = 0;
    flashing.view.showFlash(document->lineStart(1), 0x008000, 0xFFFFFF, [&] { ++painted; });
    EXPECT_EQ(flashing.lineColour(1), QColor(0, 128, 0));
    EXPECT_EQ(flashing.lineColour(0), other.lineColour(0));
    EXPECT_EQ(other.lineColour(1), other.lineColour(0));
    flashing.lineColour(1);
    EXPECT_EQ(painted, 1);
    flashing.view.clearFlash();
    EXPECT_FALSE(flashing.view.hasFlash());
    EXPECT_EQ(flashing.lineColour(1), flashing.lineColour(0));
}

TEST(EditorView, LineNumberMarginWidensWithTheLineCount)
{
    auto document = documentWith("one\ntwo");
    EditorView view;
    view.setEditDocument(document);
    const long narrow = view.SendScintilla(Sci::SCI_GETMARGINWIDTHN, 0UL);
    document->setUtf8Text(std::string(431519, '\n'));
    ASSERT_EQ(document->lineCount(), 431520);
    const long wide = view.SendScintilla(Sci::SCI_GETMARGINWIDTHN, 0UL);
    const long needed = view.SendScintilla(
        Sci::SCI_TEXTWIDTH, static_cast<unsigned long>(Sci::STYLE_LINENUMBER), "431520");
    EXPECT_GT(wide, narrow);
    EXPECT_GE(wide, needed);
    // Typing lines one by one widens it too.
    document->setUtf8Text(std::string(98, '\n'));
    const long twoDigits = view.SendScintilla(Sci::SCI_GETMARGINWIDTHN, 0UL);
    view.SendScintilla(Sci::SCI_DOCUMENTEND);
    for (int i = 0; i < 1000; ++i)
        view.SendScintilla(Sci::SCI_NEWLINE);
    EXPECT_GT(view.SendScintilla(Sci::SCI_GETMARGINWIDTHN, 0UL), twoDigits);
}

// The margin fits the widest number in the font, size and zoom it is drawn with, each time
// one of them changes, whatever changed in between.
TEST(EditorView, LineNumberMarginFollowsTheFontAndTheZoom)
{
    auto document = documentWith("<p>one</p>\ntwo");
    document->setSyntaxSchemeName(u"HTML");
    EditorView view;
    view.setEditDocument(document);
    const auto fits = [&view] {
        const long needed = view.SendScintilla(
            Sci::SCI_TEXTWIDTH, static_cast<unsigned long>(Sci::STYLE_LINENUMBER), "999");
        return view.SendScintilla(Sci::SCI_GETMARGINWIDTHN, 0UL) - needed;
    };
    const QFont small = resolveEditorFont(QStringLiteral("monospace"), 9, 0);
    const QFont large = resolveEditorFont(QStringLiteral("monospace"), 20, 0);
    view.setEditorFont(small);
    const long padding = fits();
    const long narrow = view.SendScintilla(Sci::SCI_GETMARGINWIDTHN, 0UL);
    const std::function<void()> steps[] = {
        [&] { view.setEditorFont(large); },
        [&] { view.setTextColours(Qt::blue, Qt::white); },
        [&] { view.setColouringEnabled(false); },
        [&] { view.setEditorFont(small); },
        [&] { view.setColouringEnabled(true); },
        [&] {
            view.SendScintilla(Sci::SCI_SETZOOM, 6L);
            view.setTextColours(Qt::black, Qt::white);
        },
        [&] { view.setLineNumberPadding(4, 4); },
        [&] {
            view.SendScintilla(Sci::SCI_SETZOOM, 0L);
            view.setLineNumbersVisible(true);
        },
    };
    for (size_t step = 0; step < std::size(steps); ++step) {
        SCOPED_TRACE(step);
        steps[step]();
        EXPECT_EQ(fits(), padding);
    }
    EXPECT_EQ(view.SendScintilla(Sci::SCI_GETMARGINWIDTHN, 0UL), narrow);
    view.setEditorFont(large);
    EXPECT_GT(view.SendScintilla(Sci::SCI_GETMARGINWIDTHN, 0UL), narrow);
}

// The font is judged by the widths it draws: fontconfig's fixed-pitch flag is off for some
// monospaced fonts (Noto Sans Mono), so a test of the flag failed on machines that have one.
TEST(EditorFont, GenericFamiliesGiveAFixedPitchFont)
{
    for (const QString &name : {QStringLiteral("monospace"), QStringLiteral("Monospace"),
                                QStringLiteral("No Such Font Family"), QString()}) {
        SCOPED_TRACE(name.toStdString());
        const QFont font = resolveEditorFont(name, 11, 0);
        const QFontMetricsF metrics(font);
        EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("iiiill")),
                  metrics.horizontalAdvance(QStringLiteral("MMMMWW")));
        EXPECT_EQ(font.pointSize(), 11);
        EXPECT_EQ(QFontInfo(font).family(), font.family());
    }
    EXPECT_TRUE(resolveEditorFont(QStringLiteral("monospace"), 0, 1).bold());
}

// A view given no font (the default is found only when first needed) draws in the fixed-pitch
// default just as one given a font draws in that.
TEST(EditorFont, EveryStyleOfAColouredViewUsesIt)
{
    for (const bool given : {true, false}) {
        SCOPED_TRACE(given);
        auto document = documentWith("<p class=\"x\">text</p>");
        document->setSyntaxSchemeName(u"HTML");
        EditorView view;
        view.setEditDocument(document);
        if (given)
            view.setEditorFont(resolveEditorFont(QStringLiteral("monospace"), 12, 0));
        const QFont expected = resolveEditorFont(given ? QStringLiteral("monospace") : QString(),
                                                 given ? 12 : 10, 0);
        EXPECT_EQ(view.editorFont(), expected);
        EXPECT_EQ(view.lexer()->defaultFont(), expected);
        for (unsigned long style : {0UL, 1UL, 3UL, 6UL}) {
            SCOPED_TRACE(style);
            EXPECT_EQ(view.SendScintilla(Sci::SCI_TEXTWIDTH, style, "iiii"),
                      view.SendScintilla(Sci::SCI_TEXTWIDTH, style, "MMMM"));
        }
    }
}

// Setting the font and the colours at once leaves a view as setting them one after the other
// does: the styles' faces and colours, the line numbers' width.
TEST(EditorFont, TheLookSetAtOnceEqualsItSetInSteps)
{
    const QFont font = resolveEditorFont(QStringLiteral("monospace"), 13, 1);
    const QColor text(0x20, 0x40, 0x60);
    const QColor paper(0xf0, 0xe8, 0xd0);
    for (const bool coloured : {false, true}) {
        SCOPED_TRACE(coloured ? "coloured" : "plain");
        std::vector<std::unique_ptr<EditorView>> views;
        for (int way = 0; way < 2; ++way) {
            auto document = documentWith("<p class=\"x\">text</p>\n");
            if (coloured)
                document->setSyntaxSchemeName(u"HTML");
            auto view = std::make_unique<EditorView>();
            view->setEditDocument(document);
            if (way == 0) {
                view->setEditorFont(font);
                view->setTextColours(text, paper);
            } else {
                view->setEditorLook(font, text, paper);
            }
            views.push_back(std::move(view));
        }
        EditorView &steps = *views[0];
        EditorView &atOnce = *views[1];
        EXPECT_EQ(atOnce.editorFont(), steps.editorFont());
        EXPECT_EQ(atOnce.SendScintilla(Sci::SCI_GETMARGINWIDTHN, 0UL),
                  steps.SendScintilla(Sci::SCI_GETMARGINWIDTHN, 0UL));
        for (unsigned long style : {0UL, 1UL, 3UL, 6UL, 32UL, 33UL}) {
            SCOPED_TRACE(style);
            EXPECT_EQ(atOnce.SendScintilla(Sci::SCI_TEXTWIDTH, style, "Wi9"),
                      steps.SendScintilla(Sci::SCI_TEXTWIDTH, style, "Wi9"));
            EXPECT_EQ(atOnce.SendScintilla(Sci::SCI_STYLEGETBOLD, style),
                      steps.SendScintilla(Sci::SCI_STYLEGETBOLD, style));
            EXPECT_EQ(atOnce.SendScintilla(Sci::SCI_STYLEGETFORE, style),
                      steps.SendScintilla(Sci::SCI_STYLEGETFORE, style));
            EXPECT_EQ(atOnce.SendScintilla(Sci::SCI_STYLEGETBACK, style),
                      steps.SendScintilla(Sci::SCI_STYLEGETBACK, style));
        }
    }
}

namespace {

// Lines of text with a few characters outside the BMP, half a megabyte of it.
std::string largeText()
{
    std::string text;
    for (int line = 0; text.size() < (1u << 19); ++line)
        text += "the quick \xF0\x9F\x98\x80 fox " + std::to_string(line) + " and the dog\n";
    return text;
}

void pressKey(QWidget &widget, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(&widget, &release);
}

// What a view and its document show after an undo or redo.
struct Outcome
{
    std::string text;
    long caret = 0;
    long anchor = 0;
    bool modified = false;
    int32_t charCount = 0;
    int32_t lineCount = 0;
    int32_t markOffset = -1;
    bool markValid = false;
    int32_t otherViewLines = 0;

    bool operator==(const Outcome &) const = default;
};

Outcome outcomeOf(EditorView &view, const EditorView &other)
{
    SciEditDocument &document = *view.editDocument();
    const EditMark *mark = document.findMark(EditDocument::kBookmarks, u"after");
    return {std::string(document.utf8Text()),
            view.SendScintilla(Sci::SCI_GETCURRENTPOS),
            view.SendScintilla(Sci::SCI_GETANCHOR),
            document.isModified(),
            document.charCount(),
            document.lineCount(),
            mark != nullptr ? mark->offset : -1,
            mark != nullptr && mark->valid,
            int32_t(other.SendScintilla(Sci::SCI_GETLINECOUNT))};
}

} // namespace

TEST(EditorView, LargeReplacementUndoesAndRedoesByteForByteThroughTheDocument)
{
    // Undone and redone through the menu's road (the view's undo) and the control's keys; the
    // control's own undo, notices and all, gives what each must give.
    enum class Road { Menu, Keys, ControlOwn };
    const std::string original = largeText();
    // The replacement covers all but the first and last lines, so a mark after it moves.
    const size_t from = original.find('\n') + 1;
    const size_t to = original.rfind('\n', original.size() - 2) + 1;
    std::string stretch = original.substr(from, to - from);
    for (size_t at = 0; (at = stretch.find("the", at)) != std::string::npos; at += 1)
        stretch.replace(at, 3, "a");

    std::vector<Outcome> undone, redone;
    for (Road road : {Road::ControlOwn, Road::Menu, Road::Keys}) {
        auto document = documentWith(original);
        EditorView view;
        EditorView other;
        view.setEditDocument(document);
        other.setEditDocument(document);
        ASSERT_TRUE(document->addMark(EditDocument::kBookmarks, u"after",
                                      int32_t(QString::fromStdString(original.substr(0, to)).size()),
                                      1));
        view.SendScintilla(Sci::SCI_SETSEL, 5L, 20L);
        ASSERT_TRUE(document->replaceUtf8(int64_t(from), int64_t(to), stretch));
        ASSERT_NE(document->utf8Text(), original);

        int controlNotices = 0;
        QObject::connect(&view, &QsciScintillaBase::SCN_MODIFIED, &view,
                         [&] { ++controlNotices; });
        const auto step = [&](bool redo) {
            switch (road) {
            case Road::ControlOwn:
                redo ? view.QsciScintilla::redo() : view.QsciScintilla::undo();
                break;
            case Road::Menu:
                redo ? view.redo() : view.undo();
                break;
            case Road::Keys:
                redo ? pressKey(view, Qt::Key_Y, Qt::ControlModifier)
                     : pressKey(view, Qt::Key_Z, Qt::ControlModifier);
                break;
            }
        };
        step(false);
        EXPECT_EQ(document->utf8Text(), original);
        undone.push_back(outcomeOf(view, other));
        step(true);
        EXPECT_EQ(document->utf8Text(), original.substr(0, from) + stretch + original.substr(to));
        redone.push_back(outcomeOf(view, other));
        if (road != Road::ControlOwn) {
            EXPECT_EQ(controlNotices, 0); // held back: the document told everyone itself
        }
        // Undone again through the same road after the redo, then one step more does nothing.
        step(false);
        EXPECT_EQ(document->utf8Text(), original);
        EXPECT_FALSE(document->isModified());

        // Typed after the undo: the replacement is gone from the history, the typing undoes.
        view.SendScintilla(Sci::SCI_GOTOPOS, 0UL);
        view.SendScintilla(Sci::SCI_REPLACESEL, 0UL, "x");
        step(false);
        EXPECT_EQ(document->utf8Text(), original);
        step(true);
        EXPECT_EQ(document->utf8Text(), "x" + original);
    }
    ASSERT_EQ(undone.size(), 3u);
    EXPECT_TRUE(undone[0].markValid);
    EXPECT_EQ(undone[1], undone[0]);
    EXPECT_EQ(undone[2], undone[0]);
    EXPECT_EQ(redone[1], redone[0]);
    EXPECT_EQ(redone[2], redone[0]);
}

TEST(EditorView, WholeTextReplacementKeepsWhatItLeavesAlone)
{
    // Replace All hands the document the whole text replaced. Only the bytes that differ reach
    // the marks and clients; the views, one wrapped and shown, keep their places and the line
    // marks their lines; undo and redo are exact, the caret where the control's own puts it.
    const std::string original = largeText();
    const size_t secondLine = original.find('\n') + 1;
    const size_t lastLine = original.rfind('\n', original.size() - 2) + 1;
    std::string middle = original.substr(secondLine, lastLine - secondLine);
    for (size_t at = 0; (at = middle.find("the", at)) != std::string::npos; at += 1)
        middle.replace(at, 3, "a");
    const std::string replaced =
        original.substr(0, secondLine) + middle + original.substr(lastLine);
    const int64_t shift = int64_t(replaced.size()) - int64_t(original.size());
    const auto units = [](const std::string &text, size_t bytes) {
        return int32_t(QString::fromStdString(text.substr(0, bytes)).size());
    };

    enum class Road { ControlOwn, Menu };
    std::vector<std::pair<long, long>> undoneCarets, redoneCarets;
    for (Road road : {Road::ControlOwn, Road::Menu}) {
        auto document = documentWith(original);
        ShownView shown(document);
        EditorView &view = shown.view;
        view.setWrapMode(QsciScintilla::WrapWord);
        EditorView other;
        other.setEditDocument(document);
        ASSERT_TRUE(document->addMark(EditDocument::kBookmarks, u"head", 3, 0));
        ASSERT_TRUE(document->addMark(EditDocument::kBookmarks, u"inside",
                                      units(original, secondLine + 40), 0));
        ASSERT_TRUE(
            document->addMark(EditDocument::kBookmarks, u"tail", units(original, lastLine + 2), 0));
        ASSERT_TRUE(
            document->addMark(EditDocument::kLineMarks, u"line", units(original, lastLine), 1));
        const long markedLine = long(std::count(original.begin(), original.end(), '\n')) - 1;
        view.SendScintilla(Sci::SCI_SETSEL, long(lastLine + 1), long(lastLine + 4));
        view.SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE,
                           view.SendScintilla(Sci::SCI_VISIBLEFROMDOCLINE, 5000UL));
        QApplication::processEvents();
        const long topLine = view.SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE,
                                                view.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE));

        ASSERT_TRUE(document->replaceUtf8(0, int64_t(original.size()), replaced));
        EXPECT_EQ(document->utf8Text(), replaced);
        EXPECT_EQ(document->charCount(), int32_t(QString::fromStdString(replaced).size()));
        const EditMark *head = document->findMark(EditDocument::kBookmarks, u"head");
        const EditMark *inside = document->findMark(EditDocument::kBookmarks, u"inside");
        const EditMark *tail = document->findMark(EditDocument::kBookmarks, u"tail");
        ASSERT_TRUE(head && inside && tail);
        EXPECT_TRUE(head->valid);
        EXPECT_EQ(head->offset, 3);
        EXPECT_FALSE(inside->valid);
        EXPECT_TRUE(tail->valid);
        EXPECT_EQ(tail->offset, units(replaced, size_t(int64_t(lastLine) + shift) + 2));
        EXPECT_TRUE(document->host().SendScintilla(Sci::SCI_MARKERGET, markedLine) & (1 << 1));
        EXPECT_EQ(view.SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE,
                                     view.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE)),
                  topLine);
        EXPECT_EQ(view.SendScintilla(Sci::SCI_GETANCHOR), long(int64_t(lastLine) + 1 + shift));
        EXPECT_EQ(view.SendScintilla(Sci::SCI_GETCURRENTPOS), long(int64_t(lastLine) + 4 + shift));
        EXPECT_EQ(other.SendScintilla(Sci::SCI_GETLENGTH), long(replaced.size()));
        EXPECT_EQ(other.SendScintilla(Sci::SCI_GETLINECOUNT), markedLine + 2);

        road == Road::Menu ? view.undo() : view.QsciScintilla::undo();
        EXPECT_EQ(document->utf8Text(), original);
        EXPECT_EQ(document->charCount(), int32_t(QString::fromStdString(original).size()));
        EXPECT_FALSE(document->isModified());
        undoneCarets.emplace_back(view.SendScintilla(Sci::SCI_GETANCHOR),
                                  view.SendScintilla(Sci::SCI_GETCURRENTPOS));
        road == Road::Menu ? view.redo() : view.QsciScintilla::redo();
        EXPECT_EQ(document->utf8Text(), replaced);
        redoneCarets.emplace_back(view.SendScintilla(Sci::SCI_GETANCHOR),
                                  view.SendScintilla(Sci::SCI_GETCURRENTPOS));
        if (road == Road::Menu) {
            EXPECT_TRUE(tail->valid);
            EXPECT_EQ(tail->offset, units(replaced, size_t(int64_t(lastLine) + shift) + 2));
            EXPECT_TRUE(document->host().SendScintilla(Sci::SCI_MARKERGET, markedLine) & (1 << 1));
        }
    }
    EXPECT_EQ(undoneCarets[1], undoneCarets[0]);
    EXPECT_EQ(redoneCarets[1], redoneCarets[0]);
}

// After a change of most of a large text the UTF-16 line index is built again once the window
// has had its turn; meanwhile every count and offset is as a document loaded with the new text
// gives them, whether the new text is valid UTF-8 (counted without the index) or not.
TEST(EditorView, OffsetsHoldWhileTheLineIndexIsBuiltAgain)
{
    const std::string original = largeText();
    std::string valid = original;
    for (size_t at = 0; (at = valid.find("fox", at)) != std::string::npos; at += 2)
        valid.replace(at, 3, "\xC3\xA9\xE2\x82\xAC");
    std::string invalid = valid;
    invalid.replace(invalid.size() / 2, 1, "\x80\xFF");
    for (const std::string &replaced : {valid, invalid}) {
        auto document = documentWith(original);
        EditorView view;
        view.setEditDocument(document);
        const auto reference = documentWith(replaced);
        const auto sameAnswers = [&] {
            EXPECT_EQ(document->charCount(), reference->charCount());
            EXPECT_EQ(document->lineCount(), reference->lineCount());
            for (int32_t line : {0, 1, 2000, reference->lineCount() - 1})
                EXPECT_EQ(document->lineStart(line), reference->lineStart(line)) << line;
            for (int32_t offset : {0, 7, reference->charCount() / 2, reference->charCount()})
                EXPECT_EQ(document->lineOfOffset(offset), reference->lineOfOffset(offset))
                    << offset;
        };
        for (const bool undone : {false, true}) {
            SCOPED_TRACE(undone ? "undone" : "replaced");
            if (!undone)
                ASSERT_TRUE(document->replaceUtf8(0, int64_t(original.size()), replaced));
            else
                view.undo();
            // Asked before the window's turn, and after it.
            const auto &expected = undone ? documentWith(original) : reference;
            EXPECT_EQ(document->charCount(), expected->charCount());
            EXPECT_EQ(document->lineStart(expected->lineCount() - 1),
                      expected->lineStart(expected->lineCount() - 1));
            QApplication::processEvents();
            EXPECT_EQ(document->charCount(), expected->charCount());
            EXPECT_EQ(document->utf8Text(), undone ? original : replaced);
            if (!undone)
                sameAnswers();
        }
    }
}

TEST(EditorView, QuietUndoStandsAsideForOtherSteps)
{
    // A replacement with a change before it in one compound edit, or one followed by typing,
    // is not the step the document made alone: undo is the control's own and still exact.
    auto document = documentWith("one two three\n");
    EditorView view;
    view.setEditDocument(document);
    document->beginCompoundEdit();
    ASSERT_TRUE(document->insertText(0, u">"));
    ASSERT_TRUE(document->replaceUtf8(5, 8, "2"));
    document->endCompoundEdit();
    EXPECT_EQ(document->utf8Text(), ">one 2 three\n");
    view.undo();
    EXPECT_EQ(document->utf8Text(), "one two three\n");
    EXPECT_EQ(document->charCount(), 14);
    view.redo();
    EXPECT_EQ(document->utf8Text(), ">one 2 three\n");
    EXPECT_EQ(document->charCount(), 13);

    ASSERT_TRUE(document->replaceUtf8(0, 1, "<<"));
    ASSERT_TRUE(document->insertText(0, u"!"));
    view.undo();
    EXPECT_EQ(document->utf8Text(), "<<one 2 three\n");
    view.undo();
    EXPECT_EQ(document->utf8Text(), ">one 2 three\n");
    EXPECT_EQ(document->charCount(), 13);
    view.redo();
    EXPECT_EQ(document->utf8Text(), "<<one 2 three\n");
    EXPECT_EQ(document->charCount(), 14);
}

// Replacements made one by one keep the marks between them in place, leave the views told once
// and both showing the new lines, and undo as one step; stretches out of order or range, or a
// read-only text, change nothing.
TEST(EditorView, EachReplacementKeepsTheMarksBetween)
{
    const std::string original = "ax\xC3\xA9x\nbx\n"; // UTF-16: a0 x1 e2 x3 LF4 b5 x6 LF7
    auto document = documentWith(original);
    EditorView view;
    EditorView other;
    view.setEditDocument(document);
    other.setEditDocument(document);
    ASSERT_TRUE(document->addMark(EditDocument::kBookmarks, u"between", 2, 0));
    ASSERT_TRUE(document->addMark(EditDocument::kBookmarks, u"later", 5, 0));
    ASSERT_TRUE(document->addMark(EditDocument::kBookmarks, u"replaced", 6, 0));
    int changed = 0;
    int linesChanged = 0;
    QObject::connect(&view, &QsciScintilla::textChanged, &view, [&changed] { ++changed; });
    QObject::connect(&other, &QsciScintilla::linesChanged, &other,
                     [&linesChanged] { ++linesChanged; });

    ASSERT_TRUE(document->replaceEachUtf8({{1, 2, "YY"}, {4, 5, "\xE2\x82\xAC\n"}, {7, 8, ""}}));
    EXPECT_EQ(document->utf8Text(), "aYY\xC3\xA9\xE2\x82\xAC\n\nb\n");
    EXPECT_EQ(document->charCount(), 9);
    EXPECT_EQ(document->findMark(EditDocument::kBookmarks, u"between")->offset, 3);
    EXPECT_EQ(document->findMark(EditDocument::kBookmarks, u"later")->offset, 7);
    EXPECT_FALSE(document->findMark(EditDocument::kBookmarks, u"replaced")->valid);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(linesChanged, 1);
    for (EditorView *shown : {&view, &other})
        EXPECT_EQ(shown->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT), 4);
    view.undo();
    EXPECT_EQ(document->utf8Text(), original);
    EXPECT_EQ(document->charCount(), 8);
    EXPECT_FALSE(document->canUndo());

    const std::vector<std::vector<Utf8Edit>> refused = {
        {{4, 5, "y"}, {1, 2, "y"}},
        {{1, 3, "y"}, {2, 4, "y"}},
        {{7, 10, "y"}},
    };
    for (const std::vector<Utf8Edit> &edits : refused)
        EXPECT_FALSE(document->replaceEachUtf8(edits));
    document->setReadOnly(true);
    EXPECT_FALSE(document->replaceEachUtf8({{1, 2, "y"}}));
    EXPECT_EQ(document->utf8Text(), original);
    EXPECT_FALSE(document->canUndo());
}

// A view lays out for wrapping only while shown, keeps the layouts of the screen only, and still
// shows wrapped lines where they belong after a jump to a line far down.
TEST(EditorView, WrapsOnlyWhileShown)
{
    std::string text;
    for (int line = 0; line < 300; ++line) {
        text += "line " + std::to_string(line);
        for (int word = 0; word < 40; ++word)
            text += " word";
        text += '\n';
    }
    auto document = documentWith(text);
    EditorView view;
    view.resize(400, 300);
    view.setEditDocument(document);
    view.setWrapMode(QsciScintilla::WrapWord);
    EXPECT_EQ(view.wrapMode(), QsciScintilla::WrapWord);
    EXPECT_EQ(view.SendScintilla(Sci::SCI_GETWRAPMODE), Sci::SC_WRAP_NONE) << "hidden";

    view.show();
    view.viewport()->grab();
    EXPECT_EQ(view.SendScintilla(Sci::SCI_GETWRAPMODE), Sci::SC_WRAP_WORD);
    EXPECT_EQ(view.SendScintilla(Sci::SCI_GETLAYOUTCACHE), Sci::SC_CACHE_PAGE);
    EXPECT_GT(view.SendScintilla(Sci::SCI_WRAPCOUNT, 0UL), 1);

    // A jump far down shows the line, wrapped, with the lines above it wrapped too.
    const auto lineOnScreen = [&view](long line) {
        view.viewport()->grab();
        const long first = view.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE);
        const long shown = view.SendScintilla(Sci::SCI_VISIBLEFROMDOCLINE, line);
        return first <= shown && shown < first + view.SendScintilla(Sci::SCI_LINESONSCREEN);
    };
    GoToLineColumn(&view, 250, 0, kGoNoFocus);
    EXPECT_TRUE(lineOnScreen(250));
    EXPECT_GT(view.SendScintilla(Sci::SCI_WRAPCOUNT, 250UL), 1);
    EXPECT_GT(view.SendScintilla(Sci::SCI_VISIBLEFROMDOCLINE, 250UL), 250);

    // Hidden it stops wrapping; shown again it wraps. Either way the same line stays at the top.
    const auto topLine = [&view] {
        view.viewport()->grab();
        return view.SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE,
                                  view.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE));
    };
    const long top = topLine();
    ASSERT_GT(top, 200);
    view.hide();
    EXPECT_EQ(view.SendScintilla(Sci::SCI_GETWRAPMODE), Sci::SC_WRAP_NONE);
    EXPECT_EQ(view.wrapMode(), QsciScintilla::WrapWord);
    EXPECT_EQ(view.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE), top);
    view.show();
    EXPECT_EQ(view.SendScintilla(Sci::SCI_GETWRAPMODE), Sci::SC_WRAP_WORD);
    EXPECT_EQ(topLine(), top);

    view.setWrapMode(QsciScintilla::WrapNone);
    EXPECT_EQ(view.SendScintilla(Sci::SCI_GETWRAPMODE), Sci::SC_WRAP_NONE);
    EXPECT_EQ(view.SendScintilla(Sci::SCI_GETLAYOUTCACHE), Sci::SC_CACHE_PAGE);
    EXPECT_EQ(topLine(), top);
    EXPECT_TRUE(lineOnScreen(250));
}

// Undo and redo of a compound edit of many changes (a Replace All made one by one) give the
// texts back exactly, and the clients hear of the changed stretch once, not of every change:
// each change's notice costs every control a count of the text before it.
TEST(EditorView, ManyChangesInOneStepUndoAndRedoAsOneStretch)
{
    std::string original;
    for (int line = 0; line < 200; ++line)
        original += "caf\xC3\xA9 <span class=\"pre\">name" + std::to_string(line) + "</span> end\n";
    auto document = documentWith(original);
    EditorView view;
    view.setEditDocument(document);
    struct Notices : EditDocumentClient
    {
        void textChanged(EditDocument &, int32_t, int32_t, int32_t) override { ++count; }
        int count = 0;
    } notices;
    document->addClient(&notices);
    {
        CompoundEdit edit(*document);
        // From the back, as a replace-all makes them.
        for (int line = 199; line >= 0; --line) {
            const int32_t start = document->lineStart(line) + 5;
            ASSERT_TRUE(document->removeText(start, 18));
            ASSERT_TRUE(document->insertText(start, u"<code>"));
        }
    }
    const std::string replaced(document->utf8Text());
    const int32_t replacedCount = document->charCount();
    EXPECT_EQ(notices.count, 400);
    for (const bool redo : {false, true}) {
        SCOPED_TRACE(redo ? "redo" : "undo");
        notices.count = 0;
        redo ? view.redo() : view.undo();
        EXPECT_LE(notices.count, 2);
        const std::string &expected = redo ? replaced : original;
        EXPECT_EQ(document->utf8Text(), expected);
        const auto fresh = documentWith(expected);
        EXPECT_EQ(document->charCount(), fresh->charCount());
        EXPECT_EQ(document->lineCount(), fresh->lineCount());
        EXPECT_EQ(document->lineStart(150), fresh->lineStart(150));
    }
    EXPECT_EQ(document->charCount(), replacedCount);
    view.undo();
    EXPECT_EQ(document->utf8Text(), original);
    EXPECT_FALSE(document->isModified());
    document->removeClient(&notices);
}

// In a wrapped view of a text of megabytes, a search or a jump to a line laid out every line
// not laid out yet before it moved (minutes for tens of megabytes), and the view went on
// laying out line after line to the end of the text in the background.
TEST(EditorView, ALongTextIsLaidOutWhereShown)
{
    std::string line = "<p>";
    for (int word = 0; word < 30; ++word)
        line += " wrapped words";
    line += "</p>\n";
    std::string text = "<p>the start</p>\n";
    while (text.size() <= 2 * size_t(EditorView::kWholeLayoutBytes))
        text += line;
    auto document = documentWith(text);
    const auto middle = static_cast<unsigned long>(document->lineCount() / 2);
    ShownView shown(document);
    EditorView &view = shown.view;
    view.SendScintilla(Sci::SCI_DOCUMENTEND);
    view.viewport()->grab();
    // Nothing is laid out yet: whatever is, is laid out by what comes next.
    view.setWrapMode(QsciScintilla::WrapWord);
    ASSERT_TRUE(view.searchFirst({QStringLiteral("the start"), false, false, false, true}));
    EXPECT_EQ(view.SendScintilla(Sci::SCI_LINEFROMPOSITION,
                                 view.SendScintilla(Sci::SCI_GETCURRENTPOS)),
              0);
    EXPECT_EQ(view.SendScintilla(Sci::SCI_WRAPCOUNT, middle), 1) << "laid out for a search";
    GoToLineColumn(&view, 2, 0, kGoNoFocus);
    EXPECT_EQ(view.SendScintilla(Sci::SCI_WRAPCOUNT, middle), 1) << "laid out for a jump";
    view.viewport()->grab();
    EXPECT_GT(view.SendScintilla(Sci::SCI_WRAPCOUNT, 2UL), 1) << "shown";
    ASSERT_TRUE(runEventsUntil([&view] { return !view.isWorkingInBackground(); }));

    // A short text is laid out whole, so that the scroll bar is exact.
    document->setUtf8Text(text.substr(0, line.size() * 300));
    ASSERT_TRUE(runEventsUntil([&view] { return !view.isWorkingInBackground(); }));
    EXPECT_GT(view.SendScintilla(Sci::SCI_WRAPCOUNT, 298UL), 1);
}

// Ctrl+End in a wrapped text of megabytes laid out every line before the end to place the
// caret, seconds during which the window took no key. The keys that jump leave the lines they
// pass over to be laid out when shown, wrapping stays on, and the caret's line is in sight.
TEST(EditorView, KeysMoveThroughALongWrappedTextLayingOutOnlyWhatTheyShow)
{
    std::string line = "<p>";
    for (int word = 0; word < 30; ++word)
        line += " wrapped words";
    line += "</p>\n";
    std::string text = "<p>the start</p>\n";
    while (text.size() <= 2 * size_t(EditorView::kWholeLayoutBytes))
        text += line;
    auto document = documentWith(text);
    const long lines = document->lineCount();
    const auto middle = static_cast<unsigned long>(lines / 2);
    ShownView shown(document);
    EditorView &view = shown.view;
    view.setWrapMode(QsciScintilla::WrapWord);
    view.viewport()->grab();
    const auto caretLine = [&view] {
        return view.SendScintilla(Sci::SCI_LINEFROMPOSITION,
                                  view.SendScintilla(Sci::SCI_GETCURRENTPOS));
    };
    const auto topLine = [&view] {
        return view.SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE,
                                  view.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE));
    };
    struct Case
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        long caretLine;
    };
    const Case cases[] = {
        {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, lines - 1},
        {"Page Up", Qt::Key_PageUp, Qt::NoModifier, -1},
        {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, 0},
        {"Ctrl+Shift+End", Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier, lines - 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const long before = caretLine();
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        QApplication::sendEvent(&view, &press);
        if (c.caretLine >= 0)
            EXPECT_EQ(caretLine(), c.caretLine);
        else
            EXPECT_LT(caretLine(), before);
        // The screen lines the view counts for the line (the control's wrap count lays the
        // line out to answer).
        EXPECT_EQ(view.SendScintilla(Sci::SCI_VISIBLEFROMDOCLINE, middle + 1) -
                      view.SendScintilla(Sci::SCI_VISIBLEFROMDOCLINE, middle),
                  1)
            << "laid out by the move";
        view.viewport()->grab();
        EXPECT_EQ(view.wrapMode(), QsciScintilla::WrapWord);
        EXPECT_EQ(view.SendScintilla(Sci::SCI_GETWRAPMODE), long(Sci::SC_WRAP_WORD));
        EXPECT_LE(topLine(), caretLine());
        EXPECT_GT(topLine() + 30, caretLine()) << "the caret's line in sight";
    }
}
