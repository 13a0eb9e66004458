/*
 * Exercises what the main window does while idle, and the pure rules behind it. The first tests
 * fill plain state structs and check the answers of evaluateRule and isQuickUpdateCheckDue without
 * a window. The others build on IdlePassTest, which puts the window back before its start-up and
 * then calls the idle handler by hand, one call being one pass. A pass can run a queued command,
 * finish the start-up or refresh the commands, so many tests first empty the queue and then make
 * one more pass before they look at the result. Preferences, flags and registry lists are set
 * before the pass that reads them.
 */
#include "mainwindowfixture.h"

#include "app/addnewfiletabparmclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/prgconfigclass.h"
#include "app/settings/settingsregistry.h"
#include "appfakes/recordingservices.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "foundation/qvregistryexw.h"
#include "foundation/stringarraystorew.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/commandenablement.h"
#include "mainwindow/documenttabscontroller.h"
#include "mainwindow/mainstatusbar.h"
#include "mainwindow/quickupdatecheck.h"
#include "mainwindow/tipform.h"
#include "model/fileinfoclass.h"
#include "support/tempfolder.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

namespace {

// Tests of reopening save their file list under this key before the first pass, because that pass
// is the one that opens the files.
constexpr const char16_t *kLastOpenFilesKey =
    u"Software\\Brindlecote\\Tessaline v4\\Editor\\LastOpenFiles";

// Counts the queued commands under the queue's lock. The lock is released on return, so the number
// is a snapshot and may be out of date if something posts afterwards.
uint32_t queueLength()
{
    std::scoped_lock lock(prg->runtime->commandDataLock);
    return prg->runtime->commandQueue.getInArray();
}

// Gives back only whether the command was found, not the pointer, since the entry is guarded by
// the lock only until this function returns.
bool queueHolds(const char16_t *command)
{
    std::scoped_lock lock(prg->runtime->commandDataLock);
    return prg->runtime->commandQueue.findString(command) != nullptr;
}

} // namespace

// The same state is judged twice and only editorFocused differs. With the focus elsewhere the four
// commands stay on despite the empty selection and blank text, as another control may use them;
// with the focus in an editor the document decides, and each is off.
TEST(CommandEnablement, FocusOutsideTheEditorsKeepsTheClipboardCommands)
{
    EnablementState state; // nothing selected, read-only, blank
    state.editorFocused = false;
    // Three checks use up the period in which Paste is offered regardless. With 2 here, Paste
    // would still be on in the second loop.
    state.pasteTextChecks = 3;
    for (EnableRule rule :
         {EnableRule::Cut, EnableRule::Copy, EnableRule::Paste, EnableRule::SelectAll}) {
        SCOPED_TRACE(static_cast<int>(rule));
        EXPECT_EQ(evaluateRule(rule, state), true);
    }
    state.editorFocused = true;
    for (EnableRule rule :
         {EnableRule::Cut, EnableRule::Copy, EnableRule::Paste, EnableRule::SelectAll}) {
        SCOPED_TRACE(static_cast<int>(rule));
        EXPECT_EQ(evaluateRule(rule, state), false);
    }
}

// In a read-only document the rules that would change the text are off, while those that only read
// it, such as Copy and SelectAll, stay on.
TEST(CommandEnablement, ReadOnlyDocumentWithASelection)
{
    EnablementState state;
    state.editorFocused = true;
    state.judgedIsActive = true;
    state.hasSelection = true;
    state.notBlank = true;
    state.readOnly = true;
    state.pasteTextChecks = 3;
    // The clipboard does hold text, so the refusal of Paste below comes from the read-only flag
    // and not from an empty clipboard.
    state.clipboardHasText = true;
    struct Case
    {
        EnableRule rule;
        bool enabled;
    };
    const Case cases[] = {
        {EnableRule::Cut, false},     {EnableRule::Replace, false},  {EnableRule::Writable, false},
        {EnableRule::Paste, false},   {EnableRule::Copy, true},      {EnableRule::Selection, true},
        {EnableRule::NotBlank, true}, {EnableRule::SelectAll, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.rule));
        EXPECT_EQ(evaluateRule(c.rule, state), c.enabled);
    }
    state.pasteTextChecks = 2; // paste stays offered until it has found no text three times
    // The read-only flag is still set here: while a check is left, it does not turn Paste off.
    EXPECT_EQ(evaluateRule(EnableRule::Paste, state), true);
}

// evaluateRule has three answers. std::nullopt means that the command keeps whatever state it has,
// which a caller must not confuse with false, the order to turn it off.
TEST(CommandEnablement, SomeRulesLeaveTheStateAsItIs)
{
    EnablementState state;
    state.notBlank = true;
    state.judgedIsActive = false;
    EXPECT_EQ(evaluateRule(EnableRule::ExternalViewer, state), std::nullopt);
    state.judgedIsActive = true;
    EXPECT_EQ(evaluateRule(EnableRule::ExternalViewer, state), true);

    state.hasCurrentDocument = false;
    EXPECT_EQ(evaluateRule(EnableRule::Reload, state), std::nullopt);
    EXPECT_EQ(evaluateRule(EnableRule::Save, state), std::nullopt);
    state.hasCurrentDocument = true;
    // Having a source is enough to enable Reload, but not Save: for the same state one rule gives
    // true and the other false.
    state.currentHasSource = true;
    EXPECT_EQ(evaluateRule(EnableRule::Reload, state), true);
    EXPECT_EQ(evaluateRule(EnableRule::Save, state), false);
}

TEST(CommandEnablement, UndoFollowsTheViewOrItsStandIn)
{
    EnablementState state;
    state.judgedIsActive = true;
    EXPECT_EQ(evaluateRule(EnableRule::Undo, state), false);
    state.hasUndoSnapshot = true;
    EXPECT_EQ(evaluateRule(EnableRule::Undo, state), true) << "a snapshot can be restored";
    // The snapshot flag stays set from above, so the false that follows shows that a snapshot
    // counts only while the judged view is the active one. Otherwise the undo and redo state of a
    // writable view is used.
    state.judgedIsActive = false;
    EXPECT_EQ(evaluateRule(EnableRule::Undo, state), false) << "no writable view stands in";
    state.writableViewFound = true;
    state.writableViewCanRedo = true;
    EXPECT_EQ(evaluateRule(EnableRule::Redo, state), true);
}

// The distance between the two days is what counts, whichever comes first, so a last check that
// lies in the future does not block the next one until that date is reached.
TEST(QuickUpdateCheck, DueAfterTheIntervalEitherWayRound)
{
    // Pins the day number that the cases below start from; the next line shows that one calendar
    // day is one unit.
    EXPECT_EQ(dayNumber(QDate(2024, 1, 1)), 739277);
    EXPECT_EQ(dayNumber(QDate(2024, 1, 8)) - dayNumber(QDate(2024, 1, 1)), 7);
    struct Case
    {
        int daysSince;
        bool enabled;
        bool quiet;
        bool due;
    };
    // With an interval of 7, a distance of 6 is too short and 7 is just enough, so the limit is
    // inclusive. -7 puts today a week before the last check and is due as well. At 30 days the
    // check is overdue, but a disabled check or a quiet start still holds it back.
    const Case cases[] = {
        {6, true, false, false},   {7, true, false, true},  {-7, true, false, true},
        {30, false, false, false}, {30, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.daysSince);
        QuickUpdateCheckState state;
        state.enabled = c.enabled;
        state.quietStart = c.quiet;
        state.lastCheckDay = 739277;
        state.today = 739277 + c.daysSince;
        state.intervalDays = 7;
        EXPECT_EQ(isQuickUpdateCheckDue(state), c.due);
    }
}

namespace {

// The window as it stands before its first idle pass.
class IdlePassTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Clearing this makes the next pass do the start-up work. It comes after the base set-up,
        // so that nothing done there can undo it.
        prg->runtime->startupCompleted = false;
        prg->interfaceSettings->TipFlags &= ~0x2u; // no tips window
        form->idleEnvironment.cleanUpDue = [] { return false; };
        // Fixed answers keep the tests independent of the keyboard of the machine they run on. A
        // held Shift matters to the start-up, as StartWelcomeTimer then makes its timer even with
        // the option off.
        form->idleEnvironment.shiftHeld = [] { return false; };
    }
    // Calls the idle handler directly, so a test decides exactly when a pass happens instead of
    // waiting for the event loop.
    void pass() { form->ApplicationEvents1Idle(); }
    // Passes until the queued commands (activation posts some) have run.
    void drainQueue()
    {
        // The length is read anew for each round, so commands posted by other commands are run
        // too. The loop ends only once the queue is empty. The pass that empties it does not
        // enable commands, so tests of enablement make another pass afterwards.
        while (queueLength() > 0)
            pass();
    }
    // Activates the window before moving the focus, because a widget gets the keyboard focus only
    // in the active window. A failed ASSERT leaves just this helper; the calling test goes on.
    void showWithFocusIn(QWidget *control)
    {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        control->setFocus();
        ASSERT_EQ(form->focusWidget(), control);
    }
};

} // namespace

TEST_F(IdlePassTest, FirstPassFinishesTheStartUp)
{
    pass();
    EXPECT_TRUE(prg->runtime->startupCompleted);
    EXPECT_TRUE(form->fiveMinuteTimer().isActive());
    // 5 minutes * 60 seconds * 1000 = 300000 milliseconds.
    EXPECT_EQ(form->fiveMinuteTimer().interval(), 300000);
    EXPECT_EQ(splashWindow(), nullptr);
    ASSERT_NE(form->dynamicHelpItem(), nullptr);
    EXPECT_EQ(form->dynamicHelpItem()->statusTip(), QStringLiteral("Go to online help page."));
    EXPECT_EQ(form->dynamicHelpItem()->shortcut(), QKeySequence(Qt::Key_F1));
    ASSERT_NE(form->askQuestionItem(), nullptr);
    EXPECT_EQ(form->askQuestionItem()->text(), QStringLiteral("Ask Question"));

    // Changing the flag does not touch the item by itself; UpdateDynamicHelpBar has to be called
    // to apply it.
    prg->interfaceSettings->Flags5 &= ~0x1000u;
    form->UpdateDynamicHelpBar();
    EXPECT_FALSE(form->dynamicHelpItem()->isVisible());
    // Regression: "Finishing up..." stayed in the status bar for good.
    EXPECT_EQ(form->statusBarItems().StatusTextStatusBarLabel->text(), QString());
}

// The start-up is spread over numbered passes: the first leaves the configuration alone, the
// second loads it and the third starts the welcome timer. Moving a step to another pass makes one
// of the checks between the passes fail.
TEST_F(IdlePassTest, TheStartUpStepsFallOnTheirPasses)
{
    prg->interfaceSettings->Flags5 |= kWelcomeFlag;
    // A negative handle stands for a configuration that is not loaded, so setting it here shows
    // which pass loads it.
    prg->runtime->configHandle = -1;
    pass();
    EXPECT_EQ(form->idleCounter(), 1u);
    EXPECT_LT(prg->runtime->configHandle, 0);
    pass();
    EXPECT_GE(prg->runtime->configHandle, 0) << "the configuration is loaded on pass 2";
    EXPECT_EQ(form->welcomeTimer(), nullptr);
    pass();
    ASSERT_NE(form->welcomeTimer(), nullptr) << "the welcome option is on";
    EXPECT_TRUE(form->welcomeTimer()->isActive());
    EXPECT_EQ(form->welcomeTimer()->interval(), 100);
    // Three passes before this loop and 60 in it make 63, yet the counter reads 50: it stops there
    // instead of counting on.
    for (int i = 0; i < 60; ++i)
        pass();
    EXPECT_EQ(form->idleCounter(), 50u);
}

// The timer would appear on the third pass, so three passes are enough to show that it does not.
// The second half leaves the option off and holds Shift, which alone is enough for
// StartWelcomeTimer to create it.
TEST_F(IdlePassTest, NoWelcomeTimerWithTheOptionOffAndShiftUp)
{
    prg->interfaceSettings->Flags5 &= ~kWelcomeFlag;
    for (int i = 0; i < 3; ++i)
        pass();
    EXPECT_EQ(form->welcomeTimer(), nullptr);

    form->idleEnvironment.shiftHeld = [] { return true; };
    form->StartWelcomeTimer();
    EXPECT_NE(form->welcomeTimer(), nullptr);
}

TEST_F(IdlePassTest, ThePassWaitsWhileTheQueueShrinks)
{
    pass();
    showWithFocusIn(form->editView(0));
    drainQueue();
    QAction *cut = form->commands().action(ActionId::EditCut);
    // Nothing is selected, so the enabling step would turn it off (a pass that ran while the
    // window came up may have done so already).
    cut->setEnabled(true);
    // Three commands make the queue long enough to watch: each pass takes one, leaving 2, 1 and 0.
    // Even the pass that reaches 0 skips the enabling step, because the queue became shorter
    // during it.
    for (int i = 0; i < 3; ++i)
        prg->runtime->postCommand(u"-PAUSE", volatileclass::kCommandAppend);
    for (uint32_t left : {2u, 1u, 0u}) {
        pass();
        EXPECT_EQ(queueLength(), left);
        EXPECT_TRUE(cut->isEnabled()) << "commands are not enabled while the queue shrinks";
    }
    // The queue is empty before and after this pass, so the enabling step runs at last and turns
    // Cut off for want of a selection.
    pass();
    EXPECT_FALSE(cut->isEnabled());
    EXPECT_FALSE(form->commands().action(ActionId::EditCopy)->isEnabled());
}

// When a quit is already requested, the first pass goes into the shutdown instead of the start-up:
// shuttingDown is set while startupCompleted stays false.
TEST_F(IdlePassTest, QuitBeforeTheFirstPassRunsTheQueueAndNeverStarts)
{
    prg->runtime->postQuit();
    prg->runtime->runState |= volatileclass::kQuitRequested;
    pass();
    EXPECT_TRUE(prg->runtime->shuttingDown);
    EXPECT_FALSE(prg->runtime->startupCompleted);
    EXPECT_EQ(form->dynamicHelpItem(), nullptr) << "the start-up was never finished";
}

TEST_F(IdlePassTest, ReadOnlyDocumentWithASelectionAndFocusElsewhere)
{
    pass();
    AddNewFileTabParmClass request;
    ASSERT_EQ(form->AddNewFileTab(request), 0);
    EditorView *view = form->editView(0);
    ASSERT_NE(view->editDocument(), nullptr);
    view->editDocument()->setLines({u"<p>read only</p>"});
    view->editDocument()->setReadOnly(true);
    view->selectAll();
    showWithFocusIn(view);
    // Draining alone is not enough: the pass that takes the last command leaves the actions
    // untouched, so one more is needed to judge the read-only document.
    drainQueue();
    pass();
    // Looks the action up on each call, so the same lambda reports the state after the later
    // passes too.
    const auto enabled = [this](ActionId id) { return form->commands().action(id)->isEnabled(); };
    EXPECT_FALSE(enabled(ActionId::EditCut));
    EXPECT_FALSE(enabled(ActionId::EditorPopupIndent));
    EXPECT_TRUE(enabled(ActionId::EditCopy));
    EXPECT_TRUE(enabled(ActionId::EditSelectAll));
    EXPECT_FALSE(enabled(ActionId::FileSave)) << "a command without a handler stays off";

    // The read-only document and its selection stay as they are; only the focus moves, to a field
    // that is not an editor. The dock has to be shown, since a hidden field cannot take the focus.
    auto *field = new QLineEdit(form.get());
    form->findChild<QDockWidget *>(QStringLiteral("MessagePanelSPX"))->setWidget(field);
    form->findChild<QDockWidget *>(QStringLiteral("MessagePanelSPX"))->show();
    showWithFocusIn(field);
    drainQueue();
    pass();
    for (ActionId id :
         {ActionId::EditCut, ActionId::EditCopy, ActionId::EditPaste, ActionId::EditSelectAll}) {
        SCOPED_TRACE(actionIndex(id));
        EXPECT_TRUE(enabled(id));
    }
}

TEST_F(IdlePassTest, LastOpenDocumentsAreReopened)
{
    TempFolder folder;
    StringArrayStoreW files;
    for (const char *name : {"one.html", "two.css"})
        files.addStringEx2(
            toStrStoreW(QString::fromStdString(folder.write(name, "text\n"))).getString(), 1,
            nullptr, 0);
    ASSERT_TRUE(files.saveToRegistry(&sharedRegistry(), RegistryRoot::CurrentUser,
                                     kLastOpenFilesKey, -2, 0));
    // Both tests that expect reopened documents set this bit. It has to be set before the first
    // pass, which is when the list is read.
    prg->preferences->Flags40 |= 0x400000;
    pass();
    ASSERT_NE(prg->runtime->documents.get(), nullptr);
    // Two files give exactly two documents, so no empty placeholder is left beside them.
    EXPECT_EQ(prg->runtime->documents.get()->getCount(), 2u);
    EXPECT_EQ(form->tabControl(0)->count(), 2);
    // Each document says it opened; the closing plain text is held back behind those.
    EXPECT_TRUE(form->statusBarItems().StatusTextStatusBarLabel->text().startsWith(
        QStringLiteral("Opened \"")))
        << form->statusBarItems().StatusTextStatusBarLabel->text().toStdString();
}

// Reopened documents are coloured and folded whatever their first lines hold. The first one
// is shown in both views at once, the hidden view taking it last: its colours must not stop at
// what that view shows (nothing).
TEST_F(IdlePassTest, ReopenedDocumentsAreColouredAndFolded)
{
    const std::string page = "<!DOCTYPE html>\n<html>\n<head>\n<title>t</title>\n</head>\n"
                             "<body>\n<p>text</p>\n</body>\n</html>\n";
    struct Case
    {
        const char *name;
        std::string text;
        const char *folded; // a line that opens a fold, coloured from its start
    };
    // The order matters: the files are listed in this order and a tab's index is used to find its
    // case. Two of the texts begin with blank lines, the other directly with markup.
    const Case cases[] = {
        {"blank.html", "\n" + page, "<html>"},
        {"tag.html", page, "<html>"},
        {"blank.css", "\n\nbody {\n  color: red;\n}\n", "body {"},
    };
    TempFolder folder;
    StringArrayStoreW files;
    for (const Case &each : cases)
        files.addStringEx2(
            toStrStoreW(QString::fromStdString(folder.write(each.name, each.text))).getString(), 1,
            nullptr, StringArrayStoreW::kAppend);
    ASSERT_TRUE(files.saveToRegistry(&sharedRegistry(), RegistryRoot::CurrentUser,
                                     kLastOpenFilesKey, -2, 0));
    prg->preferences->Flags40 |= 0x400000;
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    pass();
    ASSERT_EQ(form->tabControl(0)->count(), 3);
    // Back to the first at the end: it is shown again after the others.
    for (int tab : {0, 1, 2, 0}) {
        const Case &each = cases[tab];
        SCOPED_TRACE(each.name);
        // A negative result means that the tab could not be selected.
        ASSERT_GE(form->documentTabsController()->selectTabWithIndexInBar(0, tab, nullptr, 0), 0);
        EditorView *view = form->editView(0);
        // Makes sure that the tab holds the expected file before its colours are judged; section
        // with -1 takes the part after the last slash.
        ASSERT_EQ(
            toQString(form->GetCurrentFileInfo()->path).section(QLatin1Char('/'), -1).toStdString(),
            each.name);
        (void)view->grab(); // painting colours what is shown
        const long at = long(each.text.find(each.folded));
        const long line = view->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, at);
        // Style 0 is what text has before it is coloured, so another value at the start of the tag
        // or selector shows that the lexer reached it.
        EXPECT_NE(view->SendScintilla(QsciScintilla::SCI_GETSTYLEAT, at), 0) << "not coloured";
        // The fold level combines a depth number with flags, so the header flag is masked out
        // rather than compared with the whole value.
        EXPECT_TRUE(view->SendScintilla(QsciScintilla::SCI_GETFOLDLEVEL, line) &
                    QsciScintilla::SC_FOLDLEVELHEADERFLAG)
            << "no fold mark";
    }
}

TEST_F(IdlePassTest, WithoutAnUpdateServerTheHourlyQuestionIsNotAsked)
{
    pass();
    prg->preferences->Flags40 |= 0x8000000;
    prg->interfaceSettings->UpdateServer = StrStoreW();
    // Twelve calls stand for an hour, 12 * 5 = 60 minutes, without any waiting. That is the tick
    // at which the question is queued when a server is set.
    for (int tick = 1; tick <= 12; ++tick)
        form->FiveMinuteTimerTimer();
    EXPECT_FALSE(queueHolds(u"-CheckForUpdates"));
}

// The question comes at tick 12 and not again at tick 24, although a second hour has passed by
// then. The same ticks also save the list of recent files, which is read back from the registry at
// the end.
TEST_F(IdlePassTest, TheFiveMinuteTimerAsksForUpdatesOnlyAfterAnHour)
{
    pass();
    prg->preferences->Flags40 |= 0x8000000;
    prg->interfaceSettings->UpdateServer.setString(u"https://updates.example.test");
    prg->interfaceSettings->recentFiles.addStringEx2(u"/tmp/recent.html", 1, nullptr, 0);
    for (int tick = 1; tick <= 24; ++tick) {
        form->FiveMinuteTimerTimer();
        SCOPED_TRACE(tick);
        EXPECT_EQ(queueHolds(u"-CheckForUpdates"), tick == 12);
        if (tick == 12) {
            StrStoreW command;
            // Takes the commands out without running them. Otherwise the question queued at tick
            // 12 would still be found at tick 13 and the check would fail.
            while (prg->runtime->takeQueuedCommand(command)) {
            }
        }
    }
    EXPECT_EQ(form->fiveMinuteTicks(), 24);
    StringArrayStoreW saved;
    ASSERT_TRUE(saved.loadFromRegistry(&sharedRegistry(), RegistryRoot::CurrentUser,
                                       u"Software\\Brindlecote\\Tessaline v4\\Editor\\Reopen", 15,
                                       0));
    // After 24 ticks the saved list still has one entry, so repeated ticks do not pile up copies.
    ASSERT_EQ(saved.getInArray(), 1u);
    EXPECT_EQ(toQString(saved.entry(0)->text()), QStringLiteral("/tmp/recent.html"));
}

TEST_F(IdlePassTest, AnIdleProgramRunsNoPasses)
{
    form->showAtStart();
    // Goes past the numbered start-up passes first, so that their work is not mistaken for passes
    // that an idle program makes.
    while (form->idleCounter() < 10)
        pass();
    const auto processPendingEvents = [] {
        // Handling an event may post another, so a single round might leave some behind.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    };
    processPendingEvents(); // what showing the window asked for
    const int passes = form->idlePassCount();
    processPendingEvents();
    EXPECT_EQ(form->idlePassCount(), passes) << "nothing asks for a pass without input";

    // Shift on its own types nothing, so the pass that follows is caused by the input and not by a
    // changed text.
    QTest::keyClick(form->editView(0), Qt::Key_Shift);
    QCoreApplication::processEvents();
    EXPECT_GT(form->idlePassCount(), passes) << "input asks for a pass";
}

TEST_F(IdlePassTest, SelectAllNeedsATextThatIsNotBlank)
{
    pass();
    AddNewFileTabParmClass request;
    ASSERT_EQ(form->AddNewFileTab(request), 0);
    EditorView *view = form->editView(0);
    showWithFocusIn(view);
    drainQueue();
    struct Case
    {
        std::vector<std::u16string> lines;
        bool enabled;
    };
    const Case cases[] = {
        {{u""}, false},
        {{u"  ", u"\t", u""}, false},
        {{u" \u3000", u"\u2003"}, false}, // spaces beyond ASCII are blank too
        {{u"  ", u"\u00e9"}, true},
        {{u"", u"  x"}, true},
        {{u"\u00a0"}, true}, // a no-break space is a character of the text
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines.size());
        // The queue was drained before the loop, so a single pass per text is enough to bring the
        // command up to date.
        view->editDocument()->setLines(c.lines);
        pass();
        EXPECT_EQ(form->commands().action(ActionId::EditSelectAll)->isEnabled(), c.enabled);
    }
}

TEST_F(IdlePassTest, LongLinesAreNoticedOnceForADocument)
{
    pass();
    drainQueue();
    // With a limit of 10, "short" (5) and "x" (1) fit, while the middle line has 20 characters. It
    // is entry 1 of the list, but the notice counts lines from 1 and calls it line #2.
    prg->interfaceSettings->EditorMaxLineLengthToParse = 10;
    fileinfoclass *document = nullptr;
    AddNewFileTabParmClass request;
    // AddNewFileTab hands back the new document through this pointer.
    request.result = &document;
    ASSERT_EQ(form->AddNewFileTab(request), 0);
    ASSERT_NE(document, nullptr);
    document->editDocument->setLines({u"short", u"a line of twenty....", u"x"});
    document->longLines = -1; // as a document loaded with this text
    showWithFocusIn(form->editView(0));
    drainQueue();
    pass();
    TQvTipForm *notice = TQvTipForm::currentNotice();
    ASSERT_NE(notice, nullptr);
    const QString text = notice->TipTextBox->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("\n*** IMPORTANT! ***\n\nThe current document (")));
    EXPECT_TRUE(text.contains(QStringLiteral(
        "The current setting is 10 characters and this document contains at least one line "
        "(line #2) that is 20 characters.")));
    EXPECT_TRUE(
        text.endsWith(QStringLiteral("NOTE: This limit exists to increase editor performance.")));
    pass();
    EXPECT_EQ(TQvTipForm::currentNotice(), notice) << "the same document is not noticed again";
    // Ticking the box does nothing lasting until OK is clicked; after that the notice's bit in
    // TipFlags is clear.
    notice->NotAgainCheckBox->setChecked(true);
    notice->OKBtn->click();
    EXPECT_EQ(prg->interfaceSettings->TipFlags & 0x400000, 0u);
}

TEST_F(IdlePassTest, APlaceholderWaitsForTheFirstDocument)
{
    pass();
    ASSERT_NE(prg->runtime->documents.get(), nullptr);
    EXPECT_EQ(prg->runtime->documents.get()->getCount(), 1u) << "the bars are never empty";
    EXPECT_EQ(form->tabControl(0)->count(), 1);

    TempFolder folder;
    const QString file = QString::fromStdString(folder.write("page.html", "<p>text</p>\n"));
    // A plain file path in the queue is a command to open that file.
    prg->runtime->postCommand(toStrStoreW(file).getString(), volatileclass::kCommandAppend);
    drainQueue();
    // The count stays at 1 because the file takes the place of the placeholder instead of joining
    // it.
    ASSERT_EQ(prg->runtime->documents.get()->getCount(), 1u) << "the unchanged placeholder went";
    EXPECT_EQ(toQString(prg->runtime->documents.get()->getAt(0)->path), file);
}

TEST_F(IdlePassTest, LinksAreCheckedAutomaticallyWhenAsked)
{
    RecordingResults results;
    pass();
    showWithFocusIn(form->editView(0));
    drainQueue();
    prg->interfaceSettings->Flags2V45 &= ~0x800000u;
    // Emptying the record before each pass leaves just that pass in the comparison. The whole list
    // is compared, so both the order of the calls and an extra call matter.
    results.calls.clear();
    pass();
    EXPECT_EQ(results.calls, std::vector<std::string>{"UpdateLinkCheckButtons()"});
    prg->interfaceSettings->Flags2V45 |= 0x800000u;
    results.calls.clear();
    pass();
    EXPECT_EQ(results.calls,
              (std::vector<std::string>{"UpdateLinkCheckButtons()", "StartLinkCheck(6)"}));
}

// The start-up gives the commands their hints: the window's own ones, and an action of a hinted
// name elsewhere in the window, the one a search of the window by name finds first.
TEST_F(IdlePassTest, TheStartUpGivesTheCommandsTheirHints)
{
    auto *outer = new QWidget(form.get());
    auto *inner = new QWidget(outer);
    // This action is created first and sits deeper, under a sibling that precedes the expected
    // action. A search that went down into each child at once would find it first; its empty hint
    // at the end shows that it was passed over.
    auto *deeper = new QAction(inner);
    deeper->setObjectName(QStringLiteral("ValidateBtn"));
    auto *first = new QAction(outer); // outer's own children are searched before inner's
    first->setObjectName(QStringLiteral("ValidateBtn"));
    pass();

    const QAction *anchor = form->findChild<QAction *>(QStringLiteral("TagsA"),
                                                      Qt::FindDirectChildrenOnly);
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->statusTip(), QStringLiteral("Anchor."));
    EXPECT_EQ(anchor->toolTip(), QStringLiteral("Anchor."));
    const QString validate = QStringLiteral("Validate (check syntax) current document.");
    EXPECT_EQ(first->statusTip(), validate);
    EXPECT_EQ(first->toolTip(), validate);
    EXPECT_EQ(deeper->statusTip(), QString());
}
