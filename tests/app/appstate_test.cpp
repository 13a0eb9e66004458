/*
 * Exercises the program's state objects from construction to teardown: the root object behind prg,
 * the per-run state, the claims on temporary folders, the folder and registry settings, and a few
 * lookup tables. Release order is checked through one shared event list, which both the lifecycle
 * observer and the recording destructors append to. Tests that touch folders point an environment
 * variable at a fresh directory first, because the objects under test work out their paths as they
 * are built or loaded. A scripted presenter, put in place before the object under test, collects
 * any dialog so that it can be counted.
 */
#include "app/settings/batchwizclass.h"
#include "app/etcclass.h"
#include "app/globalconfigclass.h"
#include "app/settings/interfaceclass.h"
#include "app/prgclass.h"
#include "app/settings/programfolders.h"
#include "app/qstringadapter.h"
#include "app/settings/toolsclass.h"
#include "app/update/autoupdateclass.h"
#include "app/volatileclass.h"
#include "appfakes/scriptedpresenter.h"
#include "foundation/qvregistryexw.h"
#include "platform/allocation.h"
#include "platform/utf.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Lives as long as the test process, so a test that compares it clears it just before the part it
// measures.
std::vector<std::string> g_events;

// The suffix shows whether the global pointer was set at the moment of the step, which makes the
// expected list check the pointer's lifetime as well as the order.
void recordStep(const char *step)
{
    g_events.push_back(prg ? std::string(step) : std::string(step) + " (no prg)");
}

// Sets an environment variable for the scope.
class EnvScope
{
public:
    // The old value is read before the new one is written. The name is kept as a pointer, not
    // copied, so it must outlive the scope; the string literals passed here do.
    EnvScope(const char *name, const QByteArray &value) : m_name(name), m_old(qgetenv(name))
    {
        // qgetenv gives an empty array both for an unset variable and for one set to nothing, so
        // this flag is what tells the two apart when the scope ends.
        m_had = qEnvironmentVariableIsSet(name);
        qputenv(name, value);
    }
    // Declared after its QTemporaryDir, a scope ends first, so the variable no longer names the
    // directory by the time that is deleted.
    ~EnvScope()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    QByteArray m_old;
    bool m_had;
};

} // namespace

// Records of later subsystems, defined here so the lists can be filled and their
// release order seen.
#define RECORD_TYPE(Name)                                                                          \
    class Name                                                                                     \
    {                                                                                              \
    public:                                                                                        \
        ~Name() { g_events.push_back(#Name); }                                                     \
    };
// These stand outside the unnamed namespace because the lists of volatileclass name the global
// types. The macro turns the type's name into the text of the event, so the expected lists spell
// the class names exactly.
RECORD_TYPE(QvHttpArrayClass)
RECORD_TYPE(tabinfoclass)
RECORD_TYPE(fileinfoclass)
RECORD_TYPE(parserclass)
RECORD_TYPE(inserterclass)
RECORD_TYPE(BatchWizTargetClass)
RECORD_TYPE(FlashLineClass)
#undef RECORD_TYPE

TEST(prgclass, BuildsAndFreesInOrder)
{
    // Declared ahead of the program so that it also outlives it and sees dialogs raised during
    // teardown.
    ScriptedPresenter presenter;
    g_events.clear();
    prgclass::lifecycleObserver = recordStep;
    ASSERT_EQ(prg, nullptr);
    {
        prgclass program;
        EXPECT_EQ(prg, &program);
        ASSERT_NE(program.runtime, nullptr);
        ASSERT_NE(program.tools, nullptr);
        ASSERT_NE(program.preferences, nullptr);
        ASSERT_NE(program.interfaceSettings, nullptr);
        ASSERT_NE(program.batchWizard, nullptr);
        EXPECT_EQ(program.interfaceSettings->runtime(), program.runtime);
        // The program owns the object from here on; its release shows up as the "~pending update"
        // step.
        program.pendingUpdate.adopt(new AutoUpdateClass());
        // A start that ended early still frees everything: nothing here needs a window.
    }
    // Reset only after the inner scope has closed, so the destructor's steps are still recorded.
    // Left set, the static observer would go on adding events during later tests.
    prgclass::lifecycleObserver = nullptr;
    EXPECT_EQ(prg, nullptr);
    // Teardown is not the plain reverse of construction: the batch wizard's settings are built
    // last, yet freed after the tools and the pending update. Only the first step lacks prg, so
    // the pointer is set once the global configuration exists and is still set while that is
    // destroyed, last of all.
    const std::vector<std::string> expected = {"GlobalConfigClass (no prg)",
                                               "volatileclass",
                                               "toolsclass",
                                               "prgconfigclass",
                                               "interfaceclass",
                                               "batchwizclass",
                                               "~interfaceclass",
                                               "~prgconfigclass",
                                               "~toolsclass",
                                               "~pending update",
                                               "~batchwizclass",
                                               "~volatileclass",
                                               "~GlobalConfigClass"};
    EXPECT_EQ(g_events, expected);
    EXPECT_TRUE(presenter.dialogs.empty());
}

TEST(volatileclass, StartsWithItsInitialValues)
{
    ScriptedPresenter presenter;
    volatileclass v;
    EXPECT_EQ(v.runState.load(), volatileclass::kStartingUp);
    EXPECT_EQ(v.configHandle, -1);
    EXPECT_EQ(v.libraryEdition, -1);
    EXPECT_EQ(v.errorsAndWarningsLevel, -1);
    EXPECT_EQ(v.primaryLibraryFile.view(), u"libvyxvalidatorV150.so");
    EXPECT_EQ(v.fallbackLibraryFile.view(), u"libvyxvalidator.so");
    EXPECT_EQ(v.optionsFileName.view(), u"vyxoptions.ini");
    EXPECT_EQ(v.documents.get(), nullptr);
    EXPECT_EQ(v.messageWindowCaption, nullptr);
    // The path is built on the run's own folder, not on the shared temporary folder.
    EXPECT_EQ(toQString(v.browserSourceFile), toQString(v.instanceFolder) + "/~vyx_WBSource");

    struct stat info
    {
    };
    // lstat does not follow links, so a symbolic link to a directory would fail the S_ISDIR check
    // below.
    ASSERT_EQ(::lstat(utf16ToUtf8(v.tempFolder.view()).c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask drops the file type bits: a directory open to its owner alone has mode 040700, and
    // 040700 & 0777 is 0700.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(presenter.dialogs.empty());
}

// The browser source (the bytes of the last page browsed) was written into the temporary folder
// and stayed there after the editor ended, quit or killed: it lives in the run's own folder,
// which goes with the run, and what an older version left is gone at the next start.
TEST(volatileclass, TheBrowserSourceGoesWithTheRunThatWroteIt)
{
    ScriptedPresenter presenter;
    StrStoreW temp;
    ASSERT_TRUE(GetTempFolder(temp));
    // The same file name as today's, but directly in the shared folder, which is where the
    // leftover has to be found.
    const std::string left = utf16ToUtf8(temp.view()) + "/~vyx_WBSource";
    {
        std::FILE *file = std::fopen(left.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("<p>a page of an older run</p>", file);
        std::fclose(file);
    }
    std::string written;
    {
        volatileclass v;
        EXPECT_NE(toQString(v.instanceFolder), toQString(v.tempFolder));
        written = utf16ToUtf8(v.browserSourceFile.view());
        // rfind with start position 0 can match only at the very beginning, so this is a test for
        // a prefix; the added slash keeps a folder whose name merely starts the same from passing.
        EXPECT_EQ(written.rfind(utf16ToUtf8(v.instanceFolder.view()) + "/", 0), 0u) << written;
        // Checked straight after construction without waiting: this leftover has to be gone by the
        // time the constructor returns.
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(left)));
        // An empty file is enough; it gives the destructor something to remove, without which the
        // last check would prove nothing.
        std::FILE *file = std::fopen(written.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(written)));
    EXPECT_TRUE(presenter.dialogs.empty());
}

TEST(volatileclass, FreesTheListsInOrder)
{
    ScriptedPresenter presenter;
    g_events.clear();
    {
        volatileclass v;
        v.flashes.make().add(new FlashLineClass());
        v.currentTargetList.make().add(new BatchWizTargetClass());
        v.inserters.make().add(new inserterclass());
        auto *document = new fileinfoclass();
        // The same document is put in two lists, so this one must not own it. If both owned it, it
        // would be deleted twice; the expected list holds "fileinfoclass" just once.
        v.wizardDocuments.make().setOwns(false);
        v.wizardDocuments.get()->add(document);
        v.parserSchemes.make().add(new parserclass());
        v.documents.make().add(document);
        v.tabBars.make().add(new tabinfoclass());
        v.httpPool.make().add(new QvHttpArrayClass());
        v.messageWindowCaption = new StrStoreW(u"caption");
    }
    // The exact reverse of the order in which the lists were filled above, so a release that
    // followed the order of filling would fail.
    const std::vector<std::string> expected = {
        "QvHttpArrayClass", "tabinfoclass",        "fileinfoclass", "parserclass",
        "inserterclass",    "BatchWizTargetClass", "FlashLineClass"};
    EXPECT_EQ(g_events, expected);
}

TEST(volatileclass, DeleteAllDocumentsAndClosedWindows)
{
    ScriptedPresenter presenter;
    volatileclass v;
    v.deleteAllDocuments(); // no list yet: nothing to do
    g_events.clear();
    v.documents.make().add(new fileinfoclass());
    v.documents.get()->add(new fileinfoclass());
    v.deleteAllDocuments();
    EXPECT_EQ(g_events.size(), 2u);
    // The list itself goes with its documents, and the holder is back to null as it was before
    // make().
    EXPECT_EQ(v.documents.get(), nullptr);

    // QPointer turns null when its widget is destroyed, so the deletion can be checked without
    // touching freed memory.
    QPointer<QWidget> window = new QWidget();
    v.windowsToDelete.add(window.data());
    v.deleteClosedProgressWindows();
    // No event loop runs between the call and this check, so the window has to be deleted within
    // the call and not by a deferred deletion.
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(v.windowsToDelete.getCount(), 0u);
}

TEST(volatileclass, MissingTempFolderIsReportedOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A regular file serves as the temporary folder. No directory can be made beneath a file,
    // whatever rights the user running the test has, so the failure is certain.
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EnvScope tmp("TMPDIR", dir.filePath("file").toUtf8());

    ScriptedPresenter presenter;
    volatileclass v;
    // An assertion, because the first element is read next. The count of one also rules out a
    // second report for the same run.
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    const TaskDialogRequest &box = presenter.dialogs[0];
    EXPECT_EQ(box.title, QStringLiteral("Tessaline: Temporary Folder Does Not Exist"));
    EXPECT_EQ(box.content,
              QStringLiteral("This may cause miscellaneous problems and should be fixed."));
    // The path is the temporary folder, then "tessaline-" and the effective user id: for user 1000
    // it ends in "file/tessaline-1000".
    EXPECT_EQ(box.instruction, QStringLiteral("The temporary folder \"") + dir.filePath("file") +
                                   "/tessaline-" + QString::number(::geteuid()) +
                                   "\" does not exist.");
    EXPECT_EQ(box.icon, TaskDialogIcon::Error);
    EXPECT_TRUE(v.tempFolder.isEmpty());
}

TEST(GetTempFolder, RefusesAFolderThatIsNotOurOwn)
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(dir.isValid() && elsewhere.isValid());
    EnvScope tmp("TMPDIR", dir.path().toUtf8());
    // The name GetTempFolder tries first; the test occupies it in two ways, with a link and then
    // with a folder of loose permissions.
    const QString usual = dir.filePath("tessaline-" + QString::number(::geteuid()));

    // A link planted under the usual name is never followed.
    ASSERT_TRUE(QFile::link(elsewhere.path(), usual));
    StrStoreW folder;
    // An occupied name is no failure: the call still succeeds, with a folder named after the usual
    // one plus "-" and a suffix. The link's target must stay empty, which shows that nothing was
    // made through the link.
    ASSERT_TRUE(GetTempFolder(folder));
    const QString got = toQString(folder);
    EXPECT_NE(got, usual);
    EXPECT_TRUE(got.startsWith(usual + "-"));
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());

    // A folder of ours with loose permissions is tightened and used.
    QFile::remove(usual);
    // Removing the link took away only the link and left its target alone, so a real folder can
    // now take the usual name.
    ASSERT_TRUE(QDir().mkdir(usual));
    ::chmod(usual.toUtf8().constData(), 0755);
    ASSERT_TRUE(GetTempFolder(folder));
    EXPECT_EQ(toQString(folder), usual);
    struct stat info
    {
    };
    ASSERT_EQ(::stat(usual.toUtf8().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// The folder is shared by the user's processes: the last one to let go removes it, and
// only when it is empty.
TEST(TempFolderClaim, LastClaimRemovesTheEmptyFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EnvScope tmp("TMPDIR", dir.path().toUtf8());
    // Two claims within one process stand in for two processes sharing the folder.
    TempFolderClaim first;
    TempFolderClaim second;
    StrStoreW folder;
    ASSERT_TRUE(first.claim(folder));
    ASSERT_TRUE(second.claim(folder));
    const QString path = toQString(folder);
    first.release();
    EXPECT_TRUE(QFileInfo(path).isDir()) << "still claimed";
    second.release();
    EXPECT_FALSE(QFileInfo::exists(path));

    // A released claim can be used again, and the folder comes back under the same path.
    ASSERT_TRUE(first.claim(folder));
    EXPECT_EQ(toQString(folder), path) << "made anew";
    QFile kept(path + "/kept");
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    first.release();
    EXPECT_TRUE(kept.exists()) << "a folder in use is never removed";
}

// A program that ends without its teardown (std::quick_exit) lets its claims go all the same.
TEST(TempFolderClaim, AClaimHeldWhenTheProcessEndsQuicklyIsLetGo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EnvScope tmp("TMPDIR", dir.path().toUtf8());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Allocated and never deleted, so its destructor cannot be what lets the claim go; only
        // something run by quick_exit can.
        auto *claim = new TempFolderClaim; // never destroyed
        StrStoreW folder;
        const bool ok = claim->claim(folder) && QFileInfo(toQString(folder)).isDir();
        // quick_exit runs the handlers registered with at_quick_exit but neither destructors of
        // static objects nor atexit handlers. The exit code carries the result, since a failed
        // check in the child would not be seen by the parent.
        std::quick_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WIFEXITED comes first because the exit code means something only when the child was not
    // ended by a signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Hidden entries are listed too, so a leftover dot file would also fail the test.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

namespace {

// What ended editors left goes on a thread of its own.
bool goneWithin30Seconds(const QString &path)
{
    // 3000 tries of 10 ms make at least 30 seconds. Existence is looked up once more after the
    // loop, so a removal during the last sleep still counts.
    for (int tries = 0; tries < 3000 && QFileInfo::exists(path); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !QFileInfo::exists(path);
}

} // namespace

// An editor killed during a fetch left its file in the shared folder for good. A start
// removes the folders of ended processes with their files, and nothing of running ones.
TEST(InstanceFolderClaim, AStartRemovesWhatEndedProcessesLeftAndOnlyThat)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EnvScope tmp("TMPDIR", dir.path().toUtf8());
    StrStoreW shared;
    ASSERT_TRUE(GetTempFolder(shared));
    const QString base = toQString(shared);
    // The file is closed when the lambda returns, so a true result means that the byte was
    // accepted and no handle stays open.
    const auto write = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    };
    // What a killed process leaves: its folder, no longer locked, and the file of its fetch.
    const QString ended = base + "/instance-999999-abcdef";
    ASSERT_TRUE(QDir().mkdir(ended));
    ASSERT_TRUE(write(ended + "/VyxAddNewHTTPq1w2e3.txt"));
    // A running editor's folder, and a file of the shared folder that belongs to no process.
    InstanceFolderClaim running;
    StrStoreW runningFolder;
    // Held until the test ends, so this folder counts as in use through every start and teardown
    // below.
    ASSERT_TRUE(running.claim(shared, runningFolder));
    const QString live = toQString(runningFolder);
    ASSERT_TRUE(write(live + "/VyxOpenFromWebz9x8c7.txt"));
    ASSERT_TRUE(write(base + "/kept.txt"));

    ScriptedPresenter presenter;
    {
        volatileclass started;
        // Waited for first: once the ended folder is gone, the clean-up has done its work, and the
        // checks that the other files survived carry weight.
        EXPECT_TRUE(goneWithin30Seconds(ended));
        EXPECT_TRUE(QFileInfo::exists(live + "/VyxOpenFromWebz9x8c7.txt"));
        EXPECT_TRUE(QFileInfo::exists(base + "/kept.txt"));
        const QString own = toQString(started.instanceFolder);
        EXPECT_TRUE(own.startsWith(base + "/instance-")) << own.toStdString();
        EXPECT_NE(own, live);
        EXPECT_TRUE(QFileInfo(own).isDir());
        // A second start beside it leaves the folder of the first alone.
        volatileclass second;
        EXPECT_TRUE(QFileInfo(own).isDir());
        EXPECT_NE(toQString(second.instanceFolder), own);
        // Leaves a file in the first start's folder, so its destructor has to remove a folder that
        // is not empty.
        ASSERT_TRUE(write(own + "/~vyx_wb_left.html"));
    }
    EXPECT_TRUE(presenter.dialogs.empty());
    // Ended cleanly, the folder is gone at once with what was still in it.
    EXPECT_EQ(QDir(base).entryList({QStringLiteral("instance-*")}, QDir::Dirs),
              QStringList{QFileInfo(live).fileName()});
}

// A start removed what ended editors had left before it went on, so a crash that left a great
// deal held the next window back until all of it was gone. The start goes on at once; what was
// left goes meanwhile.
TEST(InstanceFolderClaim, AStartGoesOnWhileWhatACrashLeftIsRemoved)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EnvScope tmp("TMPDIR", dir.path().toUtf8());
    StrStoreW shared;
    ASSERT_TRUE(GetTempFolder(shared));
    const QString ended = toQString(shared) + "/instance-999999-abcdef";
    // Nested folders, so the removal has to go down into subfolders.
    ASSERT_TRUE(QDir().mkpath(ended + "/a/b"));
    // The removal is held until the start is over: in a start that waited for it, the hold
    // would end by its bound instead.
    std::promise<void> started;
    // A shared_future can be copied, unlike a plain future, so the hook below can hold its own
    // copy.
    std::shared_future<void> over = started.get_future().share();
    // Written by the hook on the removing thread and read by the test, hence atomic.
    std::atomic<bool> heldToTheEnd{false};
    // The hook blocks the removal until the promise is fulfilled or 60 seconds pass. Were the
    // constructor to wait for the removal, the promise could not be fulfilled in time, the wait
    // would time out and the flag would stay false.
    setEndedInstanceFolderHook([over, &heldToTheEnd] {
        heldToTheEnd = over.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    });
    ScriptedPresenter presenter;
    {
        volatileclass start;
        setEndedInstanceFolderHook(nullptr);
        // Reached only once the constructor has returned; this lets the held removal go on.
        started.set_value();
        EXPECT_TRUE(goneWithin30Seconds(ended));
        // Read after the folder is gone, by which time the hook has finished and stored its
        // result.
        EXPECT_TRUE(heldToTheEnd) << "the start waited for what a crash left to go";
    }
    EXPECT_TRUE(presenter.dialogs.empty());
}

// Tests ran in the user's own temporary folder, where what a killed editor left failed them.
TEST(TestSandbox, TemporaryFilesGoToAFolderOfTheRun)
{
    const QString run = qEnvironmentVariable("XDG_RUNTIME_DIR");
    ASSERT_FALSE(run.isEmpty());
    // The slash matters: without it a run folder "/r/1" would also match a temporary path under
    // "/r/12".
    EXPECT_TRUE(QDir::tempPath().startsWith(run + QLatin1Char('/'))) << QDir::tempPath().toStdString();
    EXPECT_TRUE(QFileInfo(QDir::tempPath()).isDir());
}

TEST(GlobalConfigClass, AppDataFolderSettingNoneSwitchesThePerUserFolderOff)
{
    QTemporaryDir data;
    EnvScope xdg("XDG_DATA_HOME", data.path().toUtf8());
    struct Case
    {
        // Null stands for a setting that is absent, which is a different case from one that is
        // present but empty.
        const char16_t *setting;
        bool on;
    };
    // Only the bare word "none", in any letter case, switches the folder off. A space before or
    // after it makes it another text, and an empty text leaves the folder on.
    const Case cases[] = {
        {nullptr, true},  {u"none", false}, {u"NONE", false}, {u"NoNe", false},
        {u" none", true}, {u"none ", true}, {u"", true},      {u"/somewhere", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting ? utf16ToUtf8(c.setting) : "null");
        const StrStoreW value(c.setting ? c.setting : u"");
        GlobalConfigClass config;
        config.loadFolders(c.setting ? &value : nullptr);
        EXPECT_EQ(config.perUserFolderOn, c.on);
        EXPECT_FALSE(config.programFolder.isEmpty());
        EXPECT_NE(config.programFolder.view().back(), u'/');
        if (c.on) {
            // This holds for "/somewhere" too: a path in the setting does not move the folder,
            // which still comes from XDG_DATA_HOME.
            EXPECT_EQ(toQString(config.appDataFolder), data.path());
            EXPECT_EQ(toQString(config.userDataFolder),
                      data.path() + "/Brindlecote/Tessaline/15.0");
        } else {
            EXPECT_TRUE(config.userDataFolder.isEmpty());
        }
    }
}

TEST(ProgramFolders, ProgramFolderIsTheExecutablesFolder)
{
    EXPECT_EQ(toQString(programFolderFromExecutable()), QCoreApplication::applicationDirPath());
    // Both trailing slashes go, but the root keeps its only one, since removing it would leave an
    // empty path.
    StrStoreW folder(u"/a/b//");
    removeTrailingSeparators(folder);
    EXPECT_EQ(folder.view(), u"/a/b");
    StrStoreW root(u"/");
    removeTrailingSeparators(root);
    EXPECT_EQ(root.view(), u"/");
}

TEST(toolsclass, Defaults)
{
    toolsclass tools;
    EXPECT_EQ(tools.DefaultDragAndDropTool, 1);
    EXPECT_EQ(tools.Flags40, 0x3fff0001u);
    EXPECT_TRUE(tools.LastToolFile.isEmpty());
    EXPECT_TRUE(tools.LastValidateToolFile.isEmpty());
}

TEST(batchwizclass, GetterAndSetterBitsDiffer)
{
    batchwizclass options;
    EXPECT_TRUE(options.setString(u"style.css", batchwizclass::kSetReportStyleSheet));
    EXPECT_TRUE(options.setString(u"targets", batchwizclass::kSetDefaultTargetStrings));
    // A selector that a call does not know is answered, not thrown: the setter returns false, and
    // the getter below returns null.
    EXPECT_FALSE(options.setString(u"x", 0x8));
    EXPECT_EQ(options.getString(batchwizclass::kGetReportStyleSheet)->view(), u"style.css");
    EXPECT_EQ(options.getString(batchwizclass::kGetDefaultTargetStrings)->view(), u"targets");
    EXPECT_EQ(options.getString(0x4), nullptr);

    QTemporaryDir dir;
    const QString report = dir.filePath("report.html");
    options.setString(toStrStoreW(report).getString(), batchwizclass::kSetLastReportFile);
    EXPECT_FALSE(options.lastReportExists);
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The flag is a plain field worked out when the path is set. Creating the file does not change
    // it, so the same path is set again to have it looked up anew.
    options.setString(toStrStoreW(report).getString(), batchwizclass::kSetLastReportFile);
    EXPECT_TRUE(options.lastReportExists);
}

TEST(EndTagCompletionList, HoldsTheKnownNamesOnce)
{
    PointerArrayManagerT<etcclass> list;
    BuildEndTagCompletionList(&list);
    // The second build must add nothing, so the count stays at 111, with indexes 0 to 110.
    BuildEndTagCompletionList(&list);
    ASSERT_EQ(list.getCount(), 111u);
    EXPECT_EQ(list[0]->name.view(), u"a");
    EXPECT_EQ(list[13]->name.view(), u"body");
    EXPECT_EQ(list[110]->name.view(), u"xmp");

    struct Case
    {
        const char16_t *name;
        const char16_t *found;
    };
    // The lookup ignores letter case but needs the whole name, so "tabl" finds nothing. br, img
    // and hr are absent because HTML gives them no end tag.
    const Case cases[] = {
        {u"TABLE", u"table"}, {u"table", u"table"}, {u"H1", u"h1"}, {u"br", nullptr},
        {u"img", nullptr},    {u"hr", nullptr},     {u"", nullptr}, {u"tabl", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.name));
        etcclass *entry = FindEndTagCompletionName(&list, c.name);
        if (c.found == nullptr) {
            EXPECT_EQ(entry, nullptr);
        } else {
            // An assertion, since the next line dereferences the entry.
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->name.view(), c.found);
        }
    }
    EXPECT_EQ(FindEndTagCompletionName(&list, nullptr), nullptr);
    EXPECT_EQ(FindEndTagCompletionName(nullptr, u"a"), nullptr);
    // A null list is accepted and nothing happens; the test passes simply by getting past this
    // call.
    BuildEndTagCompletionList(nullptr);
}

TEST(EndTagCompletionList, FailedAllocationThrowsItsNumber)
{
    PointerArrayManagerT<etcclass> list;
    failNextAllocations(1, 20);
    // Caught by hand because the message is checked as well as the type of the exception.
    try {
        BuildEndTagCompletionList(&list);
        FAIL() << "no exception";
    } catch (const EOutOfMemoryError &e) {
        EXPECT_EQ(e.message(), u"2012062500");
    }
    // Failure is switched off before anything else runs, so that later allocations succeed again.
    failNextAllocations(0);
    // The build stops at the failed allocation; the list holds fewer than all 111 names and is
    // still destroyed normally at the end of the test.
    EXPECT_LT(list.getCount(), 111u);
}

TEST(ResultsTexts, EmptyPaneTextsAndPlatformName)
{
    // Wrapping the result in a view compares the characters, not the pointers. It also requires a
    // pointer that is not null, so an index without a text has to give an empty string.
    EXPECT_EQ(std::u16string_view(GetEmptyResultsText(2)),
              u"You must first validate the document (F6 or click here) to extract the links.");
    EXPECT_EQ(std::u16string_view(GetEmptyResultsText(0)), u"");
    EXPECT_EQ(std::u16string_view(GetEmptyResultsText(4)), u"");
    EXPECT_EQ(std::u16string_view(GetPlatformName()), u"Linux");
}

TEST(GlobalConfigClass, LoadReadsTheUsersSettingAndMakesTheRegistryObject)
{
    QTemporaryDir hive, data;
    // Points the registry at an empty directory before the first Load, so the user's real settings
    // can neither influence the test nor be changed by it.
    EnvScope registryDir("TESSALINE_REGISTRY_DIR", hive.path().toUtf8());
    EnvScope xdg("XDG_DATA_HOME", data.path().toUtf8());
    {
        GlobalConfigClass config;
        config.Load();
        // With nothing stored the per-user folder is on, the same result as a null setting gives
        // in loadFolders.
        EXPECT_TRUE(config.perUserFolderOn);
        ASSERT_NE(config.registry, nullptr);
        EXPECT_NE(config.registry->flags() & QvRegistryExW::kFallbackOn, 0u);
    }
    {
        // Its own scope closes the writer before the next configuration loads, so what that one
        // sees comes from the stored registry.
        QvRegistryExW writer(false);
        writer.registry().setRootKey(RegistryRoot::CurrentUser);
        ASSERT_TRUE(writer.openKey(u"Software\\Brindlecote\\Tessaline v4", true));
        // Mixed case on purpose: the stored word is matched without regard to case on this path
        // too.
        ASSERT_TRUE(writer.writeString(u"AppDataFolder", u"None"));
        ASSERT_TRUE(writer.close());
    }
    // A new object, so the switched-off state can come only from the stored value and not from the
    // earlier configuration.
    GlobalConfigClass config;
    config.Load();
    EXPECT_FALSE(config.perUserFolderOn);
    EXPECT_TRUE(config.userDataFolder.isEmpty());
}
