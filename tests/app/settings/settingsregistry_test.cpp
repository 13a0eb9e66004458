/*
 * Runs the loading and saving of program settings against a registry kept as files in a test
 * folder, with passwords held in a memory backend. The fixture builds a fresh program object for
 * each test, and a restart replaces that object while the stored values stay, so a test can tell
 * what was really written from what was merely still in memory. The tests work on the live
 * settings through the global prg and look at stored values through a registry object of their
 * own. Values written by a test are closed before the next load, which has to find them.
 */
#include "app/settings/batchwizclass.h"
#include "app/settings/interfaceclass.h"
#include "app/prgclass.h"
#include "app/settings/prgconfigclass.h"
#include "app/settings/settingsregistry.h"
#include "app/settings/toolsclass.h"
#include "app/volatileclass.h"
#include "app/settings/webpasswordstore.h"
#include "app/ui/windowsystemservices.h"
#include "appfakes/memorysecrets.h"
#include "appfakes/scriptedpresenter.h"
#include "foundation/qvregistryexw.h"
#include "platform/utf.h"
#include "registrytestfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

namespace {

constexpr std::u16string_view kInterfaceKey =
    u"Software\\Brindlecote\\Tessaline v4\\Editor\\Interface";
constexpr std::u16string_view kBatchWizardKey =
    u"Software\\Brindlecote\\Tessaline v4\\Editor\\BatchWizard";


class SettingsRegistryTest : public RegistryTestFolder
{
protected:
    // The folder and the password backend are both in place before the program object is built.
    // TearDown goes the opposite way, so the object is gone before the things it may use.
    void SetUp() override
    {
        RegistryTestFolder::SetUp();
        WebPasswordStore::setBackend(&m_secrets);
        m_root = std::make_unique<prgclass>();
    }
    void TearDown() override
    {
        m_root.reset();
        // The store holds a pointer to a member of this fixture, so it is cleared before the
        // fixture dies.
        WebPasswordStore::setBackend(nullptr);
        RegistryTestFolder::TearDown();
    }
    // A new program run on the same registry folder.
    void restart() { m_root = std::make_unique<prgclass>(); }

    bool valueExists(std::u16string_view key, std::u16string_view name)
    {
        // Opened read-only, so the probe does not add the key it is looking for. A missing key
        // counts as a missing value.
        QvRegistryExW registry(false);
        const bool exists = registry.openKeyReadOnly(key) && registry.valueExists(name);
        registry.close();
        return exists;
    }

    MemorySecrets m_secrets;
    std::unique_ptr<prgclass> m_root;
};

// Gives every table row a value of its own that no default or clamp produces.
void setDistinctValues()
{
    // The counter runs on across the groups, so two rows of the same kind differ even when they
    // stand in different groups. The row with n = 5 gets 1005, 0x10005, 0.625 or "value 5",
    // depending on its kind.
    int n = 0;
    for (const SettingGroup &group : settingsTable()) {
        for (size_t i = 0; i < group.count; ++i, ++n) {
            // A row yields only an untyped address inside the settings object. Its kind decides
            // the cast, so a row whose kind does not match its field would write over the wrong
            // type.
            void *field = group.rows[i].field(*prg);
            switch (group.rows[i].kind) {
            case SettingKind::Int:
                *static_cast<int32_t *>(field) = 1000 + n;
                break;
            case SettingKind::Dword:
                *static_cast<uint32_t *>(field) = 0x10000u + n;
                break;
            // Multiples of 1/8 are exact in binary, so rounding cannot make a value differ after
            // the round trip.
            case SettingKind::Float:
                *static_cast<float *>(field) = 0.125f * n;
                break;
            case SettingKind::Text:
                static_cast<StrStoreW *>(field)->setString(StrStoreW(u"value ").getString());
                static_cast<StrStoreW *>(field)->appendInt(n);
                break;
            }
        }
    }
}

// The table's values as texts, skipping the rows that are never saved.
std::vector<std::u16string> savedValues()
{
    std::vector<std::u16string> values;
    for (const SettingGroup &group : settingsTable()) {
        for (size_t i = 0; i < group.count; ++i) {
            // A row marked as not saved comes back with its default after a restart, so including
            // it would make the comparison fail for no reason.
            const SettingRow &row = group.rows[i];
            if (row.flags & kSettingNotSaved)
                continue;
            void *field = row.field(*prg);
            // The name in front of the value lets a failed comparison show which setting was lost.
            std::u16string text(row.name);
            text += u"=";
            switch (row.kind) {
            case SettingKind::Int:
                text += StrStoreW(*static_cast<int32_t *>(field)).view();
                break;
            case SettingKind::Dword:
                text += StrStoreW(*static_cast<uint32_t *>(field)).view();
                break;
            case SettingKind::Float:
                text += StrStoreW(double(*static_cast<float *>(field))).view();
                break;
            case SettingKind::Text:
                text += static_cast<StrStoreW *>(field)->view();
                break;
            }
            values.push_back(text);
        }
    }
    return values;
}

} // namespace

TEST_F(SettingsRegistryTest, FirstStartWritesDefaultsAndMarksTheFirstRunOnce)
{
    ASSERT_TRUE(LoadSettingsFromRegistry());
    EXPECT_TRUE(prg->runtime->runState & volatileclass::kFirstRunAfterInstall);
    EXPECT_FALSE(prg->interfaceSettings->Flags3 & 0x2000);
    // Nothing has called the save yet: the load itself stored these defaults.
    EXPECT_TRUE(valueExists(kInterfaceKey, u"Flags40"));
    EXPECT_TRUE(valueExists(kInterfaceKey, u"EditorFontName"));
    EXPECT_TRUE(valueExists(kBatchWizardKey, u"PreRequestWait_ms"));
    // Values the reader never creates.
    EXPECT_FALSE(valueExists(kInterfaceKey, u"SelectedFolder"));
    EXPECT_FALSE(valueExists(kBatchWizardKey, u"WorkingDirectory"));

    // The second start finds the stored values, so the first-run bit must stay clear although the
    // program object is new.
    restart();
    ASSERT_TRUE(LoadSettingsFromRegistry());
    EXPECT_FALSE(prg->runtime->runState & volatileclass::kFirstRunAfterInstall);
}

TEST_F(SettingsRegistryTest, EveryTableSettingSurvivesSaveAndLoad)
{
    ASSERT_TRUE(LoadSettingsFromRegistry());
    // Set after the load, which would otherwise overwrite the values.
    setDistinctValues();
    // The font, the report file, the working folder and the run counter are set and compared one
    // by one, in addition to the table rows.
    prg->preferences->editorFont.name.setString(u"Font X");
    prg->preferences->editorFont.size = 17;
    prg->preferences->editorFont.style = EditorFontSettings::kBold | EditorFontSettings::kItalic;
    prg->batchWizard->setString(u"/reports/r.html", batchwizclass::kSetHtmlReportFile);
    prg->batchWizard->WorkingDirectory.setString(u"/work/dir");
    prg->runtime->programRuns = 41;
    // Taken before the save, so a value that the save itself alters shows up as a difference too.
    const std::vector<std::u16string> written = savedValues();
    ASSERT_TRUE(SaveSettingsToRegistry());

    restart();
    ASSERT_TRUE(LoadSettingsFromRegistry());
    EXPECT_EQ(savedValues(), written);
    EXPECT_EQ(prg->preferences->editorFont.name.view(), u"Font X");
    EXPECT_EQ(prg->preferences->editorFont.size, 17);
    EXPECT_EQ(prg->preferences->editorFont.style, 3);
    EXPECT_EQ(prg->batchWizard->htmlReportFile.view(), u"/reports/r.html");
    EXPECT_EQ(prg->batchWizard->WorkingDirectory.view(), u"/work/dir");
    // Still 41: loading does not count as another run.
    EXPECT_EQ(prg->runtime->programRuns, 41);
}

TEST_F(SettingsRegistryTest, ReadValuesAreClampedAndMigrated)
{
    {
        QvRegistryExW registry(false);
        ASSERT_TRUE(registry.openKey(kInterfaceKey, true));
        // Each number lies outside its permitted range, so the load has to correct it instead of
        // taking it as it is.
        registry.writeInt(u"HorzSplit2Position", 4);
        registry.writeInt(u"EditorMaxLineLengthToParse", 100);
        registry.writeInt(u"QuickUpdateCheckDays", -5);
        registry.closeKey();
        ASSERT_TRUE(registry.openKey(kBatchWizardKey, true));
        registry.writeInt(u"ReportsPerPage", 0);
        registry.writeInt(u"MaxConcurrentHTTPRequests", -3);
        // Only the older name is present here, so the load has to derive the newer
        // PreRequestWait_ms from it.
        registry.writeInt(u"PreRequestWait", 3);
        ASSERT_TRUE(registry.close());
    }
    ASSERT_TRUE(LoadSettingsFromRegistry());
    // Lower limits apply: 4 is raised to 10, 100 to 256 and -5 to 0. The two batch values below, 0
    // and -3, both become 1.
    EXPECT_EQ(prg->interfaceSettings->HorzSplit2Position, 10);
    EXPECT_EQ(prg->interfaceSettings->EditorMaxLineLengthToParse, 256u);
    EXPECT_EQ(prg->interfaceSettings->QuickUpdateCheckDays, 0);
    EXPECT_EQ(prg->batchWizard->ReportsPerPage, 1);
    EXPECT_EQ(prg->batchWizard->MaxConcurrentHTTPRequests, 1);
    // The older value is converted to milliseconds: 3 * 1000 = 3000.
    EXPECT_EQ(prg->batchWizard->PreRequestWait_ms, 3000);
    ASSERT_TRUE(SaveSettingsToRegistry());

    // Once the new value exists, the old one is ignored.
    restart();
    {
        QvRegistryExW registry(false);
        ASSERT_TRUE(registry.openKey(kBatchWizardKey, true));
        // If the old name still counted, this 9 would turn into 9000.
        registry.writeInt(u"PreRequestWait", 9);
        ASSERT_TRUE(registry.close());
    }
    ASSERT_TRUE(LoadSettingsFromRegistry());
    EXPECT_EQ(prg->batchWizard->PreRequestWait_ms, 3000);
}

TEST_F(SettingsRegistryTest, WorkingFolderEqualToTempIsStoredEmpty)
{
    ASSERT_TRUE(LoadSettingsFromRegistry());
    // With nothing stored, the working folder starts out as the temp folder.
    EXPECT_EQ(prg->batchWizard->WorkingDirectory.view(), prg->runtime->tempFolder.view());
    ASSERT_TRUE(SaveSettingsToRegistry());
    QvRegistryExW registry(false);
    // The marker text proves that the read assigns something: were the value missing and the
    // variable left alone, the comparison with an empty text would fail.
    StrStoreW stored(u"not read");
    ASSERT_TRUE(registry.openKeyReadOnly(kBatchWizardKey));
    registry.readString(u"WorkingDirectory", stored, 0);
    // The path itself is not stored, so the settings do not tie a later run to this run's temp
    // folder.
    EXPECT_EQ(stored.view(), u"");
    registry.close();
}

TEST_F(SettingsRegistryTest, WorkingFolderDifferingFromTempOnlyInCaseIsKept)
{
    ASSERT_TRUE(LoadSettingsFromRegistry());
    std::u16string other(prg->runtime->tempFolder.view());
    // Changing one letter to upper case gives a path that differs in case only. On a
    // case-sensitive file system that is another folder, so it has to be stored and not taken for
    // the temp folder. The assertion below keeps the index valid if the path has no lower-case
    // letter.
    const size_t letter = other.find_last_of(u"abcdefghijklmnopqrstuvwxyz");
    ASSERT_NE(letter, std::u16string::npos);
    other[letter] = static_cast<char16_t>(other[letter] - u'a' + u'A');
    prg->batchWizard->WorkingDirectory.setString(other.c_str());
    ASSERT_TRUE(SaveSettingsToRegistry());

    restart();
    ASSERT_TRUE(LoadSettingsFromRegistry());
    EXPECT_EQ(prg->batchWizard->WorkingDirectory.view(), other);
}

// An administrator's presets count at the early read as at every other read.
TEST_F(SettingsRegistryTest, EarlyInterfaceFlagsFallBackToTheDefaultUser)
{
    // This file supplies the default user's branch, while the user's own branch has no such value
    // yet.
    writeFile("default-user.reg",
              "[HKEY_USERS\\.DEFAULT\\Software\\Brindlecote\\Tessaline v4\\Editor\\Interface]\n"
              "\"Flags2V45\"=dword:2ab70000\n");
    ReadEarlyInterfaceFlags();
    EXPECT_EQ(prg->interfaceSettings->Flags2V45, 0x2ab70000u);
    EXPECT_EQ(prg->interfaceSettings->Flags5, 0x7fffff00u) << "missing everywhere: the default";
    EXPECT_FALSE(valueExists(kInterfaceKey, u"Flags2V45")) << "the early read writes nothing";

    // The user's own value wins over the preset.
    storeValue(kInterfaceKey, u"Flags2V45", RegistryValue::fromDword(0x3ab70000));
    // A new program object, so the flags read above cannot pass for the result of the next read.
    restart();
    ReadEarlyInterfaceFlags();
    EXPECT_EQ(prg->interfaceSettings->Flags2V45, 0x3ab70000u);
}

TEST_F(SettingsRegistryTest, SettingsFileThatCannotBeReadFailsTheLoad)
{
    // A folder in place of the file makes reading fail for any user. Taking away the read
    // permission would not stop root.
    std::filesystem::remove(path("registry.reg"));
    std::filesystem::create_directory(path("registry.reg"));
    restart();
    EXPECT_FALSE(LoadSettingsFromRegistry());
    EXPECT_EQ(settingsReadFailure(), u"The registry file " + utf8ToUtf16(path("registry.reg")) +
                                         u" cannot be read: it is a folder");
    // Changes still waiting to be written have nowhere to go while a folder stands in the file's
    // place, so they are dropped.
    DiscardUnsavedSettings();
    std::u16string hivePath;
    EXPECT_FALSE(hiveForKey(RegistryRoot::CurrentUser, u"", hivePath)->hasPendingChanges())
        << "nothing is left to fail at exit";

    // This removes only an empty folder and throws otherwise, so it also shows that nothing was
    // put inside.
    std::filesystem::remove(path("registry.reg"));
    // The failure is gone as soon as the file can be read again, without a restart.
    EXPECT_EQ(settingsReadFailure(), u"");
    EXPECT_TRUE(LoadSettingsFromRegistry());
}

// A settings file edited by hand must load with defaults, never fail the start.
TEST_F(SettingsRegistryTest, WrongTypesLoadAsDefaults)
{
    // Each entry has a type its setting does not expect: text for flags, a dword for a fraction,
    // raw bytes for a position and a dword for a font name.
    writeFile("registry.reg",
              "Windows Registry Editor Version 5.00\n\n"
              "[HKEY_CURRENT_USER\\Software\\Brindlecote\\Tessaline v4\\Editor\\Interface]\n"
              "\"Flags40\"=\"not a number\"\n"
              "\"EditorSplitPosition\"=dword:00000003\n"
              "\"MainFormTop\"=hex:01,02\n"
              "\"ResultsWindowFontName\"=dword:00000001\n");
    EXPECT_TRUE(LoadSettingsFromRegistry());
    EXPECT_EQ(prg->interfaceSettings->Flags40, 0x2dc2018fu);
    // The dword 3 is not converted to 3.0; the default 0.5 stands.
    EXPECT_FLOAT_EQ(prg->interfaceSettings->EditorSplitPosition, 0.5f);
    EXPECT_EQ(prg->interfaceSettings->ResultsWindowFontName.view(), u"");
}

TEST_F(SettingsRegistryTest, DeletingCredentialsRemovesUserNamesOnlyWhenAsked)
{
    // Both halves of the stored credentials are planted by hand: the passwords in the secrets
    // backend, the user names in the registry.
    m_secrets.secrets[QStringLiteral("OpenFromWebPasswords")] = QStringLiteral("[\"x\"]");
    {
        QvRegistryExW registry(false);
        ASSERT_TRUE(registry.openKey(u"Software\\Brindlecote\\Tessaline v4\\Editor\\"
                                     u"OpenFromWebUsernames",
                                     true));
        registry.writeString(u"1", u"alice");
        ASSERT_TRUE(registry.close());
    }
    // Takes the place of real message boxes and records them, so the calls below need nobody to
    // answer.
    ScriptedPresenter presenter;
    // With 2 as the second argument the passwords go, the user names stay and no dialog appears.
    // With 1, below, the user names go as well.
    EXPECT_TRUE(DeleteStoredWebCredentials(nullptr, 2, 1));
    EXPECT_TRUE(m_secrets.secrets.empty());
    EXPECT_TRUE(
        valueExists(u"Software\\Brindlecote\\Tessaline v4\\Editor\\OpenFromWebUsernames", u"1"));
    EXPECT_TRUE(presenter.dialogs.empty());

    EXPECT_TRUE(DeleteStoredWebCredentials(nullptr, 1, 1));
    EXPECT_FALSE(
        valueExists(u"Software\\Brindlecote\\Tessaline v4\\Editor\\OpenFromWebUsernames", u"1"));
    // The list was still empty after the first call, so this one dialog belongs to the second.
    ASSERT_EQ(presenter.dialogs.size(), 1u);
}

TEST(WebPasswordStore, KeepsPasswordsOutOfTheSettings)
{
    MemorySecrets secrets;
    WebPasswordStore::setBackend(&secrets);
    StringArrayStoreW passwords;
    // The quote and the comma are characters that a list format could mistake for its own, so they
    // must come back unchanged.
    passwords.addStringEx2(u"p\"w,1", StringArrayStoreW::kPtrText, nullptr,
                           StringArrayStoreW::kAppend);
    passwords.addStringEx2(u"second", StringArrayStoreW::kPtrText, nullptr,
                           StringArrayStoreW::kAppend);
    ASSERT_TRUE(WebPasswordStore::savePasswords(passwords));
    StringArrayStoreW loaded;
    ASSERT_TRUE(WebPasswordStore::loadPasswords(loaded));
    ASSERT_EQ(loaded.getInArray(), 2u);
    EXPECT_EQ(loaded.entry(0)->text().view(), u"p\"w,1");
    EXPECT_TRUE(WebPasswordStore::deletePasswords());
    // The list still holds the two entries loaded above. A failed load must empty it, not leave
    // old passwords behind.
    EXPECT_FALSE(WebPasswordStore::loadPasswords(loaded));
    EXPECT_EQ(loaded.getInArray(), 0u);
    // The backend is a local object here, so the static store must let go of it before it is
    // destroyed.
    WebPasswordStore::setBackend(nullptr);
}

// The editor's default font asks the font database, which is dear on a start: it is asked only
// when the settings hold no usable font name, and then its answer is what is read and written.
TEST_F(SettingsRegistryTest, TheDefaultEditorFontIsAskedForOnlyWhenNoNameIsStored)
{
    // Stands in for the window system and counts how often the default font is asked for. The
    // other answers are empty, as only the count and the family name matter here.
    class CountingWindowSystem : public WindowSystemServices
    {
    public:
        ScreenGeometry primaryScreen() override { return {}; }
        QString editorFontFamily() override
        {
            ++asked;
            return QStringLiteral("Family From Fonts");
        }
        QWidget *activeWindow() override { return nullptr; }
        QWidget *widgetOfHandle(intptr_t) override { return nullptr; }
        std::unique_ptr<SavedWindowState> saveWindowState(uint32_t, QWidget *) override
        {
            return nullptr;
        }
        int asked = 0;
    };
    CountingWindowSystem windows;
    ScopedServiceRegistration<WindowSystemServices> registered(&windows);
    // Opens the registry afresh on each call, so it reports what the load has stored and not what
    // the program holds in memory.
    const auto storedName = [this] {
        QvRegistryExW registry(false);
        StrStoreW name;
        EXPECT_TRUE(registry.openKeyReadOnly(kInterfaceKey));
        registry.readString(u"EditorFontName", name, 0);
        registry.close();
        return std::u16string(name.view());
    };

    ASSERT_TRUE(LoadSettingsFromRegistry()); // first start: nothing stored
    EXPECT_EQ(windows.asked, 1);
    EXPECT_EQ(prg->preferences->editorFont.name.view(), u"Family From Fonts");
    EXPECT_EQ(storedName(), u"Family From Fonts");

    restart();
    ASSERT_TRUE(LoadSettingsFromRegistry());
    EXPECT_EQ(windows.asked, 1) << "a stored name needs no default";
    EXPECT_EQ(prg->preferences->editorFont.name.view(), u"Family From Fonts");

    // A value of the wrong type leaves the default, which must then be found.
    {
        QvRegistryExW registry(false);
        ASSERT_TRUE(registry.openKey(kInterfaceKey, false));
        // An integer under a name that should hold text makes the stored name unusable, though the
        // value exists.
        ASSERT_TRUE(registry.writeInt(u"EditorFontName", 7));
        registry.close();
    }
    restart();
    ASSERT_TRUE(LoadSettingsFromRegistry());
    EXPECT_EQ(windows.asked, 2);
    EXPECT_EQ(prg->preferences->editorFont.name.view(), u"Family From Fonts");

    // A name the program already holds is the default; the font database is not asked.
    {
        QvRegistryExW registry(false);
        ASSERT_TRUE(registry.openKey(kInterfaceKey, false));
        ASSERT_TRUE(registry.deleteValue(u"EditorFontName"));
        registry.close();
    }
    restart();
    // Set between the restart and the load, so the program holds a name while the registry has
    // none. The count stays at 2 and the held name is written back.
    prg->preferences->editorFont.name.setString(u"Held Font");
    ASSERT_TRUE(LoadSettingsFromRegistry());
    EXPECT_EQ(windows.asked, 2);
    EXPECT_EQ(prg->preferences->editorFont.name.view(), u"Held Font");
    EXPECT_EQ(storedName(), u"Held Font");
}
