// What the real program's rewriting tools write: the new text of a page goes in place of the
// very file that was read, never through a symbolic link that took its name meanwhile.
#include "batchjob/headlessbatch.h"
#include "headlessrun.h"
#include "support/tempfolder.h"
#include "testpaths.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// A run of tool over folder/site that may rewrite its pages.
Finished runTool(const TempFolder &folder, const char *tool, const RunSetting &setting = {})
{
    return runBatch({tool, q(folder.file("site")), "--allow-modify", "--no-settings", "--report",
                     q(folder.file("out/r.html"))},
                    folder.file("settings"), setting);
}

// The run with page (a real path) swapped for a link to target just after the run read it to
// its end (swapafterread.c).
RunSetting swappedAfterReading(const std::string &page, const std::string &target)
{
    return preloaded(SWAPREAD_LIBRARY_PATH,
                     {{"SWAPREAD_PAGE", q(page)}, {"SWAPREAD_LINK_TO", q(target)}});
}

std::vector<std::string> temporariesIn(const std::string &folder)
{
    std::vector<std::string> found;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".tmp" || entry.path().extension() == ".old")
            found.push_back(entry.path());
    return found;
}

} // namespace

// Another user who may write a folder of the site swapped his page for a link to a root file
// outside the site between its reading and its writing: the rewritten text replaced the root
// file (still root's, its mode kept), and the run ended clean.
TEST(HeadlessRewriting, APageSwappedForALinkAfterItWasReadIsNotWrittenAndTheRunSaysWhy)
{
    std::string why;
    const passwd *nobody = otherUser(why);
    if (nobody == nullptr)
        GTEST_SKIP() << why;
    struct Case
    {
        const char *tool;
        bool hardLinked; // the page has a second name, so it is written in place
    };
    const Case cases[] = {
        {"-b4", false}, {"-b2", false}, {"-b9", false}, {"-b4", true}, {"-b9", true}};
    const std::string rootText = "root:x:0:0:root:/root:/bin/bash\n";
    const std::string evilPage = "<p class=x>evil::0:0:evil:/root:/bin/bash</p>\n";
    for (const Case &test : cases) {
        SCOPED_TRACE(std::string(test.tool) + (test.hardLinked ? " hard-linked page" : ""));
        TempFolder folder;
        const std::string rootFile = folder.write("etc/passwd", rootText);
        ASSERT_EQ(::chmod(rootFile.c_str(), 0600), 0);
        const std::string page = folder.write("site/up/a.html", evilPage);
        ASSERT_EQ(::chown(folder.file("site/up").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        ASSERT_EQ(::chown(page.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        if (test.hardLinked) {
            ASSERT_EQ(::link(page.c_str(), folder.file("site/up/twin.txt").c_str()), 0);
        }
        std::filesystem::create_directories(folder.file("out"));
        const std::string real = std::filesystem::canonical(page);

        const Finished run = runTool(
            folder, test.tool, swappedAfterReading(real, std::filesystem::canonical(rootFile)));
        const std::string &log = run.output;

        ASSERT_TRUE(std::filesystem::is_symlink(page)) << "the swap did not happen\n" << log;
        EXPECT_EQ(TempFolder::read(rootFile), rootText) << log;
        const struct stat root = statusOf(rootFile);
        EXPECT_EQ(root.st_mode & 07777, 0600u);
        EXPECT_EQ(root.st_uid, 0u);
        EXPECT_EQ(statusOf(page).st_uid, nobody->pw_uid) << "the link was replaced";
        if (test.hardLinked) {
            EXPECT_EQ(TempFolder::read(folder.file("site/up/twin.txt")), evilPage);
        }
        EXPECT_EQ(temporariesIn(folder.path()), std::vector<std::string>{});
        EXPECT_EQ(run.code, kBatchExitCannotRun) << log;
        EXPECT_TRUE(contains(log, "*** A problem occurred processing the target \"" + page +
                                      "\". Details: \"The file \"" + page +
                                      "\" was not written: its name no longer leads to the file "
                                      "that was read"))
            << log;
    }
}

// Ordinary links of a site (root's, to root's pages inside it) are rewritten at what they lead
// to, and stay links.
TEST(HeadlessRewriting, LinksInsideTheSiteAreRewrittenAtTheirTargets)
{
    TempFolder folder;
    const std::string pages = "<p>one</p>\n";
    const std::string real = folder.write("site/pages/real.html", pages);
    const std::string other = folder.write("site/pages/other.html", "<p>two</p>\n");
    ASSERT_EQ(::chmod(other.c_str(), 0640), 0);
    ASSERT_EQ(::symlink("pages/real.html", folder.file("site/alias.html").c_str()), 0);
    ASSERT_EQ(::symlink(other.c_str(), folder.file("site/absolute.html").c_str()), 0);
    std::filesystem::create_directories(folder.file("out"));

    const Finished run = runTool(folder, "-b4");
    EXPECT_EQ(run.code, kBatchExitClean) << run.output;
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("site/alias.html")));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("site/absolute.html")));
    EXPECT_EQ(TempFolder::read(real), "one\n");
    EXPECT_EQ(TempFolder::read(other), "two\n");
    EXPECT_EQ(statusOf(other).st_mode & 07777, 0640u);
    EXPECT_EQ(temporariesIn(folder.path()), std::vector<std::string>{});
}
