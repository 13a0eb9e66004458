// What the real program's headless batch command writes: its report pages, stylesheet copy, log
// and summary go only where nothing is or where an earlier run wrote them, never through a
// symbolic link, never over a file the run reads, and never readable by more people than the
// files they copy.
#include "batchjob/headlessbatch.h"
#include "headlessrun.h"
#include "support/smalldisk.h"
#include "support/tempfolder.h"
#include "testpages.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

QString q(const std::string &path)
{
    return QString::fromStdString(path);
}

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

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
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
        {"link at a numbered page", "r1.html", There::Link, {}, "*** Not writing report file \"%1r1.html\""},
        {"link at the report", "r.html", There::Link, {}, "Cannot write to the report file \"%1r.html\". A file of that name is there"},
        {"link at the stylesheet copy", "r.css", There::Link, {"--css", "%2"}, "Not copying external CSS file \""},
        {"link at the log", "run.log", There::Link, {"--log", "%1run.log"}, "can't write the log file \"%1run.log\": a file of that name is there"},
        {"link at the summary", "sum.json", There::Link, {"--summary-json", "%1sum.json"}, "can't write the summary file \"%1sum.json\": a file of that name is there"},
        {"empty file at a numbered page", "r2.html", There::Empty, {}, "*** Not writing report file \"%1r2.html\""},
        {"empty file at the report", "r.html", There::Empty, {}, "Cannot write to the report file \"%1r.html\""},
        {"the user's file at the log", "run.log", There::UsersFile, {"--log", "%1run.log"}, "can't write the log file"},
        {"the user's file at the summary", "sum.json", There::UsersFile, {"--summary-json", "%1sum.json"}, "can't write the summary file"},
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

// A report's summary page (a7.html) may be another report's numbered page; a page another report
// wrote, once edited or copied with its folder, no longer had that report's list vouch for it.
// Each was written over.
TEST(HeadlessOutputs, AReportWritesOverNoPageItDidNotWrite)
{
    TempFolder folder;
    writeSite(folder, "eight", 8);
    writeSite(folder, "two", 2);
    std::filesystem::create_directories(folder.file("out"));
    ASSERT_EQ(runReport(folder, "eight", "out/a.html").code, kBatchExitProblems);
    const std::string pageSeven = TempFolder::read(folder.file("out/a7.html"));
    ASSERT_TRUE(contains(pageSeven, "[Page 7]"));
    const Finished named = runReport(folder, "two", "out/a7.html");
    EXPECT_EQ(named.code, kBatchExitCannotRun) << named.output;
    EXPECT_TRUE(contains(named.output, "Cannot write to the report file \"" +
                                           folder.file("out/a7.html") + "\". A file of that name"))
        << named.output;
    EXPECT_EQ(TempFolder::read(folder.file("out/a7.html")), pageSeven);

    // Report "r1" writes r1.html, which report "r" would take for its page 1.
    ASSERT_EQ(runReport(folder, "two", "out/r1.html").code, kBatchExitProblems);
    std::filesystem::copy(folder.file("out"), folder.file("copy"),
                          std::filesystem::copy_options::recursive);
    folder.write("out/r1.html",
                 TempFolder::read(folder.file("out/r1.html")) + "<!-- my note -->\n");
    const std::string copied = TempFolder::read(folder.file("copy/r1.html"));
    for (const char *where : {"out", "copy"}) {
        SCOPED_TRACE(where);
        const Finished finished = runReport(folder, "two", std::string(where) + "/r.html");
        EXPECT_EQ(finished.code, kBatchExitCannotRun) << finished.output;
        EXPECT_TRUE(contains(finished.output, "*** Not writing report file \"" +
                                                  folder.file(std::string(where) + "/r1.html")))
            << finished.output;
        EXPECT_TRUE(std::filesystem::exists(folder.file(std::string(where) + "/r2.html")));
    }
    EXPECT_TRUE(contains(TempFolder::read(folder.file("out/r1.html")), "<!-- my note -->"));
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
        const Finished finished =
            runReport(folder, "site", "out/r.html",
                      {"--css", q(css), "--log", q(out + "run.log"), "--summary-json",
                       q(out + "sum.json")});
        EXPECT_EQ(finished.code, kBatchExitProblems) << finished.output;
        const std::string log = TempFolder::read(out + "run.log");
        EXPECT_TRUE(contains(log, std::to_string(run) + " target")) << log;
        EXPECT_EQ(log.find("Not writing"), std::string::npos) << log;
        EXPECT_EQ(log.find("Not copying"), std::string::npos) << log;
        EXPECT_EQ(log.find("Begin processing"), log.rfind("Begin processing")) << log;
        EXPECT_EQ(TempFolder::read(out + "r.css"), TempFolder::read(css));
        EXPECT_TRUE(contains(TempFolder::read(out + "sum.json"),
                             "\"validated\": " + std::to_string(run)));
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
        {"log names the list", {"--log", q(list)}, "the log file \"" + list + "\" is the target list this run reads"},
        {"summary names the list", {"--summary-json", q(list)}, "the summary file \"" + list + "\" is the target list"},
        {"report names the list", {"--report", q(list)}, "the report file \"" + list + "\" is the target list"},
        {"log names a target page", {"--log", q(page)}, "the log file \"" + page + "\" is a target page this run reads"},
        {"report names a target page", {"--report", q(page)}, "the report file \"" + page + "\" is a target page"},
        {"summary names the functions", {"--functions", q(functions), "--summary-json", q(functions)}, "is a functions file this run reads"},
        {"log and summary in one file", {"--log", q(log), "--summary-json", q(log)}, "the summary file \"" + log + "\" is also the log file"},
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
            "list.lst", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<vyxbatchwizardtargetlist version=\"8\">\n <options htmlreportcssfilename=\"" +
                            css + "\"/>\n <target flags=\"26\" target=\"" + folder.file("site") +
                            "\"/>\n</vyxbatchwizardtargetlist>\n");
        const Finished finished = runBatch(
            {"-b", q(list), "--no-settings", "--report", q(folder.file("out.html")), "--footer",
             q(footer)},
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
    const std::vector<std::string> arguments = {
        program, "-b", folder.file("site"), "--no-settings", "--report", folder.file("r.html"),
        "--summary-json", disk + "/sum.json"};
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
         {"--log", "/dev/stderr", "--summary-json", "/dev/stderr"}, true, true},
        {"both to the null device",
         {"--log", "/dev/null", "--summary-json", "/dev/null"}, false, false},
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
    EXPECT_TRUE(contains(refused.output, "can't write the log file \"" + pipe +
                                             "\": it is not a regular file"))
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
    const QStringList arguments{"-b",           q(folder.file("site")), "--no-settings",
                                "--per-page",   "1",
                                "--report",     q(folder.file("out/r.html"))};
    const Finished killed =
        runBatch(arguments, folder.file("settings"),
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
    folder.write("out/.r.html.pages", "tessaline report pages 1\n" +
                                          std::to_string(status.st_dev) + ' ' +
                                          std::to_string(status.st_ino) + " -1 0 r1.html\n");
    const Finished finished = runReport(folder, "site", "out/r.html");
    EXPECT_EQ(finished.code, kBatchExitCannotRun) << finished.output;
    EXPECT_TRUE(contains(finished.output, "*** Not writing report file \"" + theirs))
        << finished.output;
    EXPECT_EQ(TempFolder::read(theirs), "another user's page\n");
}
