#include "app/update/updatelauncher.h"

#include "platform/startingfilelimit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

bool DetachedUpdateLauncher::launch(int installerFd, const std::string &path,
                                    const std::vector<std::string> &arguments)
{
    // The installer may be a script: its interpreter opens it again through /dev/fd, so the
    // child runs a copy of the descriptor that stays open across exec.
    if (::fchmod(installerFd, 0700) != 0)
        return false;
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(path.c_str()));
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return false;
    // Only async-signal-safe calls between fork and exec: the program has threads.
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild > 0)
            ::_exit(0);
        // The installer gets the open-file limit this program started with, not the engine's.
        restoreStartingFileLimit();
        const int runnable = grandchild == 0 ? ::dup(installerFd) : -1;
        if (runnable >= 0)
            ::fexecve(runnable, argv.data(), environ);
        // Only a failed exec writes: the parent reads end of file when it worked.
        (void)!::write(ready[1], "x", 1);
        ::_exit(127);
    }
    ::close(ready[1]);
    bool started = false;
    if (child > 0) {
        int status = 0;
        (void)::waitpid(child, &status, 0);
        char failed = 0;
        started = ::read(ready[0], &failed, 1) == 0;
    }
    ::close(ready[0]);
    return started;
}

UpdateLauncher &updateLauncher()
{
    static DetachedUpdateLauncher program;
    UpdateLauncher *registered = ServiceRegistration<UpdateLauncher>::get();
    return registered != nullptr ? *registered : program;
}
