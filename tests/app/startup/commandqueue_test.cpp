/*
 * Posts text commands to the program's queue, runs ProcessQueuedCommands and checks what reached
 * the main window, the results panel and the batch wizard. These three are recorders that keep
 * each call as a string, so the expected values are call texts with their arguments. A pass takes
 * commands from the front of the queue, and the tests show what ends it early and what is then
 * left for the next pass. The program root holds the queue and the settings, and is built anew for
 * each test.
 */
#include "app/settings/batchwizclass.h"
#include "app/startup/commandqueue.h"
#include "app/settings/interfaceclass.h"
#include "app/prgclass.h"
#include "app/startup/startupservices.h"
#include "app/volatileclass.h"
#include "appfakes/recordingservices.h"
#include "foundation/commandarguments.h"
#include "platform/utf.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

fileinfoclass *const kSomeDocument = reinterpret_cast<fileinfoclass *>(0x1000);

// Gives each test a fresh program root with the queue's services registered on it, and helpers to
// post commands and to read back the queue and the opened files.
class CommandQueueTest : public testing::Test
{
protected:
    // The root comes first because the registration takes prg->runtime, which has to exist by
    // then.
    void SetUp() override
    {
        m_root = std::make_unique<prgclass>();
        m_queue = std::make_unique<ScopedServiceRegistration<CommandQueueServices>>(prg->runtime);
    }
    // The factory is static and would outlive the test, while the functions put there capture the
    // test's locals by reference, so it is cleared. The registration goes before the root it
    // refers to.
    void TearDown() override
    {
        StartupWindowFactories::createBatchWizard = nullptr;
        m_queue.reset();
        m_root.reset();
    }

    volatileclass &state() { return *prg->runtime; }
    void post(const char16_t *command, int mode = volatileclass::kCommandAppend)
    {
        state().postCommand(command, mode);
    }
    // Copies the texts, so the result stays valid when a later pass removes the entries.
    std::vector<std::u16string> queued()
    {
        std::vector<std::u16string> texts;
        for (uint32_t i = 0; i < state().commandQueue.getInArray(); ++i)
            texts.emplace_back(state().commandQueue.entry(i)->text().view());
        return texts;
    }
    // Keeps the AddNewFileTab calls in the order they were made; rfind with position 0 matches
    // only at the start of the text.
    std::vector<std::string> opened() const
    {
        std::vector<std::string> files;
        for (const std::string &call : m_window.calls) {
            if (call.rfind("AddNewFileTab(", 0) == 0)
                files.push_back(call);
        }
        return files;
    }

    // The recorders are declared before the root, so they exist before SetUp builds it and are
    // destroyed after it.
    RecordingMainWindow m_window;
    RecordingResults m_results;
    std::unique_ptr<prgclass> m_root;
    std::unique_ptr<ScopedServiceRegistration<CommandQueueServices>> m_queue;
};

} // namespace

TEST_F(CommandQueueTest, PostModes)
{
    post(u"/a.html");
    post(u"-PAUSE");
    post(u"/a.html");
    EXPECT_EQ(queued(), (std::vector<std::u16string>{u"/a.html", u"-PAUSE", u"/a.html"}));
    // The unique mode compares without case and removes every equal entry, not just one: both
    // "/a.html" go, and the new spelling is added behind "-PAUSE".
    post(u"/A.HTML", volatileclass::kCommandAppendUnique);
    EXPECT_EQ(queued(), (std::vector<std::u16string>{u"-PAUSE", u"/A.HTML"}));
    post(u"-BringToFront", volatileclass::kCommandFirst);
    EXPECT_EQ(queued().front(), u"-BringToFront");
    // An empty or null command adds nothing, so the count stays at the three entries from before.
    post(u"");
    post(nullptr);
    EXPECT_EQ(queued().size(), 3u);
    // Seen through the program-wide seam, too.
    commandQueueServices()->postQuit();
    // Quitting replaces the whole queue: the three waiting commands are gone and only "-Quit" is
    // left.
    EXPECT_EQ(queued(), std::vector<std::u16string>{u"-Quit"});
    EXPECT_TRUE(state().runState & volatileclass::kQuitRequested);
}

TEST_F(CommandQueueTest, PauseAndQuitStopThePass)
{
    post(u"-PAUSE");
    post(u"-BringToFront");
    ProcessQueuedCommands();
    // "-PAUSE" is used up and ends the pass, so the command behind it waits for the next one.
    EXPECT_EQ(queued(), std::vector<std::u16string>{u"-BringToFront"});
    ProcessQueuedCommands();
    EXPECT_TRUE(queued().empty());

    post(u"-quit");
    post(u"/tmp/after-quit.html");
    ProcessQueuedCommands();
    // The pass only marks the quit to be done at idle. The file behind "-quit" is neither opened
    // nor dropped from the queue.
    EXPECT_TRUE(state().runState & volatileclass::kQuitAtIdle);
    EXPECT_TRUE(opened().empty());
    EXPECT_EQ(queued(), std::vector<std::u16string>{u"/tmp/after-quit.html"});
}

// Only the last file is shown (0x10 from a command; 0x300 not shown, not previewed).
TEST_F(CommandQueueTest, FileListsOpenEveryName)
{
    post(u"\"/tmp/a b.html\" \"/tmp/c d.css\" file:///tmp/e.html -xyz");
    ProcessQueuedCommands();
    // 784 is 0x310, that is 0x300 plus 0x10, for the files not shown; 16 is 0x10 alone, for the
    // last one. "-xyz" stands after file names, so it counts as a file and is made absolute, and
    // the file address becomes a plain path.
    EXPECT_EQ(opened(),
              (std::vector<std::string>{
                  "AddNewFileTab(/tmp/a b.html,-1,784)", "AddNewFileTab(/tmp/c d.css,-1,784)",
                  "AddNewFileTab(/tmp/e.html,-1,784)",
                  "AddNewFileTab(" + QDir::current().absoluteFilePath("-xyz").toStdString() +
                      ",-1,16)"}));
}

// A double quote or a newline in a name once made other names of it, one the user never named.
TEST_F(CommandQueueTest, ANameOpensAsTheOneNameItIs)
{
    // The first name holds quote, space, quote, which would look like the end of one argument and
    // the start of another if it were only wrapped in quotes.
    const std::vector<std::u16string> names = {u"/docs/report\" \"other.html", u"/q'\"x.html",
                                               u"/new\nline.html", u"/a b/-lead.html"};
    std::u16string command;
    for (const std::u16string &name : names)
        appendCommandArgument(command, name);
    post(command.c_str());
    ProcessQueuedCommands();
    std::vector<std::string> expected;
    // Comparing addresses finds the last element even if two names were equal; it works because
    // the loop takes references, not copies.
    for (const std::u16string &name : names)
        expected.push_back("AddNewFileTab(" + utf16ToUtf8(name) +
                           (&name == &names.back() ? ",-1,16)" : ",-1,784)"));
    EXPECT_EQ(opened(), expected);
}

// Validation works on the document shown: each file is shown when each is validated.
TEST_F(CommandQueueTest, EachFileIsShownWhenEachIsValidated)
{
    post(u"-v /tmp/a.html /tmp/b.html");
    ProcessQueuedCommands();
    // Both files carry 16, unlike a plain list, where the first would have 784.
    EXPECT_EQ(opened(), (std::vector<std::string>{"AddNewFileTab(/tmp/a.html,-1,16)",
                                                  "AddNewFileTab(/tmp/b.html,-1,16)"}));
    EXPECT_EQ(std::count(m_window.calls.begin(), m_window.calls.end(), "ToolsValidateClick()"), 2);

    // Forgets the calls of the "-v" pass, so that the next check sees only the files opened
    // through the setting.
    m_window.calls.clear();
    prg->interfaceSettings->Flags2V45 |= 0x2; // validate documents when opened
    post(u"/tmp/c.html /tmp/d.html");
    ProcessQueuedCommands();
    EXPECT_EQ(opened(), (std::vector<std::string>{"AddNewFileTab(/tmp/c.html,-1,16)",
                                                  "AddNewFileTab(/tmp/d.html,-1,16)"}));
}

// The desktop's actions put "-o" or "-v" before the file; neither is a file name.
TEST_F(CommandQueueTest, DesktopActionsOpenAndValidate)
{
    post(u"-o \"/tmp/x y.html\"");
    post(u"-v /tmp/z.html");
    ProcessQueuedCommands();
    EXPECT_EQ(opened(), (std::vector<std::string>{"AddNewFileTab(/tmp/x y.html,-1,16)",
                                                  "AddNewFileTab(/tmp/z.html,-1,16)"}));
    // Validation comes after the file is opened, and a count of one shows that "-o" did not ask
    // for it.
    EXPECT_EQ(m_window.calls.back(), "ToolsValidateClick()");
    EXPECT_EQ(std::count(m_window.calls.begin(), m_window.calls.end(), "ToolsValidateClick()"), 1);
}

TEST_F(CommandQueueTest, BatchWizardRuns)
{
    // Stays null unless the factory runs, which is how the test knows that the command created the
    // window. The owner, created, keeps the wizard alive for the second half.
    RecordingBatchWizard *wizard = nullptr;
    std::unique_ptr<RecordingBatchWizard> created;
    StartupWindowFactories::createBatchWizard = [&](QWidget *) {
        created = std::make_unique<RecordingBatchWizard>();
        wizard = created.get();
    };
    // Starts from a tool other than 5, so the check below proves that the digit in "-b5X" was
    // taken.
    prg->batchWizard->tool = 3;
    post(u"-b5X /lists/a.lst");
    ProcessQueuedCommands();
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(prg->batchWizard->tool, 5);
    EXPECT_TRUE(state().runState & volatileclass::kQuietRun);
    EXPECT_NE(std::find(wizard->calls.begin(), wizard->calls.end(), "openListFile(/lists/a.lst,4)"),
              wizard->calls.end());
    // This command opens the list but must not start the run.
    EXPECT_EQ(std::count(wizard->calls.begin(), wizard->calls.end(), "FileStartProcessingClick()"),
              0);

    wizard->calls.clear();
    post(u"-b0 /lists/a.lst");
    post(u"-BringToFront");
    ProcessQueuedCommands();
    // The digit 0 leaves the tool as it was: still 5 from the command before.
    EXPECT_EQ(prg->batchWizard->tool, 5);
    EXPECT_EQ(wizard->calls.back(), "FileStartProcessingClick()");
    // A started run ends the pass.
    EXPECT_EQ(queued(), std::vector<std::u16string>{u"-BringToFront"});
}

// The options a "-b" command gives the window were dropped: the run wrote its report elsewhere.
TEST_F(CommandQueueTest, ABatchCommandGivesTheOpenListItsOptions)
{
    // Constructing the wizard is enough for the command to find it; no factory is set, so the open
    // window has to be used.
    RecordingBatchWizard wizard;
    const std::string here = QDir::currentPath().toStdString();
    post(u"-b --report /out/r.html https://example.org/ --css style.css --allow-modify "
         u"--functions a.cfg;/abs/b.cfg");
    ProcessQueuedCommands();
    // Calls made before the target was added are not compared. If the target is missing, the range
    // is empty and the comparison fails.
    const auto added = std::find(wizard.calls.begin(), wizard.calls.end(),
                                 "addCommandTarget(https://example.org/)");
    // Relative names are made absolute, each part of the semicolon list by itself: a.cfg gets the
    // current folder, /abs/b.cfg stays. The options must be set before processing starts, so the
    // order matters.
    EXPECT_EQ(std::vector<std::string>(added, wizard.calls.end()),
              (std::vector<std::string>{
                  "addCommandTarget(https://example.org/)",
                  "setListOption(0,/out/r.html)", "setListOption(1," + here + "/style.css)",
                  "setListOption(3," + here + "/a.cfg;/abs/b.cfg)",
                  "FileStartProcessingClick()"}));
}

TEST_F(CommandQueueTest, BatchWizardAloneReopensTheLastListInANewWindow)
{
    std::unique_ptr<RecordingBatchWizard> created;
    StartupWindowFactories::createBatchWizard = [&](QWidget *) {
        created = std::make_unique<RecordingBatchWizard>();
    };
    post(u"-b");
    ProcessQueuedCommands();
    ASSERT_TRUE(created);
    EXPECT_EQ(prg->batchWizard->tool, 1);
    // With no list named, the wizard gets a null name and the mode 2, where a named list was
    // opened with 4.
    EXPECT_NE(std::find(created->calls.begin(), created->calls.end(), "openListFile(null,2)"),
              created->calls.end());
}

TEST_F(CommandQueueTest, CommandsWaitWhileTheBatchWizardIsBusy)
{
    RecordingBatchWizard wizard;
    // A busy wizard takes the command over: it moves from the program's queue to the wizard's
    // pending list, and no file is opened meanwhile.
    wizard.busy = true;
    post(u"/tmp/x.html");
    ProcessQueuedCommands();
    EXPECT_TRUE(opened().empty());
    ASSERT_EQ(wizard.pending.getInArray(), 1u);
    EXPECT_EQ(wizard.pending.entry(0)->text().view(), u"/tmp/x.html");
    EXPECT_TRUE(queued().empty());
}

TEST_F(CommandQueueTest, LinkCheckProgress)
{
    // The image refresh is recorded with a document pointer, so a current document has to be
    // there.
    m_window.currentDocument = kSomeDocument;
    // Counts over the whole test, so each expected number includes the refreshes of the earlier
    // messages.
    auto imageRefreshes = [&] {
        return std::count(m_results.calls.begin(), m_results.calls.end(),
                          "updateLinksTabImage(ptr,3)");
    };
    post(u"-LinkCheckMessage 10");
    ProcessQueuedCommands();
    EXPECT_EQ(imageRefreshes(), 0);
    post(u"-LinkCheckMessage 30");
    ProcessQueuedCommands();
    EXPECT_EQ(imageRefreshes(), 1);
    EXPECT_EQ(m_window.calls.back(), "ShowStatusText(Checking links... 30%,4)");
    post(u"-LinkCheckMessage 50");
    // The step from 30 to 50 brings no further refresh; the count stays at 1.
    ProcessQueuedCommands();
    EXPECT_EQ(imageRefreshes(), 1);
    // 101 stands for the end of the check, not a percentage: the status text says completed, and
    // the image is refreshed once more.
    post(u"-LinkCheckMessage 101");
    ProcessQueuedCommands();
    EXPECT_EQ(imageRefreshes(), 2);
    EXPECT_EQ(m_results.calls.back(), "UpdateLinkCheckButtons()");
    EXPECT_EQ(m_window.calls.back(), "ShowStatusText(Checking links... completed.,4)");
}

TEST_F(CommandQueueTest, NoticesFollowTheirTipBits)
{
    post(u"-IFACETIPFLAGFULLSCREEN");
    post(u"-iFaceTipFlagResultsMessageTab"); // case matters for this one: a file name
    ProcessQueuedCommands();
    EXPECT_EQ(
        std::count_if(m_window.calls.begin(), m_window.calls.end(),
                      [](const std::string &call) { return call.rfind("ShowNotice(", 0) == 0; }),
        1);
    // The mixed-case word is not recognised as a notice, so it ends up as one opened file.
    EXPECT_EQ(opened().size(), 1u);

    chooseBrowserNotice = [] { return 1; };
    // Clears one tip bit and leaves the others as they are.
    prg->interfaceSettings->TipFlags &= ~0x4000u;
    post(u"-IFACETIPFLAGPHPSYNTAXCHECK");
    post(u"-IFACETIPFLAGINTEGRATEDBROWSER");
    ProcessQueuedCommands();
    // Both commands run in one pass, and only the last window call is looked at.
    EXPECT_NE(m_window.calls.back().find(",256,"), std::string::npos);
}

// Four threads post 100 names each, such as "/t2/37". The order between threads is open, but each
// thread's own names must come out in the order it posted them.
TEST_F(CommandQueueTest, PostingFromManyThreadsLosesNothing)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < kEach; ++i) {
                // The thread number becomes a single character, so this holds for at most ten
                // threads.
                const std::u16string name = u"/t" + std::u16string(1, u'0' + t) + u"/" +
                                            std::u16string(StrStoreW(int32_t(i)).view());
                state().postCommand(name.c_str(), volatileclass::kCommandAppend);
            }
        });
    }
    // All posting has ended before the pass starts, so one pass must find all 400 commands.
    for (std::thread &thread : threads)
        thread.join();
    ProcessQueuedCommands();
    const std::vector<std::string> files = opened();
    ASSERT_EQ(files.size(), size_t(kThreads * kEach));
    for (int t = 0; t < kThreads; ++t) {
        // Counts up through one thread's files: a lost, doubled or swapped name no longer matches
        // the expected number.
        int next = 0;
        const std::string prefix = "AddNewFileTab(/t" + std::to_string(t) + "/";
        for (const std::string &file : files) {
            if (file.rfind(prefix, 0) == 0) {
                // Each command names one file, which is therefore the last of its list and carries
                // 16.
                EXPECT_EQ(file, prefix + std::to_string(next++) + ",-1,16)");
            }
        }
        EXPECT_EQ(next, kEach);
    }
}
