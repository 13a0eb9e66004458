#include "platform/filelock.h"

#include "support/tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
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
