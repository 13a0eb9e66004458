#include "platform/processlauncher.h"

#include "support/changedfilelimit.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Start = std::function<int(const std::string &shell, const std::vector<std::string> &)>;

struct StartCase
{
    const char *name;
    Start start;
};

std::vector<StartCase> startKinds()
{
    ProcessLauncher &launcher = systemProcessLauncher();
    return {
        {"detached",
         [&](const std::string &shell, const std::vector<std::string> &arguments) {
             return launcher.startDetached(shell, arguments, std::string());
         }},
        {"detached in a folder",
         [&](const std::string &shell, const std::vector<std::string> &arguments) {
             return launcher.startDetached(shell, arguments, "/");
         }},
        {"waited for",
         [&](const std::string &shell, const std::vector<std::string> &arguments) {
             return launcher.run(shell, arguments);
         }},
    };
}

std::string shell()
{
    int error = 0;
    return systemProcessLauncher().findExecutable("sh", error);
}

} // namespace

// The browser engine raises its own soft open-file limit once a page loads; every program
// started after that ran with the engine's limit instead of the one the user gave us.
TEST(ProcessLauncher, ProgramsGetTheFileLimitThisProgramStartedWith)
{
    ASSERT_FALSE(shell().empty());
    for (const StartCase &kind : startKinds()) {
        SCOPED_TRACE(kind.name);
        FileLimitProbe probe;
        const ChangedFileLimit limit;
        ASSERT_NE(limit.changed(), limit.started());
        ASSERT_EQ(kind.start(shell(), probe.shellArguments()), 0);
        EXPECT_EQ(probe.seen(), limit.started());
    }
}

TEST(ProcessLauncher, FailedStartsSayWhy)
{
    TempFolder folder;
    const std::string plain = folder.write("plain", "#!/bin/sh\n");
    struct Case
    {
        const char *name;
        std::string executable;
        std::string folder;
        int error;
    };
    const Case cases[] = {
        {"no such file", folder.file("missing"), "", ENOENT},
        {"not executable", plain, "", EACCES},
        {"a folder", folder.path(), "", EACCES},
        {"no such folder to start in", shell(), folder.file("missing"), ENOENT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(systemProcessLauncher().startDetached(c.executable, {}, c.folder), c.error);
        if (c.folder.empty()) {
            EXPECT_EQ(systemProcessLauncher().run(c.executable, {}), -1);
        }
    }
}

TEST(ProcessLauncher, RunGivesTheExitStatus)
{
    struct Case
    {
        const char *script;
        int status;
    };
    const Case cases[] = {{"exit 0", 0}, {"exit 3", 3}, {"exit 255", 255}, {"kill -9 $$", -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(systemProcessLauncher().run(shell(), {"-c", c.script}), c.status);
    }
}

// A detached program runs in a session of its own, in the folder asked for, and gets only the
// standard streams of ours: no log file, socket or lock.
TEST(ProcessLauncher, DetachedProgramsStartApart)
{
    TempFolder folder;
    const int ours = ::open(folder.write("held", "x").c_str(), O_RDONLY); // inherited by default
    ASSERT_GE(ours, 3);
    const std::string script =
        "{ [ \"$(cut -d' ' -f6 /proc/$$/stat)\" = $$ ] && echo own-session; pwd;"
        " [ -e /proc/$$/fd/" +
        std::to_string(ours) +
        " ] && echo held; } > \"$1.part\";"
        " mv \"$1.part\" \"$1\"";
    const std::string output = folder.file("seen");
    ASSERT_EQ(systemProcessLauncher().startDetached(shell(), {"-c", script, "sh", output}, "/"), 0);
    ::close(ours);
    EXPECT_EQ(readWhenWritten(output), "own-session\n/\n");
}

namespace {

// The threads of this process.
size_t threadCount()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto &task : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

} // namespace

// Each detached program held a thread of ours for as long as it ran (201 threads for 200
// programs). One thread reaps them all, and each is reaped once it ends.
TEST(ProcessLauncher, OneThreadReapsEveryDetachedProgram)
{
    constexpr int kPrograms = 40;
    TempFolder folder;
    const std::string release = folder.file("release");
    const std::string pids = folder.file("pids");
    // Each says its number, then waits to be let go.
    const std::string script = "echo $$ >> \"$1\"; while [ ! -e \"$2\" ]; do sleep 0.05; done";
    // The reaper's own thread comes with the first.
    ASSERT_EQ(systemProcessLauncher().startDetached(shell(), {"-c", "exit 0"}, std::string()), 0);
    const size_t before = threadCount();
    for (int i = 0; i < kPrograms; ++i)
        ASSERT_EQ(systemProcessLauncher().startDetached(
                      shell(), {"-c", script, "sh", pids, release}, std::string()),
                  0);
    std::vector<pid_t> started;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (started.size() < kPrograms && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        started.clear();
        std::istringstream lines(TempFolder::read(pids));
        for (pid_t pid = 0; lines >> pid;)
            started.push_back(pid);
    }
    ASSERT_EQ(started.size(), size_t(kPrograms));
    EXPECT_LE(threadCount(), before);
    folder.write("release", "");
    for (const pid_t pid : started) {
        // A child that ended and is not reaped is still there to be signalled.
        while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_NE(::kill(pid, 0), 0) << pid << " was not reaped";
    }
}

// With an empty entry in PATH (":/usr/bin:/bin"), a program was looked for in the current
// folder, and ran from whatever folder the editor was started in. An empty entry names no
// folder, as Qt reads PATH.
TEST(ProcessLauncher, AnEmptyEntryOfPathIsNoFolder)
{
    TempFolder folder;
    for (const char *name : {"here/prog", "there/prog"})
        ::chmod(folder.write(name, "#!/bin/sh\n").c_str(), 0700);
    const std::string there = folder.file("there");
    const char *path = std::getenv("PATH");
    const std::string kept = path != nullptr ? path : "";
    const std::filesystem::path current = std::filesystem::current_path();
    std::filesystem::current_path(folder.file("here"));
    struct Case
    {
        std::string path;
        std::string found;
    };
    const Case cases[] = {
        {":" + there, there + "/prog"},
        {there + "::", there + "/prog"},
        {":", ""},
        {"::/nonexistent:", ""},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("PATH=" + c.path);
        ::setenv("PATH", c.path.c_str(), 1);
        int error = 0;
        EXPECT_EQ(systemProcessLauncher().findExecutable("prog", error), c.found);
        EXPECT_EQ(error, c.found.empty() ? ENOENT : 0);
    }
    std::filesystem::current_path(current);
    ::setenv("PATH", kept.c_str(), 1);
}
