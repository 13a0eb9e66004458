/*
 * Checks registering the program as Internet Explorer's source viewer and restoring the one before
 * it, using machine-wide values in a test registry. Making the viewer stores the old default value
 * beside the new one under VyxOldDefaultValue; restoring reads that backup, puts it back and
 * deletes it. The tests follow this pair through repeated making, an empty or absent backup and
 * the second registry view, with the dialog answers scripted ahead of each call.
 */
#include "app/desktop/sourceviewer.h"

#include "app/settings/interfaceclass.h"
#include "app/prgclass.h"
#include "app/bridge/validatorfunctions.h"
#include "app/volatileclass.h"
#include "appfakes/recordingservices.h"
#include "appfakes/scriptedpresenter.h"
#include "foundation/qvregistryexw.h"
#include "installrecord.h"
#include "registrytestfolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The button numbers that the choice dialog returns for its first two buttons.
constexpr int kEditor = 100;
constexpr int kNotepad = 101;
// The same key in the 32-bit view of the registry. Tests that expect it to be written create
// kWow64Key beforehand.
const std::u16string kWowEditorName =
    u"SOFTWARE\\Wow6432Node\\Microsoft\\Internet Explorer\\View Source Editor\\Editor Name";

class SourceViewer : public RegistryTestFolder
{
protected:
    // The folder is recorded without a closing slash here, and the expected paths still have one
    // between folder and program.
    void SetUp() override
    {
        RegistryTestFolder::SetUp();
        writeInstallRecord(u"/opt/tessaline");
    }

    // A machine value, or "<missing>".
    static std::u16string machineValue(std::u16string_view key, const char16_t *name)
    {
        StrStoreW text;
        if (!readRegistryString(name, text, false, RegistryRoot::LocalMachine, key))
            return u"<missing>";
        return std::u16string(text.view());
    }
    // A key can exist without holding a value, so machineValue() giving "<missing>" does not prove
    // that the key is gone.
    static bool machineKeyExists(std::u16string_view key)
    {
        Registry registry(kKeyRead);
        registry.setRootKey(RegistryRoot::LocalMachine);
        return registry.keyExists(key);
    }

    ScriptedPresenter presenter;
};

} // namespace

TEST_F(SourceViewer, MakingTwiceKeepsTheFirstBackupAndRestorePutsItBack)
{
    ASSERT_TRUE(writeRegistryString(u"", u"/usr/bin/oldviewer", RegistryRoot::LocalMachine,
                                    kEditorNameKey));
    presenter.answer(kEditor);
    MakeIESourceViewer(nullptr);
    EXPECT_EQ(machineValue(kEditorNameKey, u""), u"/opt/tessaline/tessaline-editor");
    EXPECT_EQ(machineValue(kEditorNameKey, u"VyxOldDefaultValue"), u"/usr/bin/oldviewer");
    ASSERT_EQ(presenter.dialogs.size(), 2u);
    EXPECT_EQ(ScriptedPresenter::captions(presenter.dialogs[0]),
              (QStringList{QStringLiteral("Open in &Editor"), QStringLiteral("Use &Notepad"),
                           QStringLiteral("Cancel")}));
    EXPECT_EQ(presenter.dialogs[1].title, QStringLiteral("Tessaline"));

    // By now the default value is the program's own. Backing it up again would overwrite
    // /usr/bin/oldviewer and lose the viewer to restore, so the first backup has to survive the
    // second call.
    presenter.answer(kNotepad);
    MakeIESourceViewer(nullptr);
    EXPECT_EQ(machineValue(kEditorNameKey, u""), u"/opt/tessaline/tessaline");
    EXPECT_EQ(machineValue(kEditorNameKey, u"VyxOldDefaultValue"), u"/usr/bin/oldviewer");

    presenter.dialogs.clear();
    presenter.answer(IDYES);
    EXPECT_EQ(RestoreIESourceViewer(nullptr, 0), 1);
    EXPECT_EQ(machineValue(kEditorNameKey, u""), u"/usr/bin/oldviewer");
    // The backup goes once it is used, so a later making starts with a fresh one.
    EXPECT_EQ(machineValue(kEditorNameKey, u"VyxOldDefaultValue"), u"<missing>");
    ASSERT_EQ(presenter.dialogs.size(), 2u);
    EXPECT_EQ(presenter.dialogs[1].title, QStringLiteral("Tessaline: Source Viewer Restored"));
}

// Nothing was registered before: the restore takes ours away again, keys included.
TEST_F(SourceViewer, RestoreWithAnEmptyBackupRemovesTheKeys)
{
    presenter.answer(kEditor);
    MakeIESourceViewer(nullptr);
    // An empty backup is not the same as none: it records that no viewer was registered, which
    // tells the restore to delete the keys and not to write a value back.
    EXPECT_EQ(machineValue(kEditorNameKey, u"VyxOldDefaultValue"), u"");
    EXPECT_EQ(RestoreIESourceViewer(nullptr, kRestoreSilently), 1);
    EXPECT_EQ(presenter.dialogs.size(), 2u); // the silent restore asked and showed nothing
    EXPECT_FALSE(machineKeyExists(kEditorNameKey));
    EXPECT_FALSE(machineKeyExists(kViewSourceKey));
    // Removal stops at the program's own level; the parent key stays.
    EXPECT_TRUE(machineKeyExists(u"SOFTWARE\\Microsoft\\Internet Explorer"));
}

TEST_F(SourceViewer, SecondViewGetsTheFirstViewsOldValueAsItsBackup)
{
    // With neither name nor text the write only creates the key, whose presence makes the program
    // handle the second view as well.
    ASSERT_TRUE(writeRegistryString(nullptr, nullptr, RegistryRoot::LocalMachine, kWow64Key));
    ASSERT_TRUE(writeRegistryString(u"", u"/usr/bin/oldviewer", RegistryRoot::LocalMachine,
                                    kEditorNameKey));
    presenter.answer(kEditor);
    MakeIESourceViewer(nullptr);
    EXPECT_EQ(machineValue(kWowEditorName, u""), u"/opt/tessaline/tessaline-editor");
    // The second view had no value of its own, yet its backup is the old viewer of the first. It
    // must be the value from before the change, or restoring would put the program's own editor
    // back.
    EXPECT_EQ(machineValue(kWowEditorName, u"VyxOldDefaultValue"), u"/usr/bin/oldviewer");

    presenter.answer(IDYES);
    RestoreIESourceViewer(nullptr, 0);
    EXPECT_EQ(machineValue(kWowEditorName, u""), u"/usr/bin/oldviewer");
    EXPECT_EQ(machineValue(kEditorNameKey, u""), u"/usr/bin/oldviewer");
}

TEST_F(SourceViewer, RestoreWithoutBackupShowsOneBoxOnly)
{
    ASSERT_TRUE(writeRegistryString(nullptr, nullptr, RegistryRoot::LocalMachine, kWow64Key));
    presenter.answer(IDYES);
    EXPECT_EQ(RestoreIESourceViewer(nullptr, 0), 1);
    // Two views lack a backup, but the failure is told once: the question and a single box.
    ASSERT_EQ(presenter.dialogs.size(), 2u);
    EXPECT_EQ(presenter.dialogs[1].title,
              QStringLiteral("Tessaline: Restore Source Viewer Failed"));
    EXPECT_EQ(presenter.dialogs[1].instruction, QStringLiteral("The restore may have failed."));

    presenter.dialogs.clear();
    presenter.answer(IDNO);
    // Declining also returns 1, so the result alone does not tell whether anything was restored.
    EXPECT_EQ(RestoreIESourceViewer(nullptr, 0), 1);
    EXPECT_EQ(presenter.dialogs.size(), 1u);
}

TEST_F(SourceViewer, CancelChangesNothing)
{
    presenter.answer(IDCANCEL);
    MakeIESourceViewer(nullptr);
    EXPECT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_FALSE(machineKeyExists(kEditorNameKey));
}

namespace {

std::vector<std::string> g_libraryCalls;

// Answers that the option is set, which is what leads to the offer to clear it.
int32_t editorOptionSet(int32_t handle, int32_t id, uint32_t bits)
{
    g_libraryCalls.push_back("get " + std::to_string(handle) + " " + std::to_string(id) + " " +
                             std::to_string(bits));
    return 1;
}

int32_t setFlag(int32_t handle, int32_t id, uint32_t bits, int32_t on)
{
    g_libraryCalls.push_back("set " + std::to_string(handle) + " " + std::to_string(id) + " " +
                             std::to_string(bits) + " " + std::to_string(on));
    return 0;
}

int32_t writeToRegistry(intptr_t, int32_t handle, int32_t flags)
{
    g_libraryCalls.push_back("write " + std::to_string(handle) + " " + std::to_string(flags));
    return 0;
}

} // namespace

TEST_F(SourceViewer, NotepadChoiceOffersToClearTheLibrarysEditorOption)
{
    prgclass program;
    // This handle is the first number in each recorded library call, so the checks show that the
    // program's own configuration is the one changed.
    program.runtime->configHandle = 5;
    const ValidatorFunctions saved = vyxFn;
    vyxFn.VyxGetFlag = editorOptionSet;
    vyxFn.VyxSetFlag = setFlag;
    vyxFn.VyxWriteToRegistry = writeToRegistry;
    RecordingMainWindow window;
    program.interfaceSettings->TipFlags = 0xFFFFFFFF;
    g_libraryCalls.clear();

    // The answers are used in order: the Notepad choice, the box that follows it, then the
    // question about clearing the option and saving.
    presenter.answer(kNotepad);
    presenter.answer(IDOK);
    presenter.answer(IDYES);
    MakeIESourceViewer(nullptr);

    // Put back before the first assertion that can end the test, or a failure would leave the
    // recorders in the shared table for the tests that follow.
    vyxFn = saved;
    ASSERT_EQ(presenter.dialogs.size(), 3u);
    EXPECT_EQ(presenter.dialogs[2].title, QStringLiteral("Tessaline: Disable Option and Save?"));
    // The order counts: the option is read, then switched off (the last 0), and only then is the
    // configuration written, so the change is included in what is saved.
    EXPECT_EQ(g_libraryCalls, (std::vector<std::string>{"get 5 1001 134217728",
                                                        "set 5 1001 134217728 0", "write 5 0"}));
    ASSERT_EQ(window.calls.size(), 1u);
    EXPECT_NE(window.calls[0].find("ShowNotice"), std::string::npos);
    EXPECT_NE(window.calls[0].find("2048"), std::string::npos);
    // The program's shared registry object is back on its own root.
    EXPECT_EQ(program.globalConfig.registry->registry().rootKey(), RegistryRoot::CurrentUser);
}
