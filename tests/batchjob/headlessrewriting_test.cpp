// What the real program's rewriting tools write: the new text of a page goes in place of the
// very file that was read, never through a symbolic link that took its name meanwhile.
#include "batchjob/headlessbatch.h"
#include "headlessrun.h"
#include "platform/addresssanitizer.h"
#include "support/fileattributes.h"
#include "support/tempfolder.h"
#include "testpaths.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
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

// A site of one page and links to it (lNN.html -> page.html), rewritten by -b2 with two
// workers that rewriteturns.c orders as order says; variables go with its own.
struct TurnsRun
{
    Finished run;
    std::string page;
    int count = -1; // how often the waiting worker waited (TURNS_COUNT)
};

TurnsRun runWithTurns(const TempFolder &folder, const char *order, int links,
                      const std::vector<std::pair<QString, QString>> &variables = {})
{
    TurnsRun turns;
    turns.page = folder.write("site/page.html", "<p>one</p>\n");
    for (int link = 1; link <= links; ++link) {
        const std::string name = "site/l" + std::to_string(link) + ".html";
        EXPECT_EQ(::symlink("page.html", folder.file(name).c_str()), 0);
    }
    std::filesystem::create_directories(folder.file("out"));
    std::vector<std::pair<QString, QString>> all = {
        {"TURNS_PAGE", q(std::filesystem::canonical(turns.page))},
        {"TURNS_ORDER", order},
        {"TURNS_COUNT", q(folder.file("turns.count"))}};
    all.insert(all.end(), variables.begin(), variables.end());
    turns.run = runBatch({"-b2", q(folder.file("site")), "--allow-modify", "--no-settings",
                          "--workers", "2", "--report", q(folder.file("out/r.html"))},
                         folder.file("settings"), preloaded(TURNS_LIBRARY_PATH, all));
    const std::string count = TempFolder::read(folder.file("turns.count"));
    if (!count.empty())
        turns.count = std::stoi(count);
    return turns;
}

std::vector<std::string> temporariesIn(const std::string &folder)
{
    std::vector<std::string> found;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".tmp" || entry.path().extension() == ".old")
            found.push_back(entry.path());
    return found;
}

// Whether the program can be started in a mount namespace of its own, where a test may take
// /proc away from it without touching the machine's; why not otherwise.
bool ownMountsCanBeMade(std::string &why)
{
    if (::geteuid() != 0) {
        why = "only root can start the program with mounts of its own";
        return false;
    }
    if (std::system("unshare -m --propagation private true >/dev/null 2>&1") != 0) {
        why = "no mount namespace can be made here (unshare -m)";
        return false;
    }
    return true;
}

// The program started in a mount namespace of its own, where /proc may go. The leak checker
// of a sanitizer build reads /proc when the program ends, so it is off there.
RunSetting withOwnMounts(RunSetting setting)
{
    setting.launcher = {"unshare", "-m", "--propagation", "private"};
    QString sanitizer = qEnvironmentVariable("ASAN_OPTIONS");
    for (auto &[name, value] : setting.environment)
        if (name == "ASAN_OPTIONS")
            sanitizer = value;
    setting.environment.emplace_back(
        "ASAN_OPTIONS", (sanitizer.isEmpty() ? QString() : sanitizer + ":") + "detect_leaks=0");
    return setting;
}

// A save of the page as editors that keep a backup save it (NAME~), at a moment of a -b2 run.
struct BackupSave
{
    const char *name;
    const char *when;    // NAMESWAP_BACKUP_WHEN
    bool replacedBefore; // another file was put at the page's name before the exchange
};

// Runs save's case over a site of one page, /proc going just before the exchange where
// procGone (in a mount namespace of the program's own), and checks that every text is where
// the line says: the new save at the page's name, what its name held before at NAME~, and what
// an exchange took out of the name kept beside it.
void runWithBackupSave(const BackupSave &save, bool procGone)
{
    TempFolder folder;
    const std::string page = folder.write("site/page.html", "<p>one</p>\n");
    folder.write("new.html", "<p>new</p>\n");
    folder.write("copy.html", "<p>copy</p>\n");
    std::filesystem::create_directories(folder.file("out"));
    const std::string site = std::filesystem::canonical(folder.file("site"));
    std::vector<std::pair<QString, QString>> variables = {
        {"NAMESWAP_BACKUP", q(folder.file("new.html"))}, {"NAMESWAP_BACKUP_WHEN", save.when}};
    if (save.replacedBefore)
        variables.emplace_back("NAMESWAP_EXCHANGE_PAGE", q(folder.file("copy.html")));
    if (procGone)
        variables.emplace_back("NAMESWAP_PROC_GONE", "1");
    RunSetting setting = preloaded(NAMESWAP_LIBRARY_PATH, variables);
    if (procGone)
        setting = withOwnMounts(setting);
    const Finished run = runTool(folder, "-b2", setting);
    const std::string &log = run.output;

    const bool beforeExchange = std::string_view(save.when) == "exchange";
    EXPECT_EQ(run.code, kBatchExitCannotRun) << log;
    EXPECT_EQ(TempFolder::read(page), "<p>new</p>\n") << log;
    EXPECT_EQ(TempFolder::read(page + "~"), beforeExchange ? "<p>one</p>\n" : "<P>one</P>\n")
        << log;
    std::string line = "Details: \"The file \"" + page + "\"";
    if (beforeExchange) {
        line += " was not written: its name no longer leads to the file that was read";
    } else {
        line += " was changed after this run wrote it: its name was given another file "
                "meanwhile, which stays, and the text this run wrote was moved to \"" +
                site + "/page.html~\".";
    }
    const std::vector<std::string> left = temporariesIn(folder.file("site"));
    if (save.replacedBefore) {
        // What the exchange took out of the name is kept, named where it lies.
        ASSERT_EQ(left.size(), 1u) << log;
        EXPECT_EQ(TempFolder::read(left[0]), "<p>copy</p>\n");
        line += " The old content is kept in \"" + site + "/" +
                std::filesystem::path(left[0]).filename().string() + "\".";
    } else {
        EXPECT_EQ(left, std::vector<std::string>{}) << log;
    }
    EXPECT_TRUE(contains(log, line)) << line << "\n" << log;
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

// Another user keeps putting his copy of a page back while many workers rewrite it through
// its links: a worker that, each time it holds the page anew, has to wait for another's turn
// of it and then finds another file at its name, went on with no file after its last attempt
// and the run ended by a crash, without its report. It goes on with the file it holds, which
// is written only if its name still leads to it.
TEST(HeadlessRewriting, AWorkerThatMustHoldThePageAgainAtEveryTurnGoesOnWithWhatItHolds)
{
    TempFolder folder;
    const std::string copy = "<p>one</p>\n";
    const TurnsRun turns = runWithTurns(folder, "waiting", 30, {{"TURNS_TEXT", q(copy)}});
    const std::string &log = turns.run.output;
    EXPECT_GE(turns.count, 8) << "the worker did not wait at each of its holds\n" << log;
    EXPECT_EQ(turns.run.code, kBatchExitCannotRun) << log;
    EXPECT_TRUE(contains(log, "was not written: its name no longer leads to the file that was "
                              "read"))
        << log;
    EXPECT_EQ(TempFolder::read(turns.page), "<P>one</P>\n");
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("site/l30.html")));
    EXPECT_EQ(temporariesIn(folder.file("site")), std::vector<std::string>{});
    EXPECT_TRUE(contains(log, "Processing complete.")) << log;
}

// A worker held the page (itself or through a link) before another worker rewrote it, and takes
// its turn after: it reads and rewrites the page the other wrote, since the run's own rewrite is
// no change from outside.
TEST(HeadlessRewriting, AWorkerThatHeldThePageBeforeAnotherRewroteItRewritesTheNewPage)
{
    TempFolder folder;
    const TurnsRun turns = runWithTurns(folder, "stale", 2);
    const std::string &log = turns.run.output;
    EXPECT_EQ(turns.run.code, kBatchExitClean) << log;
    EXPECT_FALSE(contains(log, "was not written")) << log;
    EXPECT_EQ(TempFolder::read(turns.page), "<P>one</P>\n");
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("site/l1.html")));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("site/l2.html")));
    EXPECT_EQ(temporariesIn(folder.path()), std::vector<std::string>{});
}

// A rewrite exchanges its temporary with the page's name and judges both sides after. Where the
// name held another file then, the exchange was undone, so a page its owner saved right after
// the exchange (a rename onto its name, as editors save) went to the temporary's name, the text
// the run read came back, the message spoke of a replaced temporary, and the temporary stayed
// until a later save removed it as stale. A file at the name after the exchange stays there, the
// run's text is what loses, the run says so, and it leaves no temporary behind.
TEST(HeadlessRewriting, AnExchangeIsKeptOnlyWhenBothItsSidesAreTheFilesExpected)
{
    const std::string changedAfter =
        " was changed after this run wrote it: its name was given another file meanwhile, which "
        "stays, and the text this run wrote was not kept.";
    struct Case
    {
        const char *name;
        // NAMESWAP_... variables: a page's name is a file of the folder, other words stand
        std::vector<std::pair<QString, std::string>> moves;
        const char *text; // what the page's name holds after the run
        std::string line; // what the problem line says after the page's name
    };
    const Case cases[] = {
        {"the owner's save just after the exchange",
         {{"NAMESWAP_EXCHANGED_PAGE", "copy.html"}},
         "<p>copy</p>\n",
         changedAfter},
        {"the page replaced before the exchange",
         {{"NAMESWAP_EXCHANGE_PAGE", "copy.html"}},
         "<p>copy</p>\n",
         " was not written: its name no longer leads to the file that was read (it was replaced "
         "or moved meanwhile)."},
        {"the page replaced, and saved again just before its undoing",
         {{"NAMESWAP_EXCHANGE_PAGE", "copy.html"}, {"NAMESWAP_EXCHANGE_BACK_PAGE", "again.html"}},
         "<p>again</p>\n",
         changedAfter},
        {"three saves: before the exchange, before its undoing and after it",
         {{"NAMESWAP_EXCHANGE_PAGE", "copy.html"},
          {"NAMESWAP_EXCHANGE_BACK_PAGE", "again.html"},
          {"NAMESWAP_EXCHANGE_AGAIN_PAGE", "third.html"}},
         "<p>third</p>\n",
         changedAfter},
        {"the page replaced, its undoing failed",
         {{"NAMESWAP_EXCHANGE_PAGE", "copy.html"}, {"NAMESWAP_EXCHANGE_BACK", "gone"}},
         "<P>one</P>\n",
         " was written although its name no longer led to the file that was read (it was "
         "replaced or moved meanwhile): putting that file back failed (No such file or "
         "directory), so its name holds the new text."},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        TempFolder folder;
        const std::string page = folder.write("site/page.html", "<p>one</p>\n");
        folder.write("copy.html", "<p>copy</p>\n");
        folder.write("again.html", "<p>again</p>\n");
        folder.write("third.html", "<p>third</p>\n");
        std::filesystem::create_directories(folder.file("out"));
        std::vector<std::pair<QString, QString>> variables;
        for (const auto &[variable, value] : test.moves)
            variables.emplace_back(variable,
                                   value.ends_with(".html") ? q(folder.file(value)) : q(value));
        const Finished run = runTool(folder, "-b2", preloaded(NAMESWAP_LIBRARY_PATH, variables));
        const std::string &log = run.output;
        EXPECT_EQ(run.code, kBatchExitCannotRun) << log;
        ASSERT_TRUE(std::filesystem::is_regular_file(page)) << log;
        EXPECT_EQ(TempFolder::read(page), test.text);
        EXPECT_EQ(temporariesIn(folder.file("site")), std::vector<std::string>{}) << log;
        EXPECT_TRUE(contains(log, "Details: \"The file \"" + page + "\"" + test.line)) << log;
    }
}

// A page its owner wrote into in place while a rewriting run worked on it (appending with >>,
// an editor that writes the file itself) was written over: his lines were gone and the run
// ended clean. Its size and times are compared with what was read at the last look before the
// page is replaced or written in place; a page written to meanwhile keeps what its owner wrote.
TEST(HeadlessRewriting, APageWrittenToInPlaceWhileTheRunWorksOnItKeepsWhatItsOwnerWrote)
{
    const std::string owners = "<p>his own line</p>\n";
    struct Case
    {
        const char *tool;
        bool hardLinked; // written in place: the append comes as the run opens it to write
    };
    const Case cases[] = {{"-b2", false}, {"-b4", false}, {"-b2", true}, {"-b9", true}};
    for (const Case &test : cases) {
        SCOPED_TRACE(std::string(test.tool) + (test.hardLinked ? " hard-linked page" : ""));
        TempFolder folder;
        const std::string page = folder.write("site/page.html", "<p class=x>one</p>\n");
        if (test.hardLinked) {
            ASSERT_EQ(::link(page.c_str(), folder.file("twin.txt").c_str()), 0);
        }
        std::filesystem::create_directories(folder.file("out"));

        const Finished run = runTool(
            folder, test.tool, preloaded(NAMESWAP_LIBRARY_PATH, {{"NAMESWAP_APPEND", q(owners)}}));
        const std::string &log = run.output;

        EXPECT_EQ(TempFolder::read(page), "<p class=x>one</p>\n" + owners) << log;
        EXPECT_EQ(run.code, kBatchExitCannotRun) << log;
        EXPECT_TRUE(contains(log, "Details: \"The file \"" + page +
                                      "\" was not written: it was written to in place since this "
                                      "run read it (by another program), so it stays as that "
                                      "program left it."))
            << log;
        EXPECT_EQ(temporariesIn(folder.path()), std::vector<std::string>{}) << log;
    }
}

// Just before a rewrite's exchange of names, another user who may write the page's folder
// removed its temporary, or took it away, and put another file at its name: the exchange gave
// the page's name that file, and the run, taking it for a save of the page's owner, removed the
// page itself. The temporary is made in a folder of the run's user alone, out of his reach: the
// page gets the run's text, and nothing of his stays.
TEST(HeadlessRewriting, AnotherUserCanNeitherTakeNorReplaceTheRunsTemporary)
{
    std::string why;
    const passwd *nobody = otherUser(why);
    if (nobody == nullptr)
        GTEST_SKIP() << why;
    for (const char *meddle : {"fifo", "file", "taken"}) {
        SCOPED_TRACE(meddle);
        TempFolder folder;
        const std::string page = folder.write("site/page.html", "<p>one</p>\n");
        ASSERT_EQ(::chmod(folder.file("site").c_str(), 0777), 0);
        std::filesystem::create_directories(folder.file("out"));
        const Finished run =
            runTool(folder, "-b2",
                    preloaded(NAMESWAP_LIBRARY_PATH,
                              {{"NAMESWAP_EXCHANGE_IN", meddle},
                               {"NAMESWAP_AS_UID", QString::number(nobody->pw_uid)},
                               {"NAMESWAP_AS_GID", QString::number(nobody->pw_gid)}}));
        const std::string &log = run.output;
        EXPECT_EQ(run.code, kBatchExitClean) << log;
        ASSERT_TRUE(std::filesystem::is_regular_file(page)) << log;
        EXPECT_EQ(TempFolder::read(page), "<P>one</P>\n");
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(folder.file("site")))
            names.push_back(entry.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{"page.html"}) << log;
    }
}

// Each save of the page's owner during the undoing of a rewrite goes back to the page's name,
// but only eight times: a ninth save was removed and an older one stood at the name. The one
// put at the name last stays, however many came.
TEST(HeadlessRewriting, TheLastOfManySavesAroundOneRewriteStays)
{
    for (const int saves : {3, 9, 20}) {
        SCOPED_TRACE(saves);
        TempFolder folder;
        const std::string page = folder.write("site/page.html", "<p>one</p>\n");
        std::filesystem::create_directories(folder.file("out"));
        const Finished run =
            runTool(folder, "-b2",
                    preloaded(NAMESWAP_LIBRARY_PATH, {{"NAMESWAP_SAVES", QString::number(saves)}}));
        const std::string &log = run.output;
        EXPECT_EQ(run.code, kBatchExitCannotRun) << log;
        EXPECT_EQ(TempFolder::read(page), "<p>save " + std::to_string(saves) + "</p>\n") << log;
        EXPECT_EQ(temporariesIn(folder.file("site")), std::vector<std::string>{}) << log;
        EXPECT_TRUE(contains(log, "was changed after this run wrote it")) << log;
    }
}

// A page its owner saved as editors that keep a backup save it (the page renamed to NAME~, then
// a new file at its name) just after the run's exchange of names, or as the run judged it: the
// run took its text, moved away, for a temporary taken before the exchange, put the page it
// read back and removed the owner's new one. Whatever the names do, no text anyone put there
// is removed, the file put at the name last stays, and the line says where each text is.
TEST(HeadlessRewriting, ASaveThatKeepsABackupByRenamingLosesNoText)
{
    const BackupSave cases[] = {
        {"just after the exchange", "exchanged", false},
        {"as the run judges the exchange", "judging", false},
        {"just before the exchange", "exchange", false},
        {"just after the exchange of a page replaced before it", "exchanged", true},
    };
    for (const BackupSave &test : cases) {
        SCOPED_TRACE(test.name);
        runWithBackupSave(test, false);
    }
}

// Started where /proc is not mounted, the program looked its validator library up through
// /proc and ended at once (exit 70); where /proc went during a run, a page's line named a kept
// copy "./.NAME.XXXX.old" and said the run's text was written when it was not. Beside a
// control with /proc, the program runs without it, and every line says where each text lies.
TEST(HeadlessRewriting, WithoutProcTheProgramRewritesAndEveryLineSaysWhereItsTextLies)
{
    std::string why;
    if (!ownMountsCanBeMade(why))
        GTEST_SKIP() << why;
    for (const bool withProc : {true, false}) {
        SCOPED_TRACE(withProc ? "with /proc" : "without /proc from the start");
        TempFolder folder;
        const std::string page = folder.write("site/page.html", "<p>one</p>\n");
        std::filesystem::create_directories(folder.file("out"));
        RunSetting setting = withOwnMounts({});
        if (!withProc)
            setting.launcher << "sh"
                             << "-c"
                             << "mount -t tmpfs none /proc && exec \"$0\" \"$@\"";
        const Finished run = runTool(folder, "-b2", setting);
#ifdef TESSALINE_ADDRESS_SANITIZER
        // The sanitizers' runtime reads its options and, at the end, the threads' list through
        // /proc: without it the leak check fails after the run ended as it should.
        const bool leakCheckFailed =
            !withProc && contains(run.output, "LeakSanitizer has encountered a fatal error");
        EXPECT_EQ(run.code, leakCheckFailed ? 1 : kBatchExitClean) << run.output;
        EXPECT_TRUE(contains(run.output, "Processing complete.")) << run.output;
#else
        EXPECT_EQ(run.code, kBatchExitClean) << run.output;
#endif
        EXPECT_EQ(TempFolder::read(page), "<P>one</P>\n") << run.output;
        EXPECT_EQ(temporariesIn(folder.file("site")), std::vector<std::string>{});
    }
    const BackupSave cases[] = {
        {"/proc gone, then a save as the run judges the exchange", "judging", false},
        {"/proc gone, then a save after the exchange of a page replaced before it", "exchanged",
         true},
    };
    for (const BackupSave &test : cases) {
        SCOPED_TRACE(test.name);
        runWithBackupSave(test, true);
    }
}

// A page its owner appended to while the run read it, or cut short while the run copied it
// aside to write it in place (a page of two names), ended the run with exit code 1 as a page
// that could not be read or written: it is a page left unwritten because it changed (2), as
// its owner left it.
TEST(HeadlessRewriting, APageChangedWhileItIsReadOrCopiedIsLeftAsItsOwnerMadeIt)
{
    const std::string text = "<p class=x>one two three four five six seven eight</p>\n";
    struct Case
    {
        const char *name;
        bool hardLinked;
        const char *variable; // the page's real path goes in it
        std::string line;     // after the page's name in the problem line
    };
    const Case cases[] = {
        {"appended while read", false, "NAMESWAP_READ_PAGE", "\" changed while it was read."},
        {"cut while copied", true, "NAMESWAP_CUT",
         "\" was not written: it was written to in place since this run read it"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        TempFolder folder;
        const std::string page = folder.write("site/page.html", text);
        if (test.hardLinked) {
            ASSERT_EQ(::link(page.c_str(), folder.file("twin.txt").c_str()), 0);
        }
        std::filesystem::create_directories(folder.file("out"));
        const std::string real = std::filesystem::canonical(page);
        const Finished run =
            runTool(folder, "-b2",
                    preloaded(NAMESWAP_LIBRARY_PATH, {{test.variable, q(real)},
                                                      {"NAMESWAP_READ_APPEND", "<p>his</p>\n"}}));
        const std::string &log = run.output;
        const std::string left =
            test.hardLinked ? text.substr(0, text.size() / 2) : text + "<p>his</p>\n";
        EXPECT_EQ(TempFolder::read(page), left) << log;
        EXPECT_EQ(run.code, kBatchExitCannotRun) << log;
        EXPECT_TRUE(contains(log, "Details: \"The file \"" + page + test.line)) << log;
        EXPECT_EQ(temporariesIn(folder.path()), std::vector<std::string>{}) << log;
    }
}

// On a file system that keeps whole seconds (ext4 with 128-byte inodes), a page its owner
// edited in place within the second of its last change, its size kept, showed no change of
// size or time, and the run wrote its text over his. The run compares the bytes it read too.
TEST(HeadlessRewriting, AnEditWithinTheSecondOfTheLastChangeIsSeenOnAFileSystemOfWholeSeconds)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can mount a file system image";
    TempFolder folder;
    const std::string image = folder.file("seconds.img");
    const std::string mounted = folder.file("mnt");
    std::filesystem::create_directories(mounted);
    const std::string make = "truncate -s 16M '" + image + "' && mkfs.ext4 -q -F -I 128 '" + image +
                             "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + mounted +
                             "' 2>/dev/null";
    if (std::system(make.c_str()) != 0)
        GTEST_SKIP() << "no ext4 file system of 128-byte inodes could be made and mounted here "
                        "(mkfs.ext4 and a loop device are needed)";
    struct Unmount
    {
        std::string path;
        ~Unmount() { (void)std::system(("umount '" + path + "'").c_str()); }
    } unmount{mounted};
    const std::string text = "<p class=x>one</p>\n";
    const std::string edit = "<p class=y>ONE</p>\n"; // the same size
    // A second may turn between the page's last change and the edit: then the clock tells the
    // change anyway, and the test tries again (three tries are enough unless time stands still).
    bool within = false;
    for (int attempt = 0; attempt < 3 && !within; ++attempt) {
        std::filesystem::remove_all(mounted + "/site");
        std::filesystem::create_directories(mounted + "/site");
        const std::string page = mounted + "/site/page.html";
        std::ofstream(page, std::ios::binary) << text;
        std::filesystem::create_directories(folder.file("out"));
        const std::string report = folder.file("edit.report");
        const Finished run =
            runBatch({"-b2", q(mounted + "/site"), "--allow-modify", "--no-settings", "--report",
                      q(folder.file("out/r.html"))},
                     folder.file("settings"),
                     preloaded(NAMESWAP_LIBRARY_PATH, {{"NAMESWAP_EDIT", q(page)},
                                                       {"NAMESWAP_EDIT_TEXT", q(edit)},
                                                       {"NAMESWAP_EDIT_REPORT", q(report)}}));
        const std::string &log = run.output;
        within = TempFolder::read(report) == "same";
        if (!within)
            continue;
        EXPECT_EQ(TempFolder::read(page), edit) << log;
        EXPECT_EQ(run.code, kBatchExitCannotRun) << log;
        EXPECT_TRUE(contains(log, "\" was not written: it was written to in place since this run "
                                  "read it"))
            << log;
        EXPECT_EQ(temporariesIn(mounted + "/site"), std::vector<std::string>{}) << log;
    }
    EXPECT_TRUE(within) << "the edit never fell within the second of the page's last change";
}

namespace {

enum class Reach { Read, ReadAndRemove };

// Whether user may open path for reading (and, with ReadAndRemove, remove it from its folder:
// the folder's permission is asked, nothing is removed), tried by a process of his.
bool userMay(const passwd *user, const std::string &path, Reach reach)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(user->pw_gid) != 0 ||
            ::setuid(user->pw_uid) != 0)
            _exit(2);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const std::string folder = std::filesystem::path(path).parent_path();
        _exit(fd >= 0 && (reach == Reach::Read || ::access(folder.c_str(), W_OK | X_OK) == 0) ? 0
                                                                                              : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

} // namespace

// A rewrite put a new file at the page's name with the page's mode, owner and group but
// without its ACL: a 0644 page closed to nobody by "user:nobody:---" was open to him after the
// run, and a 0640 page open to him by "user:nobody:r--" was closed; in a folder whose default
// ACL names a user, a page without an ACL got one. A rewritten page keeps its ACL and its other
// extended attributes, as an editor that saves in place keeps them.
TEST(HeadlessRewriting, ARewrittenPageKeepsItsAclAndItsOtherAttributes)
{
    std::string why;
    const passwd *nobody = otherUser(why);
    if (nobody == nullptr)
        GTEST_SKIP() << why;
    const std::string user = std::to_string(nobody->pw_uid);
    struct Case
    {
        const char *name;
        mode_t mode;
        std::string pageAcl;   // setfacl arguments for the page; empty: none
        std::string folderAcl; // setfacl arguments for the site folder; empty: none
        bool hardLinked;
    };
    const Case cases[] = {
        {"0644 closed to nobody", 0644, "-m u:" + user + ":---", "", false},
        {"0640 open to nobody", 0640, "-m u:" + user + ":r--", "", false},
        {"0600 without an ACL, its folder's default ACL naming nobody", 0600, "",
         "-d -m u:" + user + ":rw-", false},
        {"0640 open to nobody, of two names", 0640, "-m u:" + user + ":r--", "", true},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        TempFolder folder(TempFolder::Readers::Everyone);
        const std::string page = folder.write("site/page.html", "<p>one</p>\n");
        std::filesystem::permissions(page, std::filesystem::perms(test.mode));
        if (test.hardLinked) {
            ASSERT_EQ(::link(page.c_str(), folder.file("twin.txt").c_str()), 0);
        }
        if ((!test.pageAcl.empty() && !setAcl(test.pageAcl, page)) ||
            (!test.folderAcl.empty() && !setAcl(test.folderAcl, folder.file("site"))))
            GTEST_SKIP() << "no ACL can be set here (setfacl missing, or a file system without "
                            "ACLs)";
        const bool attributes = ::lsetxattr(page.c_str(), "user.tessaline-test", "kept", 4, 0) == 0;
        const std::string acl = attributeOf(page, "system.posix_acl_access");
        const bool readable = userMay(nobody, page, Reach::Read);
        std::filesystem::create_directories(folder.file("out"));

        const Finished run = runTool(folder, "-b2");

        EXPECT_EQ(run.code, kBatchExitClean) << run.output;
        EXPECT_EQ(TempFolder::read(page), "<P>one</P>\n") << run.output;
        EXPECT_EQ(statusOf(page).st_mode & 07777, test.mode);
        EXPECT_EQ(attributeOf(page, "system.posix_acl_access"), acl);
        EXPECT_EQ(userMay(nobody, page, Reach::Read), readable);
        if (attributes) {
            EXPECT_EQ(attributeOf(page, "user.tessaline-test"), "kept");
        }
        EXPECT_EQ(temporariesIn(folder.file("site")), std::vector<std::string>{}) << run.output;
    }
}

// The page's owner saved it after the run read it and before its exchange of names, and the run
// was killed (SIGKILL) just after the exchange: his newest text lay in a folder of root's alone
// (0700) in his own folder, which he could neither read nor remove, and a later run neither
// removed nor mentioned it. Whatever step of its work on files the run is killed at, each text
// of the owner's lies where he may read and remove it, and the next rewriting run clears what
// the killed one left, naming each text it keeps.
TEST(HeadlessRewriting, AKilledRewriteLeavesTheOwnersTextsInHisReachAndTheNextRunClearsTheRest)
{
    std::string why;
    const passwd *nobody = otherUser(why);
    if (nobody == nullptr)
        GTEST_SKIP() << why;
    const std::string newest = "<p>newest</p>\n";
    // The files under folder/site holding text, the page's name left out.
    const auto holding = [](const std::string &site, const std::string &text) {
        std::vector<std::string> found;
        for (const auto &entry : std::filesystem::recursive_directory_iterator(site))
            if (entry.is_regular_file() && entry.path().filename() != "page.html" &&
                TempFolder::read(entry.path()) == text)
                found.push_back(entry.path());
        return found;
    };
    for (const mode_t siteMode : {0755, 0775}) {
        bool ended = false;
        int step = 1;
        for (; step <= 40 && !ended; ++step) {
            SCOPED_TRACE("site " + std::to_string(siteMode) + ", killed after step " +
                         std::to_string(step));
            TempFolder folder(TempFolder::Readers::Everyone);
            const std::string site = folder.file("site");
            const std::string page = folder.write("site/page.html", "<p>one</p>\n");
            const std::string save = folder.write("save.html", newest);
            for (const std::string &path : {site, page, save})
                ASSERT_EQ(::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
            std::filesystem::permissions(site, std::filesystem::perms(siteMode));
            std::filesystem::create_directories(folder.file("out"));
            RunSetting killed =
                preloaded(QString(NAMESWAP_LIBRARY_PATH) + ":" + STEPKILL_LIBRARY_PATH,
                          {{"NAMESWAP_EXCHANGE_PAGE", q(save)},
                           {"STEPKILL_AT", QString::number(step)},
                           {"STEPKILL_CALLS", "rename,unlink"}});
            const Finished first = runTool(folder, "-b2", killed);
            ended = first.code != -2;

            // Wherever it was killed, once the owner saved, his newest text is his to read and
            // remove: at the page's name or beside it.
            const bool saved = !std::filesystem::exists(save);
            const bool atName = TempFolder::read(page) == newest;
            const std::vector<std::string> aside = holding(site, newest);
            EXPECT_TRUE(!saved || atName || !aside.empty()) << first.output;
            for (const std::string &path : aside)
                EXPECT_TRUE(userMay(nobody, path, Reach::ReadAndRemove)) << path << "\n"
                                                                         << first.output;

            // A run that only checks the pages names what the killed one left; the next run that
            // rewrites them leaves none of its temporaries, keeps each text aside and names it.
            const std::vector<std::string> left = temporariesIn(site);
            const Finished checking = runTool(folder, "-b");
            for (const std::string &path : left)
                EXPECT_TRUE(contains(checking.output, path)) << path << "\n" << checking.output;
            EXPECT_EQ(temporariesIn(site), left) << checking.output;
            const Finished next = runTool(folder, "-b2");
            for (const std::string &left : temporariesIn(site)) {
                EXPECT_NE(std::filesystem::path(left).extension(), ".tmp") << left << "\n"
                                                                           << next.output;
                EXPECT_TRUE(contains(next.output, left)) << left << "\n" << next.output;
            }
            if (!aside.empty()) {
                const std::vector<std::string> kept = holding(site, newest);
                ASSERT_FALSE(kept.empty()) << next.output;
                for (const std::string &path : kept)
                    EXPECT_TRUE(userMay(nobody, path, Reach::ReadAndRemove)) << path << "\n"
                                                                             << next.output;
            }
        }
        EXPECT_TRUE(ended) << "the run was still killed at step 40";
        EXPECT_GT(step, 3) << "the run took fewer steps than its exchange takes";
    }
}

// Without /proc, where the run names where its text went it finds the folder's name by walking
// up from the folder: another user renamed a folder on that way meanwhile, and the line named a
// place that did not exist. A line names where a text is, or says it cannot tell.
TEST(HeadlessRewriting, WithoutProcALineNamesWhereTheRunsTextIsOrSaysItCannotTell)
{
    std::string why;
    if (!ownMountsCanBeMade(why))
        GTEST_SKIP() << why;
    TempFolder folder;
    const std::string page = folder.write("site/page.html", "<p>one</p>\n");
    folder.write("new.html", "<p>new</p>\n");
    std::filesystem::create_directories(folder.file("out"));
    // /proc goes just before the exchange, as where it goes during a run: a sanitizer's runtime
    // reads its options through it as the program starts.
    const RunSetting setting = withOwnMounts(
        preloaded(NAMESWAP_LIBRARY_PATH, {{"NAMESWAP_BACKUP", q(folder.file("new.html"))},
                                          {"NAMESWAP_BACKUP_WHEN", "judging"},
                                          {"NAMESWAP_PROC_GONE", "1"},
                                          {"NAMESWAP_UP_FROM", q(folder.file("site"))},
                                          {"NAMESWAP_UP_TO", q(folder.file("moved"))},
                                          {"NAMESWAP_UP_NTH", "2"}}));
    const Finished run = runTool(folder, "-b2", setting);
    const std::string &log = run.output;
    ASSERT_TRUE(std::filesystem::is_directory(folder.file("moved"))) << "no rename\n" << log;
    const std::string moved = folder.file("moved/page.html~");
    EXPECT_EQ(TempFolder::read(moved), "<P>one</P>\n") << log;
    const std::string said = "the text this run wrote was moved to ";
    const size_t at = log.find(said);
    ASSERT_NE(at, std::string::npos) << log;
    if (log.compare(at + said.size(), 1, "\"") == 0) {
        const size_t end = log.find('"', at + said.size() + 1);
        ASSERT_NE(end, std::string::npos) << log;
        const std::string place = log.substr(at + said.size() + 1, end - at - said.size() - 1);
        EXPECT_EQ(TempFolder::read(place), "<P>one</P>\n") << place << "\n" << log;
    } else {
        EXPECT_EQ(log.compare(at + said.size(), 13, "another name."), 0) << log;
    }
}
