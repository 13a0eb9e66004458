/*
 * Runs whole batch jobs with a script file of hook functions and checks what the hooks saw,
 * changed and logged. A test writes pages into a temporary folder, hands the script text to
 * useFunctions, builds a target list and calls runScripted, which drives one run to its end and
 * returns its summary. The evidence is then the log lines, the counts in the summary and, in some
 * tests, the report on disk. Settings on the wizard and the configuration have to be in place
 * before runScripted. A test that needs the job itself passes an inspect function, which gets the
 * job after the run is over and can call its filters directly.
 */
#include "batchrunfixture.h"

#include "foundation/errorstorew.h"
#include "model/editorlinkstore.h"
#include "platform/allocationbudget.h"
#include "script/interpreterw.h"
#include "script/scriptguards.h"
#include "webserver/testwebserver.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>

namespace {

// Runs with a functions file and a hook time limit of the test's choosing.
class ScriptedRun : public BatchRun
{
protected:
    // The name is fixed, so a second call in the same test replaces the first script, and the next
    // run loads the new one. It has to come before runScripted.
    void useFunctions(const std::string &text)
    {
        m_folder.write("functions.tvs", text);
        m_program.batchWizard->userFunctionsFiles.setString(
            utf8ToUtf16(m_folder.file("functions.tvs")).c_str());
    }
    // Starts a run on two workers, waits for it and returns its summary. The list is passed on by
    // pointer and stays the caller's. Because this method returns a value, its checks must be
    // EXPECT_ and not ASSERT_, which needs a void function.
    BatchRunSummary runScripted(Job::TargetList &list, LogLines &log,
                                std::chrono::milliseconds hookLimit = Job::kDefaultHookTimeLimit,
                                std::function<void(Job &)> inspect = {})
    {
        HeadlessHost host([&log](const std::u16string &line) { log.add(line); });
        BatchRunControl control(host);
        std::shared_ptr<Job> kept;
        // Puts the time limit on the job as soon as it exists and takes a shared reference to it,
        // so that inspect still has a live job with its interpreter once the run has ended.
        control.onJobCreated = [&](const std::shared_ptr<Job> &job) {
            job->hookTimeLimit = hookLimit;
            kept = job;
        };
        BatchRunControl::Request request;
        request.windowTargets = &list;
        request.workers = 2;
        EXPECT_TRUE(control.start(std::move(request)));
        EXPECT_TRUE(control.waitForEnd(kDeadline));
        control.join();
        host.finishLog();
        // Inspection comes after the wait and the join, on the test's own thread. If no job was
        // ever created, kept is null and inspect is skipped.
        if (inspect && kept)
            inspect(*kept);
        return control.lastSummary();
    }
    // Lines holding text before the important lines are repeated at the end.
    static size_t countOnce(const LogLines &log, const std::string &text)
    {
        const std::vector<std::string> lines = log.lines();
        // Important lines appear again after this separator, so counting stops at its first
        // occurrence. Without a separator indexOf gives -1 and the whole log is counted.
        const int repeat = log.indexOf("-----------");
        const auto end = repeat >= 0 ? lines.begin() + repeat : lines.end();
        return static_cast<size_t>(std::count_if(lines.begin(), end, [&](const std::string &line) {
            return line.find(text) != std::string::npos;
        }));
    }
    // Sets a file's modification time days ago.
    static void age(const std::string &path, double days)
    {
        struct timeval now;
        gettimeofday(&now, nullptr);
        struct timeval times[2] = {now, now};
        // Entry 1 is the modification time, while entry 0, the access time, stays at now. For 10.5
        // days this takes off 10.5 * 86400 = 907200 seconds.
        times[1].tv_sec -= static_cast<time_t>(days * 86400.0);
        // A failed ASSERT_ leaves only this helper, not the test that called it.
        ASSERT_EQ(utimes(path.c_str(), times), 0);
    }
};

} // namespace

TEST_F(ScriptedRun, HooksFilterCountAndPrintOverATreeWithEveryKindOfEntry)
{
    // Of these eight, four are validated: index, a, sub/b and .svn/c. The others fall out for a
    // different reason each: age, the hook's refusal, the underscore folder and the CVS folder.
    for (const char *name :
         {"site/index.html", "site/a.html", "site/old.html", "site/skip.html", "site/sub/b.html",
          "site/.svn/c.html", "site/_private/d.html", "site/CVS/e.html"})
        m_folder.write(name, kCleanPage);
    m_folder.write("site/sub/style.css", "p { color: red; }\n");
    m_folder.write("site/sub/bad.html", kBadPage);
    m_folder.write("site/logo.png", "PNG");
    // Named like a numbered sibling of the report file set below and carrying a generator comment,
    // so that the run takes it for the output of an earlier run and leaves it out.
    m_folder.write("site/report_2.html",
                   "\xEF\xBB\xBF<!DOCTYPE html>\r\n\r\n<!-- Created by Tessaline "
                   "Professional v15.04 (15.0401). -->\r\nold report page");
    // A FIFO with a page's name. A plain open for reading would block until a writer came, so a
    // run that treated it as a page would hang until the deadline.
    ASSERT_EQ(mkfifo(m_folder.file("site/page.html").c_str(), 0600), 0);
    // The link points back at its own ancestor, so following it would expand the same tree again
    // and again.
    std::filesystem::create_directory_symlink(m_folder.file("site"),
                                              m_folder.file("site/sub/loop"));
    // Half a day over the limit of 10 set below. The log prints two decimals, so the expected
    // "10.50" holds as long as the run gets to the file within about seven minutes (0.005 days is
    // 432 seconds).
    age(m_folder.file("site/old.html"), 10.5);
    m_program.batchWizard->htmlReportFile.setString(
        utf8ToUtf16(m_folder.file("site/report.html")).c_str());
    m_program.batchWizard->Flags40 |= 0x200; // verbose: the entries' lines
    // The counters are script globals: set when the functions load, raised in the filter and
    // processed hooks and printed by the closing hooks. The final numbers come out right only if
    // all hooks share one set of globals and no increment is lost between the two workers.
    useFunctions(
        "function onFunctionsLoad() { $seen = 0; $count = 0;"
        " ProgressMessage(\"loaded on \" + $_JOB.startdate); }\n"
        "function onBeforeMainStart() { ProgressMessage(\"before main\"); }\n"
        "function onTargetExpandFolder() { ProgressMessage(\"expand [\" + $otef_folder + \"]\"); "
        "}\n"
        "function onTargetCanAdd() {\n"
        "  $seen++;\n"
        "  if (endsWithNoCase($otca_target, \"skip.html\")) { $otca_add = 0; }\n"
        "}\n"
        "function onTargetProcessed() {\n"
        "  $count++;\n"
        "  if (getValueInt(1) > 0) { ProgressMessage(\"errors in \" + CurrentTarget); }\n"
        "}\n"
        "function onFinishedMainProcessing() { ProgressMessage(\"processed \" + $count); }\n"
        "function onProcessingComplete() { ProgressMessage(\"asked \" + $seen); }\n");
    Job::TargetList list;
    Target *folder = addFolder(list, m_folder.file("site"));
    folder->flags |= Target::kSkipUnderscoreFolders;
    folder->dayLimit = 10.0;
    LogLines log;
    const BatchRunSummary summary = runScripted(list, log);

    // Pages: index, a, sub/b, sub/bad, sub/style.css, .svn/c (never skipped by name).
    EXPECT_EQ(summary.validated, 6);
    EXPECT_EQ(log.count("Successfully loaded the functions file"), 1u);
    EXPECT_EQ(log.count("User: loaded on "), 1u);
    EXPECT_EQ(log.count("User: before main"), 1u);
    EXPECT_EQ(log.count("User: expand [" + m_folder.file("site") + "]"), 1u);
    EXPECT_EQ(log.count("User: expand ["), 3u); // site, sub and .svn; never through the link
    EXPECT_EQ(log.count("User: errors in " + m_folder.file("site/sub/bad.html")), 1u);
    EXPECT_EQ(log.count("User: errors in "), 1u);
    EXPECT_EQ(log.count("User: processed 6"), 1u);
    // Every candidate page and folder reached the filter: the report files too, the FIFO and
    // the image never; skip.html was refused by the hook.
    EXPECT_NE(log.indexOf("Excluding file target \"skip.html\" because the full path and filename "
                          "matches an exclude string."),
              -1);
    EXPECT_NE(log.indexOf("Excluding file target \"report_2.html\" because it appears to be a "
                          "report file from a previous Batch Wizard run."),
              -1);
    EXPECT_NE(log.indexOf("Excluding file target \"old.html\" because it's too old (10.50 days "
                          "old). The limit is 10.00 days."),
              -1);
    EXPECT_NE(log.indexOf("Excluding folder target \"_private\" due to underscore"), -1);
    EXPECT_NE(log.indexOf("Excluding folder target \"CVS\" because the option is set"), -1);
    EXPECT_EQ(log.count("Added folder target \"loop\""), 0u);
    // index a old skip report_2 sub/b sub/bad style .svn/c, and the folders sub, .svn
    EXPECT_EQ(log.count("User: asked 11"), 1u);
    EXPECT_NE(log.indexOf("6 file targets added, "), -1);
    // The order of the once-per-run hooks.
    const int loaded = log.indexOf("User: loaded on ");
    const int before = log.indexOf("User: before main");
    const int finished = log.indexOf("User: processed 6");
    const int complete = log.indexOf("User: asked 11");
    // A missing line would have index -1 and could slip through this comparison, but the counts
    // checked above already require each of the four lines to be there once.
    EXPECT_TRUE(loaded < before && before < finished && finished < complete);
    EXPECT_LT(log.indexOf("Processing complete."), 0 + static_cast<int>(log.lines().size()));
    // Also fails when the closing line is missing, since no index is below -1.
    EXPECT_LT(complete, log.indexOf("Processing complete."));
}

TEST_F(ScriptedRun, AScriptWithoutHooksChangesNothing)
{
    m_folder.write("p/a.html", kCleanPage);
    m_folder.write("p/b.html", kBadPage);
    useFunctions("// nothing but a comment\n");
    Job::TargetList list;
    addFolder(list, m_folder.file("p"));
    LogLines log;
    // Verbose as in the first test, so the missing hook lines are looked for in the fuller log.
    m_program.batchWizard->Flags40 |= 0x200;
    const BatchRunSummary summary = runScripted(list, log);
    EXPECT_EQ(summary.validated, 2);
    EXPECT_EQ(log.count("Executing user function "), 0u);
    EXPECT_EQ(log.count("An error occurred in the "), 0u);
}

TEST_F(ScriptedRun, ExpandFolderHookRedirectsOrClearsTheFolder)
{
    m_folder.write("one/a.html", kCleanPage);
    m_folder.write("two/b.html", kCleanPage);
    m_folder.write("two/c.html", kCleanPage);
    const std::string two = m_folder.file("two");
    // Folder "one" is sent to "two", and any other name is cleared. The name the hook returns must
    // not go through the hook again: "two" does not end in "one", so a second call would clear it
    // and no page would be found.
    useFunctions("function onTargetExpandFolder() {\n"
                 "  if (endsWithCase($otef_folder, \"one\")) { $otef_folder = \"" +
                 two +
                 "\"; }\n"
                 "  else { unset($otef_folder); }\n"
                 "}\n");
    Job::TargetList list;
    addFolder(list, m_folder.file("one"));
    // This folder is not created. The hook clears its name too, so the message has to show an
    // empty name and not this path, which proves that the hook's value was used.
    addFolder(list, m_folder.file("three"));
    LogLines log;
    const BatchRunSummary summary = runScripted(list, log);
    EXPECT_EQ(summary.validated, 2); // b and c, through "one"
    EXPECT_NE(log.indexOf("Expanding folder target \"" + two + "\"..."), -1);
    EXPECT_NE(log.indexOf("Can't expand folder target \"\". Does it exist?"), -1);
}

// A link inside the folder a hook named in place of the target's stays inside: it was judged
// against the target's own folder and skipped as leading out.
TEST_F(ScriptedRun, ALinkInsideARedirectedFolderIsChecked)
{
    m_folder.write("one/a.html", kCleanPage);
    m_folder.write("two/b.html", kCleanPage);
    const std::string two = m_folder.file("two");
    // The link's target is relative, so it resolves beside the link, to two/b.html.
    ASSERT_EQ(::symlink("b.html", (two + "/inside.html").c_str()), 0);
    useFunctions("function onTargetExpandFolder() { $otef_folder = \"" + two + "\"; }\n");
    Job::TargetList list;
    addFolder(list, m_folder.file("one"));
    LogLines log;
    const BatchRunSummary summary = runScripted(list, log);
    // The link is a target of its own, so one file reached under two names counts twice.
    EXPECT_EQ(summary.validated, 2); // b and the link to it
    EXPECT_EQ(log.count("it leads out of the folder target"), 0u);
}

TEST_F(ScriptedRun, FailingHooksReportTheirErrorAndTheDefaultsApply)
{
    for (const char *name : {"p/a.html", "p/b.html", "p/c.html"})
        m_folder.write(name, kCleanPage);
    // The filter loops for ever and the expansion hook has an error in its body: each call logs
    // its error line and the run goes on.
    useFunctions("function onTargetCanAdd() { while (1) { } }\n"
                 "function onTargetExpandFolder() { $otef_folder = $undefinedVariable; }\n");
    Job::TargetList list;
    addFolder(list, m_folder.file("p"));
    LogLines log;
    // Each of the three filter calls uses up its full 100 ms before it is cut off. The page is
    // then accepted as if there were no hook, and the folder keeps its own name, so all three
    // pages are still validated.
    BatchRunSummary summary = runScripted(list, log, std::chrono::milliseconds(100));
    EXPECT_EQ(summary.validated, 3);
    // countOnce is needed because error lines come again after the separator, where a plain count
    // would include the repeats.
    EXPECT_EQ(countOnce(log, "An error occurred in the onTargetCanAdd() user function: 2025060107: "
                             "script ran past its time limit"),
              3u);
    EXPECT_EQ(countOnce(log, "An error occurred in the onTargetExpandFolder() user function: "),
              1u);
    EXPECT_TRUE(summary.ranToEnd);
    EXPECT_FALSE(summary.exceptionEnded);

    // The processed hook recurses without end: the nesting limit ends each call. It runs under
    // the usual time limit, so that a slow (sanitized, loaded) build reaches the nesting limit
    // before the clock instead of now and then failing on time.
    useFunctions("function onTargetProcessed() { onTargetProcessed(); }\n");
    Job::TargetList again;
    addFolder(again, m_folder.file("p"));
    LogLines recursionLog;
    summary = runScripted(again, recursionLog);
    EXPECT_EQ(summary.validated, 3);
    EXPECT_EQ(countOnce(recursionLog, "An error occurred in the onTargetProcessed() user function: "
                                      "2025060105: "),
              3u);
    EXPECT_TRUE(summary.ranToEnd);
    EXPECT_FALSE(summary.exceptionEnded);
}

TEST_F(ScriptedRun, AFunctionsFileThatDoesNotLoadStopsTheRun)
{
    m_folder.write("p/a.html", kCleanPage);
    // Two ways to fail: a script that does not parse and, standing behind the empty text, a path
    // to a file that was not written. Both have to end in the same way, with one error and no page
    // validated.
    for (const std::string &text :
         {std::string("function onFunctionsLoad() { $a = ; ? }\n"), std::string()}) {
        if (text.empty())
            m_program.batchWizard->userFunctionsFiles.setString(
                utf8ToUtf16(m_folder.file("missing.tvs")).c_str());
        else
            useFunctions(text);
        Job::TargetList list;
        addFolder(list, m_folder.file("p"));
        LogLines log;
        const BatchRunSummary summary = runScripted(list, log);
        EXPECT_EQ(summary.validated, 0);
        EXPECT_EQ(countOnce(log, "Cannot properly initialize the user functions file(s) \""), 1u);
        EXPECT_EQ(countOnce(log, "ERROR: "), 1u);
        EXPECT_TRUE(summary.runFlags & BatchRunControl::kNoReport);
        EXPECT_EQ(log.count("Processing aborted."), 1u);
    }
}

TEST_F(ScriptedRun, JobVariableLinkCheckAndFilterDefaults)
{
    m_folder.write("p/a.html", kCleanPage);
    // The option asks for link checks and the script sets linkcheck to 0 while loading, so the two
    // disagree on purpose and the inspection below can tell which one wins.
    m_program.batchWizard->Flags40 |= 0x20; // check links
    useFunctions(
        "function onFunctionsLoad() { $_JOB.linkcheck = 0; $_JOB.openineditor[] = \"\"; }\n"
        "function onTargetCanAdd() { unset($otca_add); }\n"
        "function onLinkCanLinkCheck() {\n"
        "  if (endsWithCase($olclc_link, \".gif\")) { $olclc_check = 0; }\n"
        "  else { $olclc.useragent = \"Agent/1\"; }\n"
        "}\n");
    m_program.batchWizard->Flags40 &= ~0x200u;
    Job::TargetList list;
    addFolder(list, m_folder.file("p"));
    LogLines log;
    // The run is over, but the job still has its loaded script, so canAddTarget and canLinkCheck
    // below call the hooks directly with made-up targets and links.
    const BatchRunSummary summary =
        runScripted(list, log, Job::kDefaultHookTimeLimit, [&](Job &job) {
            // The script's 0 holds against the option.
            EXPECT_EQ(job.linkCheckValue(), 0);
            StrStoreW text;
            EXPECT_TRUE(job.getJobVariable(u"linkcheck", text));
            EXPECT_EQ(text.view(), u"0");
            EXPECT_TRUE(job.getJobVariable(u"report.filenameext", text));
            // An unknown name gives false, which sets it apart from a known variable whose text
            // may be empty.
            EXPECT_FALSE(job.getJobVariable(u"report.nothing", text));
            job.setJobVariable(u"report.footer", u"<p>f</p>");
            EXPECT_TRUE(job.getJobVariable(u"report.footer", text));
            EXPECT_EQ(text.view(), u"<p>f</p>");
            // An unset otca_add accepts; the default filter still runs first.
            job.setJobStringList(Job::kExcludeList, u"*.txt");
            EXPECT_TRUE(job.canAddTarget(StrStoreW(u"/x/a.html")));
            EXPECT_TRUE(job.canAddTarget(StrStoreW(u"/x/a.txt"))); // the hook accepts all
            // The link filter: the hook's refusal, and its values attached to an accepted link.
            EditorLinkStore_Main gif, page;
            gif.url.setString(u"http://example.test/a.gif");
            page.url.setString(u"http://example.test/a.html");
            EXPECT_FALSE(job.canLinkCheck(gif));
            EXPECT_FALSE(gif.flags & EditorLinkStore_Main::kAcceptedByFilter);
            EXPECT_TRUE(job.canLinkCheck(page));
            EXPECT_TRUE(page.flags & EditorLinkStore_Main::kAcceptedByFilter);
            // Has to be an ASSERT_, since building a string from a null pointer in the next line
            // would be undefined. It is allowed here because the lambda returns nothing.
            ASSERT_NE(page.getUserAgent(), nullptr);
            EXPECT_EQ(std::u16string(page.getUserAgent()), u"Agent/1");
        });
    EXPECT_EQ(summary.validated, 1);
}

TEST_F(ScriptedRun, DestructiveBuiltinsFollowTheConfigurationFlag)
{
    m_folder.write("p/a.html", kCleanPage);
    useFunctions("function onFunctionsLoad() {\n"
                 "  ProgressMessage(\"destructive \" + isDestructiveFunctionsEnabled);\n"
                 "}\n");
    for (const bool allowed : {false, true}) {
        // Reset at the start of each pass, so the result depends neither on the pass before nor on
        // what the configuration started with. Only the allowed pass then turns it on.
        vyxFn.VyxSetFlag(m_config, vyx::kCfgFlagsScriptDestructive, 0xFFFFFFFF, 0);
        if (allowed)
            vyxFn.VyxSetFlag(m_config, vyx::kCfgFlagsScriptDestructive, 1, 1);
        Job::TargetList list;
        addFolder(list, m_folder.file("p"));
        LogLines log;
        runScripted(list, log);
        EXPECT_EQ(log.count(allowed ? "User: destructive 1" : "User: destructive 0"), 1u);
    }
}

TEST_F(ScriptedRun, ReportHooksChangeTheFooterTheOpeningAndTheLinkRows)
{
    TestWebServer server;
    server.route("/keep.html",
                 [](const TestWebServer::Request &) { return TestWebServer::text("<p>k</p>"); });
    const std::string keep = server.url("/keep.html").toStdString();
    const std::string drop = server.url("/drop.html").toStdString(); // not found
    // One good link and the same bad link twice. The duplicate matters: the hook is asked per row
    // and not per address, so three calls are expected.
    m_folder.write("p/a.html", "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                               "<title>t</title></head><body><p><a href=\"" +
                                   keep +
                                   "\">k</a> "
                                   "<a href=\"" +
                                   drop + "\">d</a> <a href=\"" + drop +
                                   "\">d</a>"
                                   "</p></body></html>\n");
    m_folder.write("p/b.html", kCleanPage);
    m_folder.write("foot.html", "<p>Footer $CURRENTDATE</p>\n");
    m_program.batchWizard->reportFooter.setString(utf8ToUtf16(m_folder.file("foot.html")).c_str());
    // Check links; link tables for every page with good and bad links; open the report.
    m_program.batchWizard->Flags40 |= 0x20 | 0x100 | 0x80 | 0x80000 | 0x10000;
    m_program.batchWizard->Flags40 &= ~0x10u; // one report page
    // The second onBeforeReportOpen runs last and decides.
    useFunctions(
        "function onFunctionsLoad() { $rows = 0; }\n"
        "function onReportFooterLoaded() {\n"
        "  $_JOB.report.footer = \"<div id=\\\"mine\\\">\" + $_JOB.report.footer + \"</div>\";\n"
        "}\n"
        "function onLinkReportAdding() {\n"
        "  $rows = $rows + 1;\n"
        "  if (endsWithCase($olra_link, \"drop.html\")) { $olra_add = 0; }\n"
        "}\n"
        "function onBeforeReportOpen() { $obro_open = 1; }\n"
        "function onBeforeReportOpen() {\n"
        "  ProgressMessage(\"rows \" + $rows + \", \" + $olra_linktype + \", \" + $obro_open);\n"
        "  $obro_open = 0;\n"
        "}\n");
    Job::TargetList list;
    addFolder(list, m_folder.file("p"));
    LogLines log;
    const BatchRunSummary summary = runScripted(list, log);
    EXPECT_EQ(summary.validated, 2);
    EXPECT_EQ(log.count("An error occurred in the "), 0u);
    EXPECT_EQ(log.count("User: rows 3, a href, 1"), 1u) << "every selected row asked once";
    // The option to open the report is on in the flags. This wording therefore comes from the
    // hook's final 0.
    EXPECT_EQ(countOnce(log, "Report file(s) successfully written. The option to automatically "
                             "open the report is not enabled."),
              1u);
    const std::string report = readFile(m_folder.file("report.html"));
    EXPECT_NE(report.find("<div id=\"mine\"><p>Footer "), std::string::npos) << report;
    EXPECT_EQ(report.find("$CURRENTDATE"), std::string::npos);
    const size_t table = report.find("<table class=\"linkcheck\">");
    ASSERT_NE(table, std::string::npos) << report;
    // Cut down to the first link table, because the dropped address may well stand elsewhere in
    // the report, for example in the listing of the page.
    const std::string rows = report.substr(table, report.find("</table>", table) - table);
    EXPECT_NE(rows.find(keep), std::string::npos) << rows;
    EXPECT_EQ(rows.find(drop), std::string::npos) << rows;
    // Three rows less the two the hook refused leave 1. Refusals by the hook are not added to the
    // excluded number, which stays 0.
    EXPECT_NE(rows.find("0 excluded, 1 in this link report"), std::string::npos) << rows;
}

TEST_F(ScriptedRun, AScriptMovesTheReportOnlyWhenItMayWriteFiles)
{
    m_folder.write("p/a.html", kCleanPage);
    const std::string moved = m_folder.file("moved.html");
    useFunctions("function onBeforeMainStart() { $_JOB.report.filename = \"" + moved + "\"; }\n");
    m_program.batchWizard->Flags40 &= ~0x10u; // one report page, written under report.filename
    // The refused pass has to come first. The allowed pass leaves moved.html behind, and the check
    // that it does not exist would then fail.
    for (const bool allowed : {false, true}) {
        vyxFn.VyxSetFlag(m_config, vyx::kCfgFlagsScriptDestructive, 0xFFFFFFFF, 0);
        if (allowed)
            vyxFn.VyxSetFlag(m_config, vyx::kCfgFlagsScriptDestructive, 1, 1);
        // Removes what the pass before wrote, so an old report cannot pass for a new one. Removing
        // a file that is not there only returns false.
        std::filesystem::remove(m_folder.file("report.html"));
        Job::TargetList list;
        addFolder(list, m_folder.file("p"));
        LogLines log;
        runScripted(list, log);
        EXPECT_EQ(std::filesystem::exists(moved), allowed);
        // Relies on readFile giving an empty string for a missing file, which is the state when
        // the report went to the other path.
        EXPECT_EQ(readFile(m_folder.file("report.html")).empty(), allowed)
            << "the checked file is written only when the report stays";
        EXPECT_EQ(countOnce(log, "The user functions changed the report file's name or extension; "
                                 "the report stays at \"" +
                                     m_folder.file("report.html") + "\""),
                  allowed ? 0u : 1u);
    }
}

// What the run writes into the hooks' variables is the scripts' memory, and what it takes out
// is no longer: a hook that drops a large input, or hands a large value on with the link,
// leaves the count where it was, so the limit neither fades nor closes in over a long run.
TEST_F(ScriptedRun, HookInputsAndOutputsKeepTheMemoryCountSteady)
{
    if (!AllocationBudget::kCountsOperatorNew)
        GTEST_SKIP() << "the sanitizers' allocator replaces the counting operator new";
    m_folder.write("p/a.html", kCleanPage);
    // $big: a string of a million characters (2 MB).
    useFunctions(
        "function onFunctionsLoad() {\n"
        "  $big = \"0123456789abcdef\"; $i = 0; while ($i < 16) { $big = $big + $big; $i++; }\n"
        "}\n"
        "function onTargetCanAdd() { unDefine(\"otca_target\"); }\n"
        "function onLinkCanLinkCheck() { $olclc.useragent = \"Agent/1\"; $olclc.data = $big; }\n");
    // Far below the 80 MB that 40 links would pile up if what they take out stayed counted.
    constexpr size_t kLimit = size_t(32) << 20;
    constexpr int kCalls = 40;
    // 1 MB is half of one $big or one path below, so even a single value left in the count, or
    // taken off twice, goes beyond it.
    constexpr int64_t kSlack = int64_t(1) << 20;
    Job::TargetList list;
    addFolder(list, m_folder.file("p"));
    LogLines log;
    runScripted(list, log, Job::kDefaultHookTimeLimit, [&](Job &job) {
        // Lowered only now, so the run itself had the usual limit. With $big already counted,
        // about fifteen more 2 MB values would reach 32 MB, and the hook would fail long before
        // the fortieth call.
        job.hookMemoryLimit = kLimit;
        // Measured after the run, with the script's globals in place, so that later differences
        // come only from the calls below.
        const int64_t start = job.interpreter->getMemoryHeld();
        EXPECT_GT(start, 2 << 20) << "$big is counted";
        int withValues = 0;
        for (int i = 0; i < kCalls; ++i) {
            // Made anew in each round, so the values a link took go away with it and do not pile
            // up in the test.
            EditorLinkStore_Main link;
            link.url.setString(u"http://example.test/a.html");
            EXPECT_TRUE(job.canLinkCheck(link));
            withValues += link.getUserAgent() != nullptr ? 1 : 0;
        }
        EXPECT_EQ(withValues, kCalls) << "every call of the hook ran to its end";
        EXPECT_FALSE(job.hookError->hasError()) << utf16ToUtf8(job.hookError->getText().view());
        // The check works both ways: values not taken off would push the count up by about 80 MB,
        // and values taken off twice would pull it below the start.
        EXPECT_NEAR(job.interpreter->getMemoryHeld(), start, kSlack) << "values the links took";
        // A path of 1048576 characters, 2 MB as hook input. The hook drops the variable itself, so
        // the run's own clean-up finds nothing left and must not take the amount off a second
        // time.
        const StrStoreW path(std::u16string(size_t(1) << 20, u'x'));
        for (int i = 0; i < kCalls; ++i)
            EXPECT_TRUE(job.canAddTarget(path));
        EXPECT_NEAR(job.interpreter->getMemoryHeld(), start, kSlack) << "inputs the hook dropped";
    });
}
