/*
 * Drives a real main window, built afresh for each test by the fixture, and reads the outcome back
 * from its widgets, documents and recorded message boxes. Documents are opened through
 * AddNewFileTab, which gives each one a tab on both tab bars; each bar has its own view, and two
 * views may show the same document object. Edits, commands and view changes then have to reach the
 * title, the status bar and the other view. The fixture marks startup as completed, which the
 * status bar needs to follow documents, and a derived fixture alters the run-time state before the
 * window is built.
 */
#include "mainwindowfixture.h"

#include "app/addnewfiletabparmclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "appfakes/recordingservices.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/actiontable.h"
#include "mainwindow/keybindings.h"
#include "mainwindow/mainstatusbar.h"
#include "model/fileinfoclass.h"
#include "model/parserclass.h"
#include "support/tempfolder.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTest>

#include <Qsci/qscilexer.h>

using namespace std::string_literals;

namespace {

// An empty path opens a new untitled document. The form hands the document back through
// request.result, which points at the local variable. The expectation records a failed open
// without ending the test, so the result can be null and callers may want to assert on it.
fileinfoclass *openDocument(TVYXQEForm &form, const std::string &path = std::string())
{
    fileinfoclass *document = nullptr;
    AddNewFileTabParmClass request;
    assignQString(request.fileName, QString::fromStdString(path));
    request.result = &document;
    EXPECT_EQ(form.AddNewFileTab(request), 0);
    return document;
}

QString stateItem(TVYXQEForm &form)
{
    return form.statusBarItems().DocModifiedStatusBarLabel->text();
}

} // namespace

// Both views hold one document object, so text and undo history are shared: what is typed through
// the first view can be undone through the second.
TEST_F(MainWindowTest, TypingInOneViewOfASplitShowsInTheOtherAndUndoInTheSecondUndoesIt)
{
    prg->interfaceSettings->Flags40 |= 0x8000; // split view
    // The tags are typed as they are, without end tags completed.
    prg->interfaceSettings->Flags3 &= ~0x400u;
    prg->interfaceSettings->Flags4 &= ~0x10000000u;
    // The window was built before these flags were changed, so it has to be told to apply them.
    form->ApplyViewOptions(0);
    openDocument(*form);
    EditorView *first = form->editView(0);
    EditorView *second = form->editView(1);
    ASSERT_NE(first->editDocument(), nullptr);
    // The same pointer, not merely equal text; the rest of the test depends on this sharing.
    ASSERT_EQ(first->editDocument(), second->editDocument());
    form->show();
    form->activateWindow();
    // The commands' shortcuts have window context and fire only in the active window, so the key
    // presses below have to wait for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_TRUE(second->isVisible());
    // Regression: bars given their tabs while hidden kept no room in the layout.
    EXPECT_GT(form->tabControl(0)->height(), 0);
    EXPECT_GT(form->tabControl(1)->height(), 0);

    first->setFocus();
    QTest::keyClicks(first, QStringLiteral("<p>split</p>"));
    EXPECT_EQ(second->text(), QStringLiteral("<p>split</p>"));

    second->setFocus();
    // Through the window's Undo command: the control's own binding of the key is gone.
    QTest::keyClick(second, Qt::Key_Z, Qt::ControlModifier);
    // One Undo removes all twelve typed characters, so the typing was gathered into a single step.
    EXPECT_EQ(second->text(), QString());
    EXPECT_EQ(first->text(), QString());
    // Redo is sent to the first view and checked in the second, the opposite direction to the Undo
    // above.
    QTest::keyClick(first, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(second->text(), QStringLiteral("<p>split</p>"));
}

TEST_F(MainWindowTest, NoEditorBindingShadowsAWindowKey)
{
    const QList<QKeySequence> keys = form->commands().windowKeys();
    QsciScintilla plain;
    // Proves that the search does find clashes on an untouched control; otherwise the empty lists
    // expected below could mean that it finds nothing at all.
    ASSERT_FALSE(shadowingBindings(plain, keys).isEmpty()) << "a plain control takes Ctrl+Z";
    for (int bar = 0; bar < 2; ++bar) {
        SCOPED_TRACE(bar);
        // The descriptions are gathered only so that a failure names the bindings that are left.
        QStringList left;
        for (QsciCommand *command : shadowingBindings(*form->editView(bar), keys))
            left.append(command->description());
        EXPECT_TRUE(left.isEmpty()) << left.join(u", ").toStdString();
    }
}

TEST_F(MainWindowTest, EveryCommandIsAnActionOfTheWindowAndHiddenOnesStayOutOfMenus)
{
    for (const ActionRow &row : actionTable()) {
        SCOPED_TRACE(row.objectName);
        // Actions are looked up by object name, so the name in the table and the one given to the
        // action have to agree.
        QAction *action = form->findChild<QAction *>(QString::fromLatin1(row.objectName));
        ASSERT_NE(action, nullptr);
        // Qt fires an action's shortcut only if the action has been added to a widget. A hidden
        // command is in no menu, so its key works only because the window itself holds it.
        EXPECT_TRUE(form->actions().contains(action));
        EXPECT_EQ(action->shortcutContext(), Qt::WindowShortcut);
        const QList<QObject *> owners = action->associatedObjects();
        const bool inMenu = std::any_of(owners.begin(), owners.end(), [](QObject *object) {
            return qobject_cast<QMenu *>(object) != nullptr;
        });
        // Checked in one direction only: a row without the flag may still be missing from the
        // menus.
        if (row.flags & ActionRow::kHidden) {
            EXPECT_FALSE(inMenu);
        }
    }
    EXPECT_TRUE(form->commands().action(ActionId::FileExit)->isEnabled());
    EXPECT_FALSE(form->commands().action(ActionId::ViewGutter)->isEnabled());
    // The same menu object is shown where the tables link it.
    QMenu *fold = form->commands().menu(MenuId::EditFold);
    // A submenu is represented in its parent by its menuAction, so finding the same action in both
    // menus shows that one menu object is shared rather than copied.
    EXPECT_TRUE(form->commands().menu(MenuId::EditorPopup)->actions().contains(fold->menuAction()));
    EXPECT_TRUE(form->commands().menu(MenuId::Edit)->actions().contains(fold->menuAction()));
}

// The window turns its commands on and off once all its parts have bound theirs: a command
// with a handler is on, one without is off, whichever part bound it.
TEST_F(MainWindowTest, OnceBuiltEveryCommandWithAHandlerIsOnAndEveryOtherOff)
{
    int on = 0;
    for (const ActionRow &row : actionTable()) {
        SCOPED_TRACE(row.objectName);
        // The expected state comes from the router, not from a list kept here, so a newly bound
        // command needs no change to this test.
        const bool routed = form->router().hasRoute(row.id);
        // The view options turn this one off while the views are not split.
        if (row.id == ActionId::ViewHorzSplit)
            continue;
        // A row flagged kDisabled starts off even though it has a handler.
        EXPECT_EQ(form->commands().action(row.id)->isEnabled(),
                  routed && !(row.flags & ActionRow::kDisabled));
        on += routed;
    }
    // Bound by the commands' own classes, the inserter bars and the insertion commands.
    for (ActionId id : {ActionId::EditCopy, ActionId::FilePrint, ActionId::SearchFind,
                        ActionId::OptionsTagInserterEdit, ActionId::TagsColor})
        EXPECT_TRUE(form->commands().action(id)->isEnabled());
    // Guards against an empty success: with no routes at all, every action would be off and the
    // comparison in the loop would still hold.
    EXPECT_GT(on, 150);
}

TEST_F(MainWindowTest, TitleAndStatusFollowANewAModifiedAndAReadOnlyDocument)
{
    fileinfoclass *untitled = openDocument(*form);
    ASSERT_NE(untitled, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tessaline Pro v15.04 - [Untitled]"));
    EXPECT_EQ(stateItem(*form), QStringLiteral("UNCHANGED"));
    EXPECT_EQ(form->GetCurrentFileInfo(), untitled);

    // The text goes straight into the document, past the view and the window, and no refresh is
    // called: the title and the state item have to follow by themselves.
    ASSERT_TRUE(untitled->editDocument->insertText(0, u"<p>"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tessaline Pro v15.04 - [Untitled]**"));
    EXPECT_EQ(stateItem(*form), QStringLiteral("CHANGED"));

    TempFolder folder;
    const std::string path = folder.write("index.html", "<!DOCTYPE html>\n<title>t</title>\n");
    // A newly opened document becomes the current one, so the title and state switch to it
    // although the untitled one is still modified.
    fileinfoclass *page = openDocument(*form, path);
    ASSERT_NE(page, nullptr);
    const QString title = QStringLiteral("Tessaline Pro v15.04 - ") + QString::fromStdString(path);
    EXPECT_EQ(form->windowTitle(), title);
    EXPECT_EQ(stateItem(*form), QStringLiteral("UNCHANGED"));

    page->editDocument->setReadOnly(true);
    // After the read-only switch the title and the state item are refreshed by separate calls;
    // neither call is checked for doing the other's work.
    form->RefreshTitleAndView(0);
    form->UpdateStatusBar(StatusOutput::kDocumentState);
    EXPECT_EQ(form->windowTitle(), title + QStringLiteral(" - [READ-ONLY]"));
    EXPECT_EQ(stateItem(*form), QStringLiteral("READ ONLY"));

    // A title asked for another document than the one shown leaves the title alone.
    EXPECT_EQ(form->GetTitleText(-1, untitled), nullptr);
    EXPECT_EQ(form->windowTitle(), title + QStringLiteral(" - [READ-ONLY]"));
}

TEST_F(MainWindowTest, SavedAndChangedMarksFollowTheDocument)
{
    fileinfoclass *document = openDocument(*form);
    // Null stands for the current document, which is the one just opened.
    form->setFileChanged(nullptr);
    EXPECT_TRUE(document->editDocument->isModified());
    EXPECT_EQ(stateItem(*form), QStringLiteral("CHANGED"));
    form->setFileSaved(document);
    EXPECT_FALSE(document->editDocument->isModified());
    EXPECT_EQ(stateItem(*form), QStringLiteral("UNCHANGED"));
}

TEST_F(MainWindowTest, CaretPositionAndInsertModeShowInTheStatusBar)
{
    fileinfoclass *document = openDocument(*form);
    ASSERT_TRUE(document->editDocument->insertText(0, u"one\ntwo three"));
    EditorView *view = form->editView(0);
    // The view counts lines and columns from 0 while the status bar counts from 1, so (1, 4) is
    // shown as "2: 5".
    view->setCursorPosition(1, 4);
    view->setOverwriteMode(true);
    // Created after the insertion and the caret move, so that only calls made by UpdateStatusBar
    // are recorded. Exactly one is expected, although two parts are requested.
    RecordingResults results;
    form->UpdateStatusBar(StatusOutput::kLocation | StatusOutput::kInsertMode);
    EXPECT_EQ(form->statusBarItems().DocLocationStatusBarLabel->text(), QStringLiteral("2: 5"));
    EXPECT_EQ(form->statusBarItems().EditorStatusBarInsOvrLabel->text(), QStringLiteral("OVR"));
    // The Line results tab follows the caret.
    EXPECT_EQ(results.calls, std::vector<std::string>{"updateResultTabs(ptr,128)"});
}

TEST_F(MainWindowTest, APageOpensColouredInItsCodePage)
{
    TempFolder folder;
    // The bytes are windows-1252, matching the charset the page declares. The literal is broken
    // after \xF5 because a hex escape takes in every hex digit that follows, and the 'e' of "es"
    // would become part of it.
    const std::string page = folder.write(
        "page.html", "<!DOCTYPE html>\n<html><head><meta charset=\"windows-1252\"></head>\n"
                     "<body><p>inscri\xE7\xF5"
                     "es at\xE9 o ver\xE3o</p></body></html>\n");
    ASSERT_NE(openDocument(*form, page), nullptr);
    EditorView *view = form->editView(0);
    ASSERT_TRUE(view->isColoured());
    EXPECT_STREQ(view->lexer()->language(), "HTML");
    EXPECT_TRUE(view->text().contains(QStringLiteral("inscrições até o verão")));
    EXPECT_EQ(view->editDocument()->codePage(), 1252);
    // One document adds one tab to each bar, not just to the current one.
    EXPECT_EQ(form->tabControl(0)->count(), 1);
    EXPECT_EQ(form->tabControl(1)->count(), 1);

    // Text with NUL bytes; files named as binary types are refused before they are read.
    const std::string binary = folder.write("data.txt", "a\0b\nc"s);
    ASSERT_NE(openDocument(*form, binary), nullptr);
    // The length is given explicitly because building the string from the pointer alone would stop
    // at the NUL.
    EXPECT_EQ(view->editDocument()->lineText(0), std::u16string(u"a\0b", 3));
    EXPECT_TRUE(
        form->statusBarItems().StatusTextStatusBarLabel->text().contains(QStringLiteral("NUL")));

    // Uses its own request because openDocument expects success. The refused file must add no tab
    // and leave the view on the previous document: the count of 2 is the page and the text file.
    AddNewFileTabParmClass missing;
    assignQString(missing.fileName, QString::fromStdString(folder.file("missing.html")));
    EXPECT_EQ(form->AddNewFileTab(missing), -6);
    EXPECT_EQ(view->editDocument()->lineText(0), std::u16string(u"a\0b", 3));
    EXPECT_EQ(form->tabControl(0)->count(), 2);
}

TEST_F(MainWindowTest, TabsShowTheirDocumentsInTheirOwnView)
{
    fileinfoclass *first = openDocument(*form);
    fileinfoclass *second = openDocument(*form);
    EXPECT_EQ(form->GetCurrentFileInfo(), second);
    // Moves the first bar only. The second bar stayed on its first tab even when the second
    // document was opened, so both views now show the first document.
    form->tabControl(0)->setCurrentIndex(0);
    EXPECT_EQ(form->GetCurrentFileInfo(), first);
    EXPECT_EQ(form->editView(0)->editDocument(), first->editDocument.get());
    EXPECT_EQ(form->editView(1)->editDocument(), first->editDocument.get())
        << "the second bar kept its first tab";
    // The bars select independently, so this changes only the second view.
    form->tabControl(1)->setCurrentIndex(1);
    EXPECT_EQ(form->editView(1)->editDocument(), second->editDocument.get());
}

// Calls the focus handler directly, as the window is not shown and cannot take real focus.
TEST_F(MainWindowTest, FocusingTheSecondViewMakesItsBarTheCurrentOne)
{
    openDocument(*form);
    // Stands for a half-typed tag. It has to survive re-entry into the active view but be dropped
    // on a change of view, since it belongs to the text at the old caret.
    form->typedText.setString(u"<p");
    form->LMDEditEnter(*form->editView(0));
    EXPECT_EQ(form->typedText.view(), u"<p") << "the active view again changes nothing";
    form->LMDEditEnter(*form->editView(1));
    EXPECT_TRUE(form->typedText.isEmpty());
    EXPECT_EQ(form->currentBar(), 1);
    EXPECT_EQ(form->getCurrentTabControl(), form->tabControl(1));
}

TEST_F(MainWindowTest, NoActiveViewGivesOneFunctionErrorAndNoBar)
{
    form->activeEditView = nullptr;
    EXPECT_EQ(form->getCurrentTabControl(), nullptr);
    // The error may arrive as a dialog or as a plain box, so the two are counted together and the
    // text is taken from whichever was used.
    ASSERT_EQ(presenter.dialogs.size() + presenter.plainBoxes.size(), 1u);
    const QString text =
        presenter.dialogs.empty() ? presenter.plainBoxes[0].text : presenter.dialogs[0].content;
    EXPECT_TRUE(text.contains(QStringLiteral("getCurrentTabControl"))) << text.toStdString();
    // Gives the window an active view again before it is torn down.
    form->activeEditView = form->editView(0);
}

TEST_F(MainWindowTest, HintsGoToTheStatusText)
{
    // Qt sends this event when a menu entry or button is pointed at. The '&' checks that the hint
    // is displayed literally and not treated as a mnemonic marker.
    QStatusTipEvent tip(QStringLiteral("Open a file & more"));
    QApplication::sendEvent(form.get(), &tip);
    EXPECT_EQ(form->statusBarItems().StatusTextStatusBarLabel->text(),
              QStringLiteral("Open a file & more"));
    EXPECT_EQ(form->hintText.view(), u"Open a file & more");
}

TEST_F(MainWindowTest, StatusTextHoldsAnErrorAgainstPlainTexts)
{
    // A clock under the test's control, so the hold time can be passed without waiting.
    uint32_t now = 5000000;
    form->statusBarItems().setClock([&now] { return now; });
    EXPECT_EQ(form->ShowStatusText(u"Failed.", 2), 1);
    now += 1000;
    // 1000 after the error a plain text is turned away with 2 and the label keeps "Failed."; at
    // 2500 the same call is accepted with 1. The hold therefore ends somewhere between the two.
    EXPECT_EQ(form->ShowStatusText(u"Plain.", 0), 2);
    EXPECT_EQ(form->statusBarItems().StatusTextStatusBarLabel->text(), QStringLiteral("Failed."));
    EXPECT_TRUE(form->statusBarItems().StatusTextStatusBarLabel->font().bold());
    now += 1500;
    EXPECT_EQ(form->ShowStatusText(u"Plain.", 0), 1);
    // Bold came with the error and has to go with it, or the plain text would look like an error
    // too.
    EXPECT_FALSE(form->statusBarItems().StatusTextStatusBarLabel->font().bold());
}

TEST_F(MainWindowTest, ExitClosesTheWindowAndSavesTheSettings)
{
    form->show();
    // A width no real window keeps, so that any larger value afterwards must have been written
    // during the exit.
    prg->interfaceSettings->MainFormWidth = 1;
    form->commands().action(ActionId::FileExit)->trigger();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(prg->runtime->shuttingDown);
    EXPECT_GT(prg->interfaceSettings->MainFormWidth, 1) << "the window's place was kept";
}

namespace {

// Makes the library load fail by pointing the library folder at a temporary folder with nothing in
// it. SetUp calls the hook before it builds the window; the folder member already exists then,
// because SetUp runs after construction.
class MissingLibraryTest : public MainWindowTest
{
protected:
    void prepareRuntime(volatileclass &runtime) override
    {
        runtime.libraryFolder = toStrStoreW(QString::fromStdString(folder.path()));
    }
    TempFolder folder;
};

} // namespace

TEST_F(MissingLibraryTest, ShowsTheLoadersMessageNeverShowsTheWindowAndQuits)
{
    // The box was raised while SetUp built the window, before the test body began.
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].title, QStringLiteral("Tessaline: Can't Load Required DLL"));
    // The quit is queued rather than carried out at once, so the window still exists and has to
    // stay hidden until the idle pass runs.
    EXPECT_TRUE(prg->runtime->hasQueuedCommands());
    form->showAtStart();
    EXPECT_FALSE(form->isVisible());
    // The fixture has already set this to true, so it is put back for the idle pass to behave as
    // the first one.
    prg->runtime->startupCompleted = false; // as the real start leaves it
    form->ApplicationEvents1Idle();
    EXPECT_TRUE(prg->runtime->shuttingDown) << "the first idle pass closed the window";
    EXPECT_FALSE(form->isVisible());
}

// The status bar says why a file did not open, and forgets it once a file opens fine.
TEST_F(MainWindowTest, CannotOpenGivesTheReasonUntilAFileOpens)
{
    TempFolder folder;
    const std::string good = folder.write("good.html", "<p>fine</p>\n");
    // Returns the result code instead of expecting 0 as openDocument does, since two of the three
    // opens here are meant to fail.
    auto open = [&](const std::string &path) {
        AddNewFileTabParmClass request;
        assignQString(request.fileName, QString::fromStdString(path));
        return form->AddNewFileTab(request);
    };
    auto statusText = [&] {
        return form->statusBarItems().StatusTextStatusBarLabel->text().toStdString();
    };

    const std::string missing = folder.file("missing.html");
    EXPECT_NE(open(missing), 0);
    EXPECT_NE(statusText().find("Cannot open \"" + missing + "\": no such file."),
              std::string::npos)
        << statusText();
    // A folder exists but is not a file, so it needs a reason different from the missing file's.
    EXPECT_NE(open(folder.path()), 0);
    EXPECT_NE(statusText().find("Cannot open \"" + folder.path() + "\": it is a folder."),
              std::string::npos)
        << statusText();

    // The label still holds the folder's message here, so an empty text afterwards shows that the
    // successful open cleared it.
    EXPECT_EQ(open(good), 0);
    EXPECT_EQ(statusText(), "");
}

// The window builds the scheme table the documents take their file kinds from.
TEST_F(MainWindowTest, StartBuildsTheSchemeTable)
{
    ASSERT_TRUE(prg->runtime->parserSchemes);
    // The global lookup has to hand out the very table the runtime owns, not a second one.
    EXPECT_EQ(parserSchemeTable(), prg->runtime->parserSchemes.get());
    const parserclass *html = findParserScheme(parserSchemeTable(), 2, 1, nullptr);
    ASSERT_NE(html, nullptr);
    EXPECT_EQ(html->shortName.view(), u"HTML");
}
