#include "platform/processlauncher.h"

#include "platform/startingfilelimit.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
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

enum class Session { Shared, Own };

// What the child needs, made ready before the fork: the child may not allocate.
struct ChildSetup
{
    const char *executable;
    char *const *argv;  // null-terminated
    const char *folder; // null: the current folder
    Session session;
};

// Closes every descriptor from 3 on but kept.
void closeDescriptorsBut(int kept)
{
    if (kept > 3)
        (void)::close_range(3, static_cast<unsigned>(kept) - 1, 0);
    const unsigned after = static_cast<unsigned>(std::max(kept, 2)) + 1;
    if (::close_range(after, ~0U, 0) == 0)
        return;
    // A kernel without close_range: the limit in force bounds the numbers in use.
    rlimit limit{};
    const int last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 1u << 20
                         ? static_cast<int>(limit.rlim_cur)
                         : 1 << 20;
    for (int fd = static_cast<int>(after); fd < last; ++fd)
        ::close(fd);
}

// The child's side: only async-signal-safe calls, the program has threads. A failure before
// the program runs sends its errno down report.
[[noreturn]] void execInChild(const ChildSetup &setup, int report)
{
    // The program starts with every signal at its default and none blocked, whatever ours are.
    struct sigaction byDefault{};
    byDefault.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        (void)::sigaction(signal, &byDefault, nullptr);
    if (setup.session == Session::Own)
        (void)::setsid(); // a terminal's Ctrl+C for us does not reach it
    int error = 0;
    if (setup.folder != nullptr && ::chdir(setup.folder) != 0)
        error = errno;
    if (error == 0) {
        // Only the standard streams reach the child: no log file, socket or lock of ours.
        closeDescriptorsBut(report);
        restoreStartingFileLimit();
        sigset_t none;
        sigemptyset(&none);
        (void)::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(setup.executable, setup.argv, environ);
        error = errno;
    }
    (void)!::write(report, &error, sizeof error);
    ::_exit(127);
}

// Starts the child; 0 once its program runs, else the errno value that stopped it (the child
// is then reaped). The report pipe closes on exec, so the parent reads nothing when it ran.
int forkAndExec(pid_t &pid, const ChildSetup &setup)
{
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return errno;
    // No handler of ours may run in the child before it has set every signal to its default.
    sigset_t all;
    sigfillset(&all);
    sigset_t before;
    pthread_sigmask(SIG_SETMASK, &all, &before);
    pid = ::fork();
    const int forkError = errno;
    if (pid == 0)
        execInChild(setup, report[1]);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        return forkError;
    }
    int error = 0;
    ssize_t got = 0;
    do
        got = ::read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == static_cast<ssize_t>(sizeof error)) {
        waitForExit(pid);
        return error != 0 ? error : ECHILD;
    }
    return 0;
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
        // As Qt finds programs: an empty entry names no folder (a shell would read it as the
        // current one, and run a program of whoever may write there).
        for (size_t start = 0; start < folders.size();) {
            size_t end = folders.find(':', start);
            if (end == std::string::npos)
                end = folders.size();
            if (end > start) {
                const std::string candidate = folders.substr(start, end - start) + "/" + program;
                const int candidateError = executableError(candidate);
                if (candidateError == 0) {
                    error = 0;
                    return candidate;
                }
                if (candidateError == EACCES)
                    error = EACCES; // found, but not executable: say so unless a later one runs
            }
            start = end + 1;
        }
        return {};
    }

    int startDetached(const std::string &executable, const std::vector<std::string> &arguments,
                      const std::string &folder) override
    {
        reapLeftovers();
        pid_t pid = 0;
        const int error = spawn(pid, executable, arguments, folder, Session::Own);
        if (error == 0)
            reapInBackground(pid);
        return error;
    }

    int run(const std::string &executable, const std::vector<std::string> &arguments) override
    {
        pid_t pid = 0;
        if (spawn(pid, executable, arguments, std::string(), Session::Shared) != 0)
            return -1;
        return waitForExit(pid);
    }

private:
    static int spawn(pid_t &pid, const std::string &executable,
                     const std::vector<std::string> &arguments, const std::string &folder,
                     Session session)
    {
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(executable.c_str()));
        for (const std::string &argument : arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        const ChildSetup setup{executable.c_str(), argv.data(),
                               folder.empty() ? nullptr : folder.c_str(), session};
        return forkAndExec(pid, setup);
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
