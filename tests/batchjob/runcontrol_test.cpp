#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "app/settings/batchwizclass.h"
#include "app/volatileclass.h"
#include "batchjob/batchhost.h"
#include "batchjob/batchruncontrol.h"
#include "batchjob/batchwizardjobclass.h"
#include "batchjob/batchwiztargetclass.h"
#include "foundation/filestorew.h"
#include "model/standinlibrary.h"
#include "platform/utf.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Job = BatchWizardJobClass;
using Target = BatchWizTargetClass;
using namespace std::chrono_literals;

constexpr auto kDeadline = 30s;

// Collects the log lines of a run; any thread.
class LogLines
{
public:
    void add(const std::u16string &line)
    {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(utf16ToUtf8(line));
        m_changed.notify_all();
    }
    std::vector<std::string> lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    // Waits for a line that holds text; false when the deadline passed.
    bool waitFor(const std::string &text)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kDeadline, [&] {
            return std::any_of(m_lines.begin(), m_lines.end(),
                               [&](const std::string &line) { return line.find(text) != std::string::npos; });
        });
    }
    size_t count(const std::string &text) const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<size_t>(std::count_if(m_lines.begin(), m_lines.end(), [&](const std::string &line) {
            return line.find(text) != std::string::npos;
        }));
    }
    // Index of the first line holding text after from; -1 when none.
    int indexOf(const std::string &text, int from = 0) const
    {
        std::lock_guard lock(m_mutex);
        for (size_t i = static_cast<size_t>(from); i < m_lines.size(); ++i)
            if (m_lines[i].find(text) != std::string::npos)
                return static_cast<int>(i);
        return -1;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
};

// A program with the stand-in library and a configuration handle, settings at their
// defaults, the report in a scratch folder.
class BatchRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_library.loaded());
        m_config = vyxFn.VyxGetNewHandle(vyx::kHandleConfiguration);
        ASSERT_GE(m_config, 0);
        m_program.runtime->configHandle = m_config;
        m_program.batchWizard->htmlReportFile.setString(utf8ToUtf16(m_folder.file("report.html")).c_str());
        m_program.batchWizard->Flags40 &= ~0x200u; // verbose off
    }
    void TearDown() override
    {
        m_program.runtime->configHandle = -1;
        vyxFn.VyxFreeHandle(m_config, 0);
    }

    Target *addFolder(Job::TargetList &list, const std::string &path)
    {
        Target *folder = nullptr;
        Job::addTarget(nullptr, &list, utf8ToUtf16(path).c_str(),
                       Job::kAddFolder | Job::kAddNoListView | 0x80, nullptr, &folder);
        folder->flags |= Target::kSubfolders;
        return folder;
    }
    Target *addFile(Job::TargetList &list, const std::string &path)
    {
        Target *file = nullptr;
        Job::addTarget(nullptr, &list, utf8ToUtf16(path).c_str(),
                       Job::kAddFile | Job::kAddNoListView | Job::kAddNoDuplicateCheck | 0x80,
                       nullptr, &file);
        return file;
    }
    BatchRunSummary run(Job::TargetList &list, int workers, LogLines &log,
                        std::function<void(const std::shared_ptr<Job> &)> inspect = {})
    {
        HeadlessHost host([&log](const std::u16string &line) { log.add(line); });
        BatchRunControl control(host);
        control.onJobCreated = [&](const std::shared_ptr<Job> &job) { m_lastJob = job; };
        BatchRunControl::Request request;
        request.windowTargets = &list;
        request.workers = workers;
        EXPECT_TRUE(control.start(std::move(request)));
        EXPECT_TRUE(control.waitForEnd(kDeadline));
        control.join();
        host.finishLog();
        if (inspect)
            inspect(m_lastJob);
        m_lastJob.reset();
        EXPECT_FALSE(control.isRunning());
        EXPECT_EQ(control.job(), nullptr);
        return control.lastSummary();
    }

    StandInLibrary m_library;
    prgclass m_program;
    TempFolder m_folder;
    int32_t m_config = -1;
    std::shared_ptr<Job> m_lastJob;
};

const char *const kCleanPage =
    "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>t</title></head>"
    "<body><p>fine</p></body></html>\n";
const char *const kBadPage =
    "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>t</title></head>"
    "<body><p>one <foo>two</foo> &bogus; <b>three</p></body></html>\n";

// The per-target outcome a report depends on.
struct Outcome
{
    int32_t errors, warnings, page;
    std::string part;
    bool operator==(const Outcome &) const = default;
};

std::map<std::string, Outcome> outcomes(const Job &job)
{
    std::map<std::string, Outcome> result;
    for (uint32_t i = 0; i < job.targets->getCount(); ++i) {
        const Target *target = job.targets->getAt(i);
        if (target == nullptr || target->isFolder())
            continue;
        std::string part;
        if (target->reportPart != nullptr)
            for (int j = 0; j < target->reportPart->getLineCount(); ++j)
                if (const StrStoreW *line = target->reportPart->getAt(static_cast<uint32_t>(j)))
                    part += utf16ToUtf8(line->view()) + "\n";
        // The anchor id is unique per target object; the rest must not differ.
        const std::string anchor = utf16ToUtf8(target->anchorId.view());
        for (size_t at = part.find(anchor); !anchor.empty() && at != std::string::npos;
             at = part.find(anchor))
            part.replace(at, anchor.size(), "ANCHOR");
        result[utf16ToUtf8(target->text.view())] = {target->errors, target->warnings,
                                                     target->reportPage, part};
    }
    return result;
}

} // namespace

TEST_F(BatchRun, PhasesRunInOrderOverAFolderOfPages)
{
    const std::vector<std::pair<std::string, const char *>> pages = {
        {"site/index.html", kCleanPage},      {"site/a.html", kBadPage},
        {"site/sub/b.html", kBadPage},        {"site/sub/c.htm", kCleanPage},
        {"site/style.css", "p { color: red; }\n"}, {"site/notes.txt", "not a page"},
        {"site/_private/d.html", kBadPage}};
    for (const auto &[name, text] : pages) {
        std::filesystem::create_directories(std::filesystem::path(m_folder.file(name)).parent_path());
        m_folder.write(name, text);
    }
    Job::TargetList list;
    Target *folder = addFolder(list, m_folder.file("site"));
    LogLines log;
    const BatchRunSummary summary = run(list, 2, log);

    const std::vector<std::string> order = {
        "Begin processing at ", "1 initial target to process.",
        "Expanding any folder targets into file targets...", "Expanding folder target \"",
        "Finished expanding folders in ", "Processing targets...", "Validating: \"",
        "5 targets validated, ", "End processing at ", "Total processing time was ",
        "-----------", "Processing complete."};
    int at = 0;
    for (const std::string &step : order) {
        const int found = log.indexOf(step, at);
        EXPECT_GE(found, 0) << "missing or out of order: " << step;
        if (found >= 0)
            at = found;
    }
    EXPECT_NE(log.indexOf("5 file targets added, 1 excluded."), -1); // the text file; _private skipped
    EXPECT_EQ(log.count("Validating: \""), 5u);
    EXPECT_EQ(log.count("Processing aborted"), 0u);
    EXPECT_EQ(summary.validated, 5);
    EXPECT_EQ(summary.docsWithErrors, 2);
    EXPECT_EQ(summary.failed, 0);
    EXPECT_TRUE(summary.ranToEnd);
    EXPECT_FALSE(summary.exceptionEnded);
    // The counts climbed from the files through the subfolder to the listed folder.
    EXPECT_EQ(folder->errors, summary.errorTotal);
    EXPECT_GT(folder->errors, 0);
    EXPECT_TRUE(summary.runFlags & BatchRunControl::kListUpdated);
}

TEST_F(BatchRun, OneWorkerOrEightGiveTheSameResultsAndReportParts)
{
    std::vector<std::string> files;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "p" + std::to_string(100 + i) + ".html";
        m_folder.write(name, i % 3 == 0 ? kBadPage : kCleanPage);
        files.push_back(m_folder.file(name));
    }
    m_program.batchWizard->Flags40 |= 0x10; // report pages
    m_program.batchWizard->ReportsPerPage = 4;
    std::map<std::string, Outcome> first;
    for (int workers : {1, 8}) {
        Job::TargetList list;
        for (const std::string &file : files)
            addFile(list, file);
        LogLines log;
        std::map<std::string, Outcome> seen;
        const BatchRunSummary summary =
            run(list, workers, log, [&](const std::shared_ptr<Job> &job) { seen = outcomes(*job); });
        EXPECT_EQ(summary.validated, 40) << workers;
        EXPECT_EQ(summary.docsWithErrors, 14) << workers;
        EXPECT_EQ(summary.reports, 14) << workers;
        ASSERT_EQ(seen.size(), 40u);
        if (workers == 1) {
            first = seen;
            const Outcome &bad = seen.at(files[0]);
            EXPECT_NE(bad.part.find("<table class=\"validatormsgs\">"), std::string::npos);
            EXPECT_NE(bad.part.find("<h3 class=\"target\">"), std::string::npos);
            EXPECT_EQ(bad.page, 1);
            EXPECT_EQ(seen.at(files[39]).page, 4); // the 14th report, four a page
            EXPECT_TRUE(seen.at(files[1]).part.empty()); // no report without problems
        } else {
            EXPECT_TRUE(seen == first) << "the results depend on the number of workers";
        }
    }
}

TEST_F(BatchRun, StopEndsTheRunOnceAndTheFinalPhaseStillRuns)
{
    for (int i = 0; i < 6; ++i)
        m_folder.write("s" + std::to_string(i) + ".html", kCleanPage);
    Job::TargetList list;
    addFolder(list, m_folder.path());
    LogLines log;
    HeadlessHost host([&log](const std::u16string &line) { log.add(line); });
    BatchRunControl control(host);
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    BatchRunControl::Request request;
    request.windowTargets = &list;
    request.workers = 2;
    // Each target waits until the run is stopped, so the stop comes mid-run for sure.
    request.processTarget = [&](Job &job, Target &) {
        {
            std::lock_guard lock(mutex);
            ++started;
        }
        changed.notify_all();
        std::unique_lock lock(mutex);
        changed.wait_for(lock, kDeadline, [&] { return job.isStopped(); });
    };
    ASSERT_TRUE(control.start(std::move(request)));
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, kDeadline, [&] { return started >= 1; }));
    }
    control.stop();
    changed.notify_all();
    ASSERT_TRUE(control.waitForEnd(kDeadline));
    control.join();
    host.finishLog();
    EXPECT_EQ(log.count("*** Processing aborted due to problem or by user request. ***"), 2u)
        << "the line and its repeat among the important messages";
    EXPECT_NE(log.indexOf("End processing at "), -1);
    EXPECT_NE(log.indexOf("Processing complete."), -1);
    EXPECT_LE(started, 2); // the queue was emptied: no target started after the stop
    EXPECT_TRUE(control.lastSummary().runFlags & BatchRunControl::kStop);
    EXPECT_FALSE(control.lastSummary().runFlags & BatchRunControl::kListUpdated);
    // A second run starts from a clear flag word.
    Job::TargetList empty;
    BatchRunControl::Request again;
    again.windowTargets = &empty;
    ASSERT_TRUE(control.start(std::move(again)));
    ASSERT_TRUE(control.waitForEnd(kDeadline));
    control.join();
    EXPECT_FALSE(control.lastSummary().runFlags & BatchRunControl::kStop);
}

TEST_F(BatchRun, TargetsThatCannotBeReadGetTheirProblemLineAndTheRunGoesOn)
{
    m_folder.write("good.html", kCleanPage);
    m_folder.write("nul.html", std::string("<!DOCTYPE html>\n<p>a\0b \xff\xfe</p>\n", 30));
    ASSERT_EQ(::mkfifo(m_folder.file("page.html").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(m_folder.file("gone.html").c_str(), m_folder.file("dangling.html").c_str()), 0);
    std::filesystem::create_directory(m_folder.file("dir.html"));
    Job::TargetList list;
    for (const char *name : {"good.html", "nul.html", "page.html", "dangling.html", "missing.html",
                             "dir.html"})
        addFile(list, m_folder.file(name));
    LogLines log;
    const BatchRunSummary summary = run(list, 3, log);
    for (const char *name : {"page.html", "dangling.html", "missing.html", "dir.html"})
        EXPECT_NE(log.indexOf(std::string("*** A problem occurred processing the target \"") +
                              m_folder.file(name) + "\". Details: "),
                  -1)
            << name;
    EXPECT_EQ(summary.failed, 4);
    EXPECT_EQ(summary.validated, 2);
    EXPECT_NE(log.indexOf("Processing complete."), -1);
}

TEST_F(BatchRun, AReportFileThatCannotBeWrittenStopsTheRunBeforeTheTargets)
{
    m_folder.write("a.html", kCleanPage);
    m_program.batchWizard->htmlReportFile.setString(
        utf8ToUtf16(m_folder.file("no/such/folder/report.html")).c_str());
    Job::TargetList list;
    addFile(list, m_folder.file("a.html"));
    LogLines log;
    const BatchRunSummary summary = run(list, 1, log);
    EXPECT_NE(log.indexOf("Cannot write to the report file \"" + m_folder.file("no/such/folder/report.html") +
                          "\". Does the folder path exist?"),
              -1);
    EXPECT_EQ(log.indexOf("Processing targets..."), -1);
    EXPECT_NE(log.indexOf("Processing complete."), -1);
    EXPECT_EQ(summary.runFlags & 0x3u, 0x3u);
    EXPECT_EQ(summary.validated, 0);
}

TEST(BatchQueue, TheLowestFreeSlotIsReusedAndTakenFirst)
{
    Job job(nullptr, nullptr);
    Target a(&job), b(&job), c(&job), d(&job);
    job.queueForDLL(&a, false);
    job.queueForDLL(&b, false);
    job.queueForDLL(&c, false);
    EXPECT_EQ(job.takeNextDLLJob(), &a);
    job.queueForDLL(&d, false);
    EXPECT_EQ(job.readyCount.load(), 3);
    EXPECT_EQ(job.takeNextDLLJob(), &d);
    EXPECT_EQ(job.takeNextDLLJob(), &b);
    EXPECT_EQ(job.takeNextDLLJob(), &c);
    EXPECT_EQ(job.readyQueueSlots(), 3u);
    // Tickets follow the order of queueing, not of the slots.
    EXPECT_LT(a.runTicket, b.runTicket);
    EXPECT_LT(c.runTicket, d.runTicket);
    // An empty queue after the end of the work: none, at once.
    job.abort();
    EXPECT_EQ(job.takeNextDLLJob(), nullptr);
}
