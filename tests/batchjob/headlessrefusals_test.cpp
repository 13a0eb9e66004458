// A headless run that refuses to do its work says why on the error output, which cron mails,
// whatever the log is written to, and gives its true reason.
#include "batchjob/headlessbatch.h"
#include "headlessrun.h"
#include "support/tempfolder.h"
#include "testpages.h"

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
