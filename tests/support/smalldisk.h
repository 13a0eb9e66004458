#pragma once

#include <functional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs work in a child process that sees a 64 KiB tmpfs mounted on folder (an
// empty folder the caller owns), in a mount namespace of its own, so the mount
// never shows outside the child. Returns the child's exit code (work's
// result), or kSmallDiskUnavailable when no such file system can be made here.
constexpr int kSmallDiskUnavailable = 77;

inline int runOnSmallDisk(const std::string &folder, const std::function<int()> &work)
{
    const pid_t child = fork();
    if (child < 0)
        return kSmallDiskUnavailable;
    if (child == 0) {
        const int flags = geteuid() == 0 ? CLONE_NEWNS : (CLONE_NEWUSER | CLONE_NEWNS);
        if (unshare(flags) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
            _exit(kSmallDiskUnavailable);
        _exit(work());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
