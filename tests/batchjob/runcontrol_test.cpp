/*
 * Runs whole batch jobs over files in the test folder and checks the log, the summary, the counts
 * written back into the listed targets and the report files. Where a run may simply finish, the
 * fixture's run() does the work. The two stop tests build their own host and control, because they
 * must call stop() while work is under way; they then wait for the end, join, and finish the log
 * before counting its lines. Two helpers reduce a job to comparable values per target, and the
 * last test drives the job's queue directly, without a run.
 */
#include "batchrunfixture.h"
#include "heldlinks.h"

#include "foundation/filestorew.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace {

// The per-target outcome a report depends on.
struct Outcome
{
    int32_t errors, warnings, page;
    std::string part;
    // Compares the report text too, so two equal maps of outcomes mean that the parts agree
    // character for character.
    bool operator==(const Outcome &) const = default;
};

// A target's part as its report page shows it: from its heading to its section footer line.
std::string writtenPart(const Job &job, const Target &target)
{
    // A target without a report page or an anchor has no part, and gives an empty string. So does
    // a page file that can't be opened, since nothing is then found in it.
    if (target.reportPage < 0 || target.anchorId.isEmpty())
        return {};
    StrStoreW name;
    job.reports_GetFilename(name, target.reportPage, 0);
    std::ifstream in(utf16ToUtf8(name.view()), std::ios::binary);
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t begin = page.find("id=\"" + utf16ToUtf8(target.anchorId.view()) + "\"");
    if (begin == std::string::npos)
        return {};
    // The id stands after the start of its heading, so the start is searched backwards from it.
    // Without a footer line after the id, the part runs to the end of the page.
    const size_t start = page.rfind("<h3", begin);
    const size_t end = page.find("<p class=\"reportfooter\">", begin);
    return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Keyed by the target's text, so that runs over the same files can be compared. Folders and empty
// places in the list are left out.
std::map<std::string, Outcome> outcomes(const Job &job)
{
    std::map<std::string, Outcome> result;
    for (uint32_t i = 0; i < job.targets->getCount(); ++i) {
        const Target *target = job.targets->getAt(i);
        if (target == nullptr || target->isFolder())
            continue;
        std::string part = writtenPart(job, *target);
        // The anchor id is unique per target object; the rest must not differ.
        const std::string anchor = utf16ToUtf8(target->anchorId.view());
        // The check for an empty anchor is needed because an empty string is found at position 0
        // every time, and the loop would never end.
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
    // Five of these are validated: the four pages in site and sub, and the style sheet. notes.txt
    // is the one excluded. Two of the five are bad; the bad page under _private would make it
    // three if that folder were entered.
    const std::vector<std::pair<std::string, const char *>> pages = {
        {"site/index.html", kCleanPage},
        {"site/a.html", kBadPage},
        {"site/sub/b.html", kBadPage},
        {"site/sub/c.htm", kCleanPage},
        {"site/style.css", "p { color: red; }\n"},
        {"site/notes.txt", "not a page"},
        {"site/_private/d.html", kBadPage}};
    for (const auto &[name, text] : pages) {
        std::filesystem::create_directories(
            std::filesystem::path(m_folder.file(name)).parent_path());
        m_folder.write(name, text);
    }
    Job::TargetList list;
    Target *folder = addFolder(list, m_folder.file("site"));
    LogLines log;
    const BatchRunSummary summary = run(list, 2, log);

    const std::vector<std::string> order = {"Begin processing at ",
                                            "1 initial target to process.",
                                            "Expanding any folder targets into file targets...",
                                            "Expanding folder target \"",
                                            "Finished expanding folders in ",
                                            "Processing targets...",
                                            "Validating: \"",
                                            "5 targets validated, ",
                                            "End processing at ",
                                            "Total processing time was ",
                                            "-----------",
                                            "Processing complete."};
    // Each search starts at the line where the last step was found, which is what checks the
    // order. A missing step leaves the position alone, so the later steps are still checked.
    int at = 0;
    for (const std::string &step : order) {
        const int found = log.indexOf(step, at);
        EXPECT_GE(found, 0) << "missing or out of order: " << step;
        if (found >= 0)
            at = found;
    }
    EXPECT_NE(log.indexOf("5 file targets added, 1 excluded."),
              -1); // the text file; _private skipped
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
        // Counting from 100 gives every name three digits, p100 to p139, so sorting by name keeps
        // the order of the list.
        const std::string name = "p" + std::to_string(100 + i) + ".html";
        // Every third page from the first is bad: 0, 3, up to 39, which makes 14 of the 40. The
        // totals expected below follow from this.
        m_folder.write(name, i % 3 == 0 ? kBadPage : kCleanPage);
        files.push_back(m_folder.file(name));
    }
    m_program.batchWizard->Flags40 |= 0x10; // report pages
    m_program.batchWizard->ReportsPerPage = 4;
    std::map<std::string, Outcome> first;
    // The round with one worker must come first, as it fills the results that the round with eight
    // is compared with.
    for (int workers : {1, 8}) {
        Job::TargetList list;
        for (const std::string &file : files)
            addFile(list, file);
        LogLines log;
        std::map<std::string, Outcome> seen;
        // The callback takes the pages and report parts from the run's job. The error and warning
        // counts it copies are replaced below by those of the listed targets.
        const BatchRunSummary summary = run(
            list, workers, log, [&](const std::shared_ptr<Job> &job) { seen = outcomes(*job); });
        // The counts went back into the listed targets (the run's own copies gave them up).
        for (uint32_t i = 0; i < list.getCount(); ++i)
            if (const Target *target = list.getAt(i)) {
                // at() throws for an unknown key, so a listed target that the job did not have
                // fails the test instead of adding an empty outcome.
                Outcome &outcome = seen.at(utf16ToUtf8(target->text.view()));
                outcome.errors = target->errors;
                outcome.warnings = target->warnings;
            }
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
            // Reports 1 to 4 are on page 1, 5 to 8 on page 2, 9 to 12 on page 3, and 13 and 14 on
            // page 4. The last file is bad and comes 14th.
            EXPECT_EQ(seen.at(files[39]).page, 4);       // the 14th report, four a page
            EXPECT_TRUE(seen.at(files[1]).part.empty()); // no report without problems
            EXPECT_GT(bad.errors, 0);
            EXPECT_EQ(seen.at(files[1]).errors, 0);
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
    // The workers use these three through references in the lambda below, so they must last until
    // the run has been joined.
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
        // Waits until a target is really being processed; a stop before that would not test a stop
        // in the middle of the work.
        ASSERT_TRUE(changed.wait_for(lock, kDeadline, [&] { return started >= 1; }));
    }
    control.stop();
    // The targets wait on this test's own condition variable, which the control knows nothing
    // about. Without this call they would look at the stopped job only by chance or at their
    // deadline.
    changed.notify_all();
    ASSERT_TRUE(control.waitForEnd(kDeadline));
    control.join();
    host.finishLog();
    EXPECT_EQ(log.count("*** Processing aborted due to problem or by user request. ***"), 2u)
        << "the line and its repeat among the important messages";
    EXPECT_NE(log.indexOf("End processing at "), -1);
    EXPECT_NE(log.indexOf("Processing aborted."), -1);
    EXPECT_EQ(log.indexOf("Processing complete."), -1) << "a stopped run is not complete";
    // Two workers can hold two targets at the moment of the stop, and the rest of the six must
    // never start.
    EXPECT_LE(started, 2); // the queue was emptied: no target started after the stop
    EXPECT_TRUE(control.lastSummary().runFlags & BatchRunControl::kStop);
    EXPECT_FALSE(control.lastSummary().runFlags & BatchRunControl::kListUpdated);
    // A second run starts from a clear flag word.
    Job::TargetList empty;
    // The same control is used again, with an empty list. Its last summary then describes this
    // run, so a stop bit left over from the first would show.
    BatchRunControl::Request again;
    again.windowTargets = &empty;
    ASSERT_TRUE(control.start(std::move(again)));
    ASSERT_TRUE(control.waitForEnd(kDeadline));
    control.join();
    EXPECT_FALSE(control.lastSummary().runFlags & BatchRunControl::kStop);
}

TEST_F(BatchRun, StopWhileLinksAreCheckedEndsTheWaitAndReportsWhatWasChecked)
{
    HeldLinkSite site(m_folder);
    m_program.batchWizard->Flags40 |= 0x20;   // check links
    m_program.batchWizard->Flags40 &= ~0x10u; // the report on one page
    m_program.batchWizard->Flags2 |= 0x40;    // the Master Link Report
    Job::TargetList list;
    addFile(list, site.page());
    LogLines log;
    HeadlessHost host([&log](const std::u16string &line) { log.add(line); });
    BatchRunControl control(host);
    BatchRunControl::Request request;
    request.windowTargets = &list;
    request.workers = 2;
    ASSERT_TRUE(control.start(std::move(request)));
    // Both waits are needed before the stop: the log line shows that the run has reached its wait
    // for the checker, and the site confirms that links are being held.
    ASSERT_TRUE(log.waitFor("Waiting for the link checker to finish (this could take awhile)..."));
    ASSERT_TRUE(site.waitUntilHeld(kDeadline));
    control.stop(); // what the window's Stop does
    // The held answers would keep the checker busy for the library's 30 s time-out; short of
    // that, a loaded machine gets all the room there is.
    ASSERT_TRUE(control.waitForEnd(std::chrono::seconds(25)));
    control.join();
    host.finishLog();
    const BatchRunSummary summary = control.lastSummary();
    EXPECT_TRUE(summary.runFlags & BatchRunControl::kStop);
    // The line belongs to a wait that ended by itself; here the stop cut it short.
    EXPECT_EQ(log.indexOf("Finished link checking in "), -1);
    EXPECT_EQ(log.count("*** Processing aborted due to problem or by user request. ***"), 2u);
    // What was checked is counted and reported: the missing file and the 404; the held links
    // are not bad.
    EXPECT_EQ(summary.badLinkTotal, 2);
    EXPECT_EQ(summary.docsWithBadLinks, 1);
    const std::string report = readFile(m_folder.file("report.html"));
    EXPECT_NE(report.find("Bad Links (2)"), std::string::npos) << report;
    EXPECT_NE(report.find(site.url("/missing")), std::string::npos);
    EXPECT_NE(report.find("gone.html"), std::string::npos);
    // The search takes the address together with the markup that follows it in a Master Link
    // Report entry, so a mention of the address elsewhere in the report doesn't fail the test.
    for (int i = 1; i <= HeldLinkSite::kHeld; ++i)
        EXPECT_EQ(report.find(site.url("/held" + std::to_string(i)) +
                              "#a</a><span class=\"mlr_linkedfrom\">"),
                  std::string::npos)
            << "a held link is not among the bad ones";
    EXPECT_NE(log.indexOf("Report file(s) successfully written."), -1);
}

TEST_F(BatchRun, TargetsThatCannotBeReadGetTheirProblemLineAndTheRunGoesOn)
{
    m_folder.write("good.html", kCleanPage);
    // The length is given because the text holds a NUL byte; without it the string would end after
    // "<p>a". The 30 bytes are 16 for the first line and 14 for the second, with the NUL, the two
    // bytes that are not valid UTF-8 and the newline.
    m_folder.write("nul.html", std::string("<!DOCTYPE html>\n<p>a\0b \xff\xfe</p>\n", 30));
    // Opening a FIFO for reading normally blocks until someone writes to it, and nobody does here.
    // The run must report it as a problem and not hang a worker.
    ASSERT_EQ(::mkfifo(m_folder.file("page.html").c_str(), 0600), 0);
    // The link's target is never created, so the name exists in the folder but leads nowhere.
    ASSERT_EQ(::symlink(m_folder.file("gone.html").c_str(), m_folder.file("dangling.html").c_str()),
              0);
    std::filesystem::create_directory(m_folder.file("dir.html"));
    Job::TargetList list;
    for (const char *name :
         {"good.html", "nul.html", "page.html", "dangling.html", "missing.html", "dir.html"})
        addFile(list, m_folder.file(name));
    LogLines log;
    const BatchRunSummary summary = run(list, 3, log);
    for (const char *name : {"page.html", "dangling.html", "missing.html", "dir.html"})
        EXPECT_NE(log.indexOf(std::string("*** A problem occurred processing the target \"") +
                              m_folder.file(name) + "\". Details: "),
                  -1)
            << name;
    // The FIFO, the dangling link, the missing file and the folder fail. nul.html counts as
    // validated in spite of its bytes, and four failures don't keep the run from being complete.
    EXPECT_EQ(summary.failed, 4);
    EXPECT_EQ(summary.validated, 2);
    EXPECT_NE(log.indexOf("Processing complete."), -1);
}

TEST_F(BatchRun, AReportFileThatCannotBeWrittenStopsTheRunBeforeTheTargets)
{
    m_folder.write("a.html", kCleanPage);
    // None of the folders in this path is created, so the report can't be opened for writing.
    m_program.batchWizard->htmlReportFile.setString(
        utf8ToUtf16(m_folder.file("no/such/folder/report.html")).c_str());
    Job::TargetList list;
    addFile(list, m_folder.file("a.html"));
    LogLines log;
    const BatchRunSummary summary = run(list, 1, log);
    EXPECT_NE(log.indexOf("Cannot write to the report file \"" +
                          m_folder.file("no/such/folder/report.html") +
                          "\". Does the folder path exist?"),
              -1);
    // The missing phase line shows that the run ended before any target was taken, which the count
    // of 0 validated confirms.
    EXPECT_EQ(log.indexOf("Processing targets..."), -1);
    EXPECT_NE(log.indexOf("Processing aborted."), -1);
    EXPECT_EQ(log.indexOf("Processing complete."), -1);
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
    // a, b and c took slots 0, 1 and 2, and taking a freed slot 0. d goes there, so it is handed
    // out before b and c although it was queued last, and the queue still has 3 slots at the end.
    job.queueForDLL(&d, false);
    EXPECT_EQ(job.readyCount.load(), 3);
    EXPECT_EQ(job.takeNextDLLJob(), &d);
    EXPECT_EQ(job.takeNextDLLJob(), &b);
    EXPECT_EQ(job.takeNextDLLJob(), &c);
    EXPECT_EQ(job.readyQueueSlots(), 3u);
    // Tickets follow the order of queueing, not of the slots.
    EXPECT_LT(a.runTicket, b.runTicket);
    // d was taken before c, yet its ticket is the higher one.
    EXPECT_LT(c.runTicket, d.runTicket);
    // An empty queue after the end of the work: none, at once.
    job.abort();
    EXPECT_EQ(job.takeNextDLLJob(), nullptr);
}
