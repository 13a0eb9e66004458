// Names an output of the real program's headless batch command may not take, refused before
// the run: a file another output of the run writes beside itself, a page of a folder target
// by another name, and a file of another report kept in the same folder.
#include "batchjob/headlessbatch.h"
#include "headlessrun.h"
#include "support/tempfolder.h"
#include "testpages.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

std::set<std::string> namesIn(const std::string &folder)
{
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Every file of the folder with its bytes.
std::map<std::string, std::string> filesIn(const std::string &folder)
{
    std::map<std::string, std::string> files;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = TempFolder::read(entry.path().string());
    return files;
}

} // namespace

// A log named like the summary's record, or like the report's list of pages, lost the log
// without a word (exit 0); one named like a report page was refused only after the run.
TEST(HeadlessOutputNames, AnOutputNamedLikeAFileAnotherOutputWritesIsRefusedBeforeTheRun)
{
    TempFolder folder;
    folder.write("site/a.html", kBadPage);
    std::filesystem::create_directories(folder.file("out"));
    const std::string out = folder.file("out/");
    struct Case
    {
        const char *name;
        const char *tool;
        QStringList options;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"log as the summary's record",
         "-b",
         {"--log", q(out + ".r.json.written"), "--summary-json", q(out + "r.json")},
         "the log file \"" + out +
             ".r.json.written\" bears the name of the record of the "
             "summary file \"" +
             out + "r.json\""},
        {"summary as the log's record",
         "-b",
         {"--log", q(out + "run.log"), "--summary-json", q(out + ".run.log.written")},
         "bears the name of the record of the log file"},
        {"log as the report's list of pages",
         "-b",
         {"--log", q(out + ".r.html.pages")},
         "the log file \"" + out +
             ".r.html.pages\" bears the name of the list of pages of the "
             "report file \"" +
             out + "r.html\""},
        {"summary as the report's lock",
         "-b",
         {"--summary-json", q(out + ".r.html.lock")},
         "bears the name of the lock file of the report file"},
        {"log as a numbered page",
         "-b7",
         {"--log", q(out + "r1.html")},
         "the log file \"" + out + "r1.html\" bears the name of page 1 of the report file"},
        {"summary as the Master Link Report",
         "-b7",
         {"--summary-json", q(out + "r_MLR.html")},
         "bears the name of the Master Link Report page of the report file"},
        {"log as the stylesheet copy",
         "-b",
         {"--log", q(out + "r.css")},
         "bears the name of the stylesheet copy of the report file"},
        {"report as the log's record",
         "-b",
         {"--log", q(out + "r.log"), "--report", q(out + ".r.log.written")},
         "the report file \"" + out + ".r.log.written\" bears the name of the record of the log"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        QStringList options = test.options;
        if (!options.contains("--report"))
            options << "--report" << q(out + "r.html");
        const Finished finished =
            runBatch(QStringList{test.tool, q(folder.file("site")), "--no-settings"} + options,
                     folder.file("settings"));
        EXPECT_EQ(finished.code, kBatchExitUsage) << finished.output;
        EXPECT_TRUE(contains(finished.output, test.line)) << finished.output;
        EXPECT_FALSE(contains(finished.output, "Begin processing")) << finished.output;
        EXPECT_EQ(namesIn(folder.file("out")), std::set<std::string>{});
    }
}

// An output that was a symbolic link or another name of a page of the folder target was
// refused only once the run had begun (exit 2), though outputs are compared by their files.
TEST(HeadlessOutputNames, AnOutputThatIsAPageOfTheFolderTargetByAnotherNameIsRefused)
{
    TempFolder folder;
    const std::string page = folder.write("site/a.html", kCleanPage);
    const std::string notes = folder.write("site/notes.txt", "not a page\n");
    std::filesystem::create_directories(folder.file("out"));
    ASSERT_EQ(::symlink("../site/a.html", folder.file("out/linked.html").c_str()), 0);
    ASSERT_EQ(::link(page.c_str(), folder.file("out/hard.html").c_str()), 0);
    ASSERT_EQ(::link(notes.c_str(), folder.file("out/notes.txt").c_str()), 0);
    struct Case
    {
        const char *name;
        QStringList options;
        int code;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"log through a symbolic link",
         {"--log", q(folder.file("out/linked.html"))},
         kBatchExitUsage,
         "the log file \"" + folder.file("out/linked.html") +
             "\" is a page in the folder target \"" + folder.file("site") +
             "\" that this run checks (\"" + page + "\", where its link leads)"},
        {"summary as another name",
         {"--summary-json", q(folder.file("out/hard.html"))},
         kBatchExitUsage,
         "the summary file \"" + folder.file("out/hard.html") +
             "\" is a page in the folder target \"" + folder.file("site") +
             "\" that this run checks (\"" + page + "\", another name of the file)"},
        {"report through a symbolic link",
         {"--report", q(folder.file("out/linked.html"))},
         kBatchExitUsage,
         "is a page in the folder target"},
        {"report as another name",
         {"--report", q(folder.file("out/hard.html"))},
         kBatchExitUsage,
         "another name of the file"},
        // No page: left as it is, as any file no run wrote.
        {"log as another name of a file that is no page",
         {"--log", q(folder.file("out/notes.txt"))},
         kBatchExitCannotRun,
         "can't write the log file"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        QStringList options = test.options;
        if (!options.contains("--report"))
            options << "--report" << q(folder.file("out/r.html"));
        const Finished finished =
            runBatch(QStringList{"-b", q(folder.file("site")), "--no-settings"} + options,
                     folder.file("settings"));
        EXPECT_EQ(finished.code, test.code) << finished.output;
        EXPECT_TRUE(contains(finished.output, test.line)) << finished.output;
        EXPECT_FALSE(contains(finished.output, "Begin processing")) << finished.output;
        EXPECT_EQ(TempFolder::read(page), kCleanPage);
        EXPECT_EQ(TempFolder::read(notes), "not a page\n");
        EXPECT_EQ(namesIn(folder.file("out")),
                  (std::set<std::string>{"linked.html", "hard.html", "notes.txt"}));
    }
}

// Report "r" writes its page 1 as "r1.html", the main page of report "r1": kept in one folder,
// one of the two ended with exit 2 on every run.
TEST(HeadlessOutputNames, ReportsWhoseNamesCollideInOneFolderAreRefusedBeforeTheRun)
{
    TempFolder folder;
    for (int i = 0; i < 3; ++i)
        folder.write("site/p" + std::to_string(i) + ".html", kBadPage);
    auto run = [&](const std::string &report, const QStringList &more = {}) {
        return runBatch(QStringList{"-b", q(folder.file("site")), "--no-settings", "--per-page",
                                    "1", "--report", q(folder.file(report))} +
                            more,
                        folder.file("settings"));
    };
    struct Case
    {
        const char *name;
        std::string first;  // the report kept in the folder
        std::string second; // the report refused there, night after night
        QStringList more;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"r1 kept, then r",
         "a/r1.html",
         "a/r.html",
         {},
         "the report file \"" + folder.file("a/r.html") +
             "\" would write page 1 as \"r1.html\", "
             "the name of the report \"" +
             folder.file("a/r1.html") + "\" kept in the same folder (\".r1.html.pages\" is there)"},
        {"r kept, then r1",
         "b/r.html",
         "b/r1.html",
         {},
         "the report file \"" + folder.file("b/r1.html") +
             "\" bears the name of page 1 of the "
             "report \"" +
             folder.file("b/r.html") + "\" kept in the same folder (\".r.html.pages\" is there)"},
        {"site kept, then site_MLR",
         "c/site.html",
         "c/site_MLR.html",
         {},
         "bears the name of the Master Link Report page of the report"},
        {"a log named as a page of the report kept there",
         "d/r.html",
         "d/other.html",
         {"--log", q(folder.file("d/r2.html"))},
         "the log file \"" + folder.file("d/r2.html") +
             "\" bears the name of page 2 of the "
             "report \"" +
             folder.file("d/r.html") + "\""},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const std::string where = folder.file(test.first.substr(0, test.first.find('/')));
        std::filesystem::create_directories(where);
        const Finished kept = run(test.first);
        ASSERT_EQ(kept.code, kBatchExitProblems) << kept.output;
        const std::map<std::string, std::string> before = filesIn(where);
        for (int night = 1; night <= 2; ++night) {
            SCOPED_TRACE(night);
            const Finished refused = run(test.second, test.more);
            EXPECT_EQ(refused.code, kBatchExitUsage) << refused.output;
            EXPECT_TRUE(contains(refused.output, test.line)) << refused.output;
            EXPECT_FALSE(contains(refused.output, "Begin processing")) << refused.output;
            EXPECT_EQ(filesIn(where), before);
        }
        EXPECT_EQ(run(test.first).code, kBatchExitProblems);
    }

    // A report whose run was killed left only its lock: it is kept there all the same.
    std::filesystem::create_directories(folder.file("e"));
    folder.write("e/.r.html.lock", "");
    const Finished locked = run("e/r2.html");
    EXPECT_EQ(locked.code, kBatchExitUsage) << locked.output;
    EXPECT_TRUE(contains(locked.output,
                         "bears the name of page 2 of the report \"" + folder.file("e/r.html") +
                             "\" kept in the same folder (\".r.html.lock\" is there)"))
        << locked.output;

    // Names that share a beginning but no file are kept side by side, run after run.
    std::filesystem::create_directories(folder.file("f"));
    for (int night = 1; night <= 2; ++night)
        for (const char *report : {"f/r.html", "f/rx.html", "f/r.htm", "f/r_notes.html"}) {
            SCOPED_TRACE(report);
            const Finished finished = run(report);
            EXPECT_EQ(finished.code, kBatchExitProblems) << finished.output;
        }
}
