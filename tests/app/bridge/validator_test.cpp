/*
 * Tests the editor's side of the validator library: finding and loading it, binding its functions,
 * checking its version, and turning failed calls into dialogs. Most tests use a fixture that opens
 * a fake shared library, scripts its answers, and then lets the editor load the same file. The
 * fake logs the calls it gets, while a scripted presenter and a recording queue catch the dialogs
 * and quit requests. The bound function slots are global, so each test relies on the previous root
 * object having cleared them when it was destroyed.
 */
#include "app/prgclass.h"
#include "app/productinfo.h"
#include "app/qstringadapter.h"
#include "app/spelling/spellservice.h"
#include "app/services/startupstatusservices.h"
#include "app/bridge/validatorcallbacks.h"
#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "app/volatileclass.h"
#include "appfakes/recordingservices.h"
#include "appfakes/scriptedpresenter.h"
#include "fakevalidator/fakevalidator.h"
#include "app/ui/qvtdinfo.h"
#include "platform/exception.h"
#include "platform/utf.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <string>
#include "testpaths.h"

namespace {

// The variant is a folder under the fakes' directory. The file name matters too, since the editor
// accepts two names.
std::string fakePath(const char *variant, const char *file = "libvyxvalidatorV150.so")
{
    return std::string(FAKE_VALIDATOR_DIR) + "/" + variant + "/" + file;
}

// Tells whether the library is in the process without loading it: RTLD_NOLOAD makes dlopen fail
// for a file that is not already there.
bool isLoaded(const std::string &path)
{
    void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module == nullptr)
        return false;
    // A successful dlopen adds a reference even with RTLD_NOLOAD. Without this close, the check
    // itself would keep the library loaded.
    dlclose(module);
    return true;
}

// Expands the function list into one test per slot, so the count follows the list. A complete
// library gives 58.
int boundSlots()
{
    int n = 0;
#define VYX_COUNT_BOUND(name)                                                                      \
    if (vyxFn.name)                                                                                \
        ++n;
    VYX_FUNCTIONS(VYX_COUNT_BOUND)
#undef VYX_COUNT_BOUND
    return n;
}

bool contains(const std::vector<std::string> &calls, const std::string &call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

} // namespace

// The editor's run-time state with the fake library. The fixture opens the fake itself
// first, so a test can script it before the editor loads it: the editor's dlopen of the
// same file then gets the same instance.
class ValidatorLibrary : public testing::Test
{
protected:
    // Call this before loadDLL, and only while program exists, because it also points the editor's
    // library folder at the chosen variant.
    FakeValidatorState &useFake(const char *variant, const char *file = "libvyxvalidatorV150.so")
    {
        m_path = fakePath(variant, file);
        m_module = dlopen(m_path.c_str(), RTLD_NOW | RTLD_LOCAL);
        // An ASSERT cannot be used here, since it returns without a value and this function must
        // return a reference.
        EXPECT_NE(m_module, nullptr) << dlerror();
        auto stateOf =
            reinterpret_cast<FakeValidatorStateFn>(dlsym(m_module, "fakeValidatorState"));
        FakeValidatorState *s = stateOf();
        // The state lives in the library, which can stay in the process after an earlier test, so
        // old answers and logged calls are cleared first.
        s->reset();
        program->runtime->libraryFolder.setString(
            toStrStoreW(QString::fromStdString(std::string(FAKE_VALIDATOR_DIR) + "/" + variant))
                .getString());
        return *s;
    }

    void TearDown() override
    {
        // The root object goes first, while the fixture's own reference still keeps the library's
        // code and state in memory.
        program.reset();
        if (m_module)
            dlclose(m_module);
    }

    // The presenter and the queue are in place as services from their construction on. They are
    // declared before program, so they also outlive it.
    ScriptedPresenter presenter;
    RecordingCommandQueue queue;
    // The wrappers reach the run-time state through the root object.
    std::unique_ptr<prgclass> program = std::make_unique<prgclass>();
    std::string m_path;
    // Tests that close the library themselves set this back to null, so that TearDown does not
    // close it a second time.
    void *m_module = nullptr;
};

TEST_F(ValidatorLibrary, LoadsBindsChecksAndRegisters)
{
    FakeValidatorState &fake = useFake("full");
    ASSERT_EQ(program->runtime->loadDLL(nullptr, 0), 0);
    EXPECT_EQ(boundSlots(), 58);
    // The version is one integer with four digits for the minor part: 150401 is 15.0401.
    EXPECT_EQ(program->runtime->libraryVersion, 150401);
    EXPECT_EQ(program->runtime->libraryEdition, 1);
    EXPECT_TRUE(contains(fake.calls, "VyxSetString3W(17006,15.0401)"));
    EXPECT_TRUE(contains(fake.calls, "VyxSetString3W(17007,Pro)"));
    EXPECT_EQ(fake.globalFlags[26000], 8u);
    // The library calls back into the editor through these addresses, so each must be registered
    // under its own number.
    EXPECT_EQ(fake.pointers[30002], reinterpret_cast<intptr_t>(&SpellServiceCallback));
    EXPECT_EQ(fake.pointers[30003], reinterpret_cast<intptr_t>(&MainDictionaryNameCallback));
    EXPECT_EQ(fake.pointers[30004], reinterpret_cast<intptr_t>(&ValidatorPostCommand));
    EXPECT_EQ(fake.pointers[30005], reinterpret_cast<intptr_t>(&ValidatorMessageBox));
    EXPECT_TRUE(presenter.dialogs.empty());
    EXPECT_TRUE(queue.calls.empty());

    // Flag 2 keeps the loaded library and repeats only the checks and registrations.
    void *module = program->runtime->libraryModule;
    // With the log emptied, the version query found below can only come from the second load.
    fake.calls.clear();
    ASSERT_EQ(program->runtime->loadDLL(nullptr, volatileclass::kKeepLoadedLibrary), 0);
    EXPECT_EQ(program->runtime->libraryModule, module);
    EXPECT_TRUE(contains(fake.calls, "VyxGetInteger3EZ(16000)"));
}

TEST_F(ValidatorLibrary, VersionGate)
{
    struct Case
    {
        int32_t version;
        int result;
    };
    // 150351 is the lowest version accepted. 150350 is refused with -3, and so are zero and
    // negative values.
    const Case cases[] = {{150351, 0},  {150401, 0}, {160000, 0},
                          {150350, -3}, {0, -3},     {-150350, -3}};
    FakeValidatorState &fake = useFake("full");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        // The scripted version survives the repeated loads because the fixture holds its own
        // reference to the library.
        fake.globalIntegers[16000] = c.version;
        // Both records are emptied for each case, so the counts below belong to this version
        // alone: nothing on success, one dialog and one quit request on refusal.
        presenter.dialogs.clear();
        queue.calls.clear();
        EXPECT_EQ(program->runtime->loadDLL(nullptr, 0), c.result);
        EXPECT_EQ(presenter.dialogs.size(), c.result == 0 ? 0u : 1u);
        EXPECT_EQ(queue.calls.size(), c.result == 0 ? 0u : 1u);
    }
    // Repeats the highest refused version to check the wording. 150350 must be shown as 15.0350,
    // with the minor part padded to four digits.
    fake.globalIntegers[16000] = 150350;
    presenter.dialogs.clear();
    queue.calls.clear();
    program->runtime->loadDLL(nullptr, 0);
    const TaskDialogRequest &box = presenter.dialogs.at(0);
    EXPECT_EQ(box.title, QStringLiteral("Tessaline: DLL Version Is Too Old"));
    EXPECT_EQ(box.instruction, QStringLiteral("Validator DLL is too old."));
    EXPECT_EQ(
        box.content,
        QStringLiteral(
            "The validator DLL version (15.0350) is too old for this version of the integrated "
            "editor (15.0401). Reinstalling this software using the setup program may correct the "
            "problem."));
    EXPECT_EQ(box.icon, TaskDialogIcon::Error);
    EXPECT_EQ(queue.calls, std::vector<std::string>{"postQuit()"});
}

TEST_F(ValidatorLibrary, OnlyTheFallbackFilePresent)
{
    // The file is opened here under the second name, which the editor must try by itself when the
    // first is not in the folder.
    useFake("fallback", "libvyxvalidator.so");
    EXPECT_EQ(program->runtime->loadDLL(nullptr, 0), 0);
    EXPECT_EQ(boundSlots(), 58);
    EXPECT_TRUE(presenter.dialogs.empty());
}

TEST_F(ValidatorLibrary, MissingExportLeavesTheOtherSlotsBound)
{
    useFake("missing");
    EXPECT_EQ(program->runtime->loadDLL(nullptr, 0), -2);
    // Exactly one of the 58 slots stays empty, so a missing export does not stop the binding of
    // the others, although the load as a whole fails with -2.
    EXPECT_EQ(boundSlots(), 57);
    EXPECT_EQ(vyxFn.VyxSetString8W, nullptr);
    EXPECT_NE(vyxFn.VyxWriteToRegistry, nullptr);
    const TaskDialogRequest &box = presenter.dialogs.at(0);
    EXPECT_EQ(box.title, QStringLiteral("Tessaline: DLL Pointer Initialization Error"));
    EXPECT_EQ(box.instruction, QStringLiteral("Can't initialize DLL pointers."));
    EXPECT_EQ(
        box.content,
        QStringLiteral(
            "Cannot initialize DLL pointers. This is usually caused by an older version of "
            "\"libvyxvalidatorV150.so\" or \"libvyxvalidator.so\" on your system.\n\nPlease try "
            "reinstalling and/or upgrading to the latest version so that the DLL is updated."));
    EXPECT_EQ(queue.calls, std::vector<std::string>{"postQuit()"});
    // A half-bound library never serves a configuration handle.
    EXPECT_THROW(program->runtime->loadDLLConfig(), Exception);
}

TEST_F(ValidatorLibrary, NeverLoadedFromTheWorkingFolder)
{
    QTemporaryDir working, empty;
    ASSERT_TRUE(working.isValid() && empty.isValid());
    // The copy is a complete library that would load if the working folder were searched, so the
    // failure below can only mean that it was not.
    ASSERT_TRUE(QFile::copy(QString::fromStdString(fakePath("full")),
                            working.filePath("libvyxvalidatorV150.so")));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(working.path()));
    // An empty folder is named on purpose. With no folder set, the editor would find the library
    // beside the program and the load would succeed.
    program->runtime->libraryFolder = toStrStoreW(empty.path());
    const int result = program->runtime->loadDLL(nullptr, 0);
    // The working folder belongs to the whole process, so it is restored before the checks and
    // before the temporary folder is removed.
    QDir::setCurrent(previous);

    EXPECT_EQ(result, -1);
    EXPECT_EQ(program->runtime->libraryModule, nullptr);
    const TaskDialogRequest &box = presenter.dialogs.at(0);
    EXPECT_EQ(box.title, QStringLiteral("Tessaline: Can't Load Required DLL"));
    EXPECT_EQ(box.instruction, QStringLiteral("Can't load a required DLL."));
    EXPECT_EQ(box.content,
              QStringLiteral(
                  "Is \"libvyxvalidatorV150.so\" or \"libvyxvalidator.so\" on your system?\n\n"
                  "Reinstalling this software using the setup program may correct the problem."));
    EXPECT_FALSE(box.expandedText.isEmpty()); // the loader's reasons
    EXPECT_EQ(queue.calls, std::vector<std::string>{"postQuit()"});
}

// The library opened ahead on a thread is the one loadDLL binds, and the read-ahead holds it
// no longer than that: unloading releases it, and so does a read-ahead nobody took up. One
// that found no library leaves loadDLL's report as it was.
TEST_F(ValidatorLibrary, ReadAheadHoldsTheLibraryOnlyUntilLoadDll)
{
    // useFake is avoided here: the fixture's own reference would keep the library in the process,
    // and isLoaded could never turn false.
    const std::string path = fakePath("full");
    const StrStoreW folder =
        toStrStoreW(QString::fromStdString(std::string(FAKE_VALIDATOR_DIR) + "/full"));
    program->runtime->libraryFolder = folder;
    program->runtime->readLibraryAhead();
    ASSERT_EQ(program->runtime->loadDLL(nullptr, 0), 0);
    // The load must take over what the read-ahead opened and clear the flag.
    EXPECT_FALSE(program->runtime->libraryReadAhead);
    EXPECT_EQ(boundSlots(), 58);
    EXPECT_EQ(program->runtime->libraryVersion, 150401);
    EXPECT_TRUE(isLoaded(path));
    program->runtime->unloadLibrary();
    // Fails if the read-ahead kept a reference of its own beside the one that loadDLL took over.
    EXPECT_FALSE(isLoaded(path));

    // This time no loadDLL follows, so destroying the root object has to release the library.
    program->runtime->readLibraryAhead();
    program.reset();
    EXPECT_FALSE(isLoaded(path));

    program = std::make_unique<prgclass>();
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    program->runtime->libraryFolder = toStrStoreW(empty.path());
    program->runtime->readLibraryAhead();
    // The failed read-ahead stays silent. The single quit request checked below comes from this
    // call.
    EXPECT_EQ(program->runtime->loadDLL(nullptr, 0), -1);
    EXPECT_EQ(program->runtime->libraryModule, nullptr);
    const TaskDialogRequest &box = presenter.dialogs.at(0);
    EXPECT_EQ(box.title, QStringLiteral("Tessaline: Can't Load Required DLL"));
    EXPECT_FALSE(box.expandedText.isEmpty()); // the loader's reasons, met by loadDLL itself
    EXPECT_EQ(queue.calls, std::vector<std::string>{"postQuit()"});
}

TEST_F(ValidatorLibrary, FailureWithoutACommandQueueMarksTheQuitRequest)
{
    QTemporaryDir empty;
    program->runtime->libraryFolder = toStrStoreW(empty.path());
    // Hides the fixture's queue until the end of the test, so the quit request cannot be posted
    // and has to be left as a bit in the run state.
    ScopedServiceRegistration<CommandQueueServices> noQueue(nullptr);
    EXPECT_EQ(program->runtime->loadDLL(nullptr, 0), -1);
    EXPECT_NE(program->runtime->runState.load() & volatileclass::kQuitRequested, 0u);
}

TEST_F(ValidatorLibrary, ConfigurationHandleIsRecreated)
{
    FakeValidatorState &fake = useFake("full");
    // Strings are keyed by handle and number. The first handle is 1, so its configuration path can
    // be scripted before the handle exists.
    fake.strings[{1, 7000}] = u"/home/u/default.cfg";
    const int32_t first = program->runtime->loadDLLConfig(); // loads the library first
    ASSERT_GE(first, 0);
    EXPECT_EQ(program->runtime->configHandle, first);
    const std::string h = std::to_string(first);
    EXPECT_TRUE(contains(fake.calls, "VyxGetNewHandle(1)"));
    EXPECT_TRUE(contains(fake.calls, "VyxSetStringW(" + h + ",7091,VyxEditor)"));
    EXPECT_TRUE(contains(fake.calls, "VyxReadFromRegistry(" + h + ",0)"));
    EXPECT_TRUE(contains(fake.calls, "VyxHTMLConfiguration(0," + h + ",1)"));

    // A second call does not reuse the handle: it makes a new one and frees the old one, so a copy
    // of the old number must not be kept.
    const int32_t second = program->runtime->loadDLLConfig();
    EXPECT_NE(second, first);
    EXPECT_TRUE(contains(fake.calls, "VyxFreeHandle(" + h + ",0)"));
    EXPECT_TRUE(presenter.dialogs.empty());

    // A configuration that cannot be opened is reported; the handle is kept.
    fake.failures["VyxHTMLConfiguration"] = -1;
    // Handles are numbered in sequence, so the path is stored under the next number before the
    // call that creates it.
    fake.strings[{program->runtime->configHandle + 1, 7000}] = u"/home/u/broken.cfg";
    const int32_t third = program->runtime->loadDLLConfig();
    EXPECT_EQ(program->runtime->configHandle, third);
    const TaskDialogRequest &box = presenter.dialogs.at(0);
    EXPECT_EQ(box.title, QStringLiteral("Tessaline: Error Opening Configuration File"));
    EXPECT_TRUE(box.content.startsWith(
        "There was an error opening the configuration file \"/home/u/broken.cfg\". The "
        "configuration could not be loaded."));
    EXPECT_TRUE(box.footer.contains("/kelvarn/webemailform.php?s=Bug/Need+Assistance"));

    // A refused handle is -1 without a box.
    fake.failures["VyxGetNewHandle"] = -3;
    presenter.dialogs.clear();
    // The library's -3 is not passed on. The stored handle becomes -1 as well, so no stale handle
    // is left behind.
    EXPECT_EQ(program->runtime->loadDLLConfig(), -1);
    EXPECT_EQ(program->runtime->configHandle, -1);
    EXPECT_TRUE(presenter.dialogs.empty());
}

TEST_F(ValidatorLibrary, ConfigurationWithoutALibraryThrows)
{
    QTemporaryDir empty;
    program->runtime->libraryFolder = toStrStoreW(empty.path());
    try {
        program->runtime->loadDLLConfig();
        // Reached only if the call returns normally, which would otherwise let the test pass
        // without checking anything.
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), u"volatileclass::loadDLLConfig(): DLL missing or bad");
    }
}

TEST_F(ValidatorLibrary, ErrorsAndWarningsLevelIsTheLastMatch)
{
    FakeValidatorState &fake = useFake("full");
    ASSERT_EQ(program->runtime->loadDLL(nullptr, 0), 0);
    program->runtime->configHandle = 7;
    // This is the number of levels, so only indexes 0 to 3 are searched. Index 4 matches too but
    // lies past the end and must not be chosen.
    fake.integers[{7, 4005}] = 4;
    fake.indexedStrings[{7, 11000, 0}] = u"errors and warnings only";
    fake.indexedStrings[{7, 11000, 1}] = u"Errors and Warnings Only";
    fake.indexedStrings[{7, 11000, 2}] = u"All messages";
    fake.indexedStrings[{7, 11000, 3}] = u"ERRORS AND WARNINGS ONLY";
    fake.indexedStrings[{7, 11000, 4}] = u"errors and warnings only";
    program->runtime->findErrorsAndWarningsLevel();
    // Case is ignored, so indexes 0, 1 and 3 all match, and the last of them wins.
    EXPECT_EQ(program->runtime->errorsAndWarningsLevel, 3);

    // Without a configuration handle the level found earlier must not remain: 3 has to become -1.
    program->runtime->configHandle = -1;
    program->runtime->findErrorsAndWarningsLevel();
    EXPECT_EQ(program->runtime->errorsAndWarningsLevel, -1);
}

// Releasing the library while its link-check threads run would pull code from under them.
TEST_F(ValidatorLibrary, StaysLoadedWhileItsThreadsRun)
{
    useFake("full");
    ASSERT_EQ(program->runtime->loadDLL(nullptr, 0), 0);
    // The first half is the control: with no threads running, the library leaves the process once
    // the root object and the fixture have both let go.
    program.reset();
    dlclose(m_module);
    m_module = nullptr;
    EXPECT_FALSE(isLoaded(m_path));
    EXPECT_EQ(vyxFn.VyxRunJob, nullptr);

    // useFake writes to the run-time state, so a new root object has to exist first.
    program = std::make_unique<prgclass>();
    // This library stays in the process after the test. Taking the fallback file keeps "full" free
    // to be unloaded, which other tests check.
    FakeValidatorState &threads = useFake("fallback", "libvyxvalidator.so");
    // Makes the fake report two running threads, which is what must stop the editor from releasing
    // it.
    threads.globalIntegers[16002] = 2;
    ASSERT_EQ(program->runtime->loadDLL(nullptr, 0), 0);
    program->runtime->configHandle = 3;
    program.reset();
    dlclose(m_module);
    m_module = nullptr;
    // Neither the fixture nor the root object exists as a holder any more, so only a reference
    // left open on purpose keeps it loaded.
    EXPECT_TRUE(isLoaded(fakePath("fallback", "libvyxvalidator.so")));
    EXPECT_EQ(vyxFn.VyxRunJob, nullptr); // the slots are cleared all the same
}

TEST_F(ValidatorLibrary, CheckedCallsReportTheirFailure)
{
    struct Case
    {
        const char *function;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        int32_t (*call)();
        const char *message;
        const char *caption;
    };
    const Case cases[] = {
        {"VyxGetNewHandle", [] { return CheckedGetNewHandle(2); },
         "VyxGetNewHandle() or GetNewHandle() failed.", "Tessaline: VyxGetNewHandle() Failed"},
        {"VyxSetInteger", [] { return CheckedSetInteger(5, 5001, 6); }, "VyxSetInteger() failed.",
         "Tessaline: VyxSetInteger() Failed"},
        {"VyxFreeHandle", [] { return CheckedFreeHandle(5, 0); }, "VyxFreeHandle() failed.",
         "Tessaline: VyxFreeHandle() Failed"},
        {"VyxSetStringW", [] { return CheckedSetStringW(5, 8000, u"a.html"); },
         "VyxSetStringW() failed.", "Tessaline: VyxSetStringW() Failed"},
        {"VyxGetFlag", [] { return CheckedGetFlag(5, 2000, 8); }, "VyxGetFlag() failed.",
         "Tessaline: VyxGetFlag() Failed"},
        {"VyxSetFlag", [] { return CheckedSetFlag(5, 2000, 8, true); }, "VyxSetFlag() failed.",
         "Tessaline: VyxSetFlag() Failed"},
        {"VyxSetString3W", [] { return CheckedSetString3W(17006, u"x"); },
         "VyxSetString3() failed.", "Tessaline: VyxSetString3() Failed"},
        {"VyxRunJob", [] { return CheckedRunJob(nullptr, 1, 5, 0); }, "VyxRunJob() failed.",
         "Tessaline: VyxRunJob() Failed"},
    };
    FakeValidatorState &fake = useFake("full");
    ASSERT_EQ(program->runtime->loadDLL(nullptr, 0), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.function);
        // Removes the failure scripted for the previous case, so the first call of each case
        // succeeds and must show no dialog.
        fake.failures.clear();
        presenter.dialogs.clear();
        EXPECT_GE(c.call(), 0);
        EXPECT_TRUE(presenter.dialogs.empty());

        fake.failures[c.function] = -7;
        // A failed VyxGetNewHandle comes back as -1 whatever the library returned. The other
        // wrappers pass its code on, here -7.
        EXPECT_EQ(c.call(), std::string(c.function) == "VyxGetNewHandle" ? -1 : -7);
        ASSERT_EQ(presenter.dialogs.size(), 1u);
        const TaskDialogRequest &box = presenter.dialogs[0];
        EXPECT_EQ(box.content, QString::fromUtf8(c.message));
        EXPECT_EQ(box.title, QString::fromUtf8(c.caption));
        EXPECT_EQ(box.instruction, QStringLiteral("Function failure."));
        EXPECT_EQ(box.icon, TaskDialogIcon::Error);
        EXPECT_TRUE(box.liveLinks);
        EXPECT_EQ(
            box.footer,
            QStringLiteral(
                "Please <a href=\"https://www.brindlecote.com/kelvarn/webemailform.php?s=Bug/"
                "Need+Assistance\">contact Brindlecote</a> if you believe that you've found a bug "
                "or need assistance."));
    }
}

TEST_F(ValidatorLibrary, RunJobOutcomesAndTheJobsErrorText)
{
    FakeValidatorState &fake = useFake("full");
    ASSERT_EQ(program->runtime->loadDLL(nullptr, 0), 0);
    // These two results are returned to the caller without a dialog, unlike -1 below.
    for (int32_t outcome : {-10, -20}) {
        fake.failures["VyxRunJob"] = outcome;
        EXPECT_EQ(CheckedRunJob(nullptr, 1, 5, 0), outcome);
    }
    EXPECT_TRUE(presenter.dialogs.empty());

    fake.failures["VyxRunJob"] = -1;
    CheckedRunJob(nullptr, 1, 5, 0);
    EXPECT_EQ(presenter.dialogs.at(0).content, QStringLiteral("VyxRunJob() failed."));
    // The job's own error text is added after a blank line. In the call before this one it was not
    // set, so the message stood alone.
    fake.strings[{5, 8007}] = u"The document is empty.";
    CheckedRunJob(nullptr, 1, 5, 0);
    EXPECT_EQ(presenter.dialogs.at(1).content,
              QStringLiteral("VyxRunJob() failed.\n\nThe document is empty."));
    EXPECT_TRUE(contains(fake.calls, "VyxRunJob(0,1,5,0)"));
}

TEST_F(ValidatorLibrary, FreeingNegativeHandlesCallsNothing)
{
    FakeValidatorState &fake = useFake("full");
    ASSERT_EQ(program->runtime->loadDLL(nullptr, 0), 0);
    fake.calls.clear();
    // A negative handle counts as nothing to free: the result is 0 and the library is not called.
    EXPECT_EQ(CheckedFreeHandle(-1, 0), 0);
    int32_t stored = -1;
    EXPECT_EQ(CheckedFreeHandleReset(&stored, 0), 0);
    EXPECT_EQ(stored, -1);
    EXPECT_TRUE(fake.calls.empty());

    stored = 9;
    EXPECT_EQ(CheckedFreeHandleReset(&stored, 0), 0);
    // The variable is set to -1 after the handle is freed, so a repeated call would find nothing
    // to free.
    EXPECT_EQ(stored, -1);
    EXPECT_EQ(fake.calls, std::vector<std::string>{"VyxFreeHandle(9,0)"});
    EXPECT_TRUE(presenter.dialogs.empty());
}

TEST_F(ValidatorLibrary, JobCodePage)
{
    FakeValidatorState &fake = useFake("full");
    ASSERT_EQ(program->runtime->loadDLL(nullptr, 0), 0);
    fake.calls.clear();
    // A negative job is returned unchanged, so a failed handle can be passed straight in and its
    // code is kept.
    EXPECT_EQ(SetJobCodePage(-4, 1252), -4);
    EXPECT_EQ(SetJobCodePage(4, -5), 0);
    EXPECT_EQ(SetJobCodePage(4, 65001), 0);
    // Two calls in total: none for the negative job, and the code page -5 reaches the library as
    // -1.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"VyxSetInteger(4,5008,-1)",
                                                    "VyxSetInteger(4,5008,65001)"}));
    fake.failures["VyxSetInteger"] = -2;
    // The failure is only returned. No dialog appears, in contrast to CheckedSetInteger.
    EXPECT_EQ(SetJobCodePage(4, 1252), -2);
    EXPECT_TRUE(presenter.dialogs.empty());
}

TEST_F(ValidatorLibrary, WithoutALibraryTheCallsFailAndReport)
{
    // An empty slot is treated as a failed call, not called through, so each wrapper returns -1
    // and reports once.
    EXPECT_EQ(vyxFn.VyxSetInteger, nullptr);
    EXPECT_EQ(CheckedSetInteger(1, 2, 3), -1);
    EXPECT_EQ(CheckedGetNewHandle(2), -1);
    EXPECT_EQ(presenter.dialogs.size(), 2u);
}

TEST_F(ValidatorLibrary, ReportGoesThroughTheMainWindowWhenItIsActive)
{
    QWidget window;
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    // Activation depends on the platform. Without an active window the report would take the other
    // route, so the test is skipped instead of failing.
    if (QApplication::activeWindow() != &window)
        GTEST_SKIP() << "the platform cannot activate windows";
    RecordingMainWindow mainWindow;
    mainWindow.mainWindow = &window;
    ReportValidatorCallFailure(kFailureSetFlag, -1);
    EXPECT_TRUE(presenter.dialogs.empty());
    EXPECT_EQ(mainWindow.calls,
              std::vector<std::string>{"ShowMessageBox(VyxSetFlag() failed.,Tessaline: "
                                       "VyxSetFlag() Failed,ptr,null,1)"});
}

TEST_F(ValidatorLibrary, HighestBitWins)
{
    // Both failure bits are set, yet one dialog appears, for the higher bit.
    ReportValidatorCallFailure(kFailureGetNewHandle | kFailureSetFlag, -1);
    EXPECT_EQ(presenter.dialogs.at(0).title, QStringLiteral("Tessaline: VyxSetFlag() Failed"));
    // No bits means no report, so the count stays at 1.
    ReportValidatorCallFailure(0, -1);
    EXPECT_EQ(presenter.dialogs.size(), 1u);
}

TEST_F(ValidatorLibrary, ConfigurationEditorAndOptions)
{
    FakeValidatorState &fake = useFake("full");
    QWidget window, wizardWindow;
    RecordingMainWindow mainWindow;
    mainWindow.mainWindow = &window;
    RecordingBatchWizard wizard;
    wizard.wizardWindow = &wizardWindow;

    // Without a configuration handle one is made first (loading the library).
    EXPECT_EQ(OpenConfigurationEditor(0, 0), 0);
    const std::string handle = std::to_string(program->runtime->configHandle);
    ASSERT_GE(program->runtime->configHandle, 0);
    // Window owners reach the library as integers, and the fake logs them in decimal, so the
    // pointer is written the same way.
    const auto id = [](QWidget *w) { return std::to_string(reinterpret_cast<intptr_t>(w)); };
    EXPECT_TRUE(
        contains(fake.calls, "VyxOpenConfigurationEditor(" + id(&window) + "," + handle + ",0)"));
    OpenConfigurationEditor(4, kOwnerBatchWizard);
    EXPECT_TRUE(contains(fake.calls,
                         "VyxOpenConfigurationEditor(" + id(&wizardWindow) + "," + handle + ",4)"));
    OpenConfigurationEditor(4, kOwnerDragDrop); // no drag-and-drop window: no owner
    EXPECT_TRUE(contains(fake.calls, "VyxOpenConfigurationEditor(0," + handle + ",4)"));
    EXPECT_TRUE(presenter.dialogs.empty());

    fake.failures["VyxOpenConfigurationEditor"] = -1;
    EXPECT_EQ(OpenConfigurationEditor(0, 0), -1);
    EXPECT_EQ(presenter.dialogs.at(0).content,
              QStringLiteral("The Configuration Editor could not be opened."));
    EXPECT_EQ(presenter.dialogs.at(0).title,
              QStringLiteral("Tessaline: Error Opening Configuration Editor"));

    EXPECT_TRUE(OpenValidatorOptions(&window, 0x4));
    // The library's result decides the return value: 0 gives false, where the unscripted result
    // before it gave true.
    fake.optionsResult = 0;
    EXPECT_FALSE(OpenValidatorOptions(&window, 0x4));
    // The count must be back at 0, so each raise around the options dialog was matched by a
    // lowering, also when the result was 0.
    EXPECT_EQ(mainWindow.modalDialogCount, 0);
    EXPECT_TRUE(
        contains(fake.calls, "VyxOpenValidatorOptions(" + id(&window) + "," + handle + ",4)"));
    EXPECT_TRUE(contains(mainWindow.calls, "changeModalDialogCount(1)"));
}

TEST(ValidatorCallFailures, FunctionErrors)
{
    ScriptedPresenter presenter;
    EXPECT_EQ(VyxError(-4, u"ValidateDocument", 1), -4);
    // Code 2 has no text of its own, so the report names VyxError() instead of ValidateDocument().
    // The first argument is still returned.
    EXPECT_EQ(VyxError(-5, u"ValidateDocument", 2), -5);
    EXPECT_EQ(ReportFunctionError(3, u"f", u"bad"), 3);
    ASSERT_EQ(presenter.dialogs.size(), 3u);
    EXPECT_EQ(presenter.dialogs[0].content,
              QStringLiteral("Tessaline error in function or function call for "
                             "ValidateDocument(): NULL passed for needed parameter"));
    EXPECT_EQ(presenter.dialogs[1].content,
              QStringLiteral("Tessaline error in function or function call for VyxError(): "
                             "internal error in VyxError(); an error generated another error"));
    EXPECT_EQ(presenter.dialogs[2].title, QStringLiteral("Tessaline Error"));
    EXPECT_EQ(presenter.dialogs[2].instruction,
              QStringLiteral("Error in function or function call."));
    EXPECT_EQ(presenter.dialogs[2].icon, TaskDialogIcon::Error);
}

TEST(ValidatorCallFailures, AppendExceptionText)
{
    struct Case
    {
        const char16_t *message;
        bool result;
        const char16_t *text;
        bool footer;
    };
    // An empty message leaves the text as it was. The printer message is still appended, but it
    // also gives false and adds a footer telling the user what to set up.
    const Case cases[] = {
        {u"", true, u"Printing failed.", false},
        {u"Disk full", true, u"Printing failed.\n\nError: Disk full", false},
        {u"INVALID (or not set) default SYSTEM printer", false,
         u"Printing failed.\n\nError: INVALID (or not set) default SYSTEM printer", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.message));
        StrStoreW text(u"Printing failed.");
        QvTDInfo extras;
        EXPECT_EQ(AppendExceptionText(Exception(c.message), text, &extras), c.result);
        EXPECT_EQ(text.view(), std::u16string_view(c.text));
        EXPECT_EQ(extras.footerText != nullptr, c.footer);
        if (c.footer) {
            EXPECT_EQ(extras.footerIcon, QvTDInfo::kFooterIconInformation);
            EXPECT_EQ(extras.footerText->view(),
                      u"Please make sure that at least one printer has been added (installed) "
                      u"and that a default printer has been set.");
        }
    }
}

TEST(ValidatorCallFailures, MissingLogFile)
{
    ScriptedPresenter presenter;
    RecordingMainWindow mainWindow;
    QTemporaryDir dir;
    QFile log(dir.filePath("vyx.log"));
    // Opening for writing creates the file. It stays empty, which is enough because only its
    // existence counts.
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.close();
    EXPECT_TRUE(CheckLogFileExists(toStrStoreW(dir.filePath("vyx.log")).getString()));
    EXPECT_FALSE(CheckLogFileExists(toStrStoreW(dir.filePath("none.log")).getString()));
    // The single recorded message belongs to the missing file, so the check of the existing one
    // was silent.
    EXPECT_EQ(mainWindow.calls,
              std::vector<std::string>{"ShowMessageBox(There is currently no log file on disk.,"
                                       "Tessaline: No Log File On Disk,null,No log file.,3)"});
}

TEST(ValidatorCallbacks, MessageBoxAndCommandsFromTheLibrary)
{
    ScriptedPresenter presenter;
    // The answer is scripted in advance, and the callback must hand it back to the library
    // unchanged.
    presenter.answer(IDYES);
    QWidget owner;
    EXPECT_EQ(ValidatorMessageBox(reinterpret_cast<intptr_t>(&owner), u"Run Tidy?",
                                  u"Tessaline: Tidy", MB_YESNO | MB_ICONQUESTION),
              IDYES);
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].owner, &owner);
    EXPECT_EQ(presenter.dialogs[0].icon, TaskDialogIcon::Question);

    ValidatorPostCommand(u"-LinkCheckMessage 50"); // no queue: dropped
    RecordingCommandQueue queue;
    ValidatorPostCommand(u"-LinkCheckMessage 101");
    // A null command is ignored, so the queue holds only the one posted before it.
    ValidatorPostCommand(nullptr);
    EXPECT_EQ(queue.calls, std::vector<std::string>{"postCommand(-LinkCheckMessage 101,0)"});
}

TEST_F(ValidatorLibrary, SplashShowsTheLoadingSteps)
{
    struct Splash : StartupStatusServices
    {
        void ShowStartupStatus(const char16_t *text, uint32_t flags) override
        {
            // Text and flags are joined into one entry, so the comparison below checks both,
            // together with the order of the steps.
            lines.push_back(utf16ToUtf8(text) + "|" + std::to_string(flags));
        }
        std::vector<std::string> lines;
    } splash;
    ScopedServiceRegistration<StartupStatusServices> registered(&splash);
    useFake("full");
    ASSERT_EQ(program->runtime->loadDLL(nullptr, 0), 0);
    EXPECT_EQ(splash.lines,
              (std::vector<std::string>{"Loading DLL...|1", "Initializing DLL pointers...|1"}));
}

TEST_F(ValidatorLibrary, TheStandInIsFoundBesideTheProgram)
{
    // useFake is not called, so the library folder stays empty and the editor has to find this
    // copy beside the program.
    ASSERT_TRUE(QFile::exists(QCoreApplication::applicationDirPath() + "/libvyxvalidatorV150.so"));
    EXPECT_TRUE(program->runtime->libraryFolder.isEmpty());
    ASSERT_EQ(program->runtime->loadDLL(nullptr, 0), 0);
    EXPECT_EQ(boundSlots(), 58);
    // The copy's exact version is left open. It only has to reach 150351, the lowest that the
    // version check accepts.
    EXPECT_GE(program->runtime->libraryVersion, 150351);
    EXPECT_TRUE(presenter.dialogs.empty());
    EXPECT_TRUE(queue.calls.empty());
}
