#include "platform/filelock.h"

#include "support/tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(FileLock, ExistsOnlyWhileHeld)
{
    TempFolder folder;
    const std::string path = folder.file("x.lock");
    {
        FileLock lock(path);
        ASSERT_TRUE(lock.isLocked());
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    EXPECT_FALSE(std::filesystem::exists(path));

    FileLock failed(folder.file("missing/x.lock"));
    EXPECT_FALSE(failed.isLocked());
    EXPECT_EQ(failed.error(), ENOENT);
}

// Processes that take turns on the lock, each reading a counter and writing it back one
// higher, lose no step, although every release removes the lock file under the waiters.
TEST(FileLock, KeepsProcessesOutOfEachOther)
{
    TempFolder folder;
    const std::string lockPath = folder.file("counter.lock");
    const std::string counter = folder.write("counter", "0");
    constexpr int kProcesses = 4;
    constexpr int kSteps = 200;
    pid_t children[kProcesses];
    for (pid_t &child : children) {
        child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0; i < kSteps; ++i) {
                FileLock lock(lockPath);
                if (!lock.isLocked())
                    ::_exit(1);
                int value = 0;
                std::ifstream(counter) >> value;
                std::ofstream(counter, std::ios::trunc) << value + 1;
            }
            ::_exit(0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int value = 0;
    std::ifstream(counter) >> value;
    EXPECT_EQ(value, kProcesses * kSteps);
    EXPECT_FALSE(std::filesystem::exists(lockPath));
}

// A run that finds the lock held learns it at once, and which process holds it; a holder that
// was killed leaves its file, which the next taker takes.
TEST(FileLock, OnceSaysWhoHoldsItAndAKilledHolderLetsGo)
{
    TempFolder folder;
    const std::string path = folder.file(".r.html.lock");
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FileLock held(path, FileLock::Attempt::Once);
        const char said = held.isLocked() ? 'y' : 'n';
        char told = 0;
        if (::write(toParent[1], &said, 1) != 1 || ::read(toChild[0], &told, 1) != 1)
            ::_exit(1);
        ::_exit(0); // no destructor: as a killed holder, it leaves its file
    }
    char said = 0;
    ASSERT_EQ(::read(toParent[0], &said, 1), 1);
    ASSERT_EQ(said, 'y');
    {
        FileLock second(path, FileLock::Attempt::Once);
        EXPECT_FALSE(second.isLocked());
        EXPECT_EQ(second.error(), EWOULDBLOCK);
        EXPECT_EQ(second.holder(), child);
    }
    ASSERT_EQ(::write(toChild[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
        ::close(fd);
    ASSERT_TRUE(std::filesystem::exists(path));
    {
        FileLock after(path, FileLock::Attempt::Once);
        EXPECT_TRUE(after.isLocked()) << after.error();
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A lock file planted where others may write could lead anywhere, hang the taker or be held by
// its planter: only a regular file of the runner's own with this one name is used, and what
// was there is left as it is.
TEST(FileLock, OnceTakesOnlyARegularFileOfTheRunnersOwnWithOneName)
{
    enum class There { Link, Fifo, OtherName, OtherUser };
    struct Case
    {
        const char *name;
        There there;
        int error;
    };
    std::vector<Case> cases = {
        {"a symbolic link", There::Link, ELOOP},
        {"a FIFO", There::Fifo, EINVAL},
        {"a file with another name", There::OtherName, EMLINK},
    };
    if (::geteuid() == 0)
        cases.push_back({"another user's file", There::OtherUser, EPERM});
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        TempFolder folder;
        const std::string victim = folder.write("victim", "the victim's\n");
        const std::string path = folder.file(".r.html.lock");
        if (test.there == There::Link) {
            ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);
        } else if (test.there == There::Fifo) {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        } else if (test.there == There::OtherName) {
            ASSERT_EQ(::link(victim.c_str(), path.c_str()), 0);
        } else {
            folder.write(".r.html.lock", "");
            ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        }
        FileLock lock(path, FileLock::Attempt::Once);
        EXPECT_FALSE(lock.isLocked());
        EXPECT_EQ(lock.error(), test.error);
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(path)));
        EXPECT_EQ(TempFolder::read(victim), "the victim's\n");
    }
}
