#include "platform/processlauncher.h"

#include "platform/startingfilelimit.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

// Reaps the detached children, whatever their number, on one thread of its own, which waits
// for any of them to end (through a descriptor of each, so it never takes another's child's
// status, as QProcess's). Where the system gives no such descriptor, the thread looks for the
// child's end every second.
class ChildReaper
{
public:
    void add(pid_t pid)
    {
        const int watch = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        const std::scoped_lock lock(m_mutex);
        m_children.push_back(Child{pid, watch});
        if (!m_running && !start()) {
            // No thread to spare: each start looks for the ends of those before.
            reapEnded();
            return;
        }
        const uint64_t one = 1;
        (void)!::write(m_wake, &one, sizeof one);
    }

    // The reaper of this process: it lives as long as the process, as its thread does.
    static ChildReaper &ofThisProcess()
    {
        static ChildReaper *const reaper = new ChildReaper;
        return *reaper;
    }

private:
    struct Child
    {
        pid_t pid = 0;
        int watch = -1; // pidfd, owned; -1: none, looked at each second
    };

    // m_mutex held.
    bool start()
    {
        if (m_wake < 0)
            m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_wake < 0)
            return false;
        try {
            std::thread([this] { run(); }).detach();
        } catch (const std::system_error &) {
            return false;
        }
        m_running = true;
        return true;
    }

    [[noreturn]] void run()
    {
        // A member, not a local: a process forked from this one has no such thread, and what
        // only its stack held would be a leak to the leak checker at the child's exit.
        std::vector<pollfd> &waits = m_waits;
        for (;;) {
            bool looked = false;
            {
                const std::scoped_lock lock(m_mutex);
                reapEnded();
                waits.assign(1, pollfd{m_wake, POLLIN, 0});
                for (const Child &child : m_children) {
                    if (child.watch >= 0)
                        waits.push_back(pollfd{child.watch, POLLIN, 0});
                    else
                        looked = true;
                }
            }
            (void)::poll(waits.data(), waits.size(), looked ? 1000 : -1);
            uint64_t woken = 0;
            (void)!::read(m_wake, &woken, sizeof woken);
        }
    }

    // Reaps the children that ended; m_mutex held.
    void reapEnded()
    {
        for (size_t i = 0; i < m_children.size();) {
            int status = 0;
            if (::waitpid(m_children[i].pid, &status, WNOHANG) == 0) {
                ++i;
                continue;
            }
            if (m_children[i].watch >= 0)
                ::close(m_children[i].watch);
            m_children[i] = m_children.back();
            m_children.pop_back();
        }
    }

    std::mutex m_mutex;
    std::vector<Child> m_children; // guarded by m_mutex
    std::vector<pollfd> m_waits;   // the thread's own
    int m_wake = -1;               // eventfd: a child was added; owned
    bool m_running = false;        // the thread runs, for as long as this process
};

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
        pid_t pid = 0;
        const int error = spawn(pid, executable, arguments, folder, Session::Own);
        if (error == 0)
            ChildReaper::ofThisProcess().add(pid);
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
};

} // namespace

ProcessLauncher &systemProcessLauncher()
{
    static SystemProcessLauncher launcher;
    return launcher;
}
