// User functions that misbehave, run by the real program's headless batch command: each
// ends the hook it runs in, or ends the run in order, never the process.
#include "batchjob/headlessbatch.h"
#include "platform/addresssanitizer.h"
#include "headlessrun.h"
#include "support/tempfolder.h"
#include "testpages.h"

#include <gtest/gtest.h>

#include <QFile>

#include <filesystem>
#include <string>
#include <vector>

// AddressSanitizer maps terabytes of shadow memory at start: a program built with it cannot
// start under a cap on its address space.
#ifdef TESSALINE_ADDRESS_SANITIZER
#define SKIP_WHERE_THE_ADDRESS_SPACE_CANNOT_BE_CAPPED()                                            \
    GTEST_SKIP() << "the program is built with AddressSanitizer"
#else
#define SKIP_WHERE_THE_ADDRESS_SPACE_CANNOT_BE_CAPPED() (void)0
#endif

namespace {

// The address space a run may take: a hook that grows without end meets it long before the
// machine runs short.
constexpr const char *kAddressSpace = "--as=1300000000";

std::string readAll(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// The headless command under prlimit's cap on the address space.
Finished runCapped(const QStringList &arguments, const std::string &settingsFolder)
{
    return runBatch(arguments, settingsFolder,
                    RunSetting{{}, QStringList{"prlimit", kAddressSpace, "--"}});
}

class HeadlessHooks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder.write("site/index.html", kCleanPage);
        m_folder.write("site/bad.html", kBadPage);
    }
    // A run over the two pages with the functions file, its report in the folder.
    QStringList run(const std::string &functions, const QStringList &more = {})
    {
        return QStringList{
                   "-b",           QString::fromStdString(m_folder.file("site")),
                   "--report",     QString::fromStdString(report()),
                   "--functions",  QString::fromStdString(m_folder.write("hooks.tvs", functions)),
                   "--workers",    "2",
                   "--no-settings"} +
               more;
    }
    std::string report() const { return m_folder.file("out.html"); }
    std::string settings() const { return m_folder.file("settings"); }

    TempFolder m_folder;
};

} // namespace

// A hook that grows an array or doubles a string stops at the scripts' memory limit with an
// error line naming it; the hook's default applies and the run ends with its report.
TEST_F(HeadlessHooks, GrowingScriptsStopAtTheMemoryLimitAndTheRunGoesOn)
{
    SKIP_WHERE_THE_ADDRESS_SPACE_CANNOT_BE_CAPPED();
    struct Case
    {
        const char *name;
        const char *functions;
        QStringList options;
        const char *line;
    };
    const std::vector<Case> cases = {
        {"array under the default limit",
         "function onTargetProcessed() { while (1) { $a[] = 'a line of some text'; } }\n",
         {},
         "An error occurred in the onTargetProcessed() user function: 2025060108: script ran "
         "past its memory limit of 256 MB"},
        {"string under a limit of its own",
         "function onBeforeMainStart() { $s = 'x'; while (1) { $s = $s + $s; } }\n",
         {"--hook-memory-limit", "64"},
         "An error occurred in the onBeforeMainStart() user function: 2025060108: script ran "
         "past its memory limit of 64 MB"},
    };
    for (const Case &test : cases) {
        QFile::remove(QString::fromStdString(report()));
        const Finished finished = runCapped(run(test.functions, test.options), settings());
        EXPECT_EQ(finished.code, kBatchExitCannotRun) << test.name << "\n" << finished.output;
        EXPECT_NE(finished.output.find(test.line), std::string::npos) << test.name << "\n"
                                                                      << finished.output;
        EXPECT_NE(finished.output.find("2 targets validated"), std::string::npos)
            << test.name << "\n"
            << finished.output;
        EXPECT_NE(finished.output.find("Processing complete."), std::string::npos) << test.name;
        EXPECT_NE(readAll(report()).find("</html>"), std::string::npos) << test.name;
    }
}

// Without a limit the process itself runs out: the run ends in order with status 70, its
// report of what was done and its log, never by a signal.
TEST_F(HeadlessHooks, RunningOutOfMemoryEndsTheRunInOrder)
{
    SKIP_WHERE_THE_ADDRESS_SPACE_CANNOT_BE_CAPPED();
    const Finished finished =
        runCapped(run("function onTargetProcessed() { while (1) { $a[] = 'a line of text'; } }\n",
                      {"--hook-memory-limit", "0"}),
                  settings());
    EXPECT_EQ(finished.code, kBatchExitInternal) << finished.output;
    EXPECT_NE(finished.output.find("Out of memory: the run stops here"), std::string::npos)
        << finished.output;
    EXPECT_NE(finished.output.find("Processing aborted."), std::string::npos) << finished.output;
    EXPECT_EQ(finished.output.find("Please report this to"), std::string::npos) << finished.output;
    EXPECT_NE(readAll(report()).find("</html>"), std::string::npos);
}

// Faults of a script in one hook are its errors: the line names the hook, the place and the
// reason, and the run goes on to its end.
TEST_F(HeadlessHooks, ScriptFaultsEndTheirCallNotTheRun)
{
    const Finished finished =
        runBatch(run("function onTargetProcessed() { $m = matchRegEx('a(b', 0, 'ab'); }\n"
                     "function onFinishedMainProcessing() { $d = 2.5; $d++; }\n"
                     "function onProcessingComplete() {\n"
                     "    $inf = 1.0e308 * 10.0; ProgressMessage(json_encode($inf));\n"
                     "}\n"),
                 settings());
    EXPECT_EQ(finished.code, kBatchExitCannotRun) << finished.output;
    for (const char *line :
         {"An error occurred in the onTargetProcessed() user function: 2011071700: matchRegEx(): "
          "regular expression error: ",
          "An error occurred in the onFinishedMainProcessing() user function: 2012051701: "
          "operator '++' needs an integer; the variable holds a double (source: ",
          "2 targets validated", "User: null", "Processing complete."})
        EXPECT_NE(finished.output.find(line), std::string::npos) << line << "\n" << finished.output;
    EXPECT_EQ(finished.output.find("Batch Wizard Job Exception"), std::string::npos)
        << finished.output;
}

// A run whose user functions failed ended with 0 over clean pages: the failed calls had their
// defaults applied, which is not the run that was set up.
TEST_F(HeadlessHooks, FailedUserFunctionsEndTheRunWithTwo)
{
    std::filesystem::remove(m_folder.file("site/bad.html"));
    struct Case
    {
        const char *name;
        const char *functions;
        int code;
        const char *line;
    };
    const std::vector<Case> cases = {
        {"bad pattern", "function onTargetProcessed() { $m = matchRegEx('a(b', 0, 'ab'); }\n",
         kBatchExitCannotRun, "An error occurred in the onTargetProcessed() user function"},
        {"++ on a double", "function onBeforeMainStart() { $d = 2.5; $d++; }\n",
         kBatchExitCannotRun, "An error occurred in the onBeforeMainStart() user function"},
        {"time limit", "function onTargetCanAdd() { while (1) { } }\n", kBatchExitCannotRun,
         "An error occurred in the onTargetCanAdd() user function: 2025060107: script ran past "
         "its time limit"},
        {"no failure", "function onTargetProcessed() { $n++; }\n", kBatchExitClean,
         "Processing complete."},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const Finished finished =
            runBatch(run(test.functions, {"--hook-time-limit", "1"}), settings());
        EXPECT_EQ(finished.code, test.code) << finished.output;
        EXPECT_NE(finished.output.find(test.line), std::string::npos) << finished.output;
        EXPECT_NE(finished.output.find("1 target validated"), std::string::npos) << finished.output;
    }
}

// A run whose report cannot be written says why and nothing else: its functions are not
// loaded, so no hook is stopped on its way.
TEST_F(HeadlessHooks, ARunThatCannotStartSaysOnlyWhy)
{
    const Finished finished =
        runBatch(QStringList{"-b", QString::fromStdString(m_folder.file("site")), "--report",
                             QString::fromStdString(m_folder.file("gone/out.html")), "--functions",
                             QString::fromStdString(m_folder.write(
                                 "hooks.tvs",
                                 "function onFunctionsLoad() { ProgressMessage('loaded'); }\n")),
                             "--no-settings"},
                 settings());
    EXPECT_EQ(finished.code, kBatchExitCannotRun) << finished.output;
    EXPECT_NE(finished.output.find("Cannot write to the report file"), std::string::npos)
        << finished.output;
    for (const char *line : {"script stopped on request", "User: loaded", "Successfully loaded"})
        EXPECT_EQ(finished.output.find(line), std::string::npos) << line << "\n" << finished.output;
}
