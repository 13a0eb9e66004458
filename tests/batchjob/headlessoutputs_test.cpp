// What the real program's headless batch command writes: its report pages, stylesheet copy, log
// and summary go only where nothing is or where an earlier run wrote them, never through a
// symbolic link, never over a file the run reads, and never readable by more people than the
// files they copy.
#include "batchjob/headlessbatch.h"
#include "headlessrun.h"
#include "support/smalldisk.h"
#include "support/tempfolder.h"
#include "testpages.h"
#include "testpaths.h"
#include "webserver/testwebserver.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <string>
#include <vector>

namespace {

// A site of pages p0.html ... in folder/name, each with an error.
void writeSite(const TempFolder &folder, const std::string &name, int pages)
{
    for (int i = 0; i < pages; ++i)
        folder.write(name + "/p" + std::to_string(i) + ".html", kBadPage);
}

// A run over folder/site with one target a report page, the report at folder/report.
Finished runReport(const TempFolder &folder, const std::string &site, const std::string &report,
                   const QStringList &more = {})
{
    return runBatch(QStringList{"-b", q(folder.file(site)), "--no-settings", "--per-page", "1",
                                "--report", q(folder.file(report))} +
                        more,
                    folder.file("settings"));
}

mode_t modeOf(const std::string &path)
{
    struct stat status
    {
    };
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The run killed with SIGKILL at the step-th step of its work on files that calls names
// (stepkill.c), just before or just after it; onto: only renames onto that path count.
RunSetting killedAt(long step, const char *calls, const char *when, const std::string &onto = {})
{
    RunSetting setting = preloaded(STEPKILL_LIBRARY_PATH, {{"STEPKILL_AT", QString::number(step)},
                                                           {"STEPKILL_CALLS", calls},
                                                           {"STEPKILL_WHEN", when}});
    if (!onto.empty())
        setting.environment.emplace_back("STEPKILL_TO", q(onto));
    return setting;
}

// The lines a run says when it leaves an output of its own as it is.
bool refusesAnOutput(const std::string &output)
{
    for (const char *line : {"can't write", "Not writing", "Not copying", "Cannot write"})
        if (contains(output, line))
            return true;
    return false;
}

// The names in folder.
std::set<std::string> namesIn(const std::string &folder)
{
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace

// A symbolic link planted where an output goes led the run to write into the file it leads
// to; an empty file, or a file of the user's, at such a name was written over.
TEST(HeadlessOutputs, AnythingButTheRunsOwnFileInAnOutputsPlaceIsLeftAsItIs)
{
    enum class There { Link, Empty, UsersFile };
    struct Case
    {
        const char *name;
        const char *file; // in out/
        There there;
        QStringList more; // out/ and the stylesheet are given as %1 and %2
        std::string line; // %1 stands for out/
    };
    const std::vector<Case> cases = {
        {"link at a numbered page",
         "r1.html",
         There::Link,
         {},
         "*** Not writing report file \"%1r1.html\""},
        {"link at the report",
         "r.html",
         There::Link,
         {},
         "Cannot write to the report file \"%1r.html\". A file of that name is there"},
        {"link at the stylesheet copy",
         "r.css",
         There::Link,
         {"--css", "%2"},
         "Not copying external CSS file \""},
        {"link at the log",
         "run.log",
         There::Link,
         {"--log", "%1run.log"},
         "can't write the log file \"%1run.log\": a file of that name is there"},
        {"link at the summary",
         "sum.json",
         There::Link,
         {"--summary-json", "%1sum.json"},
         "can't write the summary file \"%1sum.json\": a file of that name is there"},
        {"empty file at a numbered page",
         "r2.html",
         There::Empty,
         {},
         "*** Not writing report file \"%1r2.html\""},
        {"empty file at the report",
         "r.html",
         There::Empty,
         {},
         "Cannot write to the report file \"%1r.html\""},
        {"the user's file at the log",
         "run.log",
         There::UsersFile,
         {"--log", "%1run.log"},
         "can't write the log file"},
        {"the user's file at the summary",
         "sum.json",
         There::UsersFile,
         {"--summary-json", "%1sum.json"},
         "can't write the summary file"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        TempFolder folder;
        writeSite(folder, "site", 2);
        const std::string css = folder.write("my.css", "body { color: navy; }\n");
        const std::string victim = folder.write("elsewhere/victim", "");
        const std::string out = folder.file("out/");
        const std::string placed = out + test.file;
        std::filesystem::create_directories(out);
        if (test.there == There::Link)
            ASSERT_EQ(::symlink(victim.c_str(), placed.c_str()), 0);
        else
            folder.write(std::string("out/") + test.file,
                         test.there == There::Empty ? "" : "the user's own text\n");
        const std::string before = TempFolder::read(placed);
        QStringList more;
        for (const QString &word : test.more)
            more << QString(word).replace("%1", q(out)).replace("%2", q(css));
        const Finished finished = runReport(folder, "site", "out/r.html", more);
        EXPECT_EQ(finished.code, kBatchExitCannotRun) << finished.output;
        std::string line = test.line;
        if (const size_t at = line.find("%1"); at != std::string::npos)
            line.replace(at, 2, out);
        EXPECT_TRUE(contains(finished.output, line)) << line << "\n" << finished.output;
        EXPECT_EQ(TempFolder::read(victim), "");
        EXPECT_EQ(std::filesystem::is_symlink(placed), test.there == There::Link);
        EXPECT_EQ(TempFolder::read(placed), before);
    }
}

// Links at the log's and the summary's names, both to one file, were taken for one output
// named twice, a wrong command line (exit 64). Neither is written through its link: each is a
// file that cannot be used, as a link at one of them is.
TEST(HeadlessOutputs, LinksAtTwoOutputsToOneFileAreFilesThatCannotBeUsed)
{
    TempFolder folder;
    writeSite(folder, "site", 1);
    const std::string victim = folder.write("elsewhere/victim", "");
    const std::string out = folder.file("out/");
    std::filesystem::create_directories(out);
    ASSERT_EQ(::symlink(victim.c_str(), (out + "run.log").c_str()), 0);
    ASSERT_EQ(::symlink(victim.c_str(), (out + "sum.json").c_str()), 0);
    const Finished finished =
        runReport(folder, "site", "out/r.html",
                  {"--log", q(out + "run.log"), "--summary-json", q(out + "sum.json")});
    EXPECT_EQ(finished.code, kBatchExitCannotRun) << finished.output;
    EXPECT_TRUE(contains(finished.output, "can't write the log file \"" + out + "run.log\""))
        << finished.output;
    EXPECT_EQ(TempFolder::read(victim), "");
    EXPECT_TRUE(std::filesystem::is_symlink(out + "run.log"));
    EXPECT_TRUE(std::filesystem::is_symlink(out + "sum.json"));
}

// A report's summary page (a7.html) may be another report's numbered page; a page another report
// wrote, once edited or copied with its folder, no longer had that report's list vouch for it.
// Each was written over. Where that report's list of pages is there, the run is refused before
// it begins; where the pages were copied without it, the run leaves them as they are.
TEST(HeadlessOutputs, AReportWritesOverNoPageItDidNotWrite)
{
    TempFolder folder;
    writeSite(folder, "eight", 8);
    writeSite(folder, "two", 2);
    std::filesystem::create_directories(folder.file("out"));
    ASSERT_EQ(runReport(folder, "eight", "out/a.html").code, kBatchExitProblems);
    const std::string pageSeven = TempFolder::read(folder.file("out/a7.html"));
    ASSERT_TRUE(contains(pageSeven, "[Page 7]"));
    // Report "a" is kept there (its list of pages says so): refused before the run.
    const Finished kept = runReport(folder, "two", "out/a7.html");
    EXPECT_EQ(kept.code, kBatchExitUsage) << kept.output;
    EXPECT_TRUE(contains(kept.output, "bears the name of page 7 of the report")) << kept.output;
    EXPECT_EQ(TempFolder::read(folder.file("out/a7.html")), pageSeven);
    // The pages alone, copied without their list ("cp out/* bare/"): refused by the run.
    auto copyPages = [&folder](const std::string &to) {
        std::filesystem::create_directories(folder.file(to));
        for (const auto &entry : std::filesystem::directory_iterator(folder.file("out")))
            if (!entry.path().filename().string().starts_with("."))
                std::filesystem::copy(entry.path(), folder.file(to) / entry.path().filename(),
                                      std::filesystem::copy_options::overwrite_existing);
    };
    copyPages("bare");
    const Finished named = runReport(folder, "two", "bare/a7.html");
    EXPECT_EQ(named.code, kBatchExitCannotRun) << named.output;
    EXPECT_TRUE(contains(named.output, "Cannot write to the report file \"" +
                                           folder.file("bare/a7.html") + "\". A file of that name"))
        << named.output;
    EXPECT_EQ(TempFolder::read(folder.file("bare/a7.html")), pageSeven);

    // Report "r1" writes r1.html, which report "r" would take for its page 1.
    ASSERT_EQ(runReport(folder, "two", "out/r1.html").code, kBatchExitProblems);
    std::filesystem::copy(folder.file("out"), folder.file("copy"),
                          std::filesystem::copy_options::recursive);
    folder.write("out/r1.html",
                 TempFolder::read(folder.file("out/r1.html")) + "<!-- my note -->\n");
    copyPages("bare");
    const std::string copied = TempFolder::read(folder.file("copy/r1.html"));
    for (const char *where : {"out", "copy"}) {
        SCOPED_TRACE(where);
        const Finished finished = runReport(folder, "two", std::string(where) + "/r.html");
        EXPECT_EQ(finished.code, kBatchExitUsage) << finished.output;
        EXPECT_TRUE(contains(finished.output, "would write page 1 as \"r1.html\""))
            << finished.output;
        EXPECT_FALSE(std::filesystem::exists(folder.file(std::string(where) + "/r2.html")));
    }
    const Finished bare = runReport(folder, "two", "bare/r.html");
    EXPECT_EQ(bare.code, kBatchExitCannotRun) << bare.output;
    EXPECT_TRUE(
        contains(bare.output, "*** Not writing report file \"" + folder.file("bare/r1.html")))
        << bare.output;
    EXPECT_TRUE(std::filesystem::exists(folder.file("bare/r2.html")));
    EXPECT_TRUE(contains(TempFolder::read(folder.file("out/r1.html")), "<!-- my note -->"));
    EXPECT_TRUE(contains(TempFolder::read(folder.file("bare/r1.html")), "<!-- my note -->"));
    EXPECT_EQ(TempFolder::read(folder.file("copy/r1.html")), copied);

    // The copied report's own next run says plainly what it leaves alone.
    const Finished again = runReport(folder, "two", "copy/r1.html");
    EXPECT_EQ(again.code, kBatchExitCannotRun) << again.output;
    EXPECT_TRUE(contains(again.output, "Cannot write to the report file \"" +
                                           folder.file("copy/r1.html") +
                                           "\". A file of that name is there that no earlier run "
                                           "of this report wrote, or it changed since"))
        << again.output;
    EXPECT_EQ(TempFolder::read(folder.file("copy/r1.html")), copied);
}

// A report's second and third runs into its folder replace its pages, stylesheet copy, log and
// summary as the first run left them, and nothing is refused.
TEST(HeadlessOutputs, RunsOverTheSameReportReplaceTheirOwnFiles)
{
    TempFolder folder;
    const std::string out = folder.file("out/");
    std::filesystem::create_directories(out);
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        writeSite(folder, "site", run);
        const std::string css =
            folder.write("my.css", "body { margin: " + std::to_string(run) + "px; }\n");
        const Finished finished = runReport(
            folder, "site", "out/r.html",
            {"--css", q(css), "--log", q(out + "run.log"), "--summary-json", q(out + "sum.json")});
        EXPECT_EQ(finished.code, kBatchExitProblems) << finished.output;
        const std::string log = TempFolder::read(out + "run.log");
        EXPECT_TRUE(contains(log, std::to_string(run) + " target")) << log;
        EXPECT_EQ(log.find("Not writing"), std::string::npos) << log;
        EXPECT_EQ(log.find("Not copying"), std::string::npos) << log;
        EXPECT_EQ(log.find("Begin processing"), log.rfind("Begin processing")) << log;
        EXPECT_EQ(TempFolder::read(out + "r.css"), TempFolder::read(css));
        EXPECT_TRUE(
            contains(TempFolder::read(out + "sum.json"), "\"validated\": " + std::to_string(run)));
        EXPECT_TRUE(contains(TempFolder::read(out + "r" + std::to_string(run) + ".html"),
                             "[Page " + std::to_string(run) + "]"));
    }
}

// --css with a stylesheet copy name that holds the user's own file replaced that file.
TEST(HeadlessOutputs, TheStylesheetCopyReplacesOnlyAnEarlierCopy)
{
    TempFolder folder;
    writeSite(folder, "site", 1);
    const std::string css = folder.write("my.css", "body { color: navy; }\n");
    const std::string users = folder.write("out/q.css", "/* the user's own */\n");
    const Finished refused = runReport(folder, "site", "out/q.html", {"--css", q(css)});
    EXPECT_EQ(refused.code, kBatchExitCannotRun) << refused.output;
    EXPECT_TRUE(contains(refused.output, "Not copying external CSS file \"" + css + "\" to \"" +
                                             users + "\": a file of that name is there"))
        << refused.output;
    EXPECT_EQ(TempFolder::read(users), "/* the user's own */\n");
    EXPECT_FALSE(contains(TempFolder::read(folder.file("out/q.html")), "q.css"))
        << "the pages use the built-in stylesheet";

    std::filesystem::remove(users);
    for (const char *colour : {"navy", "teal"}) {
        folder.write("my.css", std::string("body { color: ") + colour + "; }\n");
        const Finished copied = runReport(folder, "site", "out/q.html", {"--css", q(css)});
        EXPECT_EQ(copied.code, kBatchExitProblems) << colour << "\n" << copied.output;
        EXPECT_EQ(TempFolder::read(users), TempFolder::read(css)) << colour;
    }
}

// An output naming the list being read, a target page or another output truncated or replaced
// it before (or after) it was read.
TEST(HeadlessOutputs, AnOutputNamingAnInputIsRefusedBeforeTheRun)
{
    TempFolder folder;
    const std::string page = folder.write("site/a.html", kCleanPage);
    const std::string list = folder.write("list.lst", "File: " + page + "\n");
    const std::string functions = folder.write("hooks.tvs", "function onTargetProcessed() { }\n");
    const std::string log = folder.file("run.log");
    struct Case
    {
        const char *name;
        QStringList options;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"log names the list",
         {"--log", q(list)},
         "the log file \"" + list + "\" is the target list this run reads"},
        {"summary names the list",
         {"--summary-json", q(list)},
         "the summary file \"" + list + "\" is the target list"},
        {"report names the list",
         {"--report", q(list)},
         "the report file \"" + list + "\" is the target list"},
        {"log names a target page",
         {"--log", q(page)},
         "the log file \"" + page + "\" is a target page this run reads"},
        {"report names a target page",
         {"--report", q(page)},
         "the report file \"" + page + "\" is a target page"},
        {"summary names the functions",
         {"--functions", q(functions), "--summary-json", q(functions)},
         "is a functions file this run reads"},
        {"log and summary in one file",
         {"--log", q(log), "--summary-json", q(log)},
         "the summary file \"" + log + "\" is also the log file"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const Finished finished = runBatch(
            QStringList{"-b", q(list), "--no-settings", "--report", q(folder.file("r.html"))} +
                test.options,
            folder.file("settings"));
        EXPECT_EQ(finished.code, kBatchExitUsage) << finished.output;
        EXPECT_TRUE(contains(finished.output, test.line)) << finished.output;
        EXPECT_FALSE(contains(finished.output, "Validating:")) << finished.output;
        EXPECT_EQ(TempFolder::read(list), "File: " + page + "\n");
        EXPECT_EQ(TempFolder::read(page), kCleanPage);
        EXPECT_EQ(TempFolder::read(functions), "function onTargetProcessed() { }\n");
        EXPECT_FALSE(std::filesystem::exists(log));
    }
}

// The stylesheet and footer copies were written 0644 whatever their sources' modes: a list
// naming a private file as its stylesheet published it.
TEST(HeadlessOutputs, CopiesAreReadableByNoMoreThanTheirSources)
{
    const mode_t oldMask = ::umask(022);
    const bool root = ::geteuid() == 0;
    struct Case
    {
        const char *name;
        mode_t sourceMode;
        bool otherGroup; // the source's group is not the runner's (as root only)
        mode_t copyMode;
    };
    std::vector<Case> cases = {
        {"a private source", 0600, false, 0600},
        {"a source its group reads", 0640, false, 0640},
        {"a source everyone reads", 0644, false, 0644},
    };
    if (root)
        cases.push_back({"a source another group reads", 0640, true, 0600});
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        TempFolder folder;
        writeSite(folder, "site", 1);
        const std::string css = folder.write("private.css", "body { color: navy; }\n");
        const std::string footer = folder.write("footer.html", "<p>footer of the source</p>\n");
        for (const std::string &source : {css, footer}) {
            ASSERT_EQ(::chmod(source.c_str(), test.sourceMode), 0);
            if (test.otherGroup) {
                ASSERT_EQ(::chown(source.c_str(), 0, 65534), 0);
            }
        }
        // The stylesheet named by the list's options, the footer on the command line.
        const std::string list = folder.write(
            "list.lst",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<vyxbatchwizardtargetlist version=\"8\">\n <options htmlreportcssfilename=\"" +
                css + "\"/>\n <target flags=\"26\" target=\"" + folder.file("site") +
                "\"/>\n</vyxbatchwizardtargetlist>\n");
        const Finished finished = runBatch({"-b", q(list), "--no-settings", "--report",
                                            q(folder.file("out.html")), "--footer", q(footer)},
                                           folder.file("settings"));
        EXPECT_EQ(finished.code, kBatchExitProblems) << finished.output;
        EXPECT_TRUE(contains(TempFolder::read(folder.file("out.html")), "footer of the source"));
        EXPECT_EQ(modeOf(folder.file("out.css")), test.copyMode);
        for (const char *page : {"out.html", "out1.html"})
            EXPECT_EQ(modeOf(folder.file(page)), test.copyMode) << page;
    }
    ::umask(oldMask);
}

// --summary-json naming a folder, or a file in a missing folder, ended the run with 0 and a
// line; a summary that could not be written was no failure.
TEST(HeadlessOutputs, ASummaryThatCannotBeWrittenIsNoSuccess)
{
    TempFolder folder;
    folder.write("site/clean.html", kCleanPage);
    std::filesystem::create_directories(folder.file("a-folder"));
    for (const std::string &summary : {folder.file("a-folder"), folder.file("none/sum.json")}) {
        SCOPED_TRACE(summary);
        const Finished finished =
            runReport(folder, "site", "r.html", {"--summary-json", q(summary)});
        EXPECT_EQ(finished.code, kBatchExitCannotRun) << finished.output;
        EXPECT_TRUE(contains(finished.output, "can't write the summary file \"" + summary + "\": "))
            << finished.output;
        EXPECT_FALSE(contains(finished.output, "Validating:")) << "checked before the run";
    }

    // A full disk: the folder passes the check, the file cannot be written.
    const std::string disk = folder.file("disk");
    std::filesystem::create_directories(disk);
    const std::string output = folder.file("output.txt");
    const std::string program = QCoreApplication::applicationDirPath().toStdString() + "/tessaline";
    const std::vector<std::string> arguments = {program,
                                                "-b",
                                                folder.file("site"),
                                                "--no-settings",
                                                "--report",
                                                folder.file("r.html"),
                                                "--summary-json",
                                                disk + "/sum.json"};
    const int code = runOnSmallDisk(disk, [&] {
        const int filler = ::open((disk + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
        const std::string block(4096, 'x');
        while (filler >= 0 && ::write(filler, block.data(), block.size()) > 0) {
        }
        if (filler >= 0)
            ::close(filler);
        const pid_t child = ::fork();
        if (child == 0) {
            const int into = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(into, 1);
            ::dup2(into, 2);
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            ::unsetenv("QT_QPA_PLATFORM");
            ::setenv("TESSALINE_REGISTRY_DIR", folder.file("settings").c_str(), 1);
            std::vector<char *> argv;
            for (const std::string &word : arguments)
                argv.push_back(const_cast<char *>(word.c_str()));
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            _exit(127);
        }
        int status = 0;
        return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)
                   ? WEXITSTATUS(status)
                   : 126;
    });
    if (code == kSmallDiskUnavailable)
        GTEST_SKIP() << "no small file system can be made here";
    const std::string said = TempFolder::read(output);
    EXPECT_EQ(code, kBatchExitCannotRun) << said;
    EXPECT_TRUE(contains(said, "can't write the summary file \"" + disk + "/sum.json\": ")) << said;
}

// A log or summary sent to /dev/null or to the run's own output or error output was refused as
// a file no earlier run wrote, with the advice to remove it; a pipe in an output's place got the
// same advice instead of the reason.
TEST(HeadlessOutputs, TheRunsOwnStreamsAndTheNullDeviceTakeAnOutput)
{
    TempFolder folder;
    folder.write("site/clean.html", kCleanPage);
    struct Case
    {
        const char *name;
        QStringList options;
        bool logShown;
        bool summaryShown;
    };
    const std::vector<Case> cases = {
        {"log to the null device", {"--log", "/dev/null"}, false, false},
        {"log to the error output", {"--log", "/dev/stderr"}, true, false},
        {"summary to the output", {"--summary-json", "/dev/stdout"}, true, true},
        {"summary to the null device", {"--summary-json", "/dev/null"}, true, false},
        {"both to the error output",
         {"--log", "/dev/stderr", "--summary-json", "/dev/stderr"},
         true,
         true},
        {"both to the null device",
         {"--log", "/dev/null", "--summary-json", "/dev/null"},
         false,
         false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const Finished finished = runReport(folder, "site", "r.html", test.options);
        EXPECT_EQ(finished.code, kBatchExitClean) << finished.output;
        EXPECT_EQ(contains(finished.output, "Begin processing"), test.logShown) << finished.output;
        EXPECT_EQ(contains(finished.output, "\"validated\": 1"), test.summaryShown)
            << finished.output;
    }
    for (const char *record :
         {"/dev/.null.written", "/dev/.stderr.written", "/dev/.stdout.written"})
        EXPECT_FALSE(std::filesystem::exists(record)) << record;

    const std::string pipe = folder.file("out.log");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const Finished refused = runReport(folder, "site", "r.html", {"--log", q(pipe)});
    EXPECT_EQ(refused.code, kBatchExitCannotRun) << refused.output;
    EXPECT_TRUE(contains(refused.output,
                         "can't write the log file \"" + pipe + "\": it is not a regular file"))
        << refused.output;
    EXPECT_FALSE(contains(refused.output, "Remove it")) << refused.output;

    // Planted in a folder others may write, a link to /dev/null would make the log vanish.
    const std::string shared = folder.file("shared");
    std::filesystem::create_directories(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(::symlink("/dev/null", (shared + "/run.log").c_str()), 0);
    const Finished planted = runReport(folder, "site", "r.html", {"--log", q(shared + "/run.log")});
    EXPECT_EQ(planted.code, kBatchExitCannotRun) << planted.output;
    EXPECT_TRUE(contains(planted.output, "can't write the log file \"" + shared + "/run.log\""))
        << planted.output;
}

// A run killed while it wrote its report (here by the cap on a file's size, at its summary page)
// left numbered pages that no manifest listed: every later run refused them as someone else's.
TEST(HeadlessOutputs, PagesOfARunKilledWhileWritingStayTheReportsOwn)
{
    TempFolder folder;
    for (int i = 0; i < 3; ++i)
        folder.write("site/e" + std::to_string(i) + ".html", kBadPage);
    // Many clean pages make the summary page, which lists them, several times a numbered page.
    for (int i = 0; i < 300; ++i)
        folder.write("site/c" + std::to_string(i) + ".html",
                     "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>c" +
                         std::to_string(i) + "</title></head><body><p>fine</p></body></html>\n");
    std::filesystem::create_directories(folder.file("out"));
    const QStringList arguments{
        "-b",       q(folder.file("site")),      "--no-settings", "--per-page", "1",
        "--report", q(folder.file("out/r.html"))};
    const Finished killed = runBatch(arguments, folder.file("settings"),
                                     RunSetting{{}, QStringList{"prlimit", "--fsize=15000", "--"}});
    ASSERT_EQ(killed.code, -2) << "killed by SIGXFSZ\n" << killed.output;
    ASSERT_TRUE(std::filesystem::exists(folder.file("out/r1.html")));
    ASSERT_FALSE(std::filesystem::exists(folder.file("out/r.html")));

    const Finished next = runBatch(arguments, folder.file("settings"));
    EXPECT_EQ(next.code, kBatchExitProblems) << next.output;
    EXPECT_FALSE(contains(next.output, "Not writing report file")) << next.output;
    EXPECT_TRUE(contains(TempFolder::read(folder.file("out/r3.html")), "[Page 3]"));
    EXPECT_TRUE(std::filesystem::exists(folder.file("out/r.html")));
}

// Report folders of versions that listed only the pages hold a stylesheet copy no manifest
// names: every later run with a stylesheet refused its own earlier copy and ended with 2.
TEST(HeadlessOutputs, AnUnlistedCopyWithTheStylesheetsBytesIsReplaced)
{
    TempFolder folder;
    writeSite(folder, "site", 1);
    const std::string css = folder.write("my.css", "body { color: navy; }\n");
    std::filesystem::create_directories(folder.file("out"));
    ASSERT_EQ(runReport(folder, "site", "out/r.html").code, kBatchExitProblems);
    const std::string copy = folder.write("out/r.css", TempFolder::read(css));
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const Finished finished = runReport(folder, "site", "out/r.html", {"--css", q(css)});
        EXPECT_EQ(finished.code, kBatchExitProblems) << finished.output;
        EXPECT_FALSE(contains(finished.output, "Not copying")) << finished.output;
        EXPECT_TRUE(contains(TempFolder::read(folder.file("out/r.html")), "r.css"));
    }

    // Any other content is still someone else's.
    std::filesystem::remove(copy);
    folder.write("out/r.css", "body { color: red; }\n");
    const Finished refused = runReport(folder, "site", "out/r.html", {"--css", q(css)});
    EXPECT_EQ(refused.code, kBatchExitCannotRun) << refused.output;
    EXPECT_EQ(TempFolder::read(copy), "body { color: red; }\n");
}

// A file still being written is listed by its inode alone, and a freed inode number goes to the
// next file made: another user's file that got the number of a page a killed run listed was
// written over as that page.
TEST(HeadlessOutputs, AnotherUsersFileWithTheInodeOfAListedPageIsLeftAsItIs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    TempFolder folder;
    writeSite(folder, "site", 2);
    const std::string theirs = folder.write("out/r1.html", "another user's page\n");
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    struct stat status
    {
    };
    ASSERT_EQ(::stat(theirs.c_str(), &status), 0);
    folder.write("out/.r.html.pages", "tessaline report pages 1\n" + std::to_string(status.st_dev) +
                                          ' ' + std::to_string(status.st_ino) + " -1 0 r1.html\n");
    const Finished finished = runReport(folder, "site", "out/r.html");
    EXPECT_EQ(finished.code, kBatchExitCannotRun) << finished.output;
    EXPECT_TRUE(contains(finished.output, "*** Not writing report file \"" + theirs))
        << finished.output;
    EXPECT_EQ(TempFolder::read(theirs), "another user's page\n");
}

// A run killed just as its summary or its log took its name, or as its record of them was
// written (the OOM killer, a service manager's stop), left a file no record named: every later
// run refused it and stopped before checking anything, night after night.
TEST(HeadlessOutputs, ARunKilledAsItsLogOrSummaryTakesItsNameLeavesThemToTheNextRun)
{
    struct Case
    {
        const char *name;
        const char *onto; // in out/: the rename the run is killed after
        bool earlier;     // a run wrote the outputs before
    };
    const std::vector<Case> cases = {
        {"the summary, first run", "sum.json", false},
        {"the summary over the last one", "sum.json", true},
        {"the summary's record over the last one", ".sum.json.written", true},
        {"the log, first run", "run.log", false},
        {"the log's record over the last one", ".run.log.written", true},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        TempFolder folder;
        writeSite(folder, "site", 2);
        const std::string out = folder.file("out/");
        std::filesystem::create_directories(out);
        const QStringList outputs{"--log", q(out + "run.log"), "--summary-json",
                                  q(out + "sum.json")};
        if (test.earlier) {
            ASSERT_EQ(runReport(folder, "site", "out/r.html", outputs).code, kBatchExitProblems);
        }
        const QStringList arguments = QStringList{"-b", q(folder.file("site")), "--no-settings",
                                                  "--report", q(out + "r.html")} +
                                      outputs;
        const Finished killed = runBatch(arguments, folder.file("settings"),
                                         killedAt(1, "rename", "after", out + test.onto));
        ASSERT_EQ(killed.code, -2) << "killed at the rename\n" << killed.output;

        const Finished next = runBatch(arguments, folder.file("settings"));
        EXPECT_EQ(next.code, kBatchExitProblems) << next.output;
        EXPECT_FALSE(refusesAnOutput(next.output)) << next.output;
        const std::string log = TempFolder::read(out + "run.log");
        EXPECT_EQ(log.find("Begin processing"), log.rfind("Begin processing")) << log;
        EXPECT_TRUE(contains(log, "Processing complete.")) << log;
        EXPECT_TRUE(contains(TempFolder::read(out + "sum.json"), "\"validated\": 2"));
    }
}

// The same at every step a run takes on files (each rename, removal and cut, just before it
// and just after it), runs after runs into one folder, as nights of a server whose runs may be
// killed at any moment.
TEST(HeadlessOutputs, AfterAKillAtAnyStepTheNextRunWritesOverWhatItLeft)
{
    TempFolder folder;
    writeSite(folder, "site", 2);
    const std::string css = folder.write("my.css", "body { color: navy; }\n");
    const std::string out = folder.file("out/");
    std::filesystem::create_directories(out);
    const QStringList arguments{"-b",
                                q(folder.file("site")),
                                "--no-settings",
                                "--per-page",
                                "1",
                                "--report",
                                q(out + "r.html"),
                                "--css",
                                q(css),
                                "--log",
                                q(out + "run.log"),
                                "--summary-json",
                                q(out + "sum.json")};
    constexpr long kMostSteps = 400;
    for (const char *when : {"before", "after"}) {
        long step = 1;
        for (; step < kMostSteps; ++step) {
            SCOPED_TRACE(std::string(when) + " step " + std::to_string(step));
            const Finished killed = runBatch(arguments, folder.file("settings"),
                                             killedAt(step, "rename,unlink,ftruncate", when));
            if (killed.code != -2) {
                // Past the run's last step: the run ran to its end.
                EXPECT_EQ(killed.code, kBatchExitProblems) << killed.output;
                break;
            }
            const Finished next = runBatch(arguments, folder.file("settings"));
            ASSERT_EQ(next.code, kBatchExitProblems) << next.output;
            ASSERT_FALSE(refusesAnOutput(next.output)) << next.output;
            EXPECT_TRUE(contains(TempFolder::read(out + "run.log"), "Processing complete."));
            EXPECT_TRUE(contains(TempFolder::read(out + "sum.json"), "\"validated\": 2"));
            EXPECT_TRUE(contains(TempFolder::read(out + "r2.html"), "[Page 2]"));
            EXPECT_FALSE(std::filesystem::exists(out + ".r.html.lock"));
        }
        EXPECT_GT(step, 10) << when << ": the run took fewer steps than a report, log and summary";
        EXPECT_LT(step, kMostSteps) << when;
    }
}

// A log that logrotate rotated (create: a new empty file with the mode and group the
// administrator chose; copytruncate: the log emptied in place), or a log or summary made in
// advance with touch, was refused as a file no run wrote: every later run stopped at once.
TEST(HeadlessOutputs, AnEmptyFileOfTheRunnersTakesTheLogOrSummaryAndKeepsItsModeAndGroup)
{
    const bool root = ::geteuid() == 0;
    // As root the administrator's group is another one than the runner's.
    const gid_t group = root ? 65534 : ::getegid();
    enum class Before { Nothing, Run };
    enum class Make { Touch, Create, CopyTruncate };
    struct Case
    {
        const char *name;
        const char *file; // in out/
        Before before;
        Make make;
    };
    const std::vector<Case> cases = {
        {"a log made in advance", "run.log", Before::Nothing, Make::Touch},
        {"a summary made in advance", "sum.json", Before::Nothing, Make::Touch},
        {"a log rotated with create", "run.log", Before::Run, Make::Create},
        {"a summary rotated with create", "sum.json", Before::Run, Make::Create},
        {"a log rotated with copytruncate", "run.log", Before::Run, Make::CopyTruncate},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        TempFolder folder;
        folder.write("site/clean.html", kCleanPage);
        const std::string out = folder.file("out/");
        std::filesystem::create_directories(out);
        const std::string file = out + test.file;
        const QStringList outputs{"--log", q(out + "run.log"), "--summary-json",
                                  q(out + "sum.json")};
        if (test.before == Before::Run) {
            ASSERT_EQ(runReport(folder, "site", "out/r.html", outputs).code, kBatchExitClean);
        }
        const std::string rotated = TempFolder::read(file);
        if (test.make == Make::Create) {
            std::filesystem::rename(file, file + ".1");
        }
        if (test.make == Make::CopyTruncate) {
            ASSERT_EQ(::truncate(file.c_str(), 0), 0);
        } else {
            const int made = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            ASSERT_GE(made, 0);
            ASSERT_EQ(::fchmod(made, 0640), 0);
            ASSERT_EQ(::fchown(made, ::geteuid(), group), 0);
            ::close(made);
        }
        const struct stat made = statusOf(file);
        for (int night = 1; night <= 2; ++night) {
            SCOPED_TRACE(night);
            const Finished run = runReport(folder, "site", "out/r.html", outputs);
            EXPECT_EQ(run.code, kBatchExitClean) << run.output;
            const std::string written = TempFolder::read(file);
            EXPECT_TRUE(contains(written, test.file == std::string("run.log")
                                              ? "Processing complete."
                                              : "\"validated\": 1"))
                << written;
            const struct stat now = statusOf(file);
            EXPECT_EQ(now.st_mode & 07777, made.st_mode & 07777);
            EXPECT_EQ(now.st_uid, made.st_uid);
            EXPECT_EQ(now.st_gid, made.st_gid);
        }
        if (test.make == Make::Create) {
            EXPECT_EQ(TempFolder::read(file + ".1"), rotated);
        }
    }
}

// What is not an empty file of the runner's with one name is still refused as before.
TEST(HeadlessOutputs, AnEmptyFileWithAnotherNameOrOwnerIsLeftAsItIs)
{
    struct Case
    {
        const char *name;
        bool otherName;
        bool otherOwner; // as root only
    };
    std::vector<Case> cases = {{"an empty log with a second name", true, false}};
    if (::geteuid() == 0)
        cases.push_back({"an empty log of another user's", false, true});
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        TempFolder folder;
        folder.write("site/clean.html", kCleanPage);
        const std::string log = folder.write("out/run.log", "");
        if (test.otherName) {
            ASSERT_EQ(::link(log.c_str(), folder.file("elsewhere.log").c_str()), 0);
        }
        if (test.otherOwner) {
            ASSERT_EQ(::chown(log.c_str(), 65534, 65534), 0);
        }
        const Finished run = runReport(folder, "site", "out/r.html", {"--log", q(log)});
        EXPECT_EQ(run.code, kBatchExitCannotRun) << run.output;
        EXPECT_TRUE(contains(run.output, "can't write the log file \"" + log +
                                             "\": a file of that name is there"))
            << run.output;
        EXPECT_EQ(TempFolder::read(log), "");
    }
}

// A run started while another run of the same report was still going (a manual run during
// cron's) wrote over the first one's pages, log and summary: the report was left half listed,
// and every later run refused it.
TEST(HeadlessOutputs, ASecondRunOfARunningReportEndsAtOnceAndWritesNothing)
{
    TempFolder folder;
    folder.write("site/clean.html", kCleanPage);
    const std::string out = folder.file("out/");
    std::filesystem::create_directories(out);
    // The first run is held while its page is downloaded, until the test lets the answer go.
    TestWebServer server;
    std::promise<void> asked;
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    server.route("/held.html", [&asked, answered](const TestWebServer::Request &) {
        asked.set_value();
        answered.wait();
        return TestWebServer::text(kCleanPage);
    });
    const QStringList report{"--no-settings", "--report", q(out + "r.html")};
    const QStringList firstOutputs{"--log", q(out + "first.log"), "--summary-json",
                                   q(out + "first.json")};
    QProcess first;
    first.setProgram(QCoreApplication::applicationDirPath() + "/tessaline");
    first.setArguments(QStringList{"-b", server.url("/held.html")} + report + firstOutputs);
    first.setProcessEnvironment(headlessEnvironment(folder.file("settings")));
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start();
    ASSERT_TRUE(first.waitForStarted(kDeadlineMs));
    asked.get_future().wait();
    const std::set<std::string> whileHeld = namesIn(out);
    const ino_t firstLog = statusOf(out + "first.log").st_ino;

    struct Case
    {
        const char *name;
        QStringList outputs;
    };
    const std::vector<Case> cases = {
        {"the first run's log and summary", firstOutputs},
        {"a log and summary of its own",
         {"--log", q(out + "second.log"), "--summary-json", q(out + "second.json")}},
        {"its log on the output", {}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const Finished second =
            runBatch(QStringList{"-b", q(folder.file("site"))} + report + test.outputs,
                     folder.file("settings"));
        EXPECT_EQ(second.code, kBatchExitCannotRun) << second.output;
        EXPECT_TRUE(contains(second.output,
                             "\"" + out + "r.html\": It is being written by another run (process " +
                                 std::to_string(first.processId()) + "); this run writes nothing"))
            << second.output;
        EXPECT_FALSE(contains(second.output, "Validating:")) << second.output;
        EXPECT_EQ(namesIn(out), whileHeld);
        EXPECT_EQ(statusOf(out + "first.log").st_ino, firstLog);
    }
    answer.set_value();
    ASSERT_TRUE(first.waitForFinished(kDeadlineMs));
    EXPECT_EQ(first.exitCode(), kBatchExitClean) << first.readAll().toStdString();
    EXPECT_TRUE(contains(TempFolder::read(out + "first.json"), "\"validated\": 1"));
    EXPECT_TRUE(contains(TempFolder::read(out + "first.log"), "Processing complete."));

    const Finished after = runBatch(
        QStringList{"-b", q(folder.file("site"))} + report + firstOutputs, folder.file("settings"));
    EXPECT_EQ(after.code, kBatchExitClean) << after.output;
    EXPECT_FALSE(refusesAnOutput(after.output)) << after.output;
    EXPECT_FALSE(std::filesystem::exists(out + ".r.html.lock"));
}

// A lock file that is no file of the runner's own is never used: a planted link, a FIFO or
// another user's file could make the run write elsewhere, hang, or be held by its planter.
TEST(HeadlessOutputs, ALockFileThatIsNotTheRunnersOwnIsLeftAsItIs)
{
    enum class There { Link, Fifo, OtherName, OtherUser };
    struct Case
    {
        const char *name;
        There there;
        const char *line;
    };
    std::vector<Case> cases = {
        {"a symbolic link", There::Link, "is a symbolic link; it is left as it is"},
        {"a FIFO", There::Fifo, "is not a file of this user's own with no other name"},
        {"a file with another name", There::OtherName,
         "is not a file of this user's own with no other name"},
    };
    if (::geteuid() == 0)
        cases.push_back({"another user's file", There::OtherUser,
                         "is not a file of this user's own with no other name"});
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        TempFolder folder;
        folder.write("site/clean.html", kCleanPage);
        const std::string victim = folder.write("victim", "the victim's text\n");
        const std::string lock = folder.file("out/.r.html.lock");
        std::filesystem::create_directories(folder.file("out"));
        if (test.there == There::Link)
            ASSERT_EQ(::symlink(victim.c_str(), lock.c_str()), 0);
        else if (test.there == There::Fifo)
            ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
        else if (test.there == There::OtherName)
            ASSERT_EQ(::link(victim.c_str(), lock.c_str()), 0);
        else
            folder.write("out/.r.html.lock", "");
        if (test.there == There::OtherUser) {
            ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
        }
        const Finished run = runReport(folder, "site", "out/r.html");
        EXPECT_EQ(run.code, kBatchExitCannotRun) << run.output;
        EXPECT_TRUE(contains(run.output, "Its lock file \"" + lock + "\" " + test.line))
            << run.output;
        EXPECT_EQ(TempFolder::read(victim), "the victim's text\n");
        EXPECT_FALSE(std::filesystem::exists(folder.file("out/r.html")));
    }
}

// Two outputs naming one file through a linked folder were taken for two files (the log was
// replaced by the summary); a log, or a report over a page, inside a folder the run checks was
// found after the run had begun, or checked as a page; a report name with a line break broke
// the log's lines, and no run could list it.
TEST(HeadlessOutputs, OutputsAreComparedByTheFilesTheyNameBeforeTheRun)
{
    TempFolder folder;
    const std::string page = folder.write("site/a.html", kCleanPage);
    std::filesystem::create_directories(folder.file("o4"));
    ASSERT_EQ(::symlink("o4", folder.file("o4link").c_str()), 0);
    struct Case
    {
        const char *name;
        QStringList options;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"log and summary through a linked folder",
         {"--log", q(folder.file("o4/x.txt")), "--summary-json", q(folder.file("o4link/x.txt"))},
         "the summary file \"" + folder.file("o4link/x.txt") + "\" is also the log file"},
        {"report and log through a linked folder",
         {"--report", q(folder.file("o4link/r.html")), "--log", q(folder.file("o4/r.html"))},
         "is also the"},
        {"report over a page of the folder",
         {"--report", q(page)},
         "the report file \"" + page + "\" is a page in the folder target \"" +
             folder.file("site") + "\" that this run checks"},
        {"report over a page through a linked folder",
         {"--report", q(folder.file("sitelink/a.html"))},
         "is a page in the folder target"},
        {"log named as a page of the folder",
         {"--log", q(folder.file("site/sub/run.html"))},
         "the log file \"" + folder.file("site/sub/run.html") + "\" is a page in the folder"},
        {"report name with a line break",
         {"--report", q(folder.file("o4/n\nl.html"))},
         "the report file \"" + folder.file("o4/n\\nl.html") +
             "\" holds a line break or another control character"},
        {"log name with a line break",
         {"--log", q(folder.file("o4/run\n.log"))},
         "holds a line break or another control character"},
    };
    ASSERT_EQ(::symlink("site", folder.file("sitelink").c_str()), 0);
    std::filesystem::create_directories(folder.file("site/sub"));
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        QStringList options = test.options;
        if (!options.contains("--report"))
            options << "--report" << q(folder.file("o4/report.html"));
        const Finished finished =
            runBatch(QStringList{"-b", q(folder.file("site")), "--no-settings"} + options,
                     folder.file("settings"));
        EXPECT_EQ(finished.code, kBatchExitUsage) << finished.output;
        EXPECT_TRUE(contains(finished.output, test.line)) << finished.output;
        EXPECT_FALSE(contains(finished.output, "Begin processing")) << finished.output;
        EXPECT_EQ(TempFolder::read(page), kCleanPage);
        EXPECT_EQ(namesIn(folder.file("o4")), std::set<std::string>{});
    }

    // A report kept inside the folder it checks, a log there under a name no page bears: each
    // night as before.
    for (int night = 1; night <= 2; ++night) {
        SCOPED_TRACE(night);
        const Finished run =
            runBatch({"-b", q(folder.file("site")), "--no-settings", "--report",
                      q(folder.file("site/report.html")), "--log", q(folder.file("site/run.log"))},
                     folder.file("settings"));
        EXPECT_EQ(run.code, kBatchExitClean) << run.output;
        EXPECT_FALSE(refusesAnOutput(run.output)) << run.output;
    }
}

// Without HOME and XDG_DATA_HOME (a service started with an empty environment), a run without
// --report wrote its report into "//.local/share/..." at the root of the file system. A home
// folder that could not be made was said only on the standard output, with another reason.
TEST(HeadlessOutputs, WithoutHomeTheDefaultReportGoesToTheUsersHomeOrIsAskedFor)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "running as users without a home folder needs root";
    // The tests' own temporary folder is private; this one every user can reach.
    char made[] = "/tmp/tessaline-test-XXXXXX";
    ASSERT_NE(::mkdtemp(made), nullptr);
    const std::string root = made;
    struct Removal
    {
        std::string path;
        ~Removal() { std::filesystem::remove_all(path); }
    } removal{root};
    ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
    const std::string site = root + "/site";
    std::filesystem::create_directories(site);
    std::ofstream(site + "/a.html") << kCleanPage;
    const std::string temporary = root + "/tmp";
    std::filesystem::create_directories(temporary);
    ASSERT_EQ(::chmod(temporary.c_str(), 01777), 0);
    // nobody's home folder in the user database, which it cannot make.
    const passwd *nobody = ::getpwuid(65534);
    if (nobody == nullptr || nobody->pw_dir == nullptr || nobody->pw_dir[0] != '/' ||
        std::filesystem::exists(nobody->pw_dir))
        GTEST_SKIP() << "no user 65534 without a home folder here";
    struct Case
    {
        const char *name;
        const char *user; // a user id
        int code;
        std::string line; // on the error output too, with its reason
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"a user the user database knows", "65534", kBatchExitCannotRun,
         "\"" + std::string(nobody->pw_dir) +
             "/.local/share/Brindlecote/Tessaline/15.0/batchreport.html\"",
         "cannot create folder " + std::string(nobody->pw_dir)},
        {"a user it does not know", "54321", kBatchExitUsage,
         "neither HOME nor the user database names a home folder. Give --report FILE",
         "Give --report FILE"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        RunSetting setting;
        setting.launcher = {"env",
                            "-u",
                            "HOME",
                            "-u",
                            "XDG_DATA_HOME",
                            "TMPDIR=" + q(temporary),
                            "setpriv",
                            QString("--reuid=") + test.user,
                            QString("--regid=") + test.user,
                            "--clear-groups"};
        setting.keepErrorsApart = true;
        const Finished run =
            runBatch({"-b", q(site), "--no-settings"}, root + "/settings", setting);
        EXPECT_EQ(run.code, test.code) << run.output << run.errors;
        EXPECT_TRUE(contains(run.errors, test.line)) << run.errors;
        EXPECT_TRUE(contains(run.errors, test.reason)) << run.errors;
        EXPECT_FALSE(contains(run.output + run.errors, "//.local")) << run.output << run.errors;
    }
    EXPECT_FALSE(std::filesystem::exists("/.local/share/Brindlecote"));
}

// A name is bytes: a folder target, report, log or summary named with a byte that is not UTF-8
// was read as U+FFFD, so the folder was refused (exit 2) and the outputs were written under
// other names (r\xEF\xBF\xBD.html for r\xff.html). Given relative, they lost their bytes still,
// and from a working folder whose own name is not UTF-8 even ASCII names went to its U+FFFD
// twin beside it: the twin's site was checked and its out/ written into.
TEST(HeadlessOutputs, NamesWithBytesThatAreNotUtf8KeepTheirBytes)
{
    TempFolder folder;
    const std::string twin = "w\xEF\xBF\xBD/";
    for (const std::string place : {"", "w/", "w\xff/", twin.c_str()}) {
        folder.write(place + "site\xff/a.html", kCleanPage);
        folder.write(place + "site/a.html", place == twin ? kBadPage : kCleanPage);
        std::filesystem::create_directories(folder.file(place + "out"));
    }
    struct Case
    {
        const char *from;   // the working folder, in folder; empty: its own
        std::string prefix; // before each name given, as printf's %b reads it
        const char *site;   // the folder target's name, after prefix
        const char *suffix; // the bytes the outputs' names end with
        const char *within; // where the run must have checked and written, in folder
    };
    const Case cases[] = {
        {"", folder.path() + "/", "site\\0377", "\\0377", ""},
        {"w", "", "site\\0377", "\\0377", "w/"},
        {"w\\0377", "", "site", "", "w\xff/"},
        {"w\\0377", "", "site\\0377", "\\0376", "w\xff/"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.within);
        const RunSetting bytes =
            argumentsAsPrintfBytes(test.from[0] ? q(folder.path() + "/" + test.from) : QString());
        const std::string suffix = test.suffix;
        const Finished run =
            runBatch({"-b", q(test.prefix + test.site), "--no-settings", "--report",
                      q(test.prefix + "out/r" + suffix + ".html"), "--log",
                      q(test.prefix + "out/l" + suffix + ".log"), "--summary-json",
                      q(test.prefix + "out/s" + suffix + ".json")},
                     folder.file("settings"), bytes);
        EXPECT_EQ(run.code, kBatchExitClean) << run.output;
        const std::string bytesOf = suffix == "\\0377" ? "\xff" : suffix == "\\0376" ? "\xfe" : "";
        const std::string out = folder.file(std::string(test.within) + "out/");
        for (const std::string &name :
             {"r" + bytesOf + ".html", "l" + bytesOf + ".log", "s" + bytesOf + ".json"})
            EXPECT_TRUE(namesIn(out).contains(name)) << name << "\n" << run.output;
        for (const std::string &name : namesIn(out))
            EXPECT_FALSE(contains(name, "\xEF\xBF\xBD")) << name;
        EXPECT_TRUE(contains(TempFolder::read(out + "s" + bytesOf + ".json"), "\"validated\": 1,"));
        EXPECT_TRUE(namesIn(folder.file(twin + "out")).empty()) << run.output;
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
    }
}

// A FIFO given as the stylesheet or the footer was said to be missing ("Does it exist?"),
// sending the user to look for a file that is there: the line says what it is.
TEST(HeadlessOutputs, AFifoGivenAsStyleSheetOrFooterIsSaidToBeOne)
{
    for (const char *option : {"--css", "--footer"}) {
        SCOPED_TRACE(option);
        TempFolder folder;
        writeSite(folder, "site", 1);
        const std::string fifo = folder.file("input.fifo");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
        const Finished run = runReport(folder, "site", "out.html", {option, q(fifo)});
        EXPECT_EQ(run.code, kBatchExitCannotRun) << run.output;
        EXPECT_TRUE(contains(run.output, "\"" + fifo +
                                             "\" is not used: it is a FIFO (named pipe), not a "
                                             "regular file."))
            << run.output;
        EXPECT_FALSE(contains(run.output, "Does it exist?")) << run.output;
    }
}
