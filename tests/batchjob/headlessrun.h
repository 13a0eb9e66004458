#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

// Runs of the real program's headless batch command from the tests.

// Only a hang runs this long, whatever the load of the machine (a test's own deadline).
inline constexpr int kDeadlineMs = 300000;

// A path as the program's argument.
inline QString q(const std::string &path)
{
    return QString::fromStdString(path);
}

inline bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// The program without any display, its settings in a folder of the test.
inline QProcessEnvironment headlessEnvironment(const std::string &settingsFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("TESSALINE_REGISTRY_DIR"),
                       QString::fromStdString(settingsFolder));
    return environment;
}

struct Finished
{
    int code = -1;
    std::string output; // stdout and stderr; only stdout with RunSetting::keepErrorsApart
    std::string errors; // stderr, with RunSetting::keepErrorsApart
};

// What a run may add to the environment, and a program that starts the real one (for example
// setpriv with its options, to run it as another user).
struct RunSetting
{
    std::vector<std::pair<QString, QString>> environment;
    QStringList launcher;
    bool keepErrorsApart = false; // the error output in Finished::errors, not in output
};

inline Finished runBatch(const QStringList &arguments, const std::string &settingsFolder,
                         const RunSetting &setting = {})
{
    QProcess process;
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/tessaline");
    if (setting.launcher.isEmpty()) {
        process.setProgram(program);
        process.setArguments(arguments);
    } else {
        process.setProgram(setting.launcher.front());
        process.setArguments(setting.launcher.mid(1) + QStringList{program} + arguments);
    }
    QProcessEnvironment environment = headlessEnvironment(settingsFolder);
    for (const auto &[name, value] : setting.environment)
        environment.insert(name, value);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(setting.keepErrorsApart ? QProcess::SeparateChannels
                                                          : QProcess::MergedChannels);
    process.start();
    Finished finished;
    if (!process.waitForStarted(kDeadlineMs) || !process.waitForFinished(kDeadlineMs))
        return finished;
    finished.output = process.readAllStandardOutput().toStdString();
    if (setting.keepErrorsApart)
        finished.errors = process.readAllStandardError().toStdString();
    finished.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    return finished;
}

// A run whose arguments' bytes are made by the shell, each through printf's %b ("r\\0377.html"
// for the name r\xff.html, which no QString argument can carry), from the working folder
// workingFolder names the same way (empty: the test's own).
inline RunSetting argumentsAsPrintfBytes(const QString &workingFolder = {})
{
    RunSetting setting;
    setting.environment = {{"WORKING_FOLDER", workingFolder}};
    setting.launcher = {
        "/bin/sh", "-c",
        "if [ -n \"$WORKING_FOLDER\" ]; then cd \"$(printf '%b' \"$WORKING_FOLDER\")\" || exit 99; "
        "fi; p=$0; for a; do set -- \"$@\" \"$(printf '%b' \"$a\")\"; shift; done; "
        "exec \"$p\" \"$@\""};
    return setting;
}

// A run with a test library preloaded and its variables. The library is not instrumented, so
// it may come before the sanitizers' own.
inline RunSetting preloaded(const QString &library,
                            const std::vector<std::pair<QString, QString>> &variables = {})
{
    const QString sanitizer = qEnvironmentVariable("ASAN_OPTIONS");
    RunSetting setting;
    setting.environment = {{"LD_PRELOAD", library},
                           {"ASAN_OPTIONS", (sanitizer.isEmpty() ? QString() : sanitizer + ":") +
                                                "verify_asan_link_order=0"}};
    setting.environment.insert(setting.environment.end(), variables.begin(), variables.end());
    return setting;
}

// What lstat says of path; all zero when it says nothing.
inline struct stat statusOf(const std::string &path)
{
    struct stat status
    {
    };
    ::lstat(path.c_str(), &status);
    return status;
}

// Where the test may give files to another user: as root, with nobody; null (and a message)
// otherwise.
inline const passwd *otherUser(std::string &why)
{
    if (::geteuid() != 0) {
        why = "only root can give files to another user";
        return nullptr;
    }
    const passwd *nobody = ::getpwnam("nobody");
    if (nobody == nullptr || nobody->pw_uid == 0) {
        why = "no unprivileged user nobody here";
        return nullptr;
    }
    return nobody;
}
