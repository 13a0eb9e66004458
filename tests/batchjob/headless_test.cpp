#include "batchjob/headlessbatch.h"
#include "headlessrun.h"
#include "support/tempfolder.h"
#include "testpages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

// A run over the folder's pages/ on one worker, sent SIGTERM once it validates its first page.
struct Stopped
{
    bool validating = false; // the run got as far as its first page
    bool finished = false;
    int code = -1;
    std::string output;
};

Stopped runAndTerminate(const TempFolder &folder)
{
    Stopped stopped;
    QProcess process;
    process.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/tessaline"));
    process.setArguments({"-b", QString::fromStdString(folder.file("pages")), "--report",
                          QString::fromStdString(folder.file("r.html")), "--no-settings",
                          "--workers", "1"});
    process.setProcessEnvironment(headlessEnvironment(folder.file("settings")));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    if (!process.waitForStarted(kDeadlineMs))
        return stopped;
    const QDeadlineTimer deadline(kDeadlineMs);
    while (stopped.output.find("Validating: \"") == std::string::npos && !deadline.hasExpired() &&
           process.state() == QProcess::Running) {
        process.waitForReadyRead(1000);
        stopped.output += process.readAll().toStdString();
    }
    stopped.validating = stopped.output.find("Validating: \"") != std::string::npos;
    process.terminate(); // SIGTERM
    stopped.finished = process.waitForFinished(kDeadlineMs);
    stopped.output += process.readAll().toStdString();
    stopped.code = process.exitCode();
    return stopped;
}

size_t countOf(const std::string &text, const std::string &part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

std::string readAll(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// Whether others may pass through every folder above path (the run as another user needs it).
bool othersCanReach(std::string path)
{
    for (; !path.empty() && path != "/"; path = path.substr(0, path.find_last_of('/'))) {
        struct stat info
        {
        };
        if (::stat(path.c_str(), &info) != 0 || !(info.st_mode & S_IXOTH))
            return false;
    }
    return true;
}

} // namespace

TEST(HeadlessBatch, RunsAListWithoutADisplayLogsThePhasesAndSaysHowItEnded)
{
    TempFolder folder;
    folder.write("settings/registry.reg", "Windows Registry Editor Version 5.00\r\n\r\n");
    const std::string settingsBefore = readAll(folder.file("settings/registry.reg"));
    folder.write("site/index.html", kCleanPage);
    folder.write("site/bad.html", kBadPage);
    folder.write("list.lst", "File: " + folder.file("site/index.html") +
                                 "\nFile: " + folder.file("site/bad.html") + "\n");
    const Finished run =
        runBatch({"-b", QString::fromStdString(folder.file("list.lst")), "--report",
                  QString::fromStdString(folder.file("out.html")), "--summary-json",
                  QString::fromStdString(folder.file("summary.json"))},
                 folder.file("settings"));
    EXPECT_EQ(run.code, kBatchExitProblems) << run.output;
    size_t at = 0;
    for (const char *step :
         {"Begin processing at ", "2 initial targets to process.",
          "Expanding any folder targets into file targets...", "Processing targets...",
          "Validating: \"", "2 targets validated, 1 target report generated.", "End processing at ",
          "Total processing time was ", "Processing complete."}) {
        const size_t found = run.output.find(step, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << step << "\n"
                                            << run.output;
        if (found != std::string::npos)
            at = found;
    }
    const std::string summary = readAll(folder.file("summary.json"));
    EXPECT_NE(summary.find("\"validated\": 2,"), std::string::npos) << summary;
    EXPECT_NE(summary.find("\"documentsWithErrors\": 1,"), std::string::npos) << summary;
    EXPECT_NE(summary.find("\"exitCode\": 1"), std::string::npos) << summary;
    // Settings are read, never written: the file as it was, no lock or new hive beside it.
    EXPECT_EQ(readAll(folder.file("settings/registry.reg")), settingsBefore);
    EXPECT_EQ(
        QDir(QString::fromStdString(folder.file("settings"))).entryList(QDir::Files | QDir::Hidden),
        QStringList{QStringLiteral("registry.reg")});

    // A clean folder, the log into a file: nothing on the output, exit 0.
    folder.write("clean/a.html", kCleanPage);
    const Finished logged =
        runBatch({"--headless", "-b", QString::fromStdString(folder.file("clean")), "--report",
                  QString::fromStdString(folder.file("clean.html")), "--log",
                  QString::fromStdString(folder.file("run.log")), "--workers", "2"},
                 folder.file("settings"));
    EXPECT_EQ(logged.code, kBatchExitClean) << logged.output;
    EXPECT_EQ(logged.output, "");
    EXPECT_NE(
        readAll(folder.file("run.log")).find("1 target validated, 0 target reports generated."),
        std::string::npos);
}

// The batch command maps QtCore and the libraries of the engine, none of the window part's:
// the dynamic loader says what it would load for the program, without running it.
TEST(HeadlessBatch, TheProgramStartsWithoutTheGraphicalLibraries)
{
#ifdef TESSALINE_UNITY_BUILD
    GTEST_SKIP() << "a unity build links whole batches of sources, window ones among them";
#endif
    QProcess process;
    process.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/tessaline"));
    process.setArguments({"--headless", "-b", "list.lst"});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    ASSERT_TRUE(process.waitForStarted(kDeadlineMs) && process.waitForFinished(kDeadlineMs));
    const std::string loaded = process.readAll().toStdString();
    EXPECT_NE(loaded.find("libQt6Core.so"), std::string::npos) << loaded;
    for (const char *library :
         {"libQt6Widgets", "libQt6Gui", "libQt6PrintSupport", "libQt6Network", "libqscintilla2",
          "libqt6keychain", "libQt6WebEngine", "libxcb", "libGL"})
        EXPECT_EQ(loaded.find(library), std::string::npos) << library << " loaded:\n" << loaded;
    // The window part is there for the starts that need it.
    EXPECT_TRUE(QFile::exists(QCoreApplication::applicationDirPath() +
                              QStringLiteral("/libtessalinewindow.so")));
}

TEST(HeadlessBatch, BadInputGivesOneClearLineAndItsExitCode)
{
    TempFolder folder;
    folder.write("page.html", kCleanPage);
    folder.write("broken.lst", "<?xml version=\"1.0\"?>\n<vyxbatchwizardtargetlist><target");
    folder.write("site/page.html", kCleanPage);
    // A large page given as the list; a list past the size limit (no bytes stored).
    std::string page = "<!DOCTYPE html>\n<html><body>\n";
    while (page.size() < 200 * 1024)
        page += "<p>File: not a list line</p>\n";
    folder.write("lists/page.html", page + "File: /x.html\n");
    folder.write("lists/huge.lst", "");
    ASSERT_EQ(::truncate(folder.file("lists/huge.lst").c_str(), 65LL * 1024 * 1024), 0);
    const QString report = QString::fromStdString(folder.file("r.html"));
    struct Case
    {
        const char *name;
        QStringList arguments;
        int code;
        const char *line;
    };
    // Lines of the run itself come twice: once, and among the important messages repeated
    // at the end.
    const std::vector<Case> cases = {
        {"missing list",
         {"-b", QString::fromStdString(folder.file("none.lst"))},
         kBatchExitCannotRun,
         "is neither a target list, a folder nor a web address"},
        {"malformed list",
         {"-b", QString::fromStdString(folder.file("broken.lst")), "--report", report},
         kBatchExitCannotRun,
         "can't use the target list"},
        {"missing report folder",
         {"-b", QString::fromStdString(folder.path()), "--report",
          QString::fromStdString(folder.file("gone/r.html"))},
         kBatchExitCannotRun,
         "Cannot write to the report file"},
        {"a tool that rewrites files",
         {"-b2", QString::fromStdString(folder.path())},
         kBatchExitCannotRun,
         "rewrites the files it works on; give --allow-modify"},
        {"no path", {"-b"}, kBatchExitUsage, "no PATH"},
        {"unknown option",
         {"-b", "x", "--frobnicate"},
         kBatchExitUsage,
         "unknown option --frobnicate"},
        {"bad worker count",
         {"-b", "x", "--workers", "0"},
         kBatchExitUsage,
         "--workers needs a number"},
        {"too many workers",
         {"-b", "x", "--workers", "257"},
         kBatchExitUsage,
         "--workers needs a number from 1 to 256"},
        {"absurd worker count",
         {"-b", "x", "--workers", "100000"},
         kBatchExitUsage,
         "--workers needs a number from 1 to 256"},
        {"a page given as the list",
         {"-b", QString::fromStdString(folder.file("lists/page.html"))},
         kBatchExitCannotRun,
         ": not a target list"},
        {"a list past the size limit",
         {"-b", QString::fromStdString(folder.file("lists/huge.lst"))},
         kBatchExitCannotRun,
         "the file has 65 MB; a target list may have 64 MB at most"},
        {"missing stylesheet",
         {"-b", QString::fromStdString(folder.file("site")), "--report", report, "--css",
          QString::fromStdString(folder.file("none.css"))},
         kBatchExitCannotRun,
         "External CSS file \""},
    };
    for (const Case &test : cases) {
        QStringList arguments = test.arguments;
        arguments << "--no-settings";
        const Finished run = runBatch(arguments, folder.file("settings"));
        EXPECT_EQ(run.code, test.code) << test.name << "\n" << run.output;
        EXPECT_GE(countOf(run.output, test.line), 1u) << test.name << "\n" << run.output;
    }
}

TEST(HeadlessBatch, TermStopsTheRunOnceAndTheFinalPhaseStillRuns)
{
    TempFolder folder;
    for (int i = 0; i < 1500; ++i)
        folder.write("pages/p" + std::to_string(i) + ".html", kCleanPage);
    const Stopped stopped = runAndTerminate(folder);
    ASSERT_TRUE(stopped.validating) << stopped.output;
    ASSERT_TRUE(stopped.finished) << stopped.output;
    const std::string &output = stopped.output;
    EXPECT_EQ(stopped.code, kBatchExitTerminate) << output;
    // The abort line once, and its repeat among the important messages.
    EXPECT_EQ(countOf(output, "*** Processing aborted due to problem or by user request. ***"), 2u)
        << output;
    EXPECT_NE(output.find("End processing at "), std::string::npos);
    EXPECT_NE(output.find("Processing aborted."), std::string::npos);
    EXPECT_EQ(output.find("Processing complete."), std::string::npos) << "it was stopped";
    EXPECT_EQ(output.find("1500 targets validated"), std::string::npos) << "it was not stopped";
}

// On a fresh account every run logged an error for the default stylesheet that nobody made,
// and a run without --report failed: the default report's folder did not exist.
TEST(HeadlessBatch, AFreshAccountRunsWithoutAReportNameOrStylesheetAndLogsNoError)
{
    TempFolder folder;
    folder.write("site/a.html", kCleanPage);
    const std::string data = folder.file("data");
    const Finished run =
        runBatch({"-b", QString::fromStdString(folder.file("site")), "--no-settings"},
                 folder.file("settings"), {{{"XDG_DATA_HOME", QString::fromStdString(data)}}, {}});
    EXPECT_EQ(run.code, kBatchExitClean) << run.output;
    EXPECT_EQ(countOf(run.output, "CSS"), 0u) << run.output;
    EXPECT_EQ(countOf(run.output, "Error messages"), 0u) << run.output;
    const std::string page = readAll(data + "/Brindlecote/Tessaline/15.0/batchreport.html");
    EXPECT_NE(page.find("<style"), std::string::npos) << "the built-in stylesheet";
}

// An unreadable folder was reported as one that may not exist.
TEST(HeadlessBatch, AFolderThatCannotBeReadSaysPermissionDenied)
{
    TempFolder folder;
    folder.write("site/a.html", kCleanPage);
    folder.write("site/locked/b.html", kCleanPage);
    for (const char *open : {"", "/site", "/out", "/tmp"}) {
        std::filesystem::create_directories(folder.path() + open);
        ::chmod((folder.path() + open).c_str(), open[0] == '\0' || open[1] == 's' ? 0755 : 0777);
    }
    ASSERT_EQ(::chmod(folder.file("site/locked").c_str(), 0), 0);
    RunSetting setting{{{"TMPDIR", QString::fromStdString(folder.file("tmp"))},
                        {"XDG_DATA_HOME", QString::fromStdString(folder.file("tmp"))}},
                       {}};
    if (::geteuid() == 0) {
        // Root reads every folder: the run goes as nobody where this system allows it.
        if (!othersCanReach(folder.path()) ||
            QProcess::execute("setpriv",
                              {"--reuid=65534", "--regid=65534", "--clear-groups", "true"}) != 0)
            GTEST_SKIP() << "cannot run as another user here";
        setting.launcher = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    const Finished run =
        runBatch({"-b", QString::fromStdString(folder.file("site")), "--no-settings", "--report",
                  QString::fromStdString(folder.file("out/r.html"))},
                 folder.file("settings"), setting);
    ::chmod(folder.file("site/locked").c_str(), 0700);
    EXPECT_GE(countOf(run.output, "Can't expand folder target \"" + folder.file("site/locked") +
                                      "\": permission denied."),
              1u)
        << run.output;
    EXPECT_EQ(countOf(run.output, "Does it exist?"), 0u) << run.output;
    EXPECT_EQ(run.code, kBatchExitCannotRun) << run.output;
}

TEST(HeadlessBatch, FunctionsFilesRunTheirHooksAndABrokenOneStopsTheRun)
{
    TempFolder folder;
    for (const char *name : {"site/index.html", "site/CVS/x.html", "site/_private/y.html",
                             "site/.svn/z.html", "site/skip.html"})
        folder.write(name, kCleanPage);
    folder.write("site/bad.html", kBadPage);
    folder.write("site/logo.png", "PNG");
    folder.write("hooks.tvs",
                 "function onTargetCanAdd() {\n"
                 "  if (endsWithNoCase($otca_target, \"skip.html\")) { $otca_add = 0; }\n"
                 "}\n"
                 "function onTargetProcessed() { $n++; }\n"
                 "function onFunctionsLoad() { $n = 0; }\n"
                 "function onFinishedMainProcessing() { ProgressMessage(\"pages: \" + $n); }\n"
                 "function onProcessingComplete() { while (1) { } }\n");
    const QString report = QString::fromStdString(folder.file("out.html"));
    const Finished run =
        runBatch({"-b", QString::fromStdString(folder.file("site")), "--report", report,
                  "--functions", QString::fromStdString(folder.file("hooks.tvs")),
                  "--hook-time-limit", "1", "--no-settings"},
                 folder.file("settings"));
    // The folder's pages but skip.html, CVS and _private (the folder's default option); the
    // hook that ran past its time limit ends the run with 2.
    EXPECT_EQ(run.code, kBatchExitCannotRun) << run.output;
    EXPECT_NE(run.output.find("Successfully loaded the functions file \"" +
                              folder.file("hooks.tvs") + "\"."),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("User functions may not write or delete files or start programs."),
              std::string::npos);
    EXPECT_NE(run.output.find("User: pages: 3"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("An error occurred in the onProcessingComplete() user function: "
                              "2025060107: script ran past its time limit"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Processing complete."), std::string::npos);

    folder.write("broken.tvs", "function onFunctionsLoad() { $a = 1 ? 2; }\n");
    const Finished broken = runBatch(
        {"-b", QString::fromStdString(folder.file("site")), "--report", report, "--functions",
         QString::fromStdString(folder.file("broken.tvs")), "--no-settings"},
        folder.file("settings"));
    EXPECT_EQ(broken.code, kBatchExitCannotRun) << broken.output;
    EXPECT_NE(broken.output.find("Cannot properly initialize the user functions file(s) \""),
              std::string::npos)
        << broken.output;
    EXPECT_NE(broken.output.find("ERROR: 98012905"), std::string::npos) << broken.output;
    EXPECT_EQ(broken.output.find("Validating: "), std::string::npos);
}

TEST(HeadlessBatch, RewritingKeepsLinksOwnersModesAndHardLinksAndSaysWhyAFileIsRefused)
{
    TempFolder folder;
    // A page by its own name, in a folder expansion skips: it is reached through the link only.
    folder.write("site/_data/target.html", "<p>through the link</p>\n");
    ASSERT_EQ(::symlink("_data/target.html", folder.file("site/link.html").c_str()), 0);
    const std::string owned = folder.write("site/owned.html", "<p>owned</p>\n");
    ASSERT_EQ(::chmod(owned.c_str(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(owned.c_str(), 65534, 65534), 0);
    }
    const std::string linked = folder.write("site/linked.html", "<p>linked</p>\n");
    std::filesystem::create_directories(folder.file("elsewhere"));
    ASSERT_EQ(::link(linked.c_str(), folder.file("elsewhere/twin.txt").c_str()), 0);
    folder.write("site/nul.html", std::string("<p>a\0b</p>\n", 11));
    const Finished run =
        runBatch({"-b2", QString::fromStdString(folder.file("site")), "--allow-modify",
                  "--no-settings", "--report", QString::fromStdString(folder.file("r.html"))},
                 folder.file("settings"));
    EXPECT_NE(run.output.find("*** A problem occurred processing the target"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("NUL bytes"), std::string::npos) << "the refusal says why\n"
                                                               << run.output;
    EXPECT_EQ(readAll(folder.file("site/nul.html")), std::string("<p>a\0b</p>\n", 11));

    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("site/link.html")))
        << "the link became a file";
    EXPECT_EQ(readAll(folder.file("site/_data/target.html")), "<P>through the link</P>\n");
    struct stat status
    {
    };
    ASSERT_EQ(::stat(owned.c_str(), &status), 0);
    EXPECT_EQ(readAll(owned), "<P>owned</P>\n");
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(status.st_uid, 65534u);
        EXPECT_EQ(status.st_gid, 65534u);
    }
    EXPECT_EQ(readAll(linked), "<P>linked</P>\n");
    EXPECT_EQ(readAll(folder.file("elsewhere/twin.txt")), "<P>linked</P>\n")
        << "the hard link was split";
    ASSERT_EQ(::stat(linked.c_str(), &status), 0);
    EXPECT_EQ(status.st_nlink, 2u);
    // No temporary file stays beside what was rewritten.
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder.file("site")))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

// A rewriting run said "validated": 0 beside "clean": 2: pages no tool judged were counted
// clean. Clean is a verdict of a validating tool.
TEST(HeadlessBatch, OnlyAValidatingToolCountsPagesClean)
{
    TempFolder folder;
    folder.write("site/a.html", kCleanPage);
    folder.write("site/b.html", kCleanPage);
    struct Case
    {
        const char *tool;
        const char *counts;
    };
    const Case cases[] = {
        {"-b", "\"validated\": 2,\n  \"clean\": 2,"},
        {"-b4", "\"validated\": 0,\n  \"clean\": 0,"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.tool);
        const Finished run =
            runBatch({test.tool, QString::fromStdString(folder.file("site")), "--allow-modify",
                      "--no-settings", "--report", QString::fromStdString(folder.file("r.html")),
                      "--summary-json", QString::fromStdString(folder.file("s.json"))},
                     folder.file("settings"));
        EXPECT_EQ(run.code, kBatchExitClean) << run.output;
        const std::string summary = readAll(folder.file("s.json"));
        EXPECT_NE(summary.find(test.counts), std::string::npos) << summary;
    }
}

TEST(HeadlessBatch, AStoppedRunsReportSaysItWasStoppedAndHowFarItGot)
{
    TempFolder folder;
    for (int i = 0; i < 600; ++i)
        folder.write("pages/p" + std::to_string(i) + ".html", kCleanPage);
    const Stopped stopped = runAndTerminate(folder);
    ASSERT_TRUE(stopped.validating) << stopped.output;
    ASSERT_TRUE(stopped.finished) << stopped.output;
    const std::string &output = stopped.output;
    ASSERT_EQ(stopped.code, kBatchExitTerminate) << output;
    const std::string page = readAll(folder.file("r.html"));
    EXPECT_EQ(page.find("(Complete)"), std::string::npos) << page;
    EXPECT_NE(page.find("Summary Report (Stopped)"), std::string::npos) << page;
    const std::regex note(
        "This run was stopped before it ended: ([0-9]+) of 600 targets had been processed\\.");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(page, found, note)) << page;
    EXPECT_LT(std::stoi(found[1].str()), 600);
}
