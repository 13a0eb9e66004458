// A headless run that refuses to do its work says why on the error output, which cron mails,
// whatever the log is written to, and gives its true reason.
#include "batchjob/headlessbatch.h"
#include "headlessrun.h"
#include "support/tempfolder.h"
#include "testpages.h"
#include "testpaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// These lines went only into the log file, or only onto the standard output; a report named
// as a folder was refused for "a file of that name ... that no earlier run wrote".
TEST(HeadlessRefusals, EveryRefusalIsOnTheErrorOutputWithItsReason)
{
    TempFolder folder;
    folder.write("site/a.html", kCleanPage);
    std::filesystem::create_directories(folder.file("out/folder"));
    const std::string functions = folder.write("broken.tvs", "function onTargetProcessed( {\n");
    const std::string log = folder.file("out/run.log");
    struct Case
    {
        const char *name;
        QStringList arguments;
        int code;
        std::string line;
    };
    const QString site = q(folder.file("site"));
    const std::vector<Case> cases = {
        {"no such path",
         {"-b", q(folder.file("nothing"))},
         kBatchExitCannotRun,
         "\" is neither a target list, a folder nor a web address"},
        {"a rewriting tool without --allow-modify",
         {"-b2", site},
         kBatchExitCannotRun,
         ") rewrites the files it works on; give --allow-modify to run it"},
        {"a report named as a folder",
         {"-b", site, "--report", q(folder.file("out/folder/"))},
         kBatchExitCannotRun,
         "can't write the report file \"" + folder.file("out/folder") + "\": it is a folder."},
        {"a report in no folder",
         {"-b", site, "--report", q(folder.file("none/r.html"))},
         kBatchExitCannotRun,
         "Cannot write to the report file \"" + folder.file("none/r.html") +
             "\". Does the "
             "folder path exist?"},
        {"functions that cannot be loaded",
         {"-b", site, "--functions", q(functions)},
         kBatchExitCannotRun,
         "Cannot properly initialize the user functions file(s) \"" + functions + "\": ERROR: "},
    };
    for (const Case &test : cases) {
        for (const bool logFile : {false, true}) {
            SCOPED_TRACE(std::string(test.name) + (logFile ? ", with --log" : ""));
            std::filesystem::remove(log);
            QStringList arguments = test.arguments + QStringList{"--no-settings"};
            if (!arguments.contains("--report"))
                arguments << "--report" << q(folder.file("out/r.html"));
            if (logFile)
                arguments << "--log" << q(log);
            RunSetting apart;
            apart.keepErrorsApart = true;
            const Finished finished = runBatch(arguments, folder.file("settings"), apart);
            EXPECT_EQ(finished.code, test.code) << finished.output << finished.errors;
            EXPECT_TRUE(contains(finished.errors, "tessaline: ")) << finished.errors;
            EXPECT_TRUE(contains(finished.errors, test.line)) << finished.errors;
            EXPECT_FALSE(contains(finished.output + finished.errors, "no earlier run wrote"))
                << finished.output << finished.errors;
        }
    }
}

// At the end of a run, a report page or the summary not written because a file that no run
// wrote stands at its name ended the run with exit code 2 and nothing on the error output, so
// cron mailed nothing for a run that did not publish its report.
TEST(HeadlessRefusals, ARefusalAtTheEndOfARunIsOnTheErrorOutputToo)
{
    TempFolder folder;
    folder.write("site/a.html", kBadPage); // its part goes on the first numbered page
    const std::string log = folder.file("out/run.log");
    const std::string page = folder.file("out/r1.html");
    const std::string summary = folder.file("out/s.json");
    const std::string usersFile = folder.file("users.json");
    struct Case
    {
        const char *name;
        bool pageThere;       // a file of the user's at the report's first numbered page
        bool summaryPutThere; // one put at the summary's name while the run reads the site
        std::string line;
    };
    const Case cases[] = {
        {"a report page", true, false,
         "tessaline: *** Not writing report file \"" + page +
             "\": a file of that name is there that no earlier run of this report wrote"},
        {"the summary", false, true,
         "tessaline: can't write the summary file \"" + summary + "\": "},
    };
    for (const Case &test : cases) {
        for (const bool logFile : {false, true}) {
            SCOPED_TRACE(std::string(test.name) + (logFile ? ", with --log" : ""));
            std::filesystem::remove_all(folder.file("out"));
            std::filesystem::create_directories(folder.file("out"));
            if (test.pageThere)
                folder.write("out/r1.html", "<p>the user's own page</p>\n");
            folder.write("users.json", "{}\n");
            QStringList arguments = {"-b",       q(folder.file("site")),       "--no-settings",
                                     "--report", q(folder.file("out/r.html")), "--summary-json",
                                     q(summary)};
            if (logFile)
                arguments << "--log" << q(log);
            RunSetting setting;
            if (test.summaryPutThere)
                setting = preloaded(NAMESWAP_LIBRARY_PATH,
                                    {{"NAMESWAP_PATH", q(summary)},
                                     {"NAMESWAP_FROM", q(usersFile)},
                                     {"NAMESWAP_WHEN", "listed:" + q(folder.file("site"))}});
            setting.keepErrorsApart = true;
            const Finished finished = runBatch(arguments, folder.file("settings"), setting);
            EXPECT_EQ(finished.code, kBatchExitCannotRun) << finished.output << finished.errors;
            EXPECT_TRUE(contains(finished.errors, test.line)) << finished.errors;
        }
    }
}
