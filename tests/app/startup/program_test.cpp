#include "app/startup/instancechannel.h"
#include "foundation/qvregistryexw.h"
#include "foundation/stringarraystorew.h"
#include "platform/addresssanitizer.h"
#include "platform/registryhive.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>
#include "testpaths.h"

// These start the real program. The test's environment (a private registry,
// data and socket folder, the offscreen platform) is passed on to it.
namespace {

// How long the program may take to start, take a command or end before the test gives up
// on it. A sanitized build on a busy machine is many times slower than a user's.
#ifdef TESSALINE_ADDRESS_SANITIZER
constexpr int kProgramDeadlineMs = 180000;
#else
constexpr int kProgramDeadlineMs = 60000;
#endif
constexpr int kTimedOut = -3;

QString programPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tessaline");
}

// Waits for a process this test started while this process serves its own event
// loop; its exit status, -2 when it crashed, kTimedOut (and killed) when it did not end
// in time. output receives what it printed.
int finish(QProcess &process, QString *output = nullptr)
{
    const QDeadlineTimer deadline(kProgramDeadlineMs);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const bool ended = process.state() == QProcess::NotRunning;
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    if (output)
        *output = QString::fromUtf8(process.readAll());
    if (!ended)
        return kTimedOut;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
}

// Runs a program to its end. With output, what it prints is kept there instead of
// being passed through.
int runProcess(const QString &program, const QStringList &arguments,
               const QString &workingFolder = QString(),
               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
               QString *output = nullptr)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.setProcessChannelMode(output ? QProcess::MergedChannels : QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted(kProgramDeadlineMs))
        return -1;
    return finish(process, output);
}

int runProgram(const QStringList &arguments, const QString &workingFolder = QString(),
               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
               QString *output = nullptr)
{
    return runProcess(programPath(), arguments, workingFolder, environment, output);
}

// The test's environment with a settings folder of the caller's.
QProcessEnvironment withSettingsFolder(const QString &folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TESSALINE_REGISTRY_DIR"), folder);
    return environment;
}

// Starts the editor and returns once it takes commands: its channel listens as soon as it
// knows it is the editor, but answers only once its window is up and its event loop runs, so
// the editor is asked to come to the front and its acknowledgement awaited. False when it
// ended or did not answer in time.
bool startEditor(QProcess &editor, const QStringList &arguments = {})
{
    editor.setProgram(programPath());
    editor.setArguments(arguments);
    editor.setProcessChannelMode(QProcess::ForwardedChannels);
    editor.start();
    if (!editor.waitForStarted(kProgramDeadlineMs))
        return false;
    const QDeadlineTimer deadline(kProgramDeadlineMs);
    QString path;
    while (editor.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        if (InstanceChannel::findInstance(QString(), false, path) ==
            InstanceChannel::FindResult::Found)
            return InstanceChannel::sendCommand(path, QStringLiteral("-BringToFront"),
                                                static_cast<int>(deadline.remainingTime()));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return false;
}

// A running editor's channel in this process, keeping what it is sent.
struct FakeEditor
{
    FakeEditor()
    {
        window.setDelivery([this](const QString &command) { received.append(command); });
        listening = window.listen();
    }
    TVYXEditorMessageWindow window{QString()};
    bool listening = false;
    QStringList received;
};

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
    FakeEditor running;
    ASSERT_TRUE(running.listening);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EXPECT_EQ(runProgram({QStringLiteral("page one.html"), QStringLiteral("/abs/two.css")},
                         folder.path()),
              7);
    QCoreApplication::processEvents();
    const QString expected = QStringLiteral("\"") + QDir(folder.path()).filePath("page one.html") +
                             QStringLiteral("\" /abs/two.css");
    EXPECT_EQ(running.received, QStringList{expected});
}

TEST(Program, SecondStartWithoutFilesBringsTheEditorToFront)
{
    setInterfaceFlag2(0x2ab70000); // no "Run another instance?" question
    FakeEditor running;
    ASSERT_TRUE(running.listening);
    EXPECT_EQ(runProgram({}), 7);
    QCoreApplication::processEvents();
    EXPECT_EQ(running.received, QStringList{QStringLiteral("-BringToFront")});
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
    ASSERT_TRUE(startEditor(editor));
    QString path;
    ASSERT_EQ(InstanceChannel::findInstance(QString(), false, path),
              InstanceChannel::FindResult::Found);
    EXPECT_TRUE(InstanceChannel::sendCommand(path, QStringLiteral("-Quit"), kProgramDeadlineMs));
    EXPECT_EQ(finish(editor), 0);
}

// The network and crypto libraries (libcurl's chain reaches TLS, SSH, LDAP and Kerberos) are
// opened on first use: a start that goes on no network neither maps nor relocates them.
TEST(Program, AStartedEditorHasNotLoadedTheNetworkLibraries)
{
    QProcess editor;
    ASSERT_TRUE(startEditor(editor));
    QFile maps(QStringLiteral("/proc/%1/maps").arg(editor.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    maps.close();
    EXPECT_TRUE(mapped.contains("libvyxvalidatorV150.so")); // the start has gone that far
    for (const char *library : {"libcurl.so", "libcrypto.so", "libssl.so", "libgnutls.so"})
        EXPECT_FALSE(mapped.contains(library)) << library;
    QString path;
    ASSERT_EQ(InstanceChannel::findInstance(QString(), false, path),
              InstanceChannel::FindResult::Found);
    EXPECT_TRUE(InstanceChannel::sendCommand(path, QStringLiteral("-Quit"), kProgramDeadlineMs));
    EXPECT_EQ(finish(editor), 0);
}

TEST(Program, QuitsCleanlyWhileAClientStaysConnected)
{
    QProcess editor;
    ASSERT_TRUE(startEditor(editor));
    QString path;
    ASSERT_EQ(InstanceChannel::findInstance(QString(), false, path),
              InstanceChannel::FindResult::Found);
    QLocalSocket idle;
    idle.connectToServer(path);
    ASSERT_TRUE(idle.waitForConnected());

    EXPECT_EQ(runProgram({QStringLiteral("-Quit")}), 7);
    EXPECT_EQ(finish(editor), 0);
}

// Defaults over settings that cannot be read would lose the session's changes: the
// start ends with status 1 and says why.
TEST(Program, SettingsThatCannotBeReadEndTheStart)
{
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    const QString file = settings.filePath(QStringLiteral("registry.reg"));
    const struct
    {
        const char *kind;
        std::function<bool()> make;
        const char *reason;
    } cases[] = {
        {"folder", [&] { return QDir().mkdir(file); }, "it is a folder"},
        {"FIFO", [&] { return ::mkfifo(QFile::encodeName(file).constData(), 0600) == 0; },
         "it is not a regular file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(c.make());
        QString output;
        EXPECT_EQ(runProgram({QStringLiteral("-quietstart")}, QString(),
                             withSettingsFolder(settings.path()), &output),
                  1);
        EXPECT_TRUE(output.contains(QStringLiteral("tessaline: The registry file ") + file +
                                    QStringLiteral(" cannot be read: ") + QLatin1String(c.reason)))
            << output.toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral("could not be saved"))) << output.toStdString();
        QFileInfo(file).isDir() ? QDir().rmdir(file) : QFile::remove(file);
    }
}

// Starts that come at the same moment: one becomes the editor, the others hand over
// to it (or find it gone and start anew), never two editors at once.
TEST(Program, StartsAtTheSameMomentMakeOneEditor)
{
    constexpr int kRounds = 8;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        QProcess first;
        QProcess second;
        for (QProcess *process : {&first, &second}) {
            process->setProgram(programPath());
            process->setArguments({QStringLiteral("-quietstart"), QStringLiteral("-Quit")});
            process->setProcessChannelMode(QProcess::MergedChannels);
        }
        first.start();
        second.start();
        QString firstOutput;
        QString secondOutput;
        const int firstStatus = finish(first, &firstOutput);
        const int secondStatus = finish(second, &secondOutput);
        for (const QString &output : {firstOutput, secondOutput})
            EXPECT_FALSE(output.contains(QStringLiteral("single-instance")))
                << output.toStdString();
        EXPECT_TRUE(firstStatus == 0 || secondStatus == 0);
        for (int status : {firstStatus, secondStatus})
            EXPECT_TRUE(status == 0 || status == 7 || status == 8) << status;
    }
}

TEST(Program, EditorsWithDifferentSettingsFoldersAreSeparate)
{
    QProcess editor;
    ASSERT_TRUE(startEditor(editor));
    QTemporaryDir otherSettings;
    ASSERT_TRUE(otherSettings.isValid());
    EXPECT_EQ(runProgram({QStringLiteral("-quietstart"), QStringLiteral("-Quit")}, QString(),
                         withSettingsFolder(otherSettings.path())),
              0)
        << "ran as an editor of its own";
    EXPECT_EQ(runProgram({QStringLiteral("-Quit")}), 7);
    EXPECT_EQ(finish(editor), 0);
}

TEST(Program, SaysHowToRunItWithoutADisplay)
{
    const struct
    {
        const char *platform; // null: none chosen
        const char *display;  // null: none set
    } cases[] = {{nullptr, nullptr}, {"xcb", ":65000"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.display ? c.display : "no display");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(name));
        if (c.platform)
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(c.platform));
        if (c.display)
            environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(c.display));
        QString output;
        EXPECT_EQ(runProgram({QStringLiteral("-Quit")}, QString(), environment, &output), 3);
        for (const char *advice : {"no display found", "xvfb-run", "QT_QPA_PLATFORM=offscreen"})
            EXPECT_TRUE(output.contains(QLatin1String(advice))) << output.toStdString();
    }
}

// A run leaves no lock file beside the settings and, where no runtime folder is set, no
// folder in the temp folder; nor does it warn about the missing runtime folder.
TEST(Program, LeavesNothingBehind)
{
    QTemporaryDir temp;
    QTemporaryDir settings;
    ASSERT_TRUE(temp.isValid() && settings.isValid());
    QProcessEnvironment environment = withSettingsFolder(settings.path());
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.insert(QStringLiteral("TMPDIR"), temp.path());
    QString output;
    EXPECT_EQ(runProgram({QStringLiteral("-quietstart"), QStringLiteral("-Quit")}, QString(),
                         environment, &output),
              0);
    EXPECT_FALSE(output.contains(QStringLiteral("XDG_RUNTIME_DIR"))) << output.toStdString();
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
    EXPECT_EQ(
        QDir(settings.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("registry.reg")});
}

namespace {

QString buildFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
}

// make in the source folder on this test's build, without the package check and
// untouched by a make this test may run under.
int runMake(const QStringList &arguments, QString &output)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"MAKEFLAGS", "MFLAGS", "MAKELEVEL", "MAKEOVERRIDES"})
        environment.remove(QString::fromLatin1(name));
    return runProcess(QStringLiteral("make"),
                      QStringList{QStringLiteral("--no-print-directory"), QStringLiteral("-o"),
                                  QStringLiteral("deps"),
                                  QStringLiteral("BUILD_DIR=") + buildFolder()} +
                          arguments,
                      QStringLiteral(TESSALINE_SOURCE_DIR), environment, &output);
}

} // namespace

// `make run` with files while the editor runs: the files go over and make succeeds.
TEST(Program, MakeRunHandsOverAsSuccess)
{
    FakeEditor running;
    ASSERT_TRUE(running.listening);
    QString output;
    EXPECT_EQ(runMake({QStringLiteral("run"), QStringLiteral("ARGS=/pages/page.html")}, output), 0)
        << output.toStdString();
    EXPECT_TRUE(output.contains(
        QStringLiteral("tessaline: passed to the running editor: /pages/page.html\n")))
        << output.toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(running.received, QStringList{QStringLiteral("/pages/page.html")});
}

// `make run` builds the program and the library it loads, not the tests and their fakes.
TEST(Program, MakeRunBuildsOnlyTheProgram)
{
    QString plan;
    ASSERT_EQ(runMake({QStringLiteral("-n"), QStringLiteral("run")}, plan), 0);
    EXPECT_TRUE(plan.contains(QStringLiteral("--target tessaline "))) << plan.toStdString();

    QString commands;
    ASSERT_EQ(runProcess(QStringLiteral("ninja"),
                         {QStringLiteral("-C"), buildFolder(), QStringLiteral("-t"),
                          QStringLiteral("commands"), QStringLiteral("tessaline")},
                         QString(), QProcessEnvironment::systemEnvironment(), &commands),
              0);
    EXPECT_TRUE(commands.contains(QStringLiteral("bin/libvyxvalidatorV150.so")));
    for (const char *unwanted : {"app_tests", "fakevalidator", "_bench"})
        EXPECT_FALSE(commands.contains(QLatin1String(unwanted))) << unwanted;
}

namespace {

int storedProgramRuns()
{
    QvRegistryExW registry(false);
    int runs = 0;
    if (registry.openKeyReadOnly(u"Software\\Brindlecote\\Tessaline v4\\Editor"))
        registry.readInt(u"ProgramRuns", runs, 0);
    return runs;
}

} // namespace

// A session that ends sends SIGTERM; the settings must still be saved.
TEST(Program, TerminationSavesTheSettingsAndEndsNormally)
{
    setInterfaceFlag2(0x2ab70000);
    const int runsBefore = storedProgramRuns();
    QProcess editor;
    ASSERT_TRUE(startEditor(editor));
    editor.terminate();
    EXPECT_EQ(finish(editor), 0);
    EXPECT_EQ(storedProgramRuns(), runsBefore + 1);
}

// A first start writes the settings it made while its window was built in one go, the
// validator library writes its own at exit (once, and not at all when they are unchanged):
// whatever either holds at the end of a run is what the next run starts from.
TEST(Program, SettingsOfARunAreThereAtTheNextStart)
{
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    const std::string file = QFile::encodeName(settings.filePath(QStringLiteral("registry.reg")))
                                 .toStdString();
    const std::u16string editorKey = u"Software\\Brindlecote\\Tessaline v4\\Editor";
    const std::u16string validatorKey = u"Software\\Brindlecote\\Tessaline v4\\Validator\\VyxEditor";
    const auto dword = [&](std::u16string_view key, std::u16string_view name) -> int64_t {
        RegistryHive hive(file, u"HKEY_CURRENT_USER", RegistryHive::Access::ReadOnly);
        const std::optional<RegistryValue> value = hive.value(key, name);
        if (!value || value->type != RegistryType::Dword || value->data.size() != 4)
            return -1;
        return int64_t(value->data[0]) | int64_t(value->data[1]) << 8 |
               int64_t(value->data[2]) << 16 | int64_t(value->data[3]) << 24;
    };
    const QStringList quit{QStringLiteral("-quietstart"), QStringLiteral("-Quit")};
    ASSERT_EQ(runProgram(quit, QString(), withSettingsFolder(settings.path())), 0);
    EXPECT_EQ(dword(editorKey, u"ProgramRuns"), 1);
    {
        RegistryHive hive(file, u"HKEY_CURRENT_USER", RegistryHive::Access::ReadOnly);
        EXPECT_TRUE(hive.keyExists(u"Software\\Brindlecote\\Tessaline v4\\FileTypesAndParsers"
                                   u"\\V9_SYNTAX_HTML"))
            << "made while the window was built";
        EXPECT_TRUE(hive.keyExists(editorKey + u"\\Shell\\FileFilters"));
    }
    const int64_t timeLimit = dword(validatorKey, u"Integer4003");
    ASSERT_GE(timeLimit, 0) << "the validator library's own settings";

    // Changed between runs, as a run of the settings dialog would leave them.
    {
        RegistryHive hive(file, u"HKEY_CURRENT_USER", RegistryHive::Access::ReadWrite);
        ASSERT_TRUE(hive.setValue(validatorKey, u"Integer4003",
                                  RegistryValue::fromDword(uint32_t(timeLimit + 7))));
        std::u16string error;
        ASSERT_TRUE(hive.flush(error));
    }
    ASSERT_EQ(runProgram(quit, QString(), withSettingsFolder(settings.path())), 0);
    EXPECT_EQ(dword(editorKey, u"ProgramRuns"), 2);
    EXPECT_EQ(dword(validatorKey, u"Integer4003"), timeLimit + 7);
    EXPECT_EQ(dword(validatorKey, u"Integer4005"), 4) << "the library's other values stay";
}

namespace {

// Whether the process has its handler for sig installed.
bool catchesSignal(qint64 pid, int sig)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (sig - 1)) & 1;
    return false;
}

// Serves this process's events until ready() or the process ended; false when it ended or the
// time ran out first.
bool waitWhileRunning(QProcess &process, const std::function<bool()> &ready)
{
    const QDeadlineTimer deadline(kProgramDeadlineMs);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        if (ready())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return false;
}

} // namespace

// A signal ends a start that waits on a question before its main window ("Run another
// instance?"): no quit can wait behind the box, and the running editor is handed nothing.
TEST(Program, TerminationEndsAStartWaitingOnAQuestion)
{
    setInterfaceFlag2(0x2ab70000 | 0x10000000); // asks before a second editor starts
    FakeEditor running;
    ASSERT_TRUE(running.listening);
    QProcess second;
    second.setProgram(programPath());
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start();
    ASSERT_TRUE(second.waitForStarted(kProgramDeadlineMs));
    ASSERT_TRUE(waitWhileRunning(second, [&] { return catchesSignal(second.processId(), SIGTERM); }));
    // Time to reach the question; a signal that comes sooner must end it all the same.
    QDeadlineTimer settle(1500);
    while (!settle.hasExpired() && second.state() != QProcess::NotRunning)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    second.terminate();
    EXPECT_EQ(finish(second), 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(running.received.isEmpty()) << running.received.join(u' ').toStdString();
    setInterfaceFlag2(0x2ab70000);
}

// The recent files are read at start: a run that opens none keeps the list it found.
TEST(Program, TheRecentFilesOfAnEarlierRunStay)
{
    const char16_t *key = u"Software\\Brindlecote\\Tessaline v4\\Editor\\Reopen";
    {
        StringArrayStoreW files;
        files.addStringEx2(u"/pages/earlier.html", StringArrayStoreW::kPtrText, nullptr, 0);
        QvRegistryExW registry(false);
        ASSERT_TRUE(files.saveToRegistry(&registry, RegistryRoot::CurrentUser, key, 15, 3));
        ASSERT_TRUE(registry.close());
    }
    EXPECT_EQ(runProgram({QStringLiteral("-quietstart"), QStringLiteral("-Quit")}), 0);
    StringArrayStoreW files;
    QvRegistryExW registry(false);
    ASSERT_TRUE(files.loadFromRegistry(&registry, RegistryRoot::CurrentUser, key, 15, 0));
    registry.close();
    ASSERT_EQ(files.getInArray(), 1u);
    EXPECT_EQ(files.entry(0)->text().view(), u"/pages/earlier.html");
}

// Where the browser engine's sandbox cannot run (as root, as CI runs), the browser starts
// without it and says so; the program goes on.
TEST(Program, TheBrowserStartsWhereItsSandboxCannotRun)
{
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    QProcessEnvironment environment = withSettingsFolder(settings.path());
    for (const char *name : {"QTWEBENGINE_DISABLE_SANDBOX", "QTWEBENGINE_CHROMIUM_FLAGS"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                       QStringLiteral("--disable-gpu --disable-background-networking"));
    // A first run makes the settings; then the browser panel is turned on, so that the start
    // shows it and navigates.
    ASSERT_EQ(runProgram({QStringLiteral("-quietstart"), QStringLiteral("-Quit")}, QString(),
                         environment),
              0);
    {
        RegistryHive hive(QFile::encodeName(settings.filePath(QStringLiteral("registry.reg")))
                              .toStdString(),
                          u"HKEY_CURRENT_USER", RegistryHive::Access::ReadWrite);
        const std::u16string interfaceKey =
            u"Software\\Brindlecote\\Tessaline v4\\Editor\\Interface";
        ASSERT_TRUE(hive.setValue(interfaceKey, u"Flags40", RegistryValue::fromDword(0x2dd2018f)));
        ASSERT_TRUE(hive.setValue(interfaceKey, u"Flags2V45", RegistryValue::fromDword(0x2ab70000)));
        // No welcome dialog, no tips.
        ASSERT_TRUE(hive.setValue(interfaceKey, u"Flags5", RegistryValue::fromDword(0x7ffbff00)));
        ASSERT_TRUE(hive.setValue(interfaceKey, u"TipFlags", RegistryValue::fromDword(0x3ffffffd)));
        std::u16string error;
        ASSERT_TRUE(hive.flush(error));
    }
    QProcess editor;
    editor.setProcessEnvironment(environment);
    editor.setProcessChannelMode(QProcess::MergedChannels);
    editor.setProgram(programPath());
    editor.start();
    ASSERT_TRUE(editor.waitForStarted(kProgramDeadlineMs));
    const auto engineChildren = [&] {
        QProcess list;
        list.start(QStringLiteral("pgrep"), {QStringLiteral("-P"),
                                             QString::number(editor.processId()),
                                             QStringLiteral("-f"), QStringLiteral("WebEngine")});
        list.waitForFinished();
        return list.exitCode() == 0;
    };
    EXPECT_TRUE(waitWhileRunning(editor, engineChildren)) << "the engine's processes started";
    editor.terminate(); // ends the editor as a quit does
    QString output;
    EXPECT_EQ(finish(editor, &output), 0) << output.toStdString();
    if (::geteuid() == 0) {
        EXPECT_EQ(output.count(QStringLiteral("the browser runs without its sandbox")), 1)
            << output.toStdString();
    }
}

namespace {

// The names in the recent files of the settings that lie in one of the folders.
QStringList recentFilesIn(const QStringList &folders)
{
    StringArrayStoreW files;
    QvRegistryExW registry(false);
    if (!files.loadFromRegistry(&registry, RegistryRoot::CurrentUser,
                                u"Software\\Brindlecote\\Tessaline v4\\Editor\\Reopen", 15, 0))
        return {};
    registry.close();
    QStringList names;
    for (uint32_t i = 0; i < files.getInArray(); ++i) {
        // An entry may carry its code page before the name: "::1,65001::/path".
        QString name = QString::fromStdU16String(std::u16string(files.entry(i)->text().view()));
        if (name.startsWith(QStringLiteral("::")))
            name = name.mid(name.indexOf(QStringLiteral("::"), 2) + 2);
        for (const QString &folder : folders)
            if (name.startsWith(folder + u'/'))
                names.append(name);
    }
    names.sort();
    return names;
}

bool writeFiles(const QString &folder, const QStringList &names)
{
    for (const QString &name : names) {
        QFile file(folder + u'/' + name);
        if (!QDir().mkpath(QFileInfo(file).path()) || !file.open(QIODevice::WriteOnly) ||
            file.write("<p>page</p>\n") < 0)
            return false;
    }
    return true;
}

} // namespace

// A name with a double quote reached the editor as other names ("docs/report" and
// "other.html", a file the user never named, where a later save went); a newline split a name
// in two; a name that begins with "-" was opened in the editor's folder, not the sender's.
// The files that the split names would be are there, so that the editor opens them.
TEST(Program, EveryNameGivenReachesTheEditorAsItIs)
{
    QTemporaryDir first;
    QTemporaryDir second;
    ASSERT_TRUE(first.isValid() && second.isValid());
    const QStringList atStart = {QStringLiteral("docs/report\" \"other.html"),
                                 QStringLiteral("new\nline.html")};
    const QStringList handedOver = {QStringLiteral("-lead.html"), QStringLiteral("q'\"x.html")};
    ASSERT_TRUE(writeFiles(first.path(), atStart));
    ASSERT_TRUE(writeFiles(second.path(), handedOver));
    ASSERT_TRUE(writeFiles(first.path(),
                           {QStringLiteral("docs/report"), QStringLiteral("other.html"),
                            QStringLiteral("new"), QStringLiteral("line.html"),
                            QStringLiteral("\"new"), QStringLiteral("line.html\""),
                            QStringLiteral("-lead.html")}));
    ASSERT_TRUE(writeFiles(second.path(), {QStringLiteral("x.html"), QStringLiteral("q'")}));

    QProcess editor;
    editor.setWorkingDirectory(first.path());
    ASSERT_TRUE(startEditor(editor, atStart));
    EXPECT_EQ(runProgram(handedOver, second.path()), 7);
    QString path;
    ASSERT_EQ(InstanceChannel::findInstance(QString(), false, path),
              InstanceChannel::FindResult::Found);
    EXPECT_TRUE(InstanceChannel::sendCommand(path, QStringLiteral("-Quit"), kProgramDeadlineMs));
    ASSERT_EQ(finish(editor), 0);

    QStringList expected;
    for (const QString &name : atStart)
        expected.append(first.path() + u'/' + name);
    for (const QString &name : handedOver)
        expected.append(second.path() + u'/' + name);
    expected.sort();
    EXPECT_EQ(recentFilesIn({first.path(), second.path()}), expected);
}

// A box waiting for an answer ("Error Opening File" for a file that is not there, the Welcome
// dialog over it) kept the editor running through any number of SIGTERMs. The signal comes
// once the window is built; the box is then up or about to be.
TEST(Program, ASignalEndsTheEditorWhateverBoxIsOpen)
{
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    QProcess editor;
    editor.setProgram(programPath());
    editor.setArguments({QStringLiteral("no-such-page.html")});
    editor.setWorkingDirectory(settings.path());
    editor.setProcessEnvironment(withSettingsFolder(settings.path()));
    editor.setProcessChannelMode(QProcess::ForwardedChannels);
    editor.start();
    ASSERT_TRUE(editor.waitForStarted(kProgramDeadlineMs));
    // A first start writes its settings once its window is built, before its event loop runs.
    ASSERT_TRUE(waitWhileRunning(editor, [&] {
        return QFileInfo::exists(settings.filePath(QStringLiteral("registry.reg")));
    }));
    editor.terminate();
    EXPECT_EQ(finish(editor), 0);
}

// "--help" and any other argument that begins with "--" opened a document of that name, in the
// running editor too; without a display the start stopped for want of one.
TEST(Program, ArgumentsThatAreNoFileGetTheUsage)
{
    FakeEditor running;
    ASSERT_TRUE(running.listening);
    QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        noDisplay.remove(QString::fromLatin1(name));
    const struct
    {
        QStringList arguments;
        int status;
        const char *said;
    } cases[] = {
        {{"--help"}, 0, "usage: tessaline [FILE...]"},
        {{"page.html", "--help"}, 0, "usage: tessaline [FILE...]"},
        {{"--frobnicate"}, 64, "tessaline: unknown option --frobnicate\nusage:"},
        {{"page.html", "--page.html"}, 64, "unknown option --page.html"},
        {{"--report", "r.html", "page.html"}, 64, "--report needs a -b command"},
        {{"-b", "site", "--workers"}, 64, "--workers needs a value"},
    };
    for (const bool display : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.arguments.join(u' ').toStdString() + (display ? "" : " (no display)"));
            QString output;
            EXPECT_EQ(runProgram(c.arguments, QString(),
                                 display ? QProcessEnvironment::systemEnvironment() : noDisplay,
                                 &output),
                      c.status);
            EXPECT_TRUE(output.contains(QLatin1String(c.said))) << output.toStdString();
        }
    }
    // The text names the commands and the batch command's options.
    QString usage;
    ASSERT_EQ(runProgram({QStringLiteral("--help")}, QString(),
                         QProcessEnvironment::systemEnvironment(), &usage),
              0);
    for (const char *named : {"-b[TOOL] PATH", "--headless", "--report FILE", "--log FILE",
                              "--summary-json FILE", "--max-download-mb N", "-Quit", "-x"})
        EXPECT_TRUE(usage.contains(QLatin1String(named))) << named;
    QCoreApplication::processEvents();
    EXPECT_TRUE(running.received.isEmpty()) << running.received.join(u' ').toStdString();
}

// A "-b" command handed to the Batch Wizard window lost its --report; the options the window
// cannot keep are refused before anything is handed over.
TEST(Program, ABatchCommandForTheWindowKeepsOrRefusesItsOptions)
{
    FakeEditor running;
    ASSERT_TRUE(running.listening);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir here(folder.path());
    // The start's own switches go with it.
    EXPECT_EQ(runProgram({QStringLiteral("-quietstart"), QStringLiteral("-b3"),
                          QStringLiteral("site"), QStringLiteral("--report"),
                          QStringLiteral("out/r.html"), QStringLiteral("--css"),
                          QStringLiteral("my style.css")},
                         folder.path()),
              7);
    QString output;
    EXPECT_EQ(runProgram({QStringLiteral("-b"), QStringLiteral("site"), QStringLiteral("--log"),
                          QStringLiteral("x.log"), QStringLiteral("--workers"),
                          QStringLiteral("2")},
                         folder.path(), QProcessEnvironment::systemEnvironment(), &output),
              64);
    EXPECT_TRUE(output.contains(
        QStringLiteral("the Batch Wizard window does not take --log, --workers; add --headless")))
        << output.toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(running.received,
              QStringList{QStringLiteral("-b3 ") + here.filePath(QStringLiteral("site")) +
                          QStringLiteral(" --report ") +
                          here.filePath(QStringLiteral("out/r.html")) +
                          QStringLiteral(" --css \"") +
                          here.filePath(QStringLiteral("my style.css")) + u'"'});
}

namespace {

constexpr const char16_t *kLastOpenFilesKey =
    u"Software\\Brindlecote\\Tessaline v4\\Editor\\LastOpenFiles";

// One name a line.
std::string storedLastOpenFiles()
{
    StringArrayStoreW files;
    QvRegistryExW registry(false);
    if (!files.loadFromRegistry(&registry, RegistryRoot::CurrentUser, kLastOpenFilesKey, -2, 0))
        return "(unreadable)";
    registry.close();
    QStringList names;
    for (uint32_t i = 0; i < files.getInArray(); ++i)
        names.append(QString::fromStdU16String(std::u16string(files.entry(i)->text().view())));
    return names.join(u'\n').toStdString();
}

// Whether the process watches every one of the files for changes: the editor does so for each
// document it has open, and the kernel lists the watches with their files' inodes.
bool watchesFiles(qint64 pid, const QStringList &files)
{
    QStringList wanted;
    for (const QString &file : files) {
        struct stat info
        {
        };
        if (::stat(QFile::encodeName(file).constData(), &info) != 0)
            return false;
        wanted.append(QStringLiteral("ino:%1 ").arg(quint64(info.st_ino), 0, 16));
    }
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    QString watches;
    for (const QString &fd : descriptors.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (!QFileInfo(descriptors.filePath(fd)).symLinkTarget().contains(u"inotify"))
            continue;
        QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(fd));
        if (info.open(QIODevice::ReadOnly))
            watches += QString::fromLatin1(info.readAll());
    }
    for (const QString &inode : wanted)
        if (!watches.contains(inode))
            return false;
    return true;
}

} // namespace

// A desktop's logout (SIGTERM) and "tessaline -Quit" closed the documents first and the next
// start had none to reopen. A quit keeps the documents open at it, as closing the window does.
TEST(Program, AQuitKeepsTheOpenDocumentsForTheNextStart)
{
    setInterfaceFlag2(0x2ab70000);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QStringList names{QStringLiteral("one.html"), QStringLiteral("two.html")};
    ASSERT_TRUE(writeFiles(folder.path(), names));
    QStringList pages;
    for (const QString &name : names)
        pages.append(folder.filePath(name));
    const std::string kept = pages.join(u'\n').toStdString();
    const auto quitBy = [](QProcess &editor, bool signal) {
        if (signal)
            editor.terminate();
        else
            EXPECT_EQ(runProgram({QStringLiteral("-Quit")}), 7);
        return finish(editor);
    };
    for (const bool signal : {true, false}) {
        SCOPED_TRACE(signal ? "SIGTERM" : "-Quit");
        {
            QvRegistryExW registry(false);
            ASSERT_TRUE(StringArrayStoreW().saveToRegistry(&registry, RegistryRoot::CurrentUser,
                                                           kLastOpenFilesKey, -2, 0));
            ASSERT_TRUE(registry.close());
        }
        QProcess editor;
        ASSERT_TRUE(startEditor(editor, pages));
        ASSERT_TRUE(
            waitWhileRunning(editor, [&] { return watchesFiles(editor.processId(), pages); }));
        ASSERT_EQ(quitBy(editor, signal), 0);
        EXPECT_EQ(storedLastOpenFiles(), kept);

        // The next start opens them again, and its own quit keeps them.
        QProcess next;
        ASSERT_TRUE(startEditor(next));
        EXPECT_TRUE(waitWhileRunning(next, [&] { return watchesFiles(next.processId(), pages); }));
        ASSERT_EQ(quitBy(next, signal), 0);
        EXPECT_EQ(storedLastOpenFiles(), kept);
    }
}
