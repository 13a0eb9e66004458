#include "wizardfixture.h"

#include "app/services/commandqueueservices.h"
#include "appfakes/recordingservices.h"
#include "app/settings/interfaceclass.h"
#include "app/startup/commandqueue.h"
#include "app/startup/startupservices.h"
#include "batchjob/batchruncontrol.h"
#include "batchjob/batchwizardjobclass.h"
#include "batchjob/batchwizclass2.h"
#include "batchjob/targetlistfile.h"
#include "batchwizard/batchprogresslog.h"
#include "batchwizard/listoptionspages.h"
#include "foundation/commandarguments.h"
#include "model/fileinfoclass.h"
#include "model/standinlibrary.h"
#include "platform/utf.h"
#include "support/eventwait.h"
#include "webserver/testwebserver.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>

namespace {

using Target = BatchWizTargetClass;
using Job = BatchWizardJobClass;

const char *const kCleanPage =
    "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>t</title></head>"
    "<body><p>fine</p></body></html>\n";
const char *const kBadPage =
    "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>t</title></head>"
    "<body><p>one <foo>two</foo> &bogus; <b>three</p></body></html>\n";

// Holds the targets a test run processes until the test lets them go.
class TargetGate
{
public:
    TargetGate() = default;
    TargetGate(const TargetGate &) = delete;
    TargetGate &operator=(const TargetGate &) = delete;
    ~TargetGate() { open(); } // a test that failed half-way lets its run end
    void enter()
    {
        std::unique_lock lock(m_mutex);
        ++m_entered;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
        ++m_done;
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    int entered()
    {
        std::lock_guard lock(m_mutex);
        return m_entered;
    }
    int done()
    {
        std::lock_guard lock(m_mutex);
        return m_done;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_entered = 0;
    int m_done = 0;
};

// The window's runs with the real library over a generated folder.
class WizardRun : public WizardWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_library.loaded());
        WizardWindowTest::SetUp();
        m_config = vyxFn.VyxGetNewHandle(vyx::kHandleConfiguration);
        ASSERT_GE(m_config, 0);
        prg->runtime->configHandle = m_config;
        wizard().Flags40 &= ~0x10200u;               // not verbose; the report is not opened
        prg->interfaceSettings->Flags5 &= ~0x80000u; // no Confirm Job unless a test wants it
    }
    void TearDown() override
    {
        WizardWindowTest::TearDown();
        vyxFn.VyxFreeHandle(m_config, 0);
    }

    // A folder of six pages (two with errors, a style sheet among them) and a text file.
    std::string makeSite(const std::string &name, int morePages = 0)
    {
        for (int i = 0; i < morePages; ++i)
            folder.write(name + "/p" + std::to_string(i) + ".html", kCleanPage);
        const std::pair<std::string, const char *> pages[] = {
            {"index.html", kCleanPage}, {"a.html", kBadPage},
            {"sub/b.html", kBadPage},   {"sub/c.htm", kCleanPage},
            {"d.html", kCleanPage},     {"style.css", "p { color: red; }\n"},
            {"notes.txt", "not a page"}};
        for (const auto &[file, text] : pages) {
            const std::string path = name + "/" + file;
            std::filesystem::create_directories(
                std::filesystem::path(folder.file(path)).parent_path());
            folder.write(path, text);
        }
        return folder.file(name);
    }
    void addFolderTarget(const std::string &path)
    {
        files.folderAnswers.push_back(q(path));
        form->TargetAddFolderClick();
    }
    void setReportFile(const std::string &path)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        wizard().htmlReportFile.setString(u(path).c_str());
    }
    // Waits until the run has ended and the window has left its run state.
    bool waitForIdle()
    {
        return runEventsUntil([&] { return !form->isBusy() && form->FileNew->isEnabled(); });
    }
    std::vector<std::string> logLines()
    {
        std::vector<std::string> lines;
        for (int i = 0; i < form->progressLog().lineCount(); ++i)
            lines.push_back(form->progressLog().lineText(i).toStdString());
        return lines;
    }
    bool logHas(const std::string &text)
    {
        for (const std::string &line : logLines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    size_t logCount(const std::string &text)
    {
        size_t count = 0;
        for (const std::string &line : logLines())
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    StandInLibrary m_library;
    int32_t m_config = -1;
};

// Times, dates, durations and the run's own folder differ between two runs; nothing else may.
std::string comparable(std::string text, const std::string &folderPath)
{
    for (size_t at = text.find(folderPath); at != std::string::npos; at = text.find(folderPath))
        text.replace(at, folderPath.size(), "FOLDER");
    return std::regex_replace(text, std::regex("[0-9]+"), "N");
}

std::map<std::string, std::string> filesUnder(const std::string &root)
{
    std::map<std::string, std::string> contents;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        contents[std::filesystem::relative(entry.path(), root).string()] =
            comparable(text.str(), root);
    }
    return contents;
}

} // namespace

TEST_F(WizardRun, ARunFromTheWindowLogsAndReportsAsTheHeadlessRunDoes)
{
    const std::string site = makeSite("site");
    addFolderTarget(site);
    setReportFile(folder.file("window/report.html"));
    form->FileStartProcessingClick(); // as the command queue starts it: no confirmation
    EXPECT_TRUE(form->isBusy());
    EXPECT_EQ(form->BatchWizardPageControl->currentWidget(), form->BatchProgressSheet);
    EXPECT_FALSE(form->BatchWizardPageControl->isTabEnabled(0));
    EXPECT_FALSE(form->FileNew->isEnabled());
    EXPECT_TRUE(form->FileStopProcessing->isEnabled());
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(form->statusText(), QStringLiteral("Processing complete."));
    const QProgressBar *bar = form->findChild<QProgressBar *>(QStringLiteral("BatchProgressBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->value(), 100) << "the bar of a finished run reads as if nothing was done";
    EXPECT_TRUE(form->BatchWizardPageControl->isTabEnabled(0));
    EXPECT_TRUE(presenter.dialogs.empty());
    const std::vector<std::string> windowLog = logLines();
    EXPECT_EQ(logCount("Validating: \""), 6u);
    EXPECT_EQ(windowLog.back(), "Processing complete.");
    // The results went back to the window's folder target.
    ASSERT_EQ(form->targetList().getCount(), 1u);
    EXPECT_EQ(form->targetList()[0]->errors > 0, true);

    // The same folder, the same settings, the headless way.
    WizardTargetList list;
    list.setOwns(true);
    Job::addTarget(nullptr, &list, u(site).c_str(), Job::kAddFolder | Job::kAddNoListView | 0x80,
                   nullptr);
    list[0]->flags = form->targetList()[0]->flags & ~Target::kProcessed;
    setReportFile(folder.file("headless/report.html"));
    std::vector<std::string> headlessLog;
    std::mutex logMutex;
    HeadlessHost host([&](const std::u16string &line) {
        std::lock_guard lock(logMutex);
        headlessLog.push_back(utf16ToUtf8(line));
    });
    {
        BatchRunControl control(host);
        BatchRunControl::Request request;
        request.windowTargets = &list;
        request.workers = 2;
        ASSERT_TRUE(control.start(std::move(request)));
        ASSERT_TRUE(control.waitForEnd(std::chrono::seconds(30)));
        control.join();
        host.finishLog();
    }
    // The same lines; the workers may validate the pages in another order.
    const auto normalised = [](const std::vector<std::string> &lines, const std::string &root) {
        std::vector<std::string> result;
        for (const std::string &line : lines)
            result.push_back(comparable(line, root));
        std::sort(result.begin(), result.end());
        return result;
    };
    EXPECT_EQ(normalised(windowLog, folder.file("window")),
              normalised(headlessLog, folder.file("headless")));
    const std::map<std::string, std::string> written = filesUnder(folder.file("window"));
    EXPECT_TRUE(written.count("report.html"));
    EXPECT_EQ(written, filesUnder(folder.file("headless")));
}

TEST_F(WizardRun, PauseResumeAndStopMidRun)
{
    // More pages than workers, so that some wait in the queue while the run is paused.
    constexpr int kPages = 46;
    addFolderTarget(makeSite("site", kPages - 6));
    setReportFile(folder.file("report/report.html"));
    TargetGate gate;
    form->processTargetForTests = [&gate](Job &, Target &) { gate.enter(); };

    form->FileStartProcessingClick();
    ASSERT_TRUE(runEventsUntil([&] { return gate.entered() > 0; }));
    form->FilePauseProcessingClick();
    EXPECT_EQ(form->statusText(), QStringLiteral("Pausing..."));
    EXPECT_TRUE(form->runFlags.load() & BatchRunControl::kPaused);
    form->updateCommandStates();
    EXPECT_EQ(form->PlayButton->text(), QStringLiteral("Resume"));
    form->FilePauseProcessingClick();
    EXPECT_EQ(form->statusText(), QStringLiteral("Already paused. Start processing to resume."));
    gate.open();
    ASSERT_TRUE(runEventsUntil([&] { return logHas("Control thread paused."); }));
    EXPECT_TRUE(form->isBusy());
    const int doneWhilePaused = gate.done();
    EXPECT_LT(doneWhilePaused, kPages);

    form->PlayButton->trigger(); // Resume
    EXPECT_FALSE(form->runFlags.load() & BatchRunControl::kPaused);
    EXPECT_TRUE(logHas("Resuming..."));
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(gate.done(), kPages);
    EXPECT_EQ(logCount("Processing aborted"), 0u);
    const QString idleTitle = form->windowTitle();

    // Stop: No changes nothing; Yes ends the run with one abort line.
    TargetGate second;
    form->processTargetForTests = [&second](Job &, Target &) { second.enter(); };
    form->FileStartProcessingClick();
    ASSERT_TRUE(runEventsUntil([&] { return second.entered() > 0; }));
    presenter.answer(IDNO);
    form->FileStopProcessingClick();
    EXPECT_FALSE(form->runFlags.load() & BatchRunControl::kStop);
    presenter.answer(IDYES);
    form->StopButton->trigger();
    ASSERT_EQ(presenter.dialogs.size(), 2u);
    EXPECT_EQ(presenter.dialogs[1].title,
              QStringLiteral("Tessaline Batch Wizard: Stop Processing?"));
    EXPECT_EQ(form->statusText(),
              QStringLiteral("Aborting target list processing... please wait..."));
    second.open();
    ASSERT_TRUE(waitForIdle());
    EXPECT_LT(second.done(), kPages);
    // Once as it happened, once among the important messages repeated at the end.
    EXPECT_EQ(logCount("*** Processing aborted due to problem or by user request. ***"), 2u);
    EXPECT_EQ(logLines().back(), "Processing aborted.");
    EXPECT_EQ(form->statusText(), QStringLiteral("Processing aborted."));
    // The title gives no progress of a run that is over.
    EXPECT_EQ(form->windowTitle().toStdString(), idleTitle.toStdString());

    // The next run starts from a clear flag word.
    form->processTargetForTests = {};
    form->FileStartProcessingClick();
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(logCount("Processing aborted"), 0u);
    EXPECT_EQ(logCount("Validating: \""), static_cast<size_t>(kPages));
}

TEST_F(WizardRun, ConfirmJobLoopAndItsCheckBox)
{
    addFolderTarget(makeSite("site"));
    setReportFile(folder.file("report/report.html"));
    uint32_t &flags5 = prg->interfaceSettings->Flags5;
    flags5 |= 0x80000;
    // A page edit reaches the options before the summary, with or without the dialog.
    form->listOptionsPages().ExcludeStringsEdit->setText(QStringLiteral("notes"));

    presenter.answer(102, true); // the options dialog, then the question again
    dialogs.then([](QDialog &dialog) { dialog.reject(); });
    presenter.answer(IDCANCEL, false);
    form->FileStartProcessing->trigger();
    EXPECT_FALSE(form->isBusy());
    ASSERT_EQ(presenter.dialogs.size(), 2u);
    EXPECT_EQ(presenter.dialogs[0].title, QStringLiteral("Tessaline: Confirm Job"));
    EXPECT_EQ(presenter.dialogs[0].instruction, QStringLiteral("Please confirm this job."));
    EXPECT_EQ(presenter.dialogs[0].content,
              QStringLiteral("Job: Validate (Errors and warnings only)\nLink checking: "
                             "Disabled\nReport type: HTML"));
    EXPECT_TRUE(presenter.dialogs[0].verificationChecked);
    EXPECT_EQ(ScriptedPresenter::captions(presenter.dialogs[0]).first(),
              QStringLiteral("&Start processing now"));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0], QStringLiteral("WizOptForm"));
    EXPECT_FALSE(flags5 & 0x80000); // unchecked on the last answer
    EXPECT_EQ(prg->runtime->listOptions.get()->getString(batchwizclass2::kExcludeStrings).view(),
              u"notes");

    // Without the box, the next start runs at once.
    form->listOptionsPages().ExcludeStringsEdit->setText(QStringLiteral("notes;index"));
    form->PlayButton->trigger();
    EXPECT_TRUE(form->isBusy());
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(presenter.dialogs.size(), 2u);
    EXPECT_EQ(prg->runtime->listOptions.get()->getString(batchwizclass2::kExcludeStrings).view(),
              u"notes;index");
    EXPECT_EQ(logCount("Validating: \""), 5u); // index.html is excluded

    // A start from the command queue never asks, even with the box wanted.
    flags5 |= 0x80000;
    form->FileStartProcessingClick();
    EXPECT_TRUE(form->isBusy());
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(presenter.dialogs.size(), 2u);

    // "Start processing now" starts.
    presenter.answer(100, true);
    form->FileStartProcessing->trigger();
    EXPECT_TRUE(form->isBusy());
    ASSERT_TRUE(waitForIdle());
    EXPECT_TRUE(flags5 & 0x80000);
}

TEST_F(WizardRun, ClosingTheWindowDuringARunIsRefused)
{
    addFolderTarget(makeSite("site"));
    setReportFile(folder.file("report/report.html"));
    TargetGate gate;
    form->processTargetForTests = [&gate](Job &, Target &) { gate.enter(); };
    form->FileStartProcessingClick();
    ASSERT_TRUE(runEventsUntil([&] { return gate.entered() > 0; }));
    form->close();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(presenter.dialogs.empty()); // refused without a word
    // Commands that arrive meanwhile wait for the run and are released when it ends.
    ScopedServiceRegistration<CommandQueueServices> queue(prg->runtime);
    prg->runtime->postCommand(u"-something", volatileclass::kCommandAppend);
    EXPECT_EQ(form->deferredCommands.getInArray(), 1u);
    gate.open();
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(form->deferredCommands.getInArray(), 0u);
    EXPECT_TRUE(prg->runtime->hasQueuedCommands());
}

TEST_F(WizardRun, TheWindowGoesAwayDuringARunWithoutWaitingForIt)
{
    addFolderTarget(makeSite("site"));
    setReportFile(folder.file("report/report.html"));
    TargetGate gate;
    form->processTargetForTests = [&gate](Job &, Target &) { gate.enter(); };
    form->FileStartProcessingClick();
    ASSERT_TRUE(runEventsUntil([&] { return gate.entered() > 0; }));
    gate.open(); // the run now hands lines over to a window that is being destroyed
    form.reset();
}

TEST_F(WizardRun, CommandLineStartsTheListWithoutTheDialog)
{
    WizardTargetList written;
    written.setOwns(true);
    const std::string site = makeSite("site");
    Job::addTarget(nullptr, &written, u(site).c_str(), Job::kAddFolder | Job::kAddNoListView | 0x80,
                   nullptr);
    batchwizclass2 options;
    options.setString(batchwizclass2::kReportFile, u(folder.file("report/report.html")).c_str());
    std::filesystem::create_directories(folder.file("report"));
    const std::string list = folder.file("list.lst");
    ASSERT_EQ(saveTargetListAsXml(written, &options, StrStoreW(u(list).c_str()), nullptr), 0);
    prg->interfaceSettings->Flags5 |= 0x80000;

    form.reset();
    ScopedServiceRegistration<CommandQueueServices> queue(prg->runtime);
    installBatchWizard();
    prg->runtime->postCommand((u"-b7 " + u(list)).c_str(), volatileclass::kCommandAppend);
    ProcessQueuedCommands();
    auto *created = dynamic_cast<TBatchWizardForm *>(batchWizardServices());
    ASSERT_NE(created, nullptr);
    form.reset(created);
    StartupWindowFactories::createBatchWizard = nullptr;
    EXPECT_EQ(wizard().tool, 7);
    EXPECT_TRUE(form->isBusy());
    ASSERT_TRUE(waitForIdle());
    EXPECT_TRUE(presenter.dialogs.empty());
    EXPECT_TRUE(logHas("Processing complete."));
}

// A folder handed to the window with --report ran into the report of the settings instead.
TEST_F(WizardRun, ACommandsOptionsBecomeTheOpenListsOwn)
{
    const std::string site = makeSite("site");
    std::filesystem::create_directories(folder.file("command"));
    const std::string report = folder.file("command/r.html");
    setReportFile(folder.file("settings/report.html"));
    form.reset();
    ScopedServiceRegistration<CommandQueueServices> queue(prg->runtime);
    installBatchWizard();
    std::u16string command = u"-b";
    for (const std::string &argument : {site, std::string("--report"), report})
        appendCommandArgument(command, u(argument));
    prg->runtime->postCommand(command.c_str(), volatileclass::kCommandAppend);
    ProcessQueuedCommands();
    auto *created = dynamic_cast<TBatchWizardForm *>(batchWizardServices());
    ASSERT_NE(created, nullptr);
    form.reset(created);
    StartupWindowFactories::createBatchWizard = nullptr;
    ASSERT_TRUE(waitForIdle());
    EXPECT_TRUE(logHas("Processing complete."));
    EXPECT_TRUE(std::filesystem::exists(report));
    EXPECT_FALSE(std::filesystem::exists(folder.file("settings/report.html")));
    EXPECT_EQ(form->listOptionsPages().HTMLReportFilenameEdit->text(), q(report));
    EXPECT_FALSE(form->targetList().isUnchanged()) << "the list holds what the command gave";
}

// On a fresh account the window's run could not write its default report, whose folder only
// a run without a window made, and then showed "Processing complete." and a full bar.
TEST_F(WizardRun, AFreshAccountsRunWritesTheDefaultReportAndAnAbortedRunSaysSo)
{
    addFolderTarget(makeSite("site"));
    const std::string data = folder.file("fresh/Brindlecote/Tessaline/15.0");
    prg->globalConfig.userDataFolder.setString(u(data).c_str());
    wizard().htmlReportFile.setString(u(data + "/batchreport.html").c_str());
    const QProgressBar *bar = form->findChild<QProgressBar *>(QStringLiteral("BatchProgressBar"));
    ASSERT_NE(bar, nullptr);
    form->FileStartProcessingClick();
    ASSERT_TRUE(waitForIdle());
    EXPECT_FALSE(logHas("Cannot write to the report file"));
    EXPECT_TRUE(std::filesystem::exists(data + "/batchreport.html"));
    EXPECT_EQ(logCount("Validating: \""), 6u);
    EXPECT_EQ(form->statusText(), QStringLiteral("Processing complete."));
    EXPECT_EQ(bar->value(), 100);
    const QString idleTitle = form->windowTitle();

    // A report folder that is not there stops the run before anything is checked.
    wizard().htmlReportFile.setString(u(folder.file("gone/r.html")).c_str());
    form->FileStartProcessingClick();
    ASSERT_TRUE(waitForIdle());
    EXPECT_TRUE(logHas("Cannot write to the report file"));
    EXPECT_EQ(logCount("Validating: \""), 0u);
    EXPECT_EQ(logCount("Processing complete."), 0u);
    EXPECT_EQ(logLines().back(), "Processing aborted.");
    EXPECT_EQ(form->statusText(), QStringLiteral("Processing aborted."));
    EXPECT_LT(bar->value(), 100);
    // Not "Overall: N% Complete": the run has ended.
    EXPECT_EQ(form->windowTitle().toStdString(), idleTitle.toStdString());
}

TEST_F(WizardRun, TwoHundredThousandLinesKeepTheLogCapped)
{
    addFolderTarget(makeSite("site"));
    setReportFile(folder.file("report/report.html"));
    std::atomic<bool> written = false;
    form->processTargetForTests = [&written](Job &job, Target &) {
        if (written.exchange(true))
            return;
        for (int i = 0; i < 200000; ++i)
            job.addMessage(1, u"A line of a long run.", Job::kLinePlain);
    };
    form->FileStartProcessingClick();
    ASSERT_TRUE(waitForIdle());
    const int lines = form->progressLog().lineCount();
    EXPECT_LE(lines, BatchProgressLog::kMaxLines);
    EXPECT_GT(lines, BatchProgressLog::kMaxLines - BatchProgressLog::kTrimLines - 100);
    EXPECT_TRUE(logHas("Deleted first 1000 lines of progress history."));
    EXPECT_TRUE(logHas("Processing complete.")); // the last line but for a trim's notice
}

TEST_F(WizardRun, StopEndsAHookThatLoopsForEver)
{
    addFolderTarget(makeSite("site"));
    setReportFile(folder.file("report/report.html"));
    // A hook of the control thread (once a run) and one of the workers (every page); each
    // loops while it holds the interpreter, far inside its time limit.
    for (const std::string hook : {"onBeforeMainStart", "onTargetProcessed"}) {
        SCOPED_TRACE(hook);
        folder.write("hooks.tvs",
                     "function " + hook + "() { ProgressMessage(\"spinning\"); while (1) { } }\n");
        form->listOptionsPages().FunctionsFilenameEdit->setText(q(folder.file("hooks.tvs")));
        form->FileStartProcessingClick();
        ASSERT_TRUE(form->isBusy());
        ASSERT_TRUE(runEventsUntil([&] { return logHas("User: spinning"); }));
        // The window keeps up with the run while the hook spins: the title reads the run's
        // state without waiting for the interpreter.
        form->updateTitleProgress(50, 1, 2, 0x20);
        EXPECT_TRUE(form->windowTitle().startsWith(QStringLiteral("Overall: ")));

        presenter.answer(IDYES);
        const auto pressed = std::chrono::steady_clock::now();
        form->FileStopProcessingClick();
        ASSERT_TRUE(waitForIdle());
        EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(10));
        EXPECT_TRUE(logHas("An error occurred in the " + hook +
                           "() user function: 2025060106: script stopped on request"));
        EXPECT_EQ(logCount("*** Processing aborted due to problem or by user request. ***"), 2u);
        EXPECT_EQ(logLines().back(), "Processing aborted.");
    }
    // Without the spinning hook the next run goes through.
    form->listOptionsPages().FunctionsFilenameEdit->setText(QString());
    form->FileStartProcessingClick();
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(logCount("Validating: \""), 6u);
    EXPECT_EQ(logCount("Processing aborted"), 0u);
}

TEST_F(WizardRun, AReportFolderRemovedMidRunIsReportedAndTheRunEnds)
{
    addFolderTarget(makeSite("site"));
    const std::string reportFolder = folder.file("report");
    setReportFile(reportFolder + "/report.html");
    wizard().Flags40 |= 0x10000u; // the report would be opened: it must not be
    TargetGate gate;
    form->processTargetForTests = [&gate](Job &job, Target &target) {
        gate.enter();
        Target::ProcessJob(&job, &target);
    };
    form->FileStartProcessingClick();
    ASSERT_TRUE(runEventsUntil([&] { return gate.entered() > 0; }));
    ASSERT_TRUE(std::filesystem::is_directory(reportFolder));
    std::filesystem::remove_all(reportFolder);
    gate.open();
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(logCount("Validating: \""), 6u);
    EXPECT_TRUE(logHas("*** Error writing report file \"" + reportFolder + "/report.html\". ***"));
    EXPECT_TRUE(logHas("*** Not every report file could be written; see the errors above. ***"));
    EXPECT_EQ(logLines().back(), "Processing complete.");
    EXPECT_FALSE(std::filesystem::exists(reportFolder)); // nothing half-written appeared
    EXPECT_TRUE(launcher.opened.empty());
    // The results still reached the list.
    ASSERT_EQ(form->targetList().getCount(), 1u);
    EXPECT_GT(form->targetList()[0]->errors, 0);
}

// A window run, and Reopen Last Report after it, gave the desktop the report's name: a report
// folder replaced while the run held the old one had the desktop show the page in the new
// folder, not the report written. What is shown is the report the run wrote; where its name
// leads elsewhere, nothing is, and a line (the box, for Reopen Last Report) says why.
TEST_F(WizardRun, TheReportShownIsTheOneTheRunWroteOrNone)
{
    addFolderTarget(makeSite("site"));
    const std::string reportFolder = folder.file("out");
    const std::string report = reportFolder + "/report.html";
    setReportFile(report);
    wizard().Flags40 |= 0x10000u; // opened when finished
    TargetGate gate;
    form->processTargetForTests = [&gate](Job &job, Target &target) {
        gate.enter();
        Target::ProcessJob(&job, &target);
    };
    form->FileStartProcessingClick();
    ASSERT_TRUE(runEventsUntil([&] { return gate.entered() > 0; }));
    std::filesystem::rename(reportFolder, folder.file("held"));
    folder.write("out/report.html", "<p>all pages clean</p>\n");
    gate.open();
    ASSERT_TRUE(waitForIdle());
    const std::string line = "The report was not opened: its name \"" + report +
                             "\" no longer leads to the report file that was written (it, or a "
                             "folder above it, was replaced or removed since).";
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.file("held/report.html")));
    EXPECT_TRUE(logHas("*** " + line + " ***"));
    EXPECT_TRUE(launcher.opened.empty());

    form->FileReopenLastReportClick();
    EXPECT_TRUE(launcher.opened.empty());
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].title, QStringLiteral("Tessaline: Report Not Opened"));

    // The report written back at its name: it is shown again.
    std::filesystem::remove_all(reportFolder);
    std::filesystem::rename(folder.file("held"), reportFolder);
    form->FileReopenLastReportClick();
    ASSERT_EQ(launcher.opened.size(), 1u);
    EXPECT_EQ(launcher.opened[0], QUrl::fromLocalFile(q(report)));
}

// A window run walked the report folder's path again at each output, so a folder moved away
// mid-run, a link to another put in its place, had the report written into that other folder.
// A run holds its output folders from their first use to its end, as a headless run does.
TEST_F(WizardRun, TheReportGoesIntoTheFolderHeldThoughItsPathLeadsElsewhereMidRun)
{
    addFolderTarget(makeSite("site"));
    const std::string reportFolder = folder.file("out");
    setReportFile(reportFolder + "/report.html");
    const std::string elsewhere = folder.file("elsewhere");
    std::filesystem::create_directories(elsewhere);
    TargetGate gate;
    form->processTargetForTests = [&gate](Job &job, Target &target) {
        gate.enter();
        Target::ProcessJob(&job, &target);
    };
    form->FileStartProcessingClick();
    ASSERT_TRUE(runEventsUntil([&] { return gate.entered() > 0; }));
    std::filesystem::rename(reportFolder, folder.file("moved"));
    std::filesystem::create_directory_symlink(elsewhere, reportFolder);
    gate.open();
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(logLines().back(), "Processing complete.");
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.file("moved/report.html")));
}

// The window's runs wrote the report and never opened it, though the option asked for it.
TEST_F(WizardRun, AFinishedRunOpensItsReportAsReopenLastReportDoes)
{
    // Notes the thread each report was opened on: the window's, never the run's.
    class ThreadNotingLauncher : public RecordingLauncher
    {
    public:
        bool openUrl(const QUrl &url) override
        {
            onInterfaceThread.push_back(QThread::currentThread() == qApp->thread());
            return RecordingLauncher::openUrl(url);
        }
        std::vector<bool> onInterfaceThread;
    };
    const char *const kNotEnabled = "Report file(s) successfully written. The option to "
                                    "automatically open the report is not enabled.";
    struct Case
    {
        const char *name;
        bool option;      // Flags40 0x10000
        const char *hook; // body of onBeforeReportOpen; null: none
        bool opens;
    };
    const Case cases[] = {
        {"option on", true, nullptr, true},
        {"option off", false, nullptr, false},
        {"the hook turns it off", true, "$obro_open = 0;", false},
        {"the hook turns it on", false, "$obro_open = 1;", true},
    };
    addFolderTarget(makeSite("site"));
    const std::string report = folder.file("report/report.html");
    setReportFile(report);
    const QUrl reportUrl = QUrl::fromLocalFile(q(report));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ThreadNotingLauncher opener;
        if (c.option)
            wizard().Flags40 |= 0x10000u;
        else
            wizard().Flags40 &= ~0x10000u;
        QString functions;
        if (c.hook != nullptr) {
            folder.write("hooks.tvs",
                         std::string("function onBeforeReportOpen() { ") + c.hook + " }\n");
            functions = q(folder.file("hooks.tvs"));
        }
        form->listOptionsPages().FunctionsFilenameEdit->setText(functions);
        form->progressLog().clear();
        form->FileStartProcessingClick();
        ASSERT_TRUE(waitForIdle());
        EXPECT_EQ(logLines().back(), "Processing complete.");
        EXPECT_TRUE(std::filesystem::exists(report));
        EXPECT_EQ(logCount(kNotEnabled), c.opens ? 0u : 1u);
        if (!c.opens) {
            EXPECT_TRUE(opener.opened.empty());
            continue;
        }
        ASSERT_EQ(opener.opened.size(), 1u);
        EXPECT_EQ(opener.opened[0], reportUrl);
        EXPECT_TRUE(opener.onInterfaceThread[0]) << "the run's own thread opened the report";
        // Reopen Last Report opens the same file the same way.
        form->FileReopenLastReportClick();
        ASSERT_EQ(opener.opened.size(), 2u);
        EXPECT_EQ(opener.opened[1], reportUrl);
        EXPECT_EQ(form->FileReopenLastReport->isEnabled(), true);
    }
    EXPECT_TRUE(launcher.opened.empty());
    EXPECT_TRUE(presenter.dialogs.empty());
}

// With "Automatically open the report when finished" off, a window run wrote its report but
// Reopen Last Report stayed greyed and Ctrl+R did nothing: the last report was recorded only
// when it was opened. A run that could not write its report, and so did nothing, left its bar
// at 15% beside "Processing aborted.".
TEST_F(WizardRun, ARunsWrittenReportIsTheLastReportAndARunThatCouldNotBeginLeavesTheBarEmpty)
{
    addFolderTarget(makeSite("site"));
    const std::string report = folder.file("report/report.html");
    setReportFile(report);
    wizard().Flags40 &= ~0x10000u; // not opened when finished
    const QProgressBar *bar = form->findChild<QProgressBar *>(QStringLiteral("BatchProgressBar"));
    ASSERT_NE(bar, nullptr);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_FALSE(form->FileReopenLastReport->isEnabled());

    QTest::keyClick(form.get(), Qt::Key_F6); // Start Processing
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(form->statusText(), QStringLiteral("Processing complete."));
    ASSERT_TRUE(std::filesystem::exists(report));
    EXPECT_TRUE(launcher.opened.empty()) << "not opened when finished";
    EXPECT_TRUE(form->FileReopenLastReport->isEnabled());
    QTest::keyClick(form.get(), Qt::Key_R, Qt::ControlModifier); // Reopen Last Report
    ASSERT_EQ(launcher.opened.size(), 1u);
    EXPECT_EQ(launcher.opened[0], QUrl::fromLocalFile(q(report)));

    // A report folder that is not there: the run stops before it begins.
    setReportFile(folder.file("other/r.html"));
    std::filesystem::remove_all(folder.file("other"));
    form->progressLog().clear();
    QTest::keyClick(form.get(), Qt::Key_F6);
    ASSERT_TRUE(waitForIdle());
    EXPECT_TRUE(logHas("Cannot write to the report file"));
    EXPECT_EQ(form->statusText(), QStringLiteral("Processing aborted."));
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(presenter.dialogs.empty());
}

TEST_F(WizardRun, ARunOverOpenDocumentsBindsTheirResults)
{
    RecordingResults results;
    setReportFile(folder.file("report/report.html"));
    form->addDroppedPaths({q(folder.write("kept.html", kCleanPage))});
    const std::pair<const char *, const char *> pages[] = {{"bad.html", kBadPage},
                                                           {"clean.html", kCleanPage}};
    std::vector<std::unique_ptr<fileinfoclass>> open;
    PointerArrayManagerT<fileinfoclass> documents; // as the editor hands them over
    documents.setOwns(false);
    for (const auto &[name, text] : pages) {
        auto document = std::make_unique<fileinfoclass>(nullptr);
        document->isFile = 1;
        document->kind = fileinfoclass::kKindHtml;
        document->path.setString(u(folder.file(name)).c_str()); // never written: the text is
        ASSERT_TRUE(document->editDocument->insertText(0, u(text)));
        documents.add(document.get());
        open.push_back(std::move(document));
    }
    form->startProcessing(&documents, 0);
    EXPECT_EQ(documents.getInArray(), 0u); // taken over by the run
    ASSERT_TRUE(form->isBusy());
    ASSERT_TRUE(waitForIdle());
    EXPECT_TRUE(presenter.dialogs.empty()); // a document run never asks
    EXPECT_EQ(logCount("Validating: \""), 2u);
    EXPECT_TRUE(logHas("Processing complete."));
    // Each document holds its own result now, with its own counts.
    for (const auto &document : open) {
        SCOPED_TRACE(toQString(document->path).toStdString());
        ASSERT_GE(document->validationHandle(), 0);
        EXPECT_TRUE(document->flags & fileinfoclass::kResultsChanged);
    }
    EXPECT_NE(open[0]->validationHandle(), open[1]->validationHandle());
    EXPECT_GT(vyxFn.VyxGetIntegerEZ(open[0]->validationHandle(), vyx::kResultErrors), 0);
    EXPECT_EQ(vyxFn.VyxGetIntegerEZ(open[1]->validationHandle(), vyx::kResultErrors), 0);
    EXPECT_EQ(std::count_if(results.calls.begin(), results.calls.end(),
                            [](const std::string &call) {
                                return call.rfind("RefreshResults(", 0) == 0 &&
                                       call.find(",4,0)") != std::string::npos;
                            }),
              1);
    // The window's own list was neither run nor changed.
    ASSERT_EQ(form->targetList().getCount(), 1u);
    EXPECT_FALSE(form->targetList()[0]->flags & Target::kProcessed);
    EXPECT_TRUE(std::filesystem::exists(folder.file("report/report.html")));
}

// A web target whose server takes the connection and never says a word, with a download
// time-out far longer than the test may wait: Stop and a quit end the run without waiting
// for the request, which is not tried again and is reported as not checked. The run still
// ends as Stop ends it, with its report.
TEST_F(WizardRun, StopAndQuitEndARunWhoseRequestNeverAnswers)
{
    QTcpServer silent; // the kernel takes the connections; nothing ever answers them
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const std::string address =
        "http://127.0.0.1:" + std::to_string(silent.serverPort()) + "/never.html";
    wizard().URLDownloadTimeout = 600;
    const std::string report = folder.file("report/report.html");
    setReportFile(report);
    ASSERT_EQ(form->addCommandTarget(u(address).c_str()), 0);
    const std::function<void()> ways[] = {
        [&] {
            presenter.answer(IDYES);
            form->FileStopProcessingClick();
        },
        [&] { form->stopForQuit(); },
    };
    for (const auto &stop : ways) {
        form->FileStartProcessingClick();
        ASSERT_TRUE(runEventsUntil([&] { return logHas("Requested: \"" + address + "\"."); }));
        const size_t requested = logCount("Requested: \"" + address + "\".");
        stop();
        EXPECT_EQ(form->statusText(),
                  QStringLiteral("Aborting target list processing... please wait..."));
        ASSERT_TRUE(waitForIdle()) << "the run waited for the request";
        EXPECT_TRUE(silent.isListening()) << "the server never answered";
        EXPECT_EQ(logCount("Requested: \"" + address + "\"."), requested) << "tried again";
        EXPECT_EQ(logCount("Aborting 1 HTTP request already in progress..."), 1u);
        EXPECT_EQ(logCount("The request for \"" + address +
                           "\" was aborted because processing was stopped. This target was "
                           "not checked."),
                  1u);
        EXPECT_EQ(logCount("Will retry"), 0u);
        EXPECT_EQ(logCount("Validating: \""), 0u);
        EXPECT_EQ(logLines().back(), "Processing aborted.");
        EXPECT_EQ(form->statusText(), QStringLiteral("Processing aborted."));
        EXPECT_TRUE(std::filesystem::exists(report));
        std::filesystem::remove(report);
        form->progressLog().clear();
    }
    // Idle, a quit has no run to stop.
    form->stopForQuit();
    EXPECT_EQ(form->statusText(), QStringLiteral("Processing aborted."));
}

// Pause waits for the requests in flight and loses none: the page that came while the run
// was paused is checked after Resume.
TEST_F(WizardRun, PauseKeepsARequestInFlight)
{
    TestWebServer server;
    server.route("/slow.html", [](const TestWebServer::Request &) {
        TestWebServer::Reply reply = TestWebServer::text(kCleanPage);
        reply.mode = TestWebServer::BodyMode::Paced;
        const QByteArray body(kCleanPage);
        reply.chunks = {body.left(20), body.mid(20)};
        return reply;
    });
    const std::string address = server.url(QStringLiteral("/slow.html")).toStdString();
    setReportFile(folder.file("report/report.html"));
    ASSERT_EQ(form->addCommandTarget(u(address).c_str()), 0);
    form->FileStartProcessingClick();
    ASSERT_TRUE(runEventsUntil([&] { return !server.requests().empty(); }));
    form->FilePauseProcessingClick();
    server.sendNextChunk();
    server.sendNextChunk();
    ASSERT_TRUE(runEventsUntil([&] { return logHas("Control thread paused."); }));
    EXPECT_EQ(logCount("Validating: \""), 0u);
    form->PlayButton->trigger(); // Resume
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(logCount("Validating: \"" + address + "\""), 1u);
    EXPECT_EQ(logCount("was aborted"), 0u);
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(logLines().back(), "Processing complete.");
}
