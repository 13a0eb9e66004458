#include "platform/processlauncher.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// 0 when path is a file this process may execute, else the errno value that says why not.
int executableError(const std::string &path)
{
    struct stat info{};
    if (stat(path.c_str(), &info) != 0)
        return errno;
    if (S_ISDIR(info.st_mode))
        return EACCES;
    return access(path.c_str(), X_OK) == 0 ? 0 : errno;
}

int waitForExit(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SystemProcessLauncher : public ProcessLauncher
{
public:
    std::string findExecutable(const std::string &program, int &error) override
    {
        error = ENOENT;
        if (program.empty())
            return {};
        if (program.find('/') != std::string::npos) {
            error = executableError(program);
            return error == 0 ? program : std::string();
        }
        const char *path = std::getenv("PATH");
        const std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
        size_t start = 0;
        while (start <= folders.size()) {
            size_t end = folders.find(':', start);
            if (end == std::string::npos)
                end = folders.size();
            const std::string folder = end > start ? folders.substr(start, end - start) : ".";
            const std::string candidate = folder + "/" + program;
            const int candidateError = executableError(candidate);
            if (candidateError == 0) {
                error = 0;
                return candidate;
            }
            if (candidateError == EACCES)
                error = EACCES; // found, but not executable: say so unless a later one runs
            start = end + 1;
        }
        return {};
    }

    int startDetached(const std::string &executable, const std::vector<std::string> &arguments,
                      const std::string &folder) override
    {
        reapLeftovers();
        pid_t pid = 0;
        const int error = spawn(pid, executable, arguments, folder, true);
        if (error == 0)
            reapInBackground(pid);
        return error;
    }

    int run(const std::string &executable, const std::vector<std::string> &arguments) override
    {
        pid_t pid = 0;
        if (spawn(pid, executable, arguments, std::string(), false) != 0)
            return -1;
        return waitForExit(pid);
    }

private:
    static int spawn(pid_t &pid, const std::string &executable,
                     const std::vector<std::string> &arguments, const std::string &folder,
                     bool newSession)
    {
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(executable.c_str()));
        for (const std::string &argument : arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!folder.empty())
            posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        // Only the standard streams reach the child: no log file, socket or lock of ours.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigdefault(&attributes, &all);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (newSession)
            flags |= POSIX_SPAWN_SETSID; // a terminal's Ctrl+C for us does not reach it
        posix_spawnattr_setflags(&attributes, flags);
        const int error =
            posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        return error;
    }

    void reapInBackground(pid_t pid)
    {
        try {
            std::thread([pid] { waitForExit(pid); }).detach();
        } catch (const std::system_error &) {
            // No thread to spare: the next start reaps it.
            const std::scoped_lock lock(m_mutex);
            m_leftovers.push_back(pid);
        }
    }

    void reapLeftovers()
    {
        const std::scoped_lock lock(m_mutex);
        for (size_t i = 0; i < m_leftovers.size();) {
            int status = 0;
            if (waitpid(m_leftovers[i], &status, WNOHANG) == 0) {
                ++i;
                continue;
            }
            m_leftovers[i] = m_leftovers.back();
            m_leftovers.pop_back();
        }
    }

    std::mutex m_mutex;
    std::vector<pid_t> m_leftovers; // guarded by m_mutex
};

} // namespace

ProcessLauncher &systemProcessLauncher()
{
    static SystemProcessLauncher launcher;
    return launcher;
}
