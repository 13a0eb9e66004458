// Start-up of the real program against a bare window, both on an X display (DISPLAY, or an Xvfb
// the benchmark starts when none is set), as users start them: a display server is where the
// program's start meets the window system's work and any graphics context it would make, which
// the offscreen platform leaves out. Nine times each, alternating: the program started with
// "-Quit", which builds the main window, loads the validator library,
// paints its window, runs the first idle pass (where the command ends it), saves its settings
// and exits; and a bare QMainWindow with one QsciScintilla in its centre, shown, ended once the
// editor has been painted (a start is over when its window can be seen; ended at the first pass
// of the event loop, the bare window was never painted at all). Both are whole processes timed
// from start to exit, with settings and data in a fresh private folder. Prints both medians
// and their ratio (goal: at most 1.5).
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 9;

// Ends the event loop once the watched widget has been painted and the paint has been flushed.
class QuitAfterPaint : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }
};

int runBareWindow(int argc, char **argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    auto *editor = new QsciScintilla(&window);
    window.setCentralWidget(editor);
    window.resize(780, 580);
    QuitAfterPaint quitAfterPaint;
    editor->viewport()->installEventFilter(&quitAfterPaint);
    window.show();
    // A window never painted fails the run rather than timing something else.
    QTimer::singleShot(10000, &application, &QCoreApplication::quit);
    application.exec();
    return quitAfterPaint.painted ? 0 : 1;
}

// The X display both sides start on: DISPLAY when it is set, otherwise an Xvfb started here
// and ended with the benchmark.
class XDisplay
{
public:
    XDisplay() = default;
    XDisplay(const XDisplay &) = delete;
    XDisplay &operator=(const XDisplay &) = delete;
    ~XDisplay()
    {
        if (m_server > 0) {
            kill(m_server, SIGTERM);
            waitpid(m_server, nullptr, 0);
        }
    }

    // False when no display is set and no Xvfb could be started.
    bool open()
    {
        const char *display = std::getenv("DISPLAY");
        if (display != nullptr && *display != '\0')
            return true;
        int number[2] = {-1, -1};
        if (pipe(number) != 0)
            return false;
        // Xvfb picks a free display and writes its number to the descriptor.
        std::string self = "Xvfb", displayFd = "-displayfd", fd = std::to_string(number[1]);
        std::string screen = "-screen", zero = "0", size = "1280x1024x24", noTcp = "-nolisten",
                    tcp = "tcp";
        char *argv[] = {self.data(), displayFd.data(), fd.data(), screen.data(), zero.data(),
                        size.data(), noTcp.data(), tcp.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&m_server, "Xvfb", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(number[1]);
        if (spawned != 0) {
            m_server = -1;
            close(number[0]);
            return false;
        }
        std::string text;
        pollfd wait{number[0], POLLIN, 0};
        char digit = 0;
        while (text.find('\n') == std::string::npos && poll(&wait, 1, 20000) > 0 &&
               read(number[0], &digit, 1) == 1)
            text += digit;
        close(number[0]);
        if (text.find('\n') == std::string::npos)
            return false;
        text.pop_back();
        setenv("DISPLAY", (":" + text).c_str(), 1);
        return true;
    }

private:
    pid_t m_server = -1;
};

struct Run
{
    double wall = -1;      // seconds from start to exit; negative when the run failed
    double processor = -1; // user and system seconds of the process
};

// Runs the program to its end.
Run timedRun(const std::string &program, std::vector<std::string> arguments)
{
    std::vector<char *> argv;
    std::string name = program;
    argv.push_back(name.data());
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return {};
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return {};
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return {std::chrono::duration<double>(Clock::now() - start).count(),
            seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "bare") == 0)
        return runBareWindow(argc, argv);
    XDisplay display;
    if (!display.open()) {
        std::fprintf(stderr, "no X display: set DISPLAY or install Xvfb\n");
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    char pattern[] = "/tmp/tessaline-startup-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const std::string folder = pattern;
    // A user of its own: no stored settings, no running instance to hand the start over to.
    for (const char *name : {"registry", "data", "config"})
        std::filesystem::create_directory(folder + "/" + name);
    setenv("TESSALINE_REGISTRY_DIR", (folder + "/registry").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);

    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string program = (self.parent_path() / "tessaline").string();
    // One start first, so both sides meet warm caches.
    if (timedRun(program, {"-Quit"}).wall < 0 || timedRun(self.string(), {"bare"}).wall < 0) {
        std::fprintf(stderr, "a start failed: %s\n", program.c_str());
        return 1;
    }
    std::vector<double> ours, oursProcessor;
    std::vector<double> bare, bareProcessor;
    for (int run = 0; run < kRuns; ++run) {
        const Run oursRun = timedRun(program, {"-Quit"});
        const Run bareRun = timedRun(self.string(), {"bare"});
        if (oursRun.wall < 0 || bareRun.wall < 0) {
            std::fprintf(stderr, "a start failed\n");
            return 1;
        }
        ours.push_back(oursRun.wall);
        oursProcessor.push_back(oursRun.processor);
        bare.push_back(bareRun.wall);
        bareProcessor.push_back(bareRun.processor);
    }
    std::filesystem::remove_all(folder);
    const double oursMedian = median(ours);
    const double bareMedian = median(bare);
    std::printf("on X display %s\n", std::getenv("DISPLAY"));
    std::printf("tessaline -Quit, start to exit:            median %6.3f s of %d, processor "
                "%6.3f s\n",
                oursMedian, kRuns, median(oursProcessor));
    std::printf("bare QMainWindow with one QsciScintilla:   median %6.3f s of %d, processor "
                "%6.3f s\n",
                bareMedian, kRuns, median(bareProcessor));
    std::printf("ratio (tessaline -Quit / bare QMainWindow): %.2f (goal <= 1.5)\n",
                oursMedian / bareMedian);
    return 0;
}
