#include "app/startup/shutdown.h"

#include "app/prgclass.h"
#include "app/services/shutdownhost.h"
#include "app/settings/interfaceclass.h"
#include "app/volatileclass.h"
#include "appfakes/memorysecrets.h"
#include "appfakes/recordingservices.h"
#include "appfakes/scriptedpresenter.h"
#include "fakevalidator/fakevalidatorlibrary.h"
#include "foundation/qvregistryexw.h"
#include "platform/registry.h"
#include "platform/registryhive.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The main window's part of the shutdown, as a log of what was asked of it.
class RecordingShutdownHost : public ShutdownHost
{
public:
    bool isDynamicHelpTimerEnabled() override { return timerOn; }
    void setDynamicHelpTimerEnabled(bool on) override { timerOn = on; }
    void freeUpdateCheckClients() override { calls.push_back("freeUpdateCheckClients"); }
    bool isUpdateDownloading() override { return downloading; }
    void stopUpdateDownload() override
    {
        calls.push_back("stopUpdateDownload");
        downloading = false;
    }
    void disableForShutdown() override { calls.push_back("disableForShutdown"); }
    void freeSnapshotsAndSaveScratchPads() override
    {
        calls.push_back("freeSnapshotsAndSaveScratchPads");
    }
    void storeSplitShares() override { calls.push_back("storeSplitShares"); }

    std::vector<std::string> calls;
    bool timerOn = true;
    bool downloading = false;

private:
    ScopedServiceRegistration<ShutdownHost> m_registration{this};
};

class Shutdown : public testing::Test
{
protected:
    Shutdown()
    {
        prg->interfaceSettings->Flags3 &= ~0x40u; // keep the stored passwords out of it
        prg->runtime->configHandle = 3;
    }

    bool windowCalled(const std::string &call) const
    {
        return std::find(mainWindow.calls.begin(), mainWindow.calls.end(), call) !=
               mainWindow.calls.end();
    }
    size_t libraryCalls(const std::string &name) { return fake->callsNamed(name).size(); }

    prgclass program;
    FakeValidatorLibrary fake;
    ScriptedPresenter presenter;
    RecordingMainWindow mainWindow;
    RecordingShutdownHost host;
};

} // namespace

TEST_F(Shutdown, WithoutALibraryNothingIsAsked)
{
    UnbindValidatorFunctions();
    EXPECT_TRUE(CanExitProgram());
    EXPECT_TRUE(presenter.dialogs.empty());
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(mainWindow.calls.empty());
}

TEST_F(Shutdown, AnInteractiveExitAsksSavesAndTearsDown)
{
    prg->interfaceSettings->recentFiles.addStringEx2(u"/w/recent.html", StringArrayStoreW::kPtrText,
                                                     nullptr, 0);
    EXPECT_TRUE(CanExitProgram());
    EXPECT_TRUE(presenter.dialogs.empty());
    EXPECT_EQ(libraryCalls("VyxHTMLConfiguration"), 1u);
    EXPECT_EQ(fake->globalFlags[26000] & 0x1u, 0x1u); // link checks told to stop
    EXPECT_TRUE(windowCalled("CloseALLFiles(24)"));
    EXPECT_TRUE(windowCalled("SaveLastOpenFiles(0)"));
    EXPECT_TRUE(windowCalled("CloseALLFiles(11)"));
    EXPECT_TRUE(windowCalled("ShowStatusText(Exiting...,4)"));
    EXPECT_TRUE(windowCalled("RememberWindowPosition()"));
    EXPECT_TRUE(prg->runtime->shuttingDown);
    EXPECT_EQ(fake->callsNamed("VyxWriteToRegistry").size(), 1u);
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"freeUpdateCheckClients", "disableForShutdown",
                                        "freeSnapshotsAndSaveScratchPads", "storeSplitShares"}));
    EXPECT_FALSE(host.timerOn);

    QvRegistryExW registry(false);
    ASSERT_TRUE(registry.openKeyReadOnly(u"Software\\Brindlecote\\Tessaline v4\\Editor\\Reopen"));
    StrStoreW stored;
    EXPECT_TRUE(registry.readString(u"String0", stored, 0));
    EXPECT_EQ(stored.view(), u"/w/recent.html");
}

TEST_F(Shutdown, TheLibraryWritesItsSettingsBeforeTheProgramsReachTheFile)
{
    // The library reads the file through a store of its own: once the program's settings
    // replaced the file, the library would read all of it again to write its own.
    prg->interfaceSettings->recentFiles.addStringEx2(u"/w/recent.html", StringArrayStoreW::kPtrText,
                                                     nullptr, 0);
    std::u16string hivePath;
    const std::shared_ptr<RegistryHive> hive =
        hiveForKey(RegistryRoot::CurrentUser, u"Software", hivePath);
    ASSERT_NE(hive, nullptr);
    std::optional<bool> pendingAtLibraryWrite;
    fake->onWriteToRegistry = [&] { pendingAtLibraryWrite = hive->hasPendingChanges(); };
    EXPECT_TRUE(CanExitProgram());
    EXPECT_EQ(pendingAtLibraryWrite, std::optional<bool>(true));
    EXPECT_FALSE(hive->hasPendingChanges());
}

TEST_F(Shutdown, RefusalsKeepTheProgramRunning)
{
    struct Case
    {
        const char *name;
        const char *failing; // library function answering 1
        int closeResult;
        bool downloading;
        int answer;
    };
    const Case cases[] = {
        {"the library refuses", "VyxHTMLConfiguration", 0, false, IDOK},
        {"a document is not closed", nullptr, 1, false, IDOK},
        {"the update download goes on", nullptr, 0, true, IDNO},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fake->failures.clear();
        if (c.failing != nullptr)
            fake->failures[c.failing] = 1;
        mainWindow.closeAllFilesResult = c.closeResult;
        host.downloading = c.downloading;
        host.timerOn = true;
        presenter.answer(c.answer);
        EXPECT_FALSE(CanExitProgram());
        EXPECT_TRUE(host.timerOn); // back on
        EXPECT_FALSE(prg->runtime->shuttingDown);
        EXPECT_FALSE(windowCalled("ShowStatusText(Exiting...,4)"));
    }
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].instruction.toStdString(),
              "An update is currently being downloaded. Do you still want to exit?");
}

TEST_F(Shutdown, AnUpdateDownloadStopsWhenTheUserStillWantsToExit)
{
    host.downloading = true;
    presenter.answer(IDYES);
    EXPECT_TRUE(RunShutdownSequence());
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "stopUpdateDownload"), 1);
}

TEST_F(Shutdown, AQueuedQuitAsksNothing)
{
    prg->runtime->runState |= volatileclass::kQuitAtIdle;
    // Asked, a quit signal's refused box would have kept the program running.
    host.downloading = true;
    EXPECT_TRUE(RunShutdownSequence());
    EXPECT_TRUE(presenter.dialogs.empty());
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "stopUpdateDownload"), 1);
    EXPECT_EQ(libraryCalls("VyxHTMLConfiguration"), 0u);
    // The documents open at the quit are kept before it closes them.
    const auto saved =
        std::find(mainWindow.calls.begin(), mainWindow.calls.end(), "SaveLastOpenFiles(0)");
    EXPECT_LT(saved,
              std::find(mainWindow.calls.begin(), mainWindow.calls.end(), "CloseALLFiles(26)"));
    EXPECT_TRUE(windowCalled("CloseALLFiles(26)"));
    EXPECT_TRUE(windowCalled(
        "ShowStatusText(Quit signal received--exiting--unsaved changes will be lost.,2)"));
}

TEST_F(Shutdown, AQueuedQuitWaitsForTheBatchWizard)
{
    RecordingBatchWizard wizard;
    wizard.busy = true;
    prg->runtime->runState |= volatileclass::kQuitAtIdle;
    EXPECT_FALSE(RunShutdownSequence());
    EXPECT_TRUE(presenter.dialogs.empty());
    EXPECT_TRUE(windowCalled("ShowStatusText(Quit signal received--waiting for Batch Wizard to "
                             "finish before exiting...,8)"));
    // The quit does not wait for the rest of the list: the run stops as Stop stops it.
    EXPECT_EQ(std::count(wizard.calls.begin(), wizard.calls.end(), "stopForQuit()"), 1);

    prg->runtime->runState &= ~volatileclass::kQuitAtIdle; // the user closes the window
    EXPECT_FALSE(RunShutdownSequence());
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].title.toStdString(), "Tessaline: Batch Wizard is Processing.");
    // Asked, the user decides whether to stop.
    EXPECT_EQ(std::count(wizard.calls.begin(), wizard.calls.end(), "stopForQuit()"), 1);
}

TEST_F(Shutdown, LinkCheckWaitAsksAtPasses25And300)
{
    struct Case
    {
        const char *name;
        int stopsAfter; // passes until the threads end; 0 never
        std::vector<int> answers;
        int passes;
        size_t questions;
        bool forced;
    };
    const Case cases[] = {
        {"threads end after 3 seconds", 15, {}, 15, 0, false},
        {"forced at the first question", 0, {IDYES}, 25, 1, true},
        {"refused, then forced", 0, {IDNO, IDYES}, 300, 2, true},
        {"refused twice: waits for the threads", 400, {IDNO, IDNO}, 400, 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fake.state().reset();
        fake->globalIntegers[16002] = 2;
        presenter.dialogs.clear();
        for (int answer : c.answers)
            presenter.answer(answer);
        int passes = 0;
        const int done = WaitForLinkChecks([&] {
            if (++passes == c.stopsAfter)
                fake->globalIntegers[16002] = 0;
        });
        EXPECT_EQ(done, c.passes);
        EXPECT_EQ(presenter.dialogs.size(), c.questions);
        EXPECT_EQ((fake->globalFlags[26000] & 0x40u) != 0, c.forced);
    }
    fake->globalIntegers[16002] = 0;
    EXPECT_EQ(WaitForLinkChecks([] { FAIL() << "no wait without threads"; }), 0);
}

// The window takes no input while the shutdown lets events through; when nothing can reach
// it before the end, it is left as it is (disabling every widget costs time at every exit).
TEST_F(Shutdown, TheWindowIsDisabledWhereEventsCanStillReachIt)
{
    QWidget waited;
    mainWindow.mainWindow = &waited;
    fake->globalIntegers[16002] = 2;
    WaitForLinkChecks([&] { fake->globalIntegers[16002] = 0; });
    EXPECT_FALSE(waited.isEnabled()) << "the link-check wait runs events";

    struct Case
    {
        const char *name;
        bool forgetPasswords;
        bool storeRuns; // asking it runs events
        bool enabledAfter;
    };
    const Case cases[] = {
        {"nothing runs events any more", false, true, true},
        {"passwords forgotten, no secret store to wait for", true, false, true},
        {"passwords forgotten in a secret store", true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemorySecrets secrets;
        secrets.running = c.storeRuns;
        WebPasswordStore::setBackend(&secrets);
        if (c.forgetPasswords)
            prg->interfaceSettings->Flags3 |= 0x40u;
        else
            prg->interfaceSettings->Flags3 &= ~0x40u;
        prg->runtime->shutdownSaved = false;
        QWidget window;
        mainWindow.mainWindow = &window;
        prg->runtime->runState |= volatileclass::kQuitAtIdle;
        EXPECT_TRUE(CanExitProgram());
        EXPECT_EQ(window.isEnabled(), c.enabledAfter);
        EXPECT_TRUE(prg->runtime->shutdownSaved);
        mainWindow.mainWindow = nullptr;
        WebPasswordStore::setBackend(nullptr);
    }
    prg->interfaceSettings->Flags3 &= ~0x40u;
}

// A program blocked before its event loop runs took two SIGTERMs without ending; one whose
// event loop took the first, behind a box, took any number.
TEST(QuitSignals, ASecondSignalEndsTheProgram)
{
    // A process of its own: the handlers stay installed for the rest of a program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            installQuitSignals();
            std::raise(SIGTERM); // queued for the event loop, which never runs here
            std::raise(SIGTERM);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "");
    EXPECT_EXIT(
        {
            installQuitSignals();
            std::raise(SIGINT);
            QCoreApplication::processEvents(); // the event loop takes the first
            std::raise(SIGINT);
            QCoreApplication::processEvents();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(128 + SIGINT), "");
}
