/*
 * Checks that a batch of replacements reaches a document as one undo step, or leaves the text as
 * it was when an edit is refused, the document is read-only or the work is stopped. Matches come
 * either from a hand-built list of UTF-16 ranges or from the search engine reading the document's
 * UTF-8 bytes. Several tests run with few matches and again with one more than
 * kSingleReplacementEditsLimit, since the count decides between separate edits and one rewritten
 * stretch. The last test drives the helper that keeps the window handling events while work runs
 * beside it.
 */
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "mainwindow/replacementedit.h"
#include "model/memoryeditdocument.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace {

// A document that refuses its n-th edit (counting from 1) and every one after it.
class RefusingDocument : public MemoryEditDocument
{
public:
    int refuseFrom = 0; // 0: refuse nothing
    // Grows only while refuseFrom is not 0, because admit() stops at its first test otherwise;
    // text set up before refuseFrom is given uses up no number.
    int edits = 0;

    bool insertText(int32_t offset, std::u16string_view text) override
    {
        return admit() && MemoryEditDocument::insertText(offset, text);
    }
    bool removeText(int32_t offset, int32_t length) override
    {
        return admit() && MemoryEditDocument::removeText(offset, length);
    }

private:
    // With refuseFrom 3 the count goes 1, 2, 3 and the answers are true, true, false; the count
    // keeps growing, so later edits are refused as well.
    bool admit() { return refuseFrom == 0 || ++edits < refuseFrom; }
};

std::string textOf(const EditDocument &document)
{
    return QString::fromStdU16String(document.text()).toStdString();
}

// "a" for every "x" of the text.
std::vector<SearchReplacement> eachX(std::u16string_view text, std::u16string replacement)
{
    // The ranges are half-open, in ascending order, and refer to the text before any replacement:
    // "axbx" gives 1 to 2 and 3 to 4.
    std::vector<SearchReplacement> out;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == u'x')
            out.push_back({i, i + 1, replacement});
    return out;
}

} // namespace

TEST(ReplacementEdit, OneUndoStepBothWays)
{
    // Three matches go in as separate edits, one more than the limit as a single stretch; the
    // outcome must be the same.
    for (const size_t count : {size_t(3), kSingleReplacementEditsLimit + 1}) {
        SCOPED_TRACE(count);
        std::u16string text;
        for (size_t i = 0; i < count; ++i)
            text += u"x-\n";
        MemoryEditDocument document;
        document.setText(text);
        ASSERT_TRUE(applyReplacements(document, eachX(text, u"ab")));
        EXPECT_EQ(document.text().find(u'x'), std::u16string::npos);
        // Each match grows from one unit to two: with three matches 9 units become 12.
        EXPECT_EQ(document.charCount(), int32_t(text.size() + count));
        EXPECT_TRUE(document.undo());
        EXPECT_TRUE(document.text() == text);
        EXPECT_FALSE(document.canUndo());
    }
}

// A refused edit undoes what the step made, and never the user's edit before it.
TEST(ReplacementEdit, ARefusedEditUndoesOnlyItsOwnStep)
{
    struct Case
    {
        const char *name;
        size_t replacements;
        int refuseFrom; // counting the user's edit as the first
    };
    // The stretch goes in as a removal and then an insertion. The user's edit is number 1, so
    // refusing from 2 stops the removal and refusing from 3 stops the insertion.
    const Case cases[] = {
        {"the first edit refused", 3, 2},
        {"a later edit refused", 3, 4},
        {"the stretch refused", kSingleReplacementEditsLimit + 1, 2},
        {"the stretch's insertion refused", kSingleReplacementEditsLimit + 1, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string text;
        for (size_t i = 0; i < c.replacements; ++i)
            text += u"x.";
        RefusingDocument document;
        document.setText(text);
        document.refuseFrom = c.refuseFrom;
        ASSERT_TRUE(document.insertText(0, u"typed "));
        const std::string typed = textOf(document);
        // The ranges come from the text with "typed " in front, which moves each x six units on
        // and holds no x itself.
        EXPECT_FALSE(applyReplacements(document, eachX(document.text(), u"y")));
        EXPECT_EQ(textOf(document), typed);
        document.refuseFrom = 0;
        ASSERT_TRUE(document.undo()) << "the user's edit is still there to undo";
        EXPECT_TRUE(document.text() == text);
    }
}

// The editor document builds the stretch from its own UTF-8 bytes: characters of two, three
// and four bytes before and between the matches, replacements of every size, an empty one and
// one with a CR LF break.
TEST(ReplacementEdit, TheEditorDocumentBuildsTheStretchFromItsBytes)
{
    std::u16string text = u"\U0001F600 lead\n";
    // Two matches on each line make twice the limit, enough for the stretch. A line is 8 units
    // long, and so is the lead line, which puts the x at offsets 9, 17, 25 and so on.
    for (size_t i = 0; i < kSingleReplacementEditsLimit; ++i)
        text += u"\u00e9x\u20ac \U0001F600y\n";
    std::vector<SearchReplacement> replacements;
    for (size_t i = 0; i < text.size(); ++i) {
        // Of the x offsets 9, 17, 25, 33, 41 and 49 the first that divides by 7 is 49, so one line
        // in seven gets the replacement with a break.
        if (text[i] == u'x')
            replacements.push_back({i, i + 1, i % 7 == 0 ? u"c\r\nd" : u"\U0001F601-"});
        else if (text[i] == u'y')
            replacements.push_back({i, i + 1, u""});
    }
    std::u16string expected = SearchEngine::applied(text, replacements);
    // The document holds a CR LF that arrives in a replacement as a single LF, so the four units
    // of "c\r\nd" count as three in it.
    expected = QString::fromStdU16String(expected)
                   .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                   .toStdU16String();
    SciEditDocument document;
    document.setText(text);
    ASSERT_TRUE(applyReplacements(document, replacements));
    EXPECT_TRUE(document.text() == expected);
    EXPECT_EQ(document.charCount(), int32_t(expected.size()));
    EXPECT_TRUE(document.isModified());
    EXPECT_TRUE(document.undo());
    EXPECT_TRUE(document.text() == text);
    EXPECT_FALSE(document.canUndo());

    // The undo brought the old text back, so the same ranges fit again and the refusal comes from
    // the read-only state.
    document.setReadOnly(true);
    EXPECT_FALSE(applyReplacements(document, replacements));
    EXPECT_TRUE(document.text() == text);
}

// A replace-all found in the editor document's bytes: one change of the stretch above the
// limit, one by one below it; either way one undo step, marks after the matches moved, the
// file's own line ends kept where no break changed, and the views told the text changed.
TEST(ReplacementEdit, AReplaceAllFoundInTheDocumentsBytes)
{
    for (const size_t lines : {size_t(3), kSingleReplacementEditsLimit + 1}) {
        SCOPED_TRACE(lines);
        std::u16string text = u"\U0001F600 lead\n";
        for (size_t i = 0; i < lines; ++i)
            text += u"\u00e9 the \u20ac\n";
        text += u"tail";
        auto document = std::make_shared<SciEditDocument>();
        document->setText(text);
        ASSERT_TRUE(document->setLineEnds(std::vector<uint8_t>(lines + 1, 2)));
        // With 3 lines the text has 8 + 3 * 8 + 4 = 36 units, and the tail starts at 32.
        const int32_t tail = int32_t(text.size()) - 4;
        ASSERT_TRUE(document->addMark(EditDocument::kBookmarks, u"1", tail, 0));
        // Offset 1 falls between the two UTF-16 halves of the emoji. It lies ahead of the matches,
        // so it must come back as 1 although the bytes there are one character.
        ASSERT_TRUE(document->addMark(EditDocument::kBookmarks, u"2", 1, 0));
        EditorView view;
        view.setEditDocument(document);
        QSignalSpy changed(&view, &QsciScintilla::textChanged);

        SearchEngine engine;
        SearchSpec spec;
        spec.text = u"the";
        std::u16string error;
        ASSERT_TRUE(engine.prepare(spec, error));
        ASSERT_TRUE(engine.canReplaceInUtf8());
        Utf8ReplacedStretch found;
        const std::string bytes(document->utf8Text());
        ASSERT_EQ(engine.replaceInUtf8(bytes, 0, bytes.size(), u"\U0001F601\r\n",
                                       kSingleReplacementEditsLimit, found),
                  SearchEngine::Result::Found);
        ASSERT_EQ(found.count, lines);
        ASSERT_TRUE(applyUtf8Replacements(*document, found));

        std::u16string expected = text;
        // Match and replacement are both three units long, two for the emoji and one for the
        // break, so the length in units stays the same while the UTF-8 form grows. A count taken
        // in bytes would show in the checks below.
        for (size_t at = expected.find(u"the"); at != std::u16string::npos;
             at = expected.find(u"the", at))
            expected.replace(at, 3, u"\U0001F601\n");
        EXPECT_TRUE(document->text() == expected);
        EXPECT_EQ(document->charCount(), int32_t(expected.size()));
        // Three matches turn 5 lines into 8, with 7 line ends because the last line has none.
        EXPECT_EQ(document->lineCount(), int32_t(2 * lines + 2));
        EXPECT_EQ(document->findMark(EditDocument::kBookmarks, u"1")->offset,
                  int32_t(expected.size()) - 4);
        EXPECT_EQ(document->findMark(EditDocument::kBookmarks, u"2")->offset, 1);
        EXPECT_EQ(document->lineEnds().size(), size_t(2 * lines + 1));
        EXPECT_GE(changed.count(), 1);
        EXPECT_TRUE(document->undo());
        EXPECT_TRUE(document->text() == text);
        EXPECT_FALSE(document->canUndo());
        EXPECT_EQ(document->charCount(), int32_t(text.size()));
    }
}

// A replacement that leaves the line breaks alone keeps every line's own end.
TEST(ReplacementEdit, TheStretchKeepsTheFilesLineEnds)
{
    std::u16string text;
    std::vector<uint8_t> ends;
    for (size_t i = 0; i <= kSingleReplacementEditsLimit; ++i) {
        text += u"x\n";
        // Neighbouring lines get different ends, so an end that is lost or moved by one line shows
        // up in the comparison.
        ends.push_back(uint8_t(1 + i % 2));
    }
    SciEditDocument document;
    document.setText(text);
    ASSERT_TRUE(document.setLineEnds(ends));
    SearchEngine engine;
    SearchSpec spec;
    spec.text = u"x";
    std::u16string error;
    ASSERT_TRUE(engine.prepare(spec, error));
    Utf8ReplacedStretch found;
    const std::string bytes(document.utf8Text());
    ASSERT_EQ(engine.replaceInUtf8(bytes, 0, bytes.size(), u"yz", 0, found),
              SearchEngine::Result::Found);
    ASSERT_TRUE(applyUtf8Replacements(document, found));
    EXPECT_EQ(document.lineEnds(), ends);
    document.setReadOnly(true);
    EXPECT_FALSE(applyUtf8Replacements(document, found));
}

// Replace All in a document larger than what is matched beside the window: the whole text is
// replaced in one step, marks before the first match and after the last keep their places,
// and undo gives the text back; a replace-all stopped before it ends changes nothing.
TEST(ReplacementEdit, AReplaceAllBesideTheWindowAndItsStop)
{
    std::string text = "lead\n";
    // The size is in bytes: a line takes 22 of them but only 20 units, because each of its two
    // accented letters is one unit and two bytes.
    while (text.size() <= kMatchBesideTheWindow)
        text += "the \xC3\xA9t\xC3\xA9 of the year\n";
    text += "end";
    auto document = std::make_shared<SciEditDocument>();
    document->setUtf8Text(text);
    const int32_t units = document->charCount();
    ASSERT_TRUE(document->addMark(EditDocument::kBookmarks, u"1", 2, 0));
    ASSERT_TRUE(document->addMark(EditDocument::kBookmarks, u"2", units - 1, 0));
    EditorView view;
    view.setEditDocument(document);
    SearchEngine engine;
    SearchSpec spec;
    spec.text = u"the";
    spec.wholeWords = true;
    std::u16string error;
    ASSERT_TRUE(engine.prepare(spec, error));

    ReplaceAllProgress stopped;
    stopped.cancelled = true;
    // A value the call must overwrite, since a stopped run reports 0.
    size_t count = 7;
    EXPECT_EQ(replaceAllInEditorDocument(*document, engine, 0, text.size(), u"a", count, &stopped),
              ReplaceAllEnd::Cancelled);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(document->utf8Text(), text);
    EXPECT_FALSE(document->canUndo());

    ReplaceAllProgress progress;
    ASSERT_EQ(replaceAllInEditorDocument(*document, engine, 0, text.size(), u"a", count, &progress),
              ReplaceAllEnd::Replaced);
    std::string expected = text;
    // Each "the" in this text has a space after it, so the plain search finds the same words as
    // the whole-word one.
    for (size_t at = 0; (at = expected.find("the ", at)) != std::string::npos; ++at)
        expected.replace(at, 3, "a");
    EXPECT_EQ(count, size_t(std::count(text.begin(), text.end(), '\n') - 1) * 2);
    EXPECT_EQ(document->utf8Text(), expected);
    EXPECT_EQ(progress.position.load(), text.size());
    const int32_t shrunk = int32_t(2 * count);
    EXPECT_EQ(document->charCount(), units - shrunk);
    EXPECT_EQ(document->findMark(EditDocument::kBookmarks, u"1")->offset, 2);
    EXPECT_TRUE(document->findMark(EditDocument::kBookmarks, u"2")->valid);
    EXPECT_EQ(document->findMark(EditDocument::kBookmarks, u"2")->offset, units - 1 - shrunk);
    view.undo();
    EXPECT_EQ(document->utf8Text(), text);
    EXPECT_FALSE(document->canUndo());
    EXPECT_EQ(document->findMark(EditDocument::kBookmarks, u"2")->offset, units - 1);
}

// While work runs beside the window the user's keys and clicks are dropped, the window still
// handles its other events, and Esc asks the work to stop.
TEST(ReplacementEdit, WorkBesideTheWindowStopsOnEsc)
{
    QWidget target;
    int inputSeen = 0;
    struct Counting : QObject
    {
        int &seen;
        explicit Counting(int &s) : seen(s) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress)
                ++seen;
            return false;
        }
    } counting(inputSeen);
    target.installEventFilter(&counting);

    std::mutex mutex;
    std::condition_variable told;
    bool stop = false;
    bool timerRan = false;
    // A zero timer fires once events are handled. The test enters no event loop before
    // runBesideTheWindow(), so timerRan shows that the window was served during the work.
    QTimer::singleShot(0, &target, [&] {
        timerRan = true;
        QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&target, &letter);
        QMouseEvent click(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &click);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&target, &escape);
    });
    bool stoppedInTime = false;
    runBesideTheWindow(
        [&] {
            std::unique_lock<std::mutex> lock(mutex);
            // The predicate also covers an Esc that arrives before the wait begins, and the ten
            // seconds turn a missing stop into a failed check instead of a hang.
            stoppedInTime = told.wait_for(lock, std::chrono::seconds(10), [&] { return stop; });
        },
        [&] {
            const std::lock_guard<std::mutex> lock(mutex);
            stop = true;
            told.notify_all();
        });
    EXPECT_TRUE(timerRan);
    EXPECT_TRUE(stoppedInTime);
    // Esc is a key press too, so 0 means that the letter, the click and the Esc were held back
    // from the widget.
    EXPECT_EQ(inputSeen, 0);
    // Afterwards input reaches the window again.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&target, &letter);
    EXPECT_EQ(inputSeen, 1);
}
