#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <string>

// Runs of the real program's headless batch command from the tests.

inline constexpr int kDeadlineMs = 60000;

// The program without any display, its settings in a folder of the test.
inline QProcessEnvironment headlessEnvironment(const std::string &settingsFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("TESSALINE_REGISTRY_DIR"), QString::fromStdString(settingsFolder));
    return environment;
}

struct Finished
{
    int code = -1;
    std::string output; // stdout and stderr
};

// wrapper: a program that starts the command, with its own arguments (prlimit and its limits),
// or none.
inline Finished runBatch(const QStringList &arguments, const std::string &settingsFolder,
                         const QStringList &wrapper = {})
{
    QProcess process;
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/tessaline");
    if (wrapper.isEmpty()) {
        process.setProgram(program);
        process.setArguments(arguments);
    } else {
        process.setProgram(wrapper.first());
        process.setArguments(wrapper.mid(1) + QStringList{program} + arguments);
    }
    process.setProcessEnvironment(headlessEnvironment(settingsFolder));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    Finished finished;
    if (!process.waitForStarted(kDeadlineMs) || !process.waitForFinished(kDeadlineMs))
        return finished;
    finished.output = process.readAll().toStdString();
    finished.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    return finished;
}

