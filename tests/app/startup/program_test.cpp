#include "app/startup/instancechannel.h"
#include "foundation/qvregistryexw.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// These start the real program. The test's environment (a private registry,
// data and socket folder, the offscreen platform) is passed on to it.
namespace {

QString programPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tessaline");
}

bool startProgram(QProcess &process, const QStringList &arguments,
                  const QString &workingFolder = QString())
{
    process.setProgram(programPath());
    process.setArguments(arguments);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    return process.waitForStarted();
}

// The exit status once the program ended, while this process serves its own event loop.
int exitStatusAtEnd(QProcess &process)
{
    while (process.state() != QProcess::NotRunning)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
}

// Runs the program to its end.
int runProgram(const QStringList &arguments, const QString &workingFolder = QString())
{
    QProcess process;
    if (!startProgram(process, arguments, workingFolder))
        return -1;
    return exitStatusAtEnd(process);
}

void setInterfaceFlag2(uint32_t value)
{
    QvRegistryExW registry(false);
    ASSERT_TRUE(registry.openKey(u"Software\\Brindlecote\\Tessaline v4\\Editor\\Interface", true));
    ASSERT_TRUE(registry.writeInt(u"Flags2V45", static_cast<int>(value)));
    ASSERT_TRUE(registry.close());
}

} // namespace

TEST(Program, SecondStartHandsItsFilesToTheRunningEditor)
{
    TVYXEditorMessageWindow running{QString()};
    ASSERT_TRUE(running.listen());
    QStringList received;
    running.setDelivery([&](const QString &command) { received.append(command); });

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EXPECT_EQ(runProgram({QStringLiteral("page one.html"), QStringLiteral("/abs/two.css")},
                         folder.path()),
              7);
    QCoreApplication::processEvents();
    const QString expected = QStringLiteral("\"") + QDir(folder.path()).filePath("page one.html") +
                             QStringLiteral("\" /abs/two.css");
    EXPECT_EQ(received, QStringList{expected});
}

TEST(Program, SecondStartWithoutFilesBringsTheEditorToFront)
{
    setInterfaceFlag2(0x2ab70000); // no "Run another instance?" question
    TVYXEditorMessageWindow running{QString()};
    ASSERT_TRUE(running.listen());
    QStringList received;
    running.setDelivery([&](const QString &command) { received.append(command); });
    EXPECT_EQ(runProgram({}), 7);
    QCoreApplication::processEvents();
    EXPECT_EQ(received, QStringList{QStringLiteral("-BringToFront")});
}

TEST(Program, RemovingTheAssociationsEndsTheProgram)
{
    EXPECT_EQ(runProgram({QStringLiteral("-x")}), 6);
}

TEST(Program, StartsRunsItsQueueAndQuits)
{
    EXPECT_EQ(runProgram({QStringLiteral("-Quit")}), 0);
}

TEST(Program, ARunningEditorEndsOnAQuitHandedToIt)
{
    // Regression: the tips window shown at start kept the program running after its main
    // window had closed.
    QProcess editor;
    ASSERT_TRUE(startProgram(editor, {}));
    QString path;
    while (editor.state() == QProcess::Running &&
           InstanceChannel::findInstance(QString(), false, path) !=
               InstanceChannel::FindResult::Found)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(editor.state(), QProcess::Running);
    EXPECT_TRUE(InstanceChannel::sendCommand(path, QStringLiteral("-Quit")));
    EXPECT_EQ(exitStatusAtEnd(editor), 0);
}
