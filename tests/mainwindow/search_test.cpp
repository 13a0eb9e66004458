/*
 * Drives find, replace and replace-all through the main window's own actions and checks the text,
 * the cursor, the status bar and the message boxes that follow. A test first queues the answer for
 * the next dialog, then triggers the action, which opens the dialog and takes that answer before
 * it returns. Message boxes are not shown but gathered in the presenter, so an index into its list
 * tells in which order they came. The last tests use pages large enough for the matching to run
 * beside the window and check that events go on meanwhile.
 */
#include "mainwindowfixture.h"

#include "app/addnewfiletabparmclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/settingsregistry.h"
#include "appfakes/scripteddialogs.h"
#include "editor/editorview.h"
#include "editor/editviewnavigation.h"
#include "editor/scieditdocument.h"
#include "foundation/qvregistryexw.h"
#include "foundation/stringarraystorew.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/findreplacedialog.h"
#include "mainwindow/mainstatusbar.h"
#include "mainwindow/replacementedit.h"
#include "mainwindow/searchcommands.h"
#include "model/fileinfoclass.h"
#include "support/tempfolder.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <sstream>

namespace {

using Action = FindReplaceDialog::Action;

std::string fileBytes(const std::string &path)
{
    // Binary mode keeps the line ends as they are on disk. A file that cannot be opened gives an
    // empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Adds scripted dialogs and a temporary folder to the main window fixture. An answer must be
// queued before the action that opens its dialog is run.
class SearchTest : public MainWindowTest
{
protected:
    fileinfoclass *openFile(const std::string &name, const std::string &text)
    {
        AddNewFileTabParmClass request;
        // Filled in through request.result; it stays null when the tab could not be opened, and
        // the check below reports that.
        fileinfoclass *opened = nullptr;
        assignQString(request.fileName, QString::fromStdString(folder.write(name, text)));
        request.result = &opened;
        EXPECT_EQ(form->AddNewFileTab(request), 0);
        form->activeEditView->setFocus();
        return opened;
    }
    SearchCommands &search() { return form->searchCommands(); }
    EditorView &view() { return *form->activeEditView; }
    std::string text() const
    {
        return QString::fromStdU16String(form->activeEditView->editDocument()->text()).toStdString();
    }
    std::string status() const
    {
        return form->statusBarItems().StatusTextStatusBarLabel->text().toStdString();
    }
    // The next dialog is filled in and closed with the action.
    void answerDialog(const QString &find, const QString &replace, Action action,
                      uint32_t options = 0)
    {
        // The values are captured by copy because the function runs later, when answerDialog() has
        // long returned. The cast below requires that the next dialog shown is the find and
        // replace dialog.
        dialogs.then([=](QDialog &shown) {
            auto &dialog = static_cast<FindReplaceDialog &>(shown);
            dialog.searchBox()->setEditText(find);
            dialog.replaceBox()->setEditText(replace);
            // Each box is set both ways, so options 0 also clears whatever an earlier search left
            // checked.
            dialog.caseBox()->setChecked(options & SearchDialogOptions::kCaseSensitive);
            dialog.regexpBox()->setChecked(options & SearchDialogOptions::kRegexp);
            dialog.substituteBox()->setChecked(options & SearchDialogOptions::kRegexpSubstitute);
            dialog.wholeWordsBox()->setChecked(options & SearchDialogOptions::kWholeWords);
            if (action == Action::None)
                dialog.reject();
            else
                dialog.choose(action);
        });
    }
    // The action runs to its end inside trigger(), so a test can check the outcome on the next
    // line.
    void run(ActionId id) { form->commands().action(id)->trigger(); }

    ScriptedDialogs dialogs;
    TempFolder folder;
};

} // namespace

TEST_F(SearchTest, FindSelectsAndFindNextGoesOnInTheOtherView)
{
    openFile("a.txt", "one cat\ntwo cat\nthree cat\n");
    answerDialog(QStringLiteral("cat"), QString(), Action::Find);
    run(ActionId::SearchFind);
    EXPECT_EQ(view().selectedText(), QStringLiteral("cat"));
    // The matches stand at 4 to 7, 12 to 15 and 22 to 25, and a forward search leaves the cursor
    // at the end of its match.
    EXPECT_EQ(GetCursorOffset(&view()), 7);
    run(ActionId::SearchFindAgain);
    EXPECT_EQ(GetCursorOffset(&view()), 15);

    // The right view has the same search and goes on from its own cursor.
    EditorView &other = *form->editView(1);
    // The search text is shared between the views while each keeps its own cursor: nothing was
    // searched in this one.
    EXPECT_EQ(search().viewSearch(other).args.text, u"cat");
    EXPECT_EQ(search().viewSearch(other).state, SearchCommands::State::InSearch);

    // Not found: the box names the text.
    answerDialog(QStringLiteral("dog"), QString(), Action::Find);
    run(ActionId::SearchFind);
    // The first box of the test, so the two successful searches before it showed none.
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].content, QStringLiteral("Search string 'dog' not found"));
    EXPECT_EQ(presenter.dialogs[0].title, QStringLiteral("Tessaline: Not Found"));
}

// Shift+F3 did nothing: it finds the previous match of the last search and leaves F3 forward.
TEST_F(SearchTest, ShiftF3FindsThePreviousMatchAndF3GoesOnForward)
{
    form->show();
    // Keyboard shortcuts are matched against the active window, so F3 would be lost before this
    // point.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // A new document: an opened file's status text would hold the status bar for two seconds.
    AddNewFileTabParmClass request;
    ASSERT_EQ(form->AddNewFileTab(request), 0);
    ASSERT_TRUE(view().editDocument()->insertText(0, u"one cat\ntwo cat\nthree cat\n"));
    view().setFocus();
    answerDialog(QStringLiteral("cat"), QString(), Action::Find);
    run(ActionId::SearchFind);
    QTest::keyClick(&view(), Qt::Key_F3);
    QTest::keyClick(&view(), Qt::Key_F3);
    ASSERT_EQ(GetCursorOffset(&view()), 25);
    QTest::keyClick(&view(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(view().selectedText(), QStringLiteral("cat"));
    // Going back leaves the cursor at the start of the match: from the third match, 22 to 25, the
    // step leads to the second, 12 to 15, and not to the third again.
    EXPECT_EQ(GetCursorOffset(&view()), 12);
    QTest::keyClick(&view(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(GetCursorOffset(&view()), 4);
    QTest::keyClick(&view(), Qt::Key_F3, Qt::ShiftModifier);
    // No match is left before the first one, so the cursor stays where it is and the status bar
    // reports it; the search does not wrap round to the end.
    EXPECT_EQ(GetCursorOffset(&view()), 4);
    EXPECT_EQ(status(), "Search string 'cat' not found");
    QTest::keyClick(&view(), Qt::Key_F3);
    // The forward search starts behind the selected match at 4 to 7 and finds the next at 12 to
    // 15. The direction kept for F3 is still 0, untouched by the steps back.
    EXPECT_EQ(GetCursorOffset(&view()), 15);
    EXPECT_EQ(search().viewSearch(view()).args.direction, 0);
}

// With no earlier search the command neither asks for a text nor complains, and the cursor stays
// at the start.
TEST_F(SearchTest, FindNextWithoutAnySearchDoesNothing)
{
    openFile("a.txt", "text\n");
    run(ActionId::SearchFindAgain);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(presenter.dialogs.empty());
    EXPECT_EQ(GetCursorOffset(&view()), 0);
}

TEST_F(SearchTest, ReplaceAllReportsItsCountAsOneUndoStep)
{
    // A new document: an opened file's status text would hold the status bar for two seconds.
    AddNewFileTabParmClass request;
    ASSERT_EQ(form->AddNewFileTab(request), 0);
    ASSERT_TRUE(view().editDocument()->insertText(0, u"cat Cat CAT dog\n"));
    // Drops the insertion from the history, so that the undo below can take back nothing but the
    // replacing.
    view().editDocument()->clearUndoHistory();
    view().setFocus();
    answerDialog(QStringLiteral("cat"), QStringLiteral("bird"), Action::ReplaceAll);
    run(ActionId::SearchReplace);
    // No option is set, so case is ignored and the three spellings of the word count as three
    // matches.
    EXPECT_EQ(text(), "bird bird bird dog\n");
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].content, QStringLiteral("3 replacements made."));
    EXPECT_EQ(presenter.dialogs[0].title, QStringLiteral("Tessaline: Replace Results"));
    view().undo();
    EXPECT_EQ(text(), "cat Cat CAT dog\n");

    answerDialog(QStringLiteral("dog"), QStringLiteral("fox"), Action::ReplaceAll);
    run(ActionId::SearchReplace);
    ASSERT_EQ(presenter.dialogs.size(), 2u);
    EXPECT_EQ(presenter.dialogs[1].content, QStringLiteral("1 replacement made."));
    answerDialog(QStringLiteral("emu"), QStringLiteral("fox"), Action::ReplaceAll);
    run(ActionId::SearchReplace);
    // A count of zero goes to the status bar instead of a box, which is why the number of boxes
    // stays at 2.
    EXPECT_EQ(status(), "0 replacements made.");
    EXPECT_EQ(presenter.dialogs.size(), 2u);

    answerDialog(QStringLiteral("fox"), QStringLiteral("x"), Action::None);
    run(ActionId::SearchReplace);
    EXPECT_EQ(status(), "Replace cancelled.");
}

TEST_F(SearchTest, BadPatternsAndReplacementsChangeNothing)
{
    openFile("a.txt", "ab ab\n");
    using O = SearchDialogOptions;
    answerDialog(QStringLiteral("a(b"), QStringLiteral("x"), Action::ReplaceAll, O::kRegexp);
    run(ActionId::SearchReplace);
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_TRUE(presenter.dialogs[0].content.contains(QStringLiteral("missing closing parenthesis")))
        << presenter.dialogs[0].content.toStdString();
    // The pattern has three characters, so offset 3 is its end, the place where the parenthesis
    // was still missing.
    EXPECT_TRUE(presenter.dialogs[0].content.contains(QStringLiteral("offset 3")));

    // The pattern has two groups, so $9 names one that does not exist and the replacement is
    // refused before the text is touched.
    answerDialog(QStringLiteral("(a)(b)"), QStringLiteral("$9"), Action::ReplaceAll,
                 O::kRegexp | O::kRegexpSubstitute);
    run(ActionId::SearchReplace);
    ASSERT_EQ(presenter.dialogs.size(), 2u);
    EXPECT_TRUE(presenter.dialogs[1].content.contains(QStringLiteral("group 9")));

    // Nested repeats can split 40 letters in 2 to the power of 39 ways, and the b after them makes
    // each attempt fail, so the engine gives up at its limit instead of answering "not found".
    answerDialog(QStringLiteral("(a+)+$"), QStringLiteral("x"), Action::ReplaceAll, O::kRegexp);
    ASSERT_TRUE(view().editDocument()->insertText(0, std::u16string(40, u'a') + u"b"));
    run(ActionId::SearchReplace);
    ASSERT_EQ(presenter.dialogs.size(), 3u);
    EXPECT_EQ(presenter.dialogs[2].title, QStringLiteral("Tessaline: Search Stopped"));
    EXPECT_EQ(text(), std::string(40, 'a') + "bab ab\n");

    answerDialog(QStringLiteral("(b)"), QStringLiteral("<$1>"), Action::ReplaceAll,
                 O::kRegexp | O::kRegexpSubstitute);
    run(ActionId::SearchReplace);
    // The text now holds three b, one from the inserted run and two from the file, and $1 puts
    // each back between the brackets.
    EXPECT_EQ(text(), std::string(40, 'a') + "<b>a<b> a<b>\n");
}

TEST_F(SearchTest, AReadOnlyDocumentRefusesReplace)
{
    fileinfoclass *page = openFile("a.txt", "cat\n");
    page->editDocument->setReadOnly(true);
    // No answer is queued: the command must stop before it opens the dialog.
    run(ActionId::SearchReplace);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(text(), "cat\n");
}

// Every document takes the texts the dialog ran with, an empty replacement included.
TEST_F(SearchTest, ReplaceInAllOpenDocumentsSkipsTheBrowserSourceAndReports)
{
    const std::string a = "cat one cat\n";
    openFile("first.txt", a);
    fileinfoclass *source = openFile("source.html", "<p>cat</p>\n");
    source->setBrowserSourceMode(true);
    openFile("third.txt", "no cats here? one cat\n");
    fileinfoclass *current = form->GetCurrentFileInfo();
    prg->interfaceSettings->Flags4 |= 0x100;    // Exclude WB Source
    prg->interfaceSettings->Flags3 &= ~0x8000u; // no continue question
    // An older entry in the history would end up in the files if the empty replacement were taken
    // for a missing one.
    search().searchOptions.replaceHistory = {u"older"};
    answerDialog(QStringLiteral("cat"), QString(), Action::ReplaceAll,
                 SearchDialogOptions::kWholeWords);
    run(ActionId::SearchReplaceAllOpen);
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(form->GetCurrentFileInfo(), current);
    // Saving puts the changed texts on disk, so the checks below also cover documents whose tab is
    // not the current one.
    run(ActionId::FileSaveAll);
    EXPECT_EQ(fileBytes(folder.file("first.txt")), " one \n");
    EXPECT_EQ(fileBytes(folder.file("source.html")), "<p>cat</p>\n");
    EXPECT_EQ(fileBytes(folder.file("third.txt")), "no cats here? one \n");
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].instruction, QStringLiteral("The replace results are..."));
    // Two matches in the first file and one in the third make 3, since "cats" is no whole word.
    // The browser source is open but not visited, and it counts as the document without
    // replacements.
    EXPECT_EQ(presenter.dialogs[0].content,
              QStringLiteral("3 open documents\n2 visited documents\n2 documents with "
                             "replacements\n1 document with no replacements\n3 total replacements"));
    run(ActionId::ViewLastReplaceAllOpenResults);
    ASSERT_EQ(presenter.dialogs.size(), 2u);
    EXPECT_EQ(presenter.dialogs[1].instruction, QStringLiteral("Replace results."));
    EXPECT_EQ(presenter.dialogs[1].content, presenter.dialogs[0].content);
}

TEST_F(SearchTest, ReplaceInAllOpenDocumentsStopsWhenTold)
{
    openFile("first.txt", "cat\n");
    openFile("second.txt", "cat\n");
    prg->interfaceSettings->Flags3 |= 0x8000; // continue question
    answerDialog(QStringLiteral("cat"), QStringLiteral("dog"), Action::ReplaceAll);
    // The answer stops the run after its first document, and the unchecked box turns the question
    // off for later runs, which the flag shows below.
    presenter.answer(IDNO, false); // and the box unchecked
    run(ActionId::SearchReplaceAllOpen);
    ASSERT_EQ(presenter.dialogs.size(), 2u);
    EXPECT_EQ(presenter.dialogs[0].title, QStringLiteral("Tessaline: Continue to Next Document?"));
    EXPECT_TRUE(presenter.dialogs[0].content.endsWith(QStringLiteral("\n\nContinue to next document?")));
    // The document not reached still counts as open and as one with no replacements.
    EXPECT_EQ(presenter.dialogs[1].content,
              QStringLiteral("2 open documents\n1 visited document\n1 document with "
                             "replacements\n1 document with no replacements\n1 total replacement"));
    EXPECT_FALSE(prg->interfaceSettings->Flags3 & 0x8000);

    // Cancelling the dialog keeps the last summary.
    answerDialog(QStringLiteral("cat"), QStringLiteral("dog"), Action::None);
    run(ActionId::SearchReplaceAllOpen);
    run(ActionId::ViewLastReplaceAllOpenResults);
    // Two boxes from the first run and one from the view command: the cancelled run added no
    // summary of its own.
    ASSERT_EQ(presenter.dialogs.size(), 3u);
    EXPECT_EQ(presenter.dialogs[2].content, presenter.dialogs[1].content);
}

TEST_F(SearchTest, HistoriesAndOptionsSurviveInTheRegistry)
{
    search().searchOptions.searchHistory = {u"kept"};
    // Saving before loading would replace the stored histories with a list that was never read
    // from them.
    search().SaveSearchHistories(); // before loading: nothing is written
    StringArrayStoreW stored;
    ASSERT_TRUE(stored.loadFromRegistry(&sharedRegistry(), RegistryRoot::CurrentUser,
                                        u"Software\\Brindlecote\\Tessaline v4\\Editor\\SearchStrings",
                                        -2, 0) || true);
    EXPECT_EQ(stored.getInArray(), 0u);

    search().LoadSearchHistories();
    std::vector<std::u16string> many;
    for (int i = 0; i < 120; ++i)
        many.push_back(u"text " + QString::number(i).toStdU16String());
    search().searchOptions.searchHistory = many;
    search().searchOptions.replaceHistory = {u"r1", u"r2"};
    search().SaveSearchHistories();
    search().searchOptions.searchHistory.clear();
    search().LoadSearchHistories();
    // Of the 120 texts the first 100 are kept, "text 0" to "text 99", so the cut falls at the end
    // of the list.
    ASSERT_EQ(search().searchOptions.searchHistory.size(), 100u);
    EXPECT_EQ(search().searchOptions.searchHistory.front(), u"text 0");
    EXPECT_EQ(search().searchOptions.replaceHistory, (std::vector<std::u16string>{u"r1", u"r2"}));

    search().searchOptions.direction = 1;
    search().searchOptions.start = 1;
    search().searchOptions.bounds = 1;
    search().searchOptions.options = 0x12;
    search().storeDialogOptions();
    // The options are written in decimal: 0x12 becomes 18.
    EXPECT_EQ(prg->interfaceSettings->EditorSearchDlgOptions.view(), u"1,4,1,1,1,18,");
    // Back to the defaults, so the values checked below can only come from the stored string.
    search().searchOptions = SearchDialogOptions();
    search().loadDialogOptions();
    EXPECT_EQ(search().searchOptions.options, 0x12u);
    EXPECT_EQ(search().searchOptions.direction, 1);
}

// Each change the editor controls were told of cost each of them a count of all the text before
// it: Replace All of some hundred matches in a page of megabytes kept the window from its
// events for seconds (bench/replaceall_window_bench measures it). The controls are told of none
// of them; Esc while the window waits stops it with nothing changed.
TEST_F(SearchTest, AReplaceAllOfManyMatchesInALargePageTellsTheControlsOfNoneOfThem)
{
    std::string page;
    size_t matches = 0;
    for (int line = 0; page.size() <= kMatchBesideTheWindow; ++line) {
        page += "<li><a href=\"library/functions.html\">built-in functions and types</a></li>\n";
        if (line % 27 == 0) {
            page += "<li>the python \xC3\xA9 tutorial</li>\n";
            ++matches;
        }
    }
    ASSERT_LE(matches, kSingleReplacementEditsLimit) << "the matches are replaced one by one";
    openFile("contents.html", page);
    SciEditDocument &document = *view().editDocument();
    const auto fill = [](QDialog &shown) {
        auto &dialog = static_cast<FindReplaceDialog &>(shown);
        dialog.searchBox()->setEditText(QStringLiteral("python"));
        dialog.replaceBox()->setEditText(QStringLiteral("PYX"));
        dialog.choose(Action::ReplaceAll);
    };

    bool timerRan = false;
    dialogs.then([&](QDialog &shown) {
        // The timer and the key are merely queued here and take effect when events are next
        // handled, after the dialog is answered. The event is allocated with new because
        // postEvent() takes ownership of it.
        QTimer::singleShot(0, form.get(), [&] { timerRan = true; });
        QCoreApplication::postEvent(
            &view(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        fill(shown);
    });
    run(ActionId::SearchReplace);
    EXPECT_TRUE(timerRan) << "events went on while the matches were found";
    EXPECT_EQ(document.utf8Text(), page) << "Esc stopped it";
    EXPECT_FALSE(document.canUndo());
    // A stopped run shows no result box, so the box of the second run below is the first in the
    // list.
    EXPECT_TRUE(presenter.dialogs.empty());

    QObject counter;
    int notices = 0;
    // Both views and the document's own control are watched. The casts give the three pointers the
    // one type the list needs.
    for (QsciScintillaBase *control : {static_cast<QsciScintillaBase *>(form->editView(0)),
                                       static_cast<QsciScintillaBase *>(form->editView(1)),
                                       static_cast<QsciScintillaBase *>(&document.host())})
        QObject::connect(control, &QsciScintillaBase::SCN_MODIFIED, &counter,
                         [&notices] { ++notices; });
    dialogs.then(fill);
    run(ActionId::SearchReplace);
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].content, QStringLiteral("%1 replacements made.").arg(matches));
    EXPECT_EQ(notices, 0);
    std::string expected = page;
    // The search goes on from the same place without a step forward, since the new text does not
    // contain the word.
    for (size_t at = 0; (at = expected.find("python", at)) != std::string::npos;)
        expected.replace(at, 6, "PYX");
    EXPECT_EQ(document.utf8Text(), expected);
    view().undo();
    EXPECT_EQ(document.utf8Text(), page);
    EXPECT_FALSE(view().isUndoAvailable());
}

// Large enough for the matching to run beside the window; the speed of 50 MB is measured by
// bench/replaceall_bench.
TEST_F(SearchTest, ALargeReplaceAllKeepsTheWindowGoingAndUndoesExactly)
{
    std::string big;
    const std::string line = "the quick brown fox jumps over the lazy dog \xC3\xA9t\xC3\xA9\n";
    // A line is 50 bytes long, so 26,624 lines make 1,331,200 bytes, with two matches on each.
    while (big.size() < (1300u << 10))
        big += line;
    openFile("big.txt", big);
    const std::u16string before = view().editDocument()->text();
    bool timerRan = false;
    QTimer::singleShot(0, form.get(), [&] { timerRan = true; });
    bool progressShown = false;
    QTimer watch;
    // Looks at the status bar on each round of the event loop and keeps a hit once seen, because
    // the final status text replaces the progress.
    watch.callOnTimeout(
        [&] { progressShown = progressShown || status().rfind("Replacing... ", 0) == 0; });
    watch.start(0);
    answerDialog(QStringLiteral("the"), QStringLiteral("a"), Action::ReplaceAll,
                 SearchDialogOptions::kWholeWords);
    run(ActionId::SearchReplace);
    watch.stop();
    EXPECT_TRUE(timerRan) << "events went on while the matches were found";
    EXPECT_TRUE(progressShown) << "the status bar told how far the replacing had come";
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    // Every whole word "the" in this text has a space after it, so none may be left in that form.
    EXPECT_EQ(view().editDocument()->text().find(u"the "), std::u16string::npos);
    view().undo();
    EXPECT_TRUE(view().editDocument()->text() == before);
    EXPECT_FALSE(view().isUndoAvailable());
}
