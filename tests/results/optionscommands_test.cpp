/*
 * Drives the Options, Tools and Links commands of a real main window and checks what they leave
 * behind: library settings, menu checks, status text, recorded dialogs and open tabs. One group of
 * tests runs against the bound library with its own configuration handle; the other swaps in a
 * fake that logs calls as text and answers from tables the test fills. Menus are never popped up:
 * a test emits aboutToShow to bring a menu up to date, then reads or triggers its actions. Answers
 * to questions are queued on the presenter before the command that asks them. The fake's fixture
 * must put the library and handle back before the window's teardown.
 */
#include "resultsfixture.h"
#include "optionswindowscript.h"

#include "app/addnewfiletabparmclass.h"
#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/prgconfigclass.h"
#include "app/services/commandqueueservices.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/documenttabscontroller.h"
#include "mainwindow/mainstatusbar.h"
#include "model/fileinfoclass.h"
#include "results/configurationaccess.h"
#include "results/optionscommands.h"
#include "results/profilemenus.h"
#include "fakevalidator/fakevalidatorlibrary.h"
#include "support/tempfolder.h"
#include "validator/vyx_api.h"
#include "webserver/testwebserver.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QPointer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

using A = ActionId;
// Upper limit in milliseconds for the waits on link checking. A wait ends as soon as its condition
// holds, so only a failing run takes the full 20 seconds.
constexpr int kWaitMs = 20000;

// Reaches actions and menus through the form's own command registry, so a test triggers the same
// QAction objects that the window shows, and adds readers for the traces a command leaves.
class OptionsRun : public ResultsWindowTest
{
protected:
    void SetUp() override
    {
        ResultsWindowTest::SetUp();
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the bodies may
        // call through vyxFn and use the handle without checking either again. Zero counts as a
        // valid handle; only negative values mean there is none.
        ASSERT_TRUE(validatorFunctionsBound());
        ASSERT_GE(configurationHandle(), 0);
    }
    QAction *action(ActionId id) { return form->commands().action(id); }
    QMenu *menu(MenuId id) { return form->commands().menu(id); }
    QString statusText() const { return form->statusBarItems().StatusTextStatusBarLabel->text(); }
    // Points the configuration at a log path without creating the file. It returns void because
    // ASSERT_EQ leaves by a plain return, which ends this helper only and not the test that called
    // it.
    void setLogFile(const std::string &path)
    {
        ASSERT_EQ(vyxFn.VyxSetStringW(configurationHandle(), vyx::kCfgLogFile,
                                      QString::fromStdString(path).toStdU16String().c_str()),
                  0);
    }
    // Meant to be read before and after a command: equal counts show that no tab was added.
    int openDocuments() const { return int(prg->runtime->documents.get()->getCount()); }
    // The radio items of a menu, by caption.
    static QStringList radioItems(QMenu *menu)
    {
        // Being checkable is not enough, since on/off commands are checkable too; membership of an
        // action group marks the radio items. Captions keep the menu's order, so comparing lists
        // checks the order as well.
        QStringList captions;
        for (QAction *item : menu->actions())
            if (item->isCheckable() && item->actionGroup() != nullptr)
                captions << item->text();
        return captions;
    }
    // Matches the whole caption exactly, including any ampersand, and returns the first hit, or
    // null when no item has that text.
    static QAction *itemNamed(QMenu *menu, const QString &caption)
    {
        for (QAction *item : menu->actions())
            if (item->text() == caption)
                return item;
        return nullptr;
    }
    // Counts over all dialogs recorded so far, not just those of the last command, so an expected
    // number includes earlier steps of the same test.
    int dialogsTitled(const QString &title) const
    {
        int count = 0;
        for (const TaskDialogRequest &dialog : presenter.dialogs)
            count += dialog.title == title;
        return count;
    }

    // GoogleTest builds a new fixture object for each test, so files written here are not shared
    // between tests.
    TempFolder folder;
};

} // namespace

// The stand-in's profiles are offered in the Tools submenu and the toolbar's drop-down; the
// current one is checked, and choosing another makes it the library's current profile.
TEST_F(OptionsRun, TheLibrarysProfilesAppearInBothMenusAndChoosingOneSetsIt)
{
    QMenu *submenu = menu(MenuId::ToolsTidyProfiles);
    QMenu *dropDown = menu(MenuId::TidyDropDown);
    // Qt emits this signal just before a menu appears. Emitting it by hand runs the same update
    // without opening a popup.
    emit submenu->aboutToShow();
    const QStringList expected{QStringLiteral("Default"), QStringLiteral("Indented"),
                               QStringLiteral("Clean XHTML")};
    EXPECT_EQ(radioItems(submenu), expected);
    EXPECT_EQ(radioItems(dropDown), expected);
    QAction *reload = itemNamed(submenu, QStringLiteral("Reload Profiles"));
    ASSERT_NE(reload, nullptr);
    EXPECT_EQ(reload->statusTip(), QStringLiteral("Reload the Pretty Print/Fix HTML Tool profiles."));
    // In the drop-down the profiles come before its own separator and Help.
    const QList<QAction *> items = dropDown->actions();
    EXPECT_EQ(items.first(), action(A::ToolsTidy));
    EXPECT_EQ(items.last(), action(A::ToolsTidyHelp));
    EXPECT_TRUE(items[items.size() - 2]->isSeparator());
    EXPECT_TRUE(itemNamed(dropDown, QStringLiteral("Default"))->isChecked());
    EXPECT_TRUE(itemNamed(dropDown, QStringLiteral("Indented"))
                    ->statusTip()
                    .startsWith(QStringLiteral("Profile hint: Repairs the markup")));

    itemNamed(dropDown, QStringLiteral("Indented"))->trigger();
    // Read back from the library rather than from the menu, which shows that the choice reached
    // the configuration and not just the check mark.
    EXPECT_EQ(std::u16string(configurationString(vyx::kCfgTidyProfile)), u"Indented");
    emit submenu->aboutToShow();
    EXPECT_TRUE(itemNamed(submenu, QStringLiteral("Indented"))->isChecked());
    EXPECT_FALSE(itemNamed(submenu, QStringLiteral("Default"))->isChecked());
    EXPECT_TRUE(itemNamed(dropDown, QStringLiteral("Indented"))->isChecked());
    EXPECT_EQ(radioItems(dropDown), expected) << "opening again adds nothing";
}

TEST_F(OptionsRun, ResetShowsItsTextAndTheCheckersFollowTheConfiguration)
{
    // The checks are compared only after the menu has been told it is opening, here and again
    // after the reset, because that is when they are brought in line with the configuration.
    emit menu(MenuId::OptionsValidatorEngine)->aboutToShow();
    QAction *tidy = action(A::OptionsEnableHTMLTidy);
    QAction *accessibility = action(A::OptionsEnableAccessibility);
    EXPECT_TRUE(tidy->isChecked()) << "on by default in the stand-in";
    EXPECT_FALSE(accessibility->isChecked());
    // Both flags are moved away from their defaults in opposite directions, one on to off and one
    // off to on. The reset then has to restore a set bit and a cleared one.
    tidy->trigger();
    accessibility->trigger();
    EXPECT_EQ(readConfigurationFlag(vyx::kCfgFlagsTidyMessages, 0x1), 0);
    // The answer is 0 or 1 whatever the mask: with mask 0x100000 a set bit reads as 1, not as
    // 0x100000.
    EXPECT_EQ(readConfigurationFlag(vyx::kCfgFlagsAccessibility, 0x100000), 1);

    action(A::OptionsReset)->trigger();
    EXPECT_EQ(statusText(), QStringLiteral("The configuration has been reset."));
    emit menu(MenuId::OptionsValidatorEngine)->aboutToShow();
    EXPECT_TRUE(tidy->isChecked());
    EXPECT_FALSE(accessibility->isChecked());
}

// The stand-in has no configuration editor of its own and no program import or export: it
// says so in its own box, and the editor adds no failure box of its own.
TEST_F(OptionsRun, TheStandInAnswersTheEditorAndProgramItemsWithItsNotice)
{
    // This bit shows the advanced items, which include the program export and import triggered
    // below.
    prg->interfaceSettings->Flags2V45 |= 0x4000u;
    for (ActionId id : {A::OptionsConfigurationEdit, A::OptionsHTMLConfigExportPrograms,
                        A::OptionsHTMLConfigImportPrograms})
        action(id)->trigger();
    // Three commands, one box each. The second count stays at zero because a box the library has
    // already shown must not be followed by the editor's own failure box.
    EXPECT_EQ(dialogsTitled(QStringLiteral("Tessaline: Configuration Editor")), 3);
    EXPECT_EQ(dialogsTitled(QStringLiteral("Tessaline: Error Opening Configuration Editor")), 0);
}

// The stand-in said only that its options window was not part of this version.
TEST_F(OptionsRun, TheOptionsWindowOpensOnTheAskedPage)
{
    struct Case
    {
        std::function<void()> open;
        const char *page;
    };
    // The bare numbers are the page argument: 2 asks for the proxy page, while 4 and 64 both end
    // on the checks page. The menu commands pass such a number themselves; the tests with the fake
    // library show 0 for the engine options and 8 for the tools options.
    const Case cases[] = {
        {[this] { action(A::OptionsValidatorEngineOptions2)->trigger(); }, "ChecksPage"},
        {[this] { action(A::ToolsToolsOptions)->trigger(); }, "TemplatesPage"},
        {[this] { action(A::LinksNetworkOptions)->trigger(); }, "LinkCheckingPage"},
        {[this] { (void)OpenValidatorOptions(form.get(), 2); }, "ProxyPage"},
        {[this] { (void)OpenValidatorOptions(form.get(), 4); }, "ChecksPage"},
        {[this] { (void)OpenValidatorOptions(form.get(), 64); }, "ChecksPage"}, // not kept here
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        // Declared inside the loop so that it starts empty for each case. If no window opened, the
        // comparison would fail instead of passing on the page left by the case before.
        QString shown;
        // Set up before the open, because the page is compared as soon as the opening call
        // returns; by then the handler must have run and filled in the variable.
        onOptionsWindow([&shown](QDialog &window) { shown = currentPage(window); });
        c.open();
        EXPECT_EQ(shown, QLatin1String(c.page));
    }
    EXPECT_EQ(dialogsTitled(QStringLiteral("Tessaline: Validator Options")), 0);
}

TEST_F(OptionsRun, TheOptionsWindowSavesWhereTheLibraryKeepsItsSettings)
{
    const int32_t config = configurationHandle();
    // The test later clears this flag and looks for the change, so it must be set at the start or
    // the result would prove nothing.
    ASSERT_NE(vyxFn.VyxGetFlag(config, vyx::kCfgFlagsCssSyntax, 0x1), 0);
    // The saved settings serve the tests after this one: they go back to the defaults.
    struct Restore
    {
        // A local struct cannot use the test's local variables, so it keeps its own copy of the
        // handle. Its destructor also runs when an ASSERT leaves the test early, and before
        // TearDown. The reset must come before the write: the other way round would store the
        // changed settings again.
        int32_t config;
        ~Restore()
        {
            vyxFn.VyxHTMLConfiguration(0, config, vyx::kCfgOpReset);
            vyxFn.VyxWriteToRegistry(0, config, 0);
        }
    } restore{config};
    // Cancel keeps everything.
    onOptionsWindow([](QDialog &window) {
        // A control is changed before rejecting, so an unchanged flag afterwards shows that Cancel
        // dropped an actual edit. The call's result tells the two endings apart: false after
        // reject, true after accept.
        window.findChild<QCheckBox *>(QStringLiteral("CssChecksBox"))->setChecked(false);
        window.reject();
    });
    EXPECT_FALSE(OpenValidatorOptions(form.get(), 0));
    EXPECT_NE(vyxFn.VyxGetFlag(config, vyx::kCfgFlagsCssSyntax, 0x1), 0);

    onOptionsWindow([](QDialog &window) {
        window.findChild<QCheckBox *>(QStringLiteral("CssChecksBox"))->setChecked(false);
        window.findChild<QCheckBox *>(QStringLiteral("RecheckBadLinksBox"))->setChecked(true);
        window.findChild<QRadioButton *>(QStringLiteral("GivenProxyButton"))->setChecked(true);
        window.findChild<QLineEdit *>(QStringLiteral("ProxyHostEdit"))
            ->setText(QStringLiteral("proxy.example"));
        window.findChild<QLineEdit *>(QStringLiteral("ProxyPortEdit"))->setText(QStringLiteral("3128"));
        window.accept();
    });
    EXPECT_TRUE(OpenValidatorOptions(form.get(), 0));
    // Accepting changes the configuration already in use, not only the stored copy that is read
    // next.
    EXPECT_EQ(vyxFn.VyxGetFlag(config, vyx::kCfgFlagsCssSyntax, 0x1), 0);

    // A configuration read afresh from the settings has what the window saved.
    const int32_t fresh = vyxFn.VyxGetNewHandle(vyx::kHandleConfiguration);
    // Fatal, since each call below needs this handle. A second handle is what proves the saving:
    // the first would show the new values even if nothing had been stored.
    ASSERT_GE(fresh, 0);
    ASSERT_EQ(vyxFn.VyxSetStringW(fresh, vyx::kCfgCallerName, u"VyxEditor"), 0);
    ASSERT_EQ(vyxFn.VyxReadFromRegistry(fresh, 0), 0);
    EXPECT_EQ(vyxFn.VyxGetFlag(fresh, vyx::kCfgFlagsCssSyntax, 0x1), 0);
    EXPECT_NE(vyxFn.VyxGetFlag(fresh, vyx::kCfgFlagsRecheckBadLinks, 0x20), 0);
    // The window's edits did not touch this flag. It is still on, so saving keeps settings that
    // were left alone.
    EXPECT_NE(vyxFn.VyxGetFlag(fresh, vyx::kCfgFlagsTidyMessages, 0x1), 0);
    // Of the two masked bits, 0x1 must be set and 0x4 clear; other bits are ignored. A mode of 0x3
    // gives 0x1 and passes, while 0x5 gives 0x5 and fails.
    EXPECT_EQ(vyxFn.VyxGetIntegerEZ(fresh, vyx::kCfgProxyMode) & 0x5, 0x1);
    EXPECT_EQ(QString::fromStdU16String(vyxFn.VyxGetStringW(fresh, vyx::kCfgProxyHost)),
              QStringLiteral("proxy.example"));
    EXPECT_EQ(QString::fromStdU16String(vyxFn.VyxGetStringW(fresh, vyx::kCfgProxyPort)),
              QStringLiteral("3128"));
    // The test made this handle and so has to free it; the fixture knows only the window's own.
    EXPECT_EQ(vyxFn.VyxFreeHandle(fresh, 0), 0);
}

TEST_F(OptionsRun, BeginnerModeShowsTheMessageWindow)
{
    interfaceclass &settings = *prg->interfaceSettings;
    // Both bits are cleared and the view applied first, so the message window starts hidden and
    // its later state can only come from the beginner mode command.
    settings.Flags3 &= ~(InterfaceFlags3::kMessageWindowForced | InterfaceFlags3::kMessageWindow);
    form->ApplyViewOptions(0);
    action(A::OptionsBeginnerMode)->trigger();
    EXPECT_TRUE(settings.Flags3 & InterfaceFlags3::kMessageWindowForced);
    EXPECT_EQ(statusText(), QStringLiteral("Showing the Message Window because beginner mode is "
                                           "being turned on."));
    EXPECT_TRUE(settings.Flags3 & InterfaceFlags3::kMessageWindow);
    action(A::OptionsBeginnerMode)->trigger();
    EXPECT_FALSE(settings.Flags3 & InterfaceFlags3::kMessageWindowForced);
    emit menu(MenuId::Options)->aboutToShow();
    EXPECT_FALSE(action(A::OptionsBeginnerMode)->isChecked());
}

TEST_F(OptionsRun, SyntaxHighlightingAndTheAdvancedItemsToggle)
{
    // Holds 0 or 0x200000, so the test works from either starting state. If the bit was set, the
    // trigger clears it and the item must be unchecked, which is what before == 0 gives: false.
    const uint32_t before = prg->preferences->Flags40 & 0x200000;
    action(A::OptionsSyntaxHighlighting)->trigger();
    EXPECT_NE(prg->preferences->Flags40 & 0x200000, before);
    emit menu(MenuId::Options)->aboutToShow();
    EXPECT_EQ(action(A::OptionsSyntaxHighlighting)->isChecked(), before == 0);

    // Starts from the hidden state whatever the settings held. After the command below, the items
    // must appear at once: the menu is not opened again before their visibility is read.
    prg->interfaceSettings->Flags2V45 &= ~0x4000u;
    emit menu(MenuId::OptionsConfigurationEditor)->aboutToShow();
    EXPECT_FALSE(action(A::OptionsHTMLConfigExportPrograms)->isVisible());
    action(A::OptionsConfigurationShowAdvanced)->trigger();
    EXPECT_TRUE(prg->interfaceSettings->Flags2V45 & 0x4000u);
    EXPECT_TRUE(action(A::OptionsConfigurationShowAdvanced)->isChecked());
    EXPECT_TRUE(action(A::OptionsHTMLConfigExportPrograms)->isVisible());
    EXPECT_TRUE(action(A::OptionsHTMLConfigImportPrograms)->isVisible());
}

// Turning offline mode off with background checking on checks the current page's links at
// once; turning it on does not.
TEST_F(OptionsRun, LeavingOfflineModeStartsALinkCheck)
{
    ServiceRegistration<CommandQueueServices>::set(prg->runtime);
    TestWebServer server;
    server.route("/good", [](const TestWebServer::Request &) {
        return TestWebServer::text("<html><body>fine</body></html>");
    });
    const std::string page = folder.write(
        "links.html", "<!DOCTYPE html>\n<html><head><title>t</title></head><body>\n<a href=\"" +
                          server.url(QStringLiteral("/good")).toStdString() +
                          "\">x</a>\n</body></html>\n");
    AddNewFileTabParmClass request;
    assignQString(request.fileName, QString::fromStdString(page));
    ASSERT_EQ(form->AddNewFileTab(request), 0);
    // The page is validated while this bit is off, so linkCheckDone is still false when the
    // offline steps begin. Had validation checked the links itself, the flag would already be true
    // and could not show which step started the check.
    prg->interfaceSettings->Flags2V45 &= ~0x800000u; // validated without a check of its links
    action(A::ToolsValidate)->trigger();
    prg->interfaceSettings->Flags2V45 |= 0x800000u;

    action(A::OptionsOfflineMode)->trigger();
    EXPECT_EQ(readConfigurationFlag(vyx::kCfgFlagsOffline, vyx::kOfflineBit), 1);
    emit menu(MenuId::Options)->aboutToShow();
    EXPECT_TRUE(action(A::OptionsOfflineMode)->isChecked());
    fileinfoclass *document = form->GetCurrentFileInfo();
    EXPECT_FALSE(document->linkCheckDone) << "turning offline mode on checks nothing";

    action(A::OptionsOfflineMode)->trigger();
    EXPECT_TRUE(document->linkCheckDone) << "the check started at once";
    EXPECT_EQ(readConfigurationFlag(vyx::kCfgFlagsOffline, vyx::kOfflineBit), 0);
    EXPECT_FALSE(action(A::OptionsOfflineMode)->isChecked());
    // The flag above is set when the check starts; the request reaches the server later. Waiting
    // here keeps the event loop running until it arrives.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !server.requests().empty(); }, kWaitMs))
        << "the link was checked";
    // The server is a local object and goes away at the end of this body, so the link threads must
    // have finished before then.
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return vyxFn.VyxGetInteger3EZ(vyx::kGlobalLinkThreads) <= 0; }, kWaitMs));
}

// A log path that is missing, a folder or a pipe opens nothing (and never waits on the pipe);
// a log too large to edit gets the document load's own answer.
TEST_F(OptionsRun, ViewLogOpensOnlyARegularFile)
{
    const std::string pipe = folder.file("pipe.log");
    // Opening a pipe for reading normally blocks until something opens it for writing. Nothing
    // does here, so a command that simply opened the path would hang the test.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string &path : {folder.file("missing.log"), folder.path(), pipe}) {
        setLogFile(path);
        const int before = openDocuments();
        const size_t boxes = presenter.dialogs.size();
        action(A::OptionsLoggingView)->trigger();
        EXPECT_EQ(openDocuments(), before) << path;
        // Exactly one more box per path, and fatal because back() must not be called on an empty
        // list. The logging notice is counted separately below and does not add to this number.
        ASSERT_EQ(presenter.dialogs.size(), boxes + 1) << path;
        EXPECT_EQ(presenter.dialogs.back().title, QStringLiteral("Tessaline: No Log File On Disk"));
    }
    EXPECT_EQ(noticesStartingWith(QStringLiteral("To enable or disable logging")), 3)
        << "the notice comes first, until the user turns it off";

    const std::string log = folder.write("validation.log", "one line of log\n");
    setLogFile(log);
    presenter.answer(IDYES); // a ".log" file is no known type: open it all the same
    action(A::ViewValidationLog)->trigger();
    fileinfoclass *shown = form->GetCurrentFileInfo();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->editDocument->lineText(0), u"one line of log");

    const std::string huge = folder.file("huge.log");
    {
        // The inner block closes the file before the window tries to load it.
        QFile file(QString::fromStdString(huge));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 2 shifted left by 30 is 2147483648 bytes, one more than a signed 32-bit integer can
        // hold. The cast comes before the shift because the same shift in int would overflow.
        ASSERT_TRUE(file.resize(qint64(2) << 30)); // sparse: nothing is written
    }
    setLogFile(huge);
    presenter.answer(IDYES);
    const int before = openDocuments();
    action(A::OptionsLoggingView)->trigger();
    EXPECT_EQ(openDocuments(), before);
    EXPECT_EQ(form->GetCurrentFileInfo(), shown);
    // The refusal may come through the status bar or a box, and either is accepted.
    bool tooLarge = statusText().contains(QStringLiteral("too large"));
    for (const TaskDialogRequest &dialog : presenter.dialogs)
        tooLarge |= dialog.content.contains(QStringLiteral("too large"));
    EXPECT_TRUE(tooLarge) << statusText().toStdString();
}

// Deleting the log asks first; an open log's tab is closed after its own question, and
// Cancel there keeps the file. Only a regular file is ever deleted.
TEST_F(OptionsRun, DeleteLogAsksClosesItsTabAndDeletesOnlyAFile)
{
    const std::string log = folder.write("delete.log", "entry\n");
    setLogFile(log);
    AddNewFileTabParmClass request;
    fileinfoclass *open = nullptr;
    assignQString(request.fileName, QString::fromStdString(log));
    // The new tab's document is handed back through this pointer, which lets the test edit it and
    // later recognise it among the open documents.
    request.result = &open;
    presenter.answer(IDYES);
    ASSERT_EQ(form->AddNewFileTab(request), 0);
    ASSERT_NE(open, nullptr);
    // Leaves an unsaved change, so the close that goes with deleting is tried on a modified
    // document.
    ASSERT_TRUE(open->editDocument->insertText(0, u"changed "));

    // Only one answer is queued: No ends the command at its first question. The count of close
    // boxes further down confirms it, as it is 1 after two rounds and that one belongs to the
    // second.
    presenter.answer(IDNO);
    action(A::OptionsLoggingDelete)->trigger();
    EXPECT_EQ(::access(log.c_str(), F_OK), 0) << "No keeps the file";

    // Answers are used in the order they are queued: Yes to deleting, then Cancel to closing the
    // tab.
    presenter.answer(IDYES);
    presenter.answer(IDCANCEL);
    action(A::OptionsLoggingDelete)->trigger();
    EXPECT_EQ(::access(log.c_str(), F_OK), 0) << "a cancelled close keeps the file";
    EXPECT_EQ(dialogsTitled(QStringLiteral("Tessaline: Log File Will Close")), 1);
    const StrStoreW logName(QString::fromStdString(log).toStdU16String());
    int bar = -1;
    // Finding the same document again shows that Cancel kept the tab as well as the file.
    EXPECT_EQ(form->documentTabsController()->FindOpenDocument(logName, &bar), open);

    presenter.answer(IDYES);
    presenter.answer(IDOK);
    action(A::OptionsLoggingDelete)->trigger();
    EXPECT_NE(::access(log.c_str(), F_OK), 0) << "deleted";
    EXPECT_EQ(form->documentTabsController()->FindOpenDocument(logName, &bar), nullptr)
        << "its tab was closed";

    // A folder named as the log is never deleted.
    setLogFile(folder.path());
    action(A::OptionsLoggingDelete)->trigger();
    struct stat status = {};
    // Succeeds only if the path still exists; the mode check that follows makes sure it is still a
    // folder.
    EXPECT_EQ(::stat(folder.path().c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
}

// Needs no window or library, because both functions under test take the source of names as a
// callback from index to string.
TEST(ProfileList, ReadUntilTheFirstNullButNeverForever)
{
    const char16_t *names[] = {u"A", u"b", nullptr};
    // Answers null for any index past the array, so asking beyond the end is the normal way to
    // find where the list stops and never reads outside the array.
    const auto three = [&](int32_t i) { return i < 3 ? names[i] : nullptr; };
    EXPECT_EQ(readProfileNames(three), (std::vector<std::u16string>{u"A", u"b"}));
    EXPECT_TRUE(profilesUnchanged({u"A", u"b"}, three));
    EXPECT_FALSE(profilesUnchanged({u"a", u"b"}, three)) << "case counts";
    // A shorter remembered list must fail although its one name matches, and so must a longer one
    // below. Comparing only the names both sides have would miss a profile being added or removed.
    EXPECT_FALSE(profilesUnchanged({u"A"}, three));
    EXPECT_FALSE(profilesUnchanged({u"A", u"b", u"c"}, three));

    const auto endless = [](int32_t) { return u"again"; };
    const std::vector<std::u16string> capped = readProfileNames(endless);
    EXPECT_EQ(capped.size(), size_t(kMaxProfiles));
    // A list cut off at the limit must still count as unchanged against the same source. Otherwise
    // the menus would be rebuilt each time they open.
    EXPECT_TRUE(profilesUnchanged(capped, endless));
}

namespace {

// The window with the fake library in place of the stand-in, on configuration handle 40; the
// stand-in is bound again before the window goes.
class OptionsWithFakeLibrary : public OptionsRun
{
protected:
    static constexpr int32_t kConfig = 40;

    // The base goes first because it checks the bound library and its handle. That handle is saved
    // before being overwritten, since TearDown needs it.
    void SetUp() override
    {
        OptionsRun::SetUp();
        m_realHandle = prg->runtime->configHandle;
        fake.emplace();
        prg->runtime->configHandle = kConfig;
    }
    // GoogleTest runs this even after a fatal failure in the body. The fake goes before the
    // functions are bound again, so that the binding has the last word, and the base teardown then
    // finds the library and handle it started with.
    void TearDown() override
    {
        fake.reset();
        BindValidatorFunctions(prg->runtime->libraryModule);
        prg->runtime->configHandle = m_realHandle;
        OptionsRun::TearDown();
    }
    FakeValidatorState &library() { return fake->state(); }
    // Looks for the exact text among all calls logged so far, so a call made earlier in the test
    // also counts.
    bool called(const std::string &call)
    {
        for (const std::string &made : fake->state().calls)
            if (made == call)
                return true;
        return false;
    }
    // The window's address as a decimal number, the form in which the fake logs the owner
    // argument.
    std::string owner() const { return std::to_string(reinterpret_cast<intptr_t>(form.get())); }
    // Numbers appear in decimal: operation 0x8000 gives a text ending in ",40,32768)".
    std::string configurationCall(int32_t operation) const
    {
        return "VyxHTMLConfiguration(" + owner() + "," + std::to_string(kConfig) + "," +
               std::to_string(operation) + ")";
    }
    // Uses the same rule as radioItems but returns the actions themselves, so a test can compare
    // tips, checks and object identity.
    QList<QAction *> radioActions(QMenu *menu)
    {
        QList<QAction *> found;
        for (QAction *item : menu->actions())
            if (item->isCheckable() && item->actionGroup() != nullptr)
                found << item;
        return found;
    }

    // Optional so that it can be created after the base SetUp and destroyed at a chosen point in
    // TearDown, not with the fixture object.
    std::optional<FakeValidatorLibrary> fake;

private:
    int32_t m_realHandle = -1;
};

} // namespace

TEST_F(OptionsWithFakeLibrary, EachCommandCallsTheLibraryWithItsOperation)
{
    prg->interfaceSettings->Flags2V45 |= 0x4000u;
    const std::pair<ActionId, int32_t> cases[] = {
        {A::OptionsConfigurationLoad, 128},       {A::OptionsConfigurationSave, 32},
        {A::OptionsConfigurationSaveAs, 16},      {A::OptionsClean, 64},
        {A::OptionsHTMLConfigExportPrograms, 0x8000},
        {A::OptionsHTMLConfigImportPrograms, 0x10000},
        {A::OptionsReloadMessageIDConfig, 0x100000}, {A::OptionsReset, 0x40004}};
    for (const auto &[id, operation] : cases) {
        // Runs the command by its id instead of through its QAction, and true means that the
        // command was handled.
        ASSERT_TRUE(form->router().run(id));
        EXPECT_TRUE(called(configurationCall(operation))) << operation;
    }
    // Holds because the reset is the last entry of the table: the fake's answer to it counts as a
    // cancelled reset, and no later command has replaced the text.
    EXPECT_EQ(statusText(), QStringLiteral("The configuration reset has been cancelled."));
    // An entry in failures sets the value the call returns, which need not be an error: 1 here
    // makes the reset count as done.
    library().failures["VyxHTMLConfiguration"] = 1; // the reset was done
    action(A::OptionsReset)->trigger();
    EXPECT_EQ(statusText(), QStringLiteral("The configuration has been reset."));

    action(A::OptionsConfigurationEdit)->trigger();
    EXPECT_TRUE(called("VyxOpenConfigurationEditor(" + owner() + ",40,0)"));
    action(A::ToolsToolsOptions)->trigger();
    EXPECT_TRUE(called("VyxOpenValidatorOptions(" + owner() + ",40,8)"));
    action(A::OptionsValidatorEngineOptions2)->trigger();
    EXPECT_TRUE(called("VyxOpenValidatorOptions(" + owner() + ",40,0)"));

    // Each text is the flag's number and its mask, both in decimal: 1048576 is 0x100000, the mask
    // used for the accessibility flag elsewhere in these tests.
    const std::pair<ActionId, std::string> toggles[] = {
        {A::OptionsEnableHTMLTidy, "1029,1"},  {A::OptionsEnableNsgmls, "1030,1"},
        {A::OptionsEnablePHP, "1031,1"},       {A::OptionsEnableJavaScript, "1032,65536"},
        {A::OptionsEnableJSLint, "1037,1"},    {A::OptionsEnableCSS, "1022,1"},
        {A::OptionsEnableAccessibility, "1021,1048576"}};
    emit menu(MenuId::OptionsValidatorEngine)->aboutToShow();
    for (const auto &[id, flag] : toggles) {
        // The fake holds none of these flags yet, so each item starts unchecked and one trigger
        // must ask for the value 1.
        EXPECT_FALSE(action(id)->isChecked());
        action(id)->trigger();
        EXPECT_TRUE(called("VyxSetFlag(40," + flag + ",1)")) << flag;
    }

    // Logging is switched on beforehand to cover the opposite direction: the trigger must send 0,
    // and the check must go without the menu being opened again.
    library().flags[{kConfig, 1006}] = 0x8;
    emit menu(MenuId::OptionsLogging)->aboutToShow();
    EXPECT_TRUE(action(A::OptionsLoggingEnable)->isChecked());
    action(A::OptionsLoggingEnable)->trigger();
    EXPECT_TRUE(called("VyxSetFlag(40,1006,8,0)"));
    EXPECT_FALSE(action(A::OptionsLoggingEnable)->isChecked());
}

TEST_F(OptionsWithFakeLibrary, ConfigurationFilesOpenInTabsTheMessageIdFileAfterItsNotice)
{
    const std::string profiles = folder.write("profiles.cfg", "[Default]\n");
    const std::string messageIds = folder.write("messageids.cfg", "650=off\n");
    // Strings are looked up by handle and string number. The link checker's file gets no entry,
    // which is what the first command below relies on.
    library().strings[{kConfig, 7080}] = QString::fromStdString(profiles).toStdU16String();
    library().strings[{kConfig, 7090}] = QString::fromStdString(messageIds).toStdU16String();
    const int before = openDocuments();
    action(A::OptionsEditLinkChecker)->trigger(); // the library names no file: nothing opens
    EXPECT_EQ(openDocuments(), before);
    presenter.answer(IDYES); // no known file type: open it all the same
    action(A::OptionsEditTidyProfiles)->trigger();
    ASSERT_NE(form->GetCurrentFileInfo(), nullptr);
    EXPECT_EQ(form->GetCurrentFileInfo()->editDocument->lineText(0), u"[Default]");
    presenter.answer(IDYES);
    ASSERT_TRUE(form->router().run(A::OptionsMessageID));
    EXPECT_EQ(form->GetCurrentFileInfo()->editDocument->lineText(0), u"650=off");
    EXPECT_EQ(noticesStartingWith(QStringLiteral("If changes are made to the message ID")), 1);
}

// Profiles: the menus are rebuilt only when the library's list changed or after Reload
// Profiles; the check follows the current profile's exact name.
TEST_F(OptionsWithFakeLibrary, ProfileMenusFollowTheLibraryAndItsCurrentProfile)
{
    // The third part of the key is the profile's position: 11002 holds names and 11003 their
    // hints. There is no name at position 2, so the list ends after two, and the second profile
    // has no hint on purpose.
    library().indexedStrings[{kConfig, 11002, 0}] = u"One";
    library().indexedStrings[{kConfig, 11002, 1}] = u"Two & More";
    library().indexedStrings[{kConfig, 11003, 0}] = u"the first";
    library().strings[{kConfig, 7092}] = u"Two & More";
    QMenu *submenu = menu(MenuId::ToolsTidyProfiles);
    emit submenu->aboutToShow();
    QList<QAction *> items = radioActions(submenu);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->statusTip(), QStringLiteral("Profile hint: the first"));
    EXPECT_EQ(items[1]->statusTip(), QStringLiteral("Profile hint: (not available)"));
    // Qt reads a single ampersand in a caption as a shortcut mark, so the caption doubles it. The
    // library's name keeps one, and the item is still checked, so the comparison uses the name and
    // not the caption.
    EXPECT_EQ(items[1]->text(), QStringLiteral("Two && More"));
    EXPECT_TRUE(items[1]->isChecked());

    library().strings[{kConfig, 7092}] = u"one";
    // Opening the drop-down also updates the checks of the submenu, whose items are the ones read
    // below.
    emit menu(MenuId::TidyDropDown)->aboutToShow();
    EXPECT_EQ(radioActions(submenu), items) << "an unchanged list is not rebuilt";
    EXPECT_FALSE(items[0]->isChecked()) << "names compare with case";
    EXPECT_FALSE(items[1]->isChecked());

    items[0]->trigger();
    EXPECT_TRUE(called("VyxSetStringW(40,7092,One)"));
    EXPECT_TRUE(items[0]->isChecked());

    // A rebuilt item may take the freed one's address: watch the old one instead.
    const QPointer<QAction> before = items[0];
    itemNamed(submenu, QStringLiteral("Reload Profiles"))->trigger();
    EXPECT_TRUE(called(configurationCall(0x200000)));
    emit submenu->aboutToShow();
    // Objects given to deleteLater are freed only when this event is delivered, and no event loop
    // is running here to do it. Without this call the old item could still exist and the pointer
    // below would not be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QAction *> rebuilt = radioActions(submenu);
    ASSERT_EQ(rebuilt.size(), 2);
    EXPECT_TRUE(before.isNull()) << "rebuilt after Reload Profiles though nothing changed";

    // The list shrinks from two names to one. Opening just the submenu must bring both menus in
    // line.
    library().indexedStrings.erase({kConfig, 11002, 1});
    emit submenu->aboutToShow();
    EXPECT_EQ(radioItems(submenu), QStringList{QStringLiteral("One")});
    EXPECT_EQ(radioItems(menu(MenuId::TidyDropDown)), QStringList{QStringLiteral("One")});
}

// A library that fails every call: the items it decides are greyed, commands end quietly or
// with the library's failure box, and nothing breaks.
TEST_F(OptionsWithFakeLibrary, ALibraryThatAnswersNothingGreysItsItems)
{
    // The string reads are not made to fail, but the fake holds no strings, so profiles and log
    // path come back with nothing to use.
    for (const char *name : {"VyxGetFlag", "VyxSetFlag", "VyxHTMLConfiguration",
                             "VyxOpenConfigurationEditor", "VyxSetStringW"})
        library().failures[name] = -1;
    emit menu(MenuId::Options)->aboutToShow();
    EXPECT_FALSE(action(A::OptionsOfflineMode)->isEnabled());
    emit menu(MenuId::OptionsValidatorEngine)->aboutToShow();
    EXPECT_FALSE(action(A::OptionsEnableCSS)->isEnabled());
    emit menu(MenuId::OptionsLogging)->aboutToShow();
    EXPECT_FALSE(action(A::OptionsLoggingEnable)->isEnabled());
    emit menu(MenuId::ToolsTidyProfiles)->aboutToShow();
    EXPECT_TRUE(radioItems(menu(MenuId::ToolsTidyProfiles)).isEmpty());

    // A disabled QAction ignores trigger(), so the commands are run through the router. That
    // reaches their own handling of a failing library even though their items are greyed.
    for (ActionId id : {A::OptionsOfflineMode, A::OptionsLoggingEnable, A::OptionsEnableCSS,
                        A::OptionsReset, A::OptionsConfigurationEdit, A::OptionsLoggingView,
                        A::OptionsLoggingDelete, A::OptionsEditTidyProfiles})
        EXPECT_TRUE(form->router().run(id));
    EXPECT_EQ(dialogsTitled(QStringLiteral("Tessaline: No Log File On Disk")), 2)
        << "View Log and Delete Log find no log";

    // The library answers again: the items come back.
    library().failures.clear();
    // The greyed state is not permanent: opening the menu asks the library again and enables the
    // item once the flag can be read.
    emit menu(MenuId::Options)->aboutToShow();
    EXPECT_TRUE(action(A::OptionsOfflineMode)->isEnabled());
}
