#include "platform/atomicfile.h"
#include "platform/pathnames.h"

#include "support/fileattributes.h"
#include "support/smalldisk.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

int entriesIn(const std::string &folder)
{
    int count = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

bool writeText(AtomicFile &file, const std::string &text)
{
    return std::fwrite(text.data(), 1, text.size(), file.stream()) == text.size();
}

} // namespace

TEST(AtomicFile, ReplaceShowsNothingUntilCommit)
{
    TempFolder folder;
    const std::string target = folder.write("a.txt", "old");
    AtomicFile file;
    ASSERT_TRUE(file.open(target, AtomicFile::Mode::Replace));
    ASSERT_TRUE(writeText(file, "new text"));
    EXPECT_EQ(TempFolder::read(target), "old");
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(TempFolder::read(target), "new text");
    EXPECT_EQ(entriesIn(folder.path()), 1) << "no temporary file may stay behind";
}

TEST(AtomicFile, ADocumentWithHardLinksIsWrittenInPlaceAndEveryNameSeesIt)
{
    struct Case
    {
        bool keep;
        const char *twinAfter; // what the other name reads after the commit
    } const cases[] = {{true, "a longer new text"}, {false, "old text"}};
    for (const Case &test : cases) {
        TempFolder folder;
        const std::string target = folder.write("a.html", "old text");
        const std::string twin = folder.file("twin.html");
        ASSERT_EQ(::link(target.c_str(), twin.c_str()), 0);
        ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
        AtomicFile file;
        file.setKeepHardLinks(test.keep);
        ASSERT_TRUE(file.open(target, AtomicFile::Mode::Replace));
        ASSERT_TRUE(writeText(file, "a longer new text"));
        EXPECT_EQ(TempFolder::read(twin), "old text") << "nothing shows before the commit";
        ASSERT_TRUE(file.commit());
        EXPECT_EQ(TempFolder::read(target), "a longer new text");
        EXPECT_EQ(TempFolder::read(twin), test.twinAfter) << test.keep;
        struct stat status {};
        ASSERT_EQ(::stat(target.c_str(), &status), 0);
        EXPECT_EQ(status.st_nlink, test.keep ? 2u : 1u);
        EXPECT_EQ(status.st_mode & 07777, 0604u);
        EXPECT_EQ(entriesIn(folder.path()), 2) << "no temporary file may stay behind";
        EXPECT_TRUE(file.keptCopy().empty());
    }
}

// A held file its owner wrote into in place (appended to, as `>>` does) after it was read was
// written over, and what he wrote was lost. Its size and times are compared with those read;
// a file written to since keeps what it holds, and nothing of the writer's stays.
TEST(AtomicFile, AHeldFileWrittenToInPlaceSinceItWasReadKeepsWhatWasWritten)
{
    struct Case
    {
        bool hardLinked; // written in place
        bool beforeOpen; // the append comes before openHeld, else between it and commit
    };
    for (const Case &test :
         {Case{false, true}, Case{false, false}, Case{true, true}, Case{true, false}}) {
        SCOPED_TRACE(std::string(test.hardLinked ? "hard-linked" : "single") +
                     (test.beforeOpen ? ", before the open" : ", before the commit"));
        TempFolder folder;
        const std::string page = folder.write("site/a.html", "read");
        if (test.hardLinked) {
            ASSERT_EQ(::link(page.c_str(), folder.file("site/twin.txt").c_str()), 0);
        }
        const int held = ::open(folder.file("site").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        struct stat read
        {
        };
        ASSERT_EQ(::stat(page.c_str(), &read), 0);
        const auto append = [&] {
            FILE *owner = std::fopen(page.c_str(), "ab");
            ASSERT_NE(owner, nullptr);
            std::fputs(" and his line", owner);
            std::fclose(owner);
        };
        if (test.beforeOpen)
            append();
        AtomicFile file;
        file.setKeepHardLinks(true);
        const bool opened = file.openHeld(held, "a.html", read);
        if (!test.beforeOpen)
            append();
        const bool written = opened && writeText(file, "new text") && file.commit();
        ::close(held);

        EXPECT_FALSE(written);
        EXPECT_EQ(file.errorNumber(), ESTALE);
        EXPECT_EQ(file.exchangeFault(), AtomicFile::Exchange::ChangedSinceRead);
        EXPECT_EQ(TempFolder::read(page), "read and his line");
        EXPECT_EQ(entriesIn(folder.file("site")), test.hardLinked ? 2 : 1);
    }
}

// A held file's name given to a link (or another file) between its reading and its writing
// led the writer to replace what the link leads to. The new text goes in place of the file
// read only while the name is still that file; otherwise nothing at all is written.
TEST(AtomicFile, AHeldFileIsReplacedOnlyWhileItsNameIsStillTheFileRead)
{
    enum class Change { None, Link, OtherFile, Removed };
    struct Case
    {
        const char *name;
        Change change;
        bool hardLinked; // written in place
        bool beforeOpen; // the change comes before openHeld, else between it and commit
    };
    const Case cases[] = {
        {"unchanged", Change::None, false, false},
        {"unchanged, hard-linked", Change::None, true, false},
        {"link before the open", Change::Link, false, true},
        {"link before the commit", Change::Link, false, false},
        {"link before the commit, hard-linked", Change::Link, true, false},
        {"another file before the commit", Change::OtherFile, false, false},
        {"another file before the commit, hard-linked", Change::OtherFile, true, false},
        {"removed before the commit", Change::Removed, false, false},
        {"removed before the commit, hard-linked", Change::Removed, true, false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        TempFolder folder;
        const std::string outside = folder.write("outside/secret.txt", "secret");
        const std::string page = folder.write("site/a.html", "read");
        ASSERT_EQ(::chmod(page.c_str(), 0640), 0);
        if (test.hardLinked) {
            ASSERT_EQ(::link(page.c_str(), folder.file("site/twin.txt").c_str()), 0);
        }
        const int held = ::open(folder.file("site").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        struct stat read
        {
        };
        ASSERT_EQ(::stat(page.c_str(), &read), 0);
        const auto change = [&] {
            if (test.change == Change::None)
                return;
            ASSERT_EQ(::rename(page.c_str(), folder.file("site/moved.html").c_str()), 0);
            if (test.change == Change::Link) {
                ASSERT_EQ(::symlink(outside.c_str(), page.c_str()), 0);
            } else if (test.change == Change::OtherFile) {
                folder.write("site/a.html", "other");
            }
        };
        if (test.beforeOpen)
            change();
        AtomicFile file;
        file.setKeepHardLinks(true);
        const bool opened = file.openHeld(held, "a.html", read);
        if (!test.beforeOpen)
            change();
        const bool written = opened && writeText(file, "new text") && file.commit();
        ::close(held);

        EXPECT_EQ(written, test.change == Change::None);
        EXPECT_EQ(TempFolder::read(outside), "secret");
        if (test.change == Change::None) {
            EXPECT_EQ(TempFolder::read(page), "new text");
            struct stat status
            {
            };
            ASSERT_EQ(::stat(page.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, 0640u);
            EXPECT_EQ(status.st_nlink, test.hardLinked ? 2u : 1u);
            if (test.hardLinked) {
                EXPECT_EQ(TempFolder::read(folder.file("site/twin.txt")), "new text");
            }
            EXPECT_EQ(entriesIn(folder.file("site")), test.hardLinked ? 2 : 1);
            continue;
        }
        EXPECT_EQ(file.errorNumber(), ESTALE);
        EXPECT_EQ(TempFolder::read(folder.file("site/moved.html")), "read");
        if (test.change == Change::Link) {
            EXPECT_TRUE(std::filesystem::is_symlink(page));
        }
        if (test.change == Change::OtherFile) {
            EXPECT_EQ(TempFolder::read(page), "other");
        }
        if (test.change == Change::Removed) {
            EXPECT_FALSE(std::filesystem::exists(page));
        }
        // The page, its link or other file, and its twin: no temporary stays behind.
        EXPECT_EQ(entriesIn(folder.file("site")),
                  1 + (test.change != Change::Removed) + test.hardLinked);
    }
}

TEST(AtomicFile, DiscardKeepsTheOldFile)
{
    TempFolder folder;
    const std::string target = folder.write("a.txt", "old");
    {
        AtomicFile file;
        ASSERT_TRUE(file.open(target, AtomicFile::Mode::Replace));
        ASSERT_TRUE(writeText(file, "half"));
    }
    EXPECT_EQ(TempFolder::read(target), "old");
    EXPECT_EQ(entriesIn(folder.path()), 1);

    AtomicFile appending;
    ASSERT_TRUE(appending.open(target, AtomicFile::Mode::Append));
    ASSERT_TRUE(writeText(appending, std::string(100000, 'x')));
    appending.discard();
    EXPECT_EQ(TempFolder::read(target), "old");
}

TEST(AtomicFile, AppendAndNewFiles)
{
    TempFolder folder;
    const std::string target = folder.write("a.txt", "one,");
    AtomicFile file;
    ASSERT_TRUE(file.open(target, AtomicFile::Mode::Append));
    ASSERT_TRUE(writeText(file, "two"));
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(TempFolder::read(target), "one,two");

    AtomicFile fresh;
    ASSERT_TRUE(fresh.open(folder.file("new.txt"), AtomicFile::Mode::Replace));
    ASSERT_TRUE(writeText(fresh, "n"));
    ASSERT_TRUE(fresh.commit());
    EXPECT_EQ(TempFolder::read(folder.file("new.txt")), "n");
}

TEST(AtomicFile, KeepsModeAndSymbolicLinks)
{
    TempFolder folder;
    const std::string real = folder.write("real.txt", "old");
    chmod(real.c_str(), 0640);
    const std::string link = folder.file("link.txt");
    std::filesystem::create_symlink(real, link);
    AtomicFile file;
    ASSERT_TRUE(file.open(link, AtomicFile::Mode::Replace));
    ASSERT_TRUE(writeText(file, "new"));
    ASSERT_TRUE(file.commit());
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(TempFolder::read(real), "new");
    struct stat info
    {
    };
    ASSERT_EQ(stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A file the program makes for itself in a shared folder: a link planted at its name is replaced,
// not written through, and nothing of what was there (mode, other names) carries over.
TEST(AtomicFile, ReplaceNameNeverWritesThroughWhatIsThere)
{
    TempFolder folder;
    const mode_t oldMask = ::umask(022);
    const std::string victim = folder.write("victim", "");
    const std::string linked = folder.file("linked");
    std::filesystem::create_symlink(victim, linked);
    const std::string twin = folder.write("twin", "old");
    ASSERT_EQ(::chmod(twin.c_str(), 0666), 0);
    const std::string named = folder.file("named");
    ASSERT_EQ(::link(twin.c_str(), named.c_str()), 0);
    for (const std::string &target : {linked, named}) {
        SCOPED_TRACE(target);
        AtomicFile file;
        file.setReplaceName(true);
        ASSERT_TRUE(file.open(target, AtomicFile::Mode::Replace));
        ASSERT_TRUE(writeText(file, "new"));
        ASSERT_TRUE(file.commit());
        EXPECT_FALSE(std::filesystem::is_symlink(target));
        EXPECT_EQ(TempFolder::read(target), "new");
        struct stat info
        {
        };
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0644u);
        EXPECT_EQ(info.st_nlink, 1u);
    }
    ::umask(oldMask);
    EXPECT_EQ(TempFolder::read(victim), "");
    EXPECT_EQ(TempFolder::read(twin), "old");
    AtomicFile file;
    file.setReplaceName(true);
    std::filesystem::create_directories(folder.file("a-folder"));
    EXPECT_FALSE(file.open(folder.file("a-folder"), AtomicFile::Mode::Replace));
    EXPECT_EQ(file.errorNumber(), EISDIR);
}

// A log: what was written before publish is at the name at once, and what follows shows as it
// is flushed, in the same file.
TEST(AtomicFile, PublishPutsTheFileInPlaceAndWritingGoesOn)
{
    TempFolder folder;
    const std::string target = folder.write("run.log", "the last run's log\n");
    AtomicFile file;
    file.setReplaceName(true);
    ASSERT_TRUE(file.open(target, AtomicFile::Mode::Replace));
    ASSERT_TRUE(writeText(file, "first\n"));
    EXPECT_EQ(TempFolder::read(target), "the last run's log\n");
    ASSERT_TRUE(file.publish());
    EXPECT_EQ(TempFolder::read(target), "first\n");
    ASSERT_TRUE(writeText(file, "second\n"));
    ASSERT_EQ(std::fflush(file.stream()), 0);
    EXPECT_EQ(TempFolder::read(target), "first\nsecond\n");
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(TempFolder::read(target), "first\nsecond\n");
    EXPECT_EQ(entriesIn(folder.path()), 1) << "no temporary file may stay behind";
}

// A private new file is private from its first byte: its temporary is made with the mode
// asked for, so a writer killed before its rename leaves nothing others can read, and the
// file needs no change of mode after the rename.
TEST(AtomicFile, APrivateNewFileIsNeverReadableByOthers)
{
    TempFolder folder;
    const mode_t oldMask = ::umask(0);
    for (AtomicFile::Mode mode : {AtomicFile::Mode::Replace, AtomicFile::Mode::Append}) {
        const std::string target = folder.file(mode == AtomicFile::Mode::Replace ? "r" : "a");
        AtomicFile file;
        ASSERT_TRUE(file.open(target, mode, 0600));
        ASSERT_TRUE(writeText(file, "secret"));
        struct stat info
        {
        };
        ASSERT_EQ(fstat(fileno(file.stream()), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u) << "while it is written";
        ASSERT_TRUE(file.commit());
        ASSERT_EQ(stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u);
    }
    // Other new files follow the umask as before.
    AtomicFile plain;
    ASSERT_TRUE(plain.open(folder.file("plain"), AtomicFile::Mode::Replace));
    ASSERT_TRUE(plain.commit());
    ::umask(oldMask);
    struct stat info
    {
    };
    ASSERT_EQ(stat(folder.file("plain").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0666u);
}

TEST(AtomicFile, ReplaceRemovesTemporariesOfKilledWritersOnly)
{
    TempFolder folder;
    const std::string target = folder.write("a.txt", "old");
    // A writer that dies without committing or discarding, as a killed one does.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto *killed = new AtomicFile; // never destroyed
        _exit(killed->open(target, AtomicFile::Mode::Replace) && writeText(*killed, "half") ? 0
                                                                                            : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    folder.write(".a.txt.short.tmp", "not one of ours");
    folder.write(".b.txt.abcdefgh.tmp", "another file's");
    ASSERT_EQ(AtomicFile::temporariesOf(target).size(), 1u);

    AtomicFile writing;
    ASSERT_TRUE(writing.open(target, AtomicFile::Mode::Replace));
    ASSERT_EQ(AtomicFile::temporariesOf(target).size(), 1u) << "only the live writer's";
    EXPECT_EQ(AtomicFile::removeStaleTemporaries(target), 0) << "a live writer's stays";
    ASSERT_TRUE(writeText(writing, "new"));
    ASSERT_TRUE(writing.commit());
    EXPECT_EQ(TempFolder::read(target), "new");
    EXPECT_TRUE(AtomicFile::temporariesOf(target).empty());
    EXPECT_EQ(entriesIn(folder.path()), 3);
}

TEST(AtomicFile, OneLookAtAFolderRemovesTheStaleTemporariesOfTheNamesAskedFor)
{
    TempFolder folder;
    const std::string page1 = folder.write("page1.html", "old 1");
    const std::string page2 = folder.write("page2.html", "old 2");
    // Two writers that die without committing, as killed ones do.
    for (const std::string &target : {page1, page2}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto *killed = new AtomicFile; // never destroyed
            _exit(killed->open(target, AtomicFile::Mode::Replace) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    folder.write(".other.html.abcdefgh.tmp", "a name not asked for");
    folder.write(".page3.html.short.tmp", "not one of ours");
    AtomicFile live;
    ASSERT_TRUE(live.open(folder.file("page3.html"), AtomicFile::Mode::Replace));
    const auto isPage = [](std::string_view name) { return name.starts_with("page"); };

    EXPECT_EQ(AtomicFile::removeStaleTemporariesIn(folder.path(), isPage), 2);
    EXPECT_TRUE(AtomicFile::temporariesOf(page1).empty());
    EXPECT_TRUE(AtomicFile::temporariesOf(page2).empty());
    EXPECT_EQ(AtomicFile::temporariesOf(folder.file("page3.html")).size(), 1u)
        << "a live writer's stays";
    EXPECT_EQ(AtomicFile::temporariesOf(folder.file("other.html")).size(), 1u);
    EXPECT_EQ(TempFolder::read(folder.file(".page3.html.short.tmp")), "not one of ours");

    // A writer told not to look leaves another's stale temporary for the folder's look.
    const std::string page4 = folder.write("page4.html", "old 4");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto *killed = new AtomicFile;
        _exit(killed->open(page4, AtomicFile::Mode::Replace) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    AtomicFile writer;
    writer.setRemoveStaleOnOpen(false);
    ASSERT_TRUE(writer.open(page4, AtomicFile::Mode::Replace));
    ASSERT_TRUE(writeText(writer, "new 4"));
    ASSERT_TRUE(writer.commit());
    EXPECT_EQ(TempFolder::read(page4), "new 4");
    EXPECT_EQ(AtomicFile::temporariesOf(page4).size(), 1u);
    EXPECT_EQ(AtomicFile::removeStaleTemporariesIn(folder.path(), isPage), 1);
    EXPECT_TRUE(AtomicFile::temporariesOf(page4).empty());
}

TEST(AtomicFile, OpenFailures)
{
    TempFolder folder;
    AtomicFile file;
    EXPECT_FALSE(file.open(folder.file("missing/a.txt"), AtomicFile::Mode::Replace));
    EXPECT_EQ(file.errorNumber(), ENOENT);
    EXPECT_EQ(file.stream(), nullptr);
    if (geteuid() != 0) {
        const std::string readOnly = folder.write("ro.txt", "keep");
        chmod(readOnly.c_str(), 0444);
        EXPECT_FALSE(file.open(readOnly, AtomicFile::Mode::Replace));
        EXPECT_EQ(TempFolder::read(readOnly), "keep");
    }
}

// A document with other hard links on a disk so full that neither its new content nor its old
// one fits back in (the old one has a hole that takes no room until written): the copy of the
// old content is the only one left, so it stays and the writer says where it is.
TEST(AtomicFile, AFailedWriteInPlaceThatCannotRestoreKeepsAndNamesTheOldContent)
{
    TempFolder folder;
    const std::string disk = folder.file("disk");
    std::filesystem::create_directory(disk);
    const std::string old = std::string(28 * 1024, '\0') + std::string(4 * 1024, 'o');
    const int result = runOnSmallDisk(disk, [&] {
        const std::string target = disk + "/a.html";
        const int fd = ::open(target.c_str(), O_RDWR | O_CREAT, 0644);
        if (fd < 0 || ::ftruncate(fd, 28 * 1024) != 0 ||
            ::pwrite(fd, old.data() + 28 * 1024, 4 * 1024, 28 * 1024) != 4 * 1024)
            return 1;
        ::close(fd);
        if (::link(target.c_str(), (disk + "/twin.html").c_str()) != 0)
            return 2;
        AtomicFile file;
        file.setKeepHardLinks(true);
        if (!file.open(target, AtomicFile::Mode::Replace) ||
            !writeText(file, std::string(20 * 1024, 'n')))
            return 3;
        if (file.commit() || file.errorNumber() != ENOSPC)
            return 4;
        const std::string kept = file.keptCopy();
        if (kept.empty() || !std::filesystem::is_regular_file(kept))
            return 5;
        if (TempFolder::read(kept) != old)
            return 6;
        if (keptCopyNote(file) != u" The old content is kept in \"" + pathToUtf16(kept) + u"\".")
            return 7;
        // A later write of the file starts afresh and leaves the copy alone.
        if (!file.open(target, AtomicFile::Mode::Replace) || !file.keptCopy().empty())
            return 8;
        file.discard();
        return TempFolder::read(kept) == old ? 0 : 9;
    });
    if (result == kSmallDiskUnavailable)
        GTEST_SKIP() << "no small file system can be mounted here";
    EXPECT_EQ(result, 0);
}

// A device that is always full: the failure shows at commit, never as success.
TEST(AtomicFile, ReportsWriteErrorsOfADevice)
{
    AtomicFile file;
    ASSERT_TRUE(file.open("/dev/full", AtomicFile::Mode::Replace));
    ASSERT_TRUE(writeText(file, "data"));
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(file.errorNumber(), ENOSPC);
}

TEST(AtomicFile, FullDiskLeavesTheOldFileWhole)
{
    TempFolder folder;
    const std::string disk = folder.file("disk");
    std::filesystem::create_directory(disk);
    const int result = runOnSmallDisk(disk, [&] {
        const std::string target = disk + "/a.txt";
        {
            AtomicFile seed;
            if (!seed.open(target, AtomicFile::Mode::Replace) || !writeText(seed, "old") ||
                !seed.commit())
                return 1;
        }
        const std::string big(256 * 1024, 'x');
        AtomicFile replace;
        if (!replace.open(target, AtomicFile::Mode::Replace))
            return 2;
        writeText(replace, big);
        if (replace.commit() || replace.errorNumber() == 0)
            return 3;
        if (TempFolder::read(target) != "old" || entriesIn(disk) != 1)
            return 4;
        AtomicFile append;
        if (!append.open(target, AtomicFile::Mode::Append))
            return 5;
        writeText(append, big);
        if (append.commit())
            return 6;
        return TempFolder::read(target) == "old" ? 0 : 7;
    });
    if (result == kSmallDiskUnavailable)
        GTEST_SKIP() << "no small file system can be mounted here";
    EXPECT_EQ(result, 0);
}

// Another user who may write a held file's folder removed its temporary, or moved it away, and
// put a file of his at its name before the exchange: the exchange gave the page's name that
// file. The temporary lies in a folder of the writer's user alone, which no one else may
// change; it goes with the commit.
TEST(AtomicFile, AHeldFilesTemporaryIsOutOfOtherUsersReach)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user";
    const uid_t nobody = 65534;
    TempFolder folder;
    const std::string page = folder.write("site/a.html", "read");
    ASSERT_EQ(::chmod(folder.file("site").c_str(), 0777), 0);
    const int held = ::open(folder.file("site").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    struct stat read
    {
    };
    ASSERT_EQ(::stat(page.c_str(), &read), 0);
    AtomicFile file;
    file.setReadContent("read");
    ASSERT_TRUE(file.openHeld(held, "a.html", read));
    ASSERT_TRUE(writeText(file, "new text"));
    const std::vector<std::string> folders = AtomicFile::temporariesOf(page);
    ASSERT_EQ(folders.size(), 1u);
    std::vector<std::string> temporaries;
    for (const auto &entry : std::filesystem::directory_iterator(folders[0]))
        temporaries.push_back(entry.path());
    ASSERT_EQ(temporaries.size(), 1u);
    // Each way in as that user: removed, moved away, replaced by a file of his.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(nobody) != 0 || setuid(nobody) != 0)
            _exit(2);
        const std::string &temporary = temporaries[0];
        const bool reached = ::unlink(temporary.c_str()) == 0 ||
                             ::rename(temporary.c_str(), (temporary + ".away").c_str()) == 0 ||
                             ::open(temporary.c_str(), O_WRONLY | O_TRUNC) >= 0 ||
                             ::mkfifo((folders[0] + "/intruder").c_str(), 0644) == 0;
        _exit(reached ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user reached it";
    EXPECT_TRUE(file.commit());
    ::close(held);
    EXPECT_EQ(TempFolder::read(page), "new text");
    EXPECT_EQ(entriesIn(folder.file("site")), 1) << "the temporaries' folder goes with them";
}

// A replaced file kept its mode, owner and group but lost its ACL and its other extended
// attributes, and took up an ACL its folder's default ACL gave the new file: a save or a
// rewrite opened the file to users its owner had closed it to, or closed it to users he had
// let in. Both ways of replacing keep the file's ACL and attributes, and add none.
TEST(AtomicFile, AReplacedFileKeepsItsAclAndItsOtherAttributes)
{
    struct Case
    {
        const char *name;
        const char *fileAcl;   // setfacl arguments; null: none
        const char *folderAcl; // for the folder; null: none
        bool held;
    };
    const Case cases[] = {
        {"an ACL, replaced by name", "-m u:65534:r--", nullptr, false},
        {"an ACL, replaced as held", "-m u:65534:r--", nullptr, true},
        {"no ACL in a folder of a default ACL, by name", nullptr, "-d -m u:65534:rw-", false},
        {"no ACL in a folder of a default ACL, as held", nullptr, "-d -m u:65534:rw-", true},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        TempFolder folder;
        const std::string page = folder.write("site/a.html", "read");
        ASSERT_EQ(::chmod(page.c_str(), 0640), 0);
        if ((test.fileAcl != nullptr && !setAcl(test.fileAcl, page)) ||
            (test.folderAcl != nullptr && !setAcl(test.folderAcl, folder.file("site"))))
            GTEST_SKIP() << "no ACL can be set here";
        const bool attributes = ::lsetxattr(page.c_str(), "user.tessaline-test", "kept", 4, 0) == 0;
        const std::string acl = attributeOf(page, "system.posix_acl_access");
        struct stat read
        {
        };
        ASSERT_EQ(::stat(page.c_str(), &read), 0);
        const int held = ::open(folder.file("site").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        AtomicFile file;
        ASSERT_TRUE(test.held ? file.openHeld(held, "a.html", read)
                              : file.open(page, AtomicFile::Mode::Replace));
        ASSERT_TRUE(writeText(file, "new text"));
        ASSERT_TRUE(file.commit());
        ::close(held);
        EXPECT_EQ(TempFolder::read(page), "new text");
        EXPECT_EQ(attributeOf(page, "system.posix_acl_access"), acl);
        struct stat written
        {
        };
        ASSERT_EQ(::stat(page.c_str(), &written), 0);
        EXPECT_EQ(written.st_mode & 07777, read.st_mode & 07777);
        if (attributes) {
            EXPECT_EQ(attributeOf(page, "user.tessaline-test"), "kept");
        }
    }
}

// A writer of held files killed at any step leaves its temporary beside the page, or its
// temporaries' folder, either of which may hold what its exchange took out of the page's name:
// a save of the page's owner. Told, each is named and left as it is; cleared, each text is kept
// beside its page as ".<page>.<random>.old", one that holds nothing goes, and so does the
// emptied folder. What a living writer holds is neither.
TEST(AtomicFile, WhatAKilledWriterLeftIsToldOrKeptBesideItsPage)
{
    TempFolder folder;
    folder.write("site/a.html", "page a");
    folder.write("site/b.html", "page b");
    folder.write("site/.a.html.aaaaaaaa.tmp", "the owner's save");
    folder.write("site/.a.html.bbbbbbbb.tmp", "");
    folder.write("site/.b.html.cccccccc.tmp/.b.html.dddddddd.tmp", "a text of b's");
    folder.write("site/.a.html.eeeeeeee.tmp", "a living writer's");
    folder.write("site/.notes.txt.ffffffff.tmp", "not a page's");
    const int living =
        ::open(folder.file("site/.a.html.eeeeeeee.tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(living, 0);
    ASSERT_EQ(::flock(living, LOCK_EX), 0);
    const int held = ::open(folder.file("site").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const auto isPage = [](std::string_view name) { return name.ends_with(".html"); };
    const auto names = [](const std::vector<AtomicFile::Leftover> &left) {
        std::set<std::string> found;
        for (const AtomicFile::Leftover &leftover : left)
            found.insert(leftover.name);
        return found;
    };
    const std::set<std::string> stale = {".a.html.aaaaaaaa.tmp", ".a.html.bbbbbbbb.tmp",
                                         ".b.html.cccccccc.tmp/.b.html.dddddddd.tmp"};

    const auto told = AtomicFile::leftoversIn(held, isPage, AtomicFile::Leftovers::Tell);
    EXPECT_EQ(names(told), stale);
    EXPECT_EQ(entriesIn(folder.file("site")), 7) << "telling changes nothing";

    const auto cleared = AtomicFile::leftoversIn(held, isPage, AtomicFile::Leftovers::Clear);
    ::close(held);
    EXPECT_EQ(names(cleared), stale);
    std::set<std::string> kept;
    for (const AtomicFile::Leftover &leftover : cleared) {
        SCOPED_TRACE(leftover.name);
        EXPECT_EQ(leftover.removed, leftover.name == ".a.html.bbbbbbbb.tmp");
        if (leftover.removed)
            continue;
        ASSERT_FALSE(leftover.kept.empty());
        EXPECT_TRUE(leftover.kept.ends_with(".old")) << leftover.kept;
        kept.insert(TempFolder::read(folder.file("site/" + leftover.kept)));
    }
    EXPECT_EQ(kept, (std::set<std::string>{"the owner's save", "a text of b's"}));
    EXPECT_FALSE(std::filesystem::exists(folder.file("site/.b.html.cccccccc.tmp")));
    EXPECT_EQ(TempFolder::read(folder.file("site/.a.html.eeeeeeee.tmp")), "a living writer's");
    EXPECT_EQ(TempFolder::read(folder.file("site/.notes.txt.ffffffff.tmp")), "not a page's");
    ::close(living);
}
