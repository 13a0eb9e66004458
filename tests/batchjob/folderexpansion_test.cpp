#include "batchrunfixture.h"

#include "batchjob/batchwizclass2.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TEST_F(BatchRun, AHugeFolderStopsAtTheTargetLimitWithOneNotice)
{
    const std::string huge = m_folder.file("huge");
    ASSERT_EQ(::mkdir(huge.c_str(), 0700), 0);
    for (int i = 0; i < 100000; ++i) {
        const std::string name = huge + "/p" + std::to_string(i) + ".html";
        const int file = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(file, 0);
        ::close(file);
    }
    Job::TargetList list;
    addFolder(list, huge);
    LogLines log;
    HeadlessHost host([&log](const std::u16string &line) { log.add(line); });
    BatchRunControl control(host);
    BatchRunControl::Request request;
    request.windowTargets = &list;
    request.workers = 2;
    // Only the expansion is under test: processing a target does nothing.
    request.processTarget = [](Job &, Target &) {};
    ASSERT_TRUE(control.start(std::move(request)));
    ASSERT_TRUE(control.waitForEnd(kDeadline));
    control.join();
    host.finishLog();
    const std::string notice = "No more new targets will be added for processing because maximum "
                               "number of targets (1000) has been reached.";
    // Once as it happens (the end of the run may repeat the important lines).
    const std::vector<std::string> lines = log.lines();
    const int repeat = log.indexOf("-----------");
    const auto end = repeat >= 0 ? lines.begin() + repeat : lines.end();
    EXPECT_EQ(std::count_if(
                  lines.begin(), end,
                  [&](const std::string &line) { return line.find(notice) != std::string::npos; }),
              1);
    // The folder itself does not count toward the limit; the pages left out are counted.
    EXPECT_EQ(control.lastSummary().targets, 1001);
    EXPECT_EQ(control.lastSummary().targetsLeftOut, 99000);
}

// A link to /etc/shadow in a checked folder put the file's first line into the report.
TEST_F(BatchRun, ALinkOutOfTheFolderTargetIsSkippedUnlessTheListFollowsSuchLinks)
{
    m_folder.write("secret/shadow.html", "<p>root:secret-line</p>\n");
    m_folder.write("site/a.html", kCleanPage);
    m_folder.write("site/sub/b.html", kCleanPage);
    const std::string site = m_folder.file("site");
    ASSERT_EQ(
        ::symlink(m_folder.file("secret/shadow.html").c_str(), (site + "/shadow.html").c_str()), 0);
    ASSERT_EQ(::symlink("../../secret/shadow.html", (site + "/sub/deep.html").c_str()), 0);
    ASSERT_EQ(::symlink("../a.html", (site + "/sub/inside.html").c_str()), 0);
    struct Case
    {
        bool followOut;
        int validated;
        size_t skippedLines; // for each link that leads out
    };
    for (const Case &c : {Case{false, 3, 1}, Case{true, 5, 0}}) {
        SCOPED_TRACE(c.followOut);
        auto options = std::make_unique<batchwizclass2>();
        if (c.followOut)
            options->optionWord |= batchwizclass2::kFollowLinksOutOfFolders;
        m_program.runtime->listOptions.adopt(options.release());
        Job::TargetList list;
        addFolder(list, site);
        LogLines log;
        const BatchRunSummary summary = run(list, 2, log);
        EXPECT_EQ(summary.validated, c.validated);
        EXPECT_EQ(log.count("Skipping the symbolic link \"" + site +
                            "/shadow.html\": it leads out "
                            "of the folder target."),
                  c.skippedLines);
        EXPECT_EQ(log.count("Skipping the symbolic link \"" + site + "/sub/deep.html\""),
                  c.skippedLines);
        EXPECT_EQ(log.count("inside.html\": it leads out"), 0u);
        EXPECT_EQ(log.count("Validating: \"" + site + "/shadow.html\""), 1 - c.skippedLines);
    }
}

// A preview copy the editor left beside a page (~vyx_wb_page.html, there for good once the
// editor was killed) was checked as a page of the site: one page more and its title twice.
TEST_F(BatchRun, TheEditorsTemporaryCopiesInAFolderAreNotPages)
{
    const std::string site = m_folder.file("site");
    m_folder.write("site/a.html", kCleanPage);
    m_folder.write("site/sub/b.html", kCleanPage);
    for (const char *copy :
         {"site/~vyx_wb_a.html", "site/sub/~vyx_wb1_b.html", "site/~vyx__a.html"})
        m_folder.write(copy, kCleanPage);
    Job::TargetList list;
    addFolder(list, site);
    LogLines log;
    const BatchRunSummary summary = run(list, 2, log);
    EXPECT_EQ(summary.validated, 2);
    EXPECT_EQ(log.count("~vyx_"), 0u);
    EXPECT_NE(log.indexOf("2 file targets added, 3 excluded."), -1);
}

// A name that is not UTF-8 was never checked ("No such file or directory"), and a newline in a
// name split its log line.
TEST_F(BatchRun, NamesThatAreNotUtf8OrHoldControlCharactersAreCheckedAndShownEscaped)
{
    const std::string site = m_folder.file("site");
    m_folder.write("site/caf\xe9.html", kBadPage);
    m_folder.write("site/two\nlines.html", kBadPage);
    m_folder.write("site/sub\xff/c.html", kBadPage);
    Job::TargetList list;
    addFolder(list, site);
    LogLines log;
    const BatchRunSummary summary = run(list, 2, log);
    EXPECT_EQ(summary.validated, 3);
    EXPECT_EQ(summary.failed, 0);
    EXPECT_EQ(summary.docsWithErrors, 3);
    for (const std::string &shown :
         {site + "/caf\\xe9.html", site + "/two\\nlines.html", site + "/sub\\xff/c.html"})
        EXPECT_NE(log.indexOf("Validating: \"" + shown + "\"..."), -1) << shown;
    for (const std::string &line : log.lines())
        EXPECT_FALSE(line.starts_with("lines.html")) << line;
    std::string pages;
    for (const char *page : {"report.html", "report1.html"})
        pages += readFile(m_folder.file(page));
    EXPECT_NE(pages.find("caf\\xe9.html"), std::string::npos);
    EXPECT_NE(pages.find("two\\nlines.html"), std::string::npos);
    EXPECT_EQ(pages.find("two\nlines"), std::string::npos);
}

// An unreadable folder used to ask whether it exists.
TEST(FolderExpansion, AFolderThatCannotBeListedSaysWhy)
{
    struct Case
    {
        int error;
        std::u16string line;
    };
    const Case cases[] = {
        {ENOENT, u"Can't expand folder target \"/s/x\". Does it exist?"},
        {ENOTDIR, u"Can't expand folder target \"/s/x\". Does it exist?"},
        {EACCES, u"Can't expand folder target \"/s/x\": permission denied."},
        {ELOOP, u"Can't expand folder target \"/s/x\": too many levels of symbolic links."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(Job::cannotExpandFolderText(u"/s/x", c.error), c.line);
    }
    EXPECT_EQ(Job::cannotExpandFolderText(u"/s/two\nlines", EACCES),
              u"Can't expand folder target \"/s/two\\nlines\": permission denied.");
}
