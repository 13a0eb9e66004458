#include "vyxlibrary.h"

#include "platform/charclass.h"

#include <cstdlib>
#include <link.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The settings go to a registry folder of this test program's own.
class RegistryFolder : public ::testing::Environment
{
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/vyxregistryXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        setenv("TESSALINE_REGISTRY_DIR", m_folder.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    const std::string &folder() const { return m_folder; }

private:
    std::string m_folder;
};

RegistryFolder *const g_registry =
    static_cast<RegistryFolder *>(::testing::AddGlobalTestEnvironment(new RegistryFolder));

int32_t g_boxCalls = 0;

int32_t answerYes(intptr_t, const char16_t *, const char16_t *, int32_t)
{
    ++g_boxCalls;
    return 6;
}

TEST(ValidatorLibrary, ExportsEveryFunctionByName)
{
    VyxLibrary &lib = vyxLib();
    ASSERT_NE(lib.module, nullptr) << dlerror();
    for (const char *name : vyx::kFunctionNames) {
        SCOPED_TRACE(name);
        EXPECT_NE(dlsym(lib.module, name), nullptr);
    }
}

TEST(ValidatorLibrary, LibraryWideValues)
{
    VyxLibrary &lib = vyxLib();
    EXPECT_GE(lib.VyxGetInteger3EZ(vyx::kGlobalVersion), vyx::kLibraryVersion);
    EXPECT_GT(lib.VyxGetInteger3EZ(vyx::kGlobalEdition), 0);
    EXPECT_EQ(lib.VyxGetInteger3EZ(vyx::kGlobalLinkThreads), 0);
    int32_t version = 0;
    EXPECT_EQ(lib.VyxGetInteger3(vyx::kGlobalVersion, &version), 0);
    EXPECT_EQ(version, lib.VyxGetInteger3EZ(vyx::kGlobalVersion));

    EXPECT_EQ(lib.VyxSetString3W(vyx::kGlobalEditorVersion, u"15.0401"), 0);
    EXPECT_EQ(lib.VyxSetString3W(vyx::kGlobalEditorEdition, u"Pro"), 0);
    const char16_t *edition = lib.VyxGetString3W(vyx::kGlobalEditorEdition);
    ASSERT_NE(edition, nullptr);
    EXPECT_EQ(std::u16string(edition), u"Pro");
    // A replaced text stays readable for a caller that still holds it.
    EXPECT_EQ(lib.VyxSetString3W(vyx::kGlobalEditorEdition, u"Standard"), 0);
    EXPECT_EQ(std::u16string(edition), u"Pro");

    EXPECT_EQ(lib.VyxSetFlag2(vyx::kGlobalFlags, vyx::kLoadedByEditorBit, 1), 0);
    EXPECT_EQ(lib.VyxGetFlag2(vyx::kGlobalFlags, vyx::kLoadedByEditorBit), 1);
    EXPECT_EQ(lib.VyxSetFlag2(vyx::kGlobalFlags, vyx::kLoadedByEditorBit, 0), 0);
    EXPECT_EQ(lib.VyxGetFlag2(vyx::kGlobalFlags, vyx::kLoadedByEditorBit), 0);
    EXPECT_LT(lib.VyxSetFlag2(12345, 1, 1), 0);

    EXPECT_LT(lib.VyxSetPointer(30001, 0), 0);
    EXPECT_EQ(lib.VyxSetPointer(vyx::kPointerDictionaryName, 0), 0);

    EXPECT_EQ(std::u16string(lib.VyxGetString6W(vyx::kTableMessageTypeNames, 1)), u"Error");
    EXPECT_EQ(std::u16string(lib.VyxGetString6W(vyx::kTableMessageTypeNames, 4)), u"Comment");
    EXPECT_NE(lib.VyxGetString6W(vyx::kTableToolNames, 13), nullptr);
}

TEST(ValidatorLibrary, HandlesAreCreatedKindedAndFreed)
{
    VyxLibrary &lib = vyxLib();
    int32_t before = lib.VyxGetNumberOfHandles();
    int32_t config = lib.VyxGetNewHandle(vyx::kHandleConfiguration);
    int32_t job = lib.VyxGetNewHandle(vyx::kHandleJob);
    ASSERT_GE(config, 0);
    ASSERT_GE(job, 0);
    EXPECT_NE(config, job);
    EXPECT_LT(lib.VyxGetNewHandle(7), 0);
    EXPECT_EQ(lib.VyxHandle(config, 0), vyx::kHandleConfiguration);
    EXPECT_EQ(lib.VyxHandle(job, 0), vyx::kHandleJob);
    EXPECT_EQ(lib.VyxGetNumberOfHandles(), before + 2);
    EXPECT_EQ(lib.VyxFreeHandle(job, 0), 0);
    EXPECT_LT(lib.VyxFreeHandle(job, 0), 0);
    EXPECT_LT(lib.VyxHandle(job, 0), 0);
    EXPECT_LT(lib.VyxSetInteger(job, vyx::kJobCode, 6), 0);
    EXPECT_EQ(lib.VyxGetStringW(job, vyx::kJobName), nullptr);
    EXPECT_EQ(lib.VyxFreeHandle(config, 0), 0);
    EXPECT_EQ(lib.VyxGetNumberOfHandles(), before);
}

TEST(ValidatorLibrary, TextsStayValidUntilTheirHandleIsFreed)
{
    VyxLibrary &lib = vyxLib();
    Job job(6);
    lib.VyxSetStringW(job.handle(), vyx::kJobName, u"first.html");
    const char16_t *first = lib.VyxGetStringW(job.handle(), vyx::kJobName);
    lib.VyxSetStringW(job.handle(), vyx::kJobName, u"second.html");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::u16string(first), u"first.html");
    EXPECT_EQ(std::u16string(lib.VyxGetStringW(job.handle(), vyx::kJobName)), u"second.html");
    // Null texts are accepted and read back as empty.
    EXPECT_EQ(lib.VyxSetStringW(job.handle(), vyx::kJobUrl, nullptr), 0);
    EXPECT_EQ(std::u16string(lib.VyxGetStringW(job.handle(), vyx::kJobUrl)), u"");
}

TEST(ValidatorLibrary, ConfigurationDefaultsAndModes)
{
    VyxLibrary &lib = vyxLib();
    int32_t config = lib.VyxGetNewHandle(vyx::kHandleConfiguration);
    ASSERT_GE(config, 0);
    EXPECT_EQ(lib.VyxSetStringW(config, vyx::kCfgCallerName, u"VyxEditor"), 0);
    EXPECT_EQ(lib.VyxReadFromRegistry(config, 0), 0);
    EXPECT_EQ(lib.VyxHTMLConfiguration(0, config, vyx::kCfgOpOpen), 0);
    int32_t modes = lib.VyxGetIntegerEZ(config, vyx::kCfgModeCount);
    ASSERT_GT(modes, 2);
    int level = -1;
    for (int32_t i = 1; i < modes; ++i) {
        const char16_t *name = lib.VyxGetString2W(config, vyx::kCfgModeName, i);
        ASSERT_NE(name, nullptr);
        if (compareNoCase(name, u"errors and warnings only") == 0)
            level = i;
    }
    EXPECT_GT(level, 0);
    EXPECT_EQ(lib.VyxGetString2W(config, vyx::kCfgModeName, modes), nullptr);
    EXPECT_EQ(lib.VyxGetFlag(config, vyx::kCfgFlagsTidyMessages, 0x1), 1);
    EXPECT_EQ(lib.VyxGetInteger2EZ(config, vyx::kCfgMessageEnabled, 650), 1);
    EXPECT_EQ(lib.VyxGetInteger2EZ(config, vyx::kCfgMessageTypeOverride, 650),
              vyx::kMessageTypeDefault);
    EXPECT_EQ(lib.VyxGetInteger4EZW(config, vyx::kCfgTakesEndTag, u"p"), 1);
    EXPECT_EQ(lib.VyxGetInteger4EZW(config, vyx::kCfgTakesEndTag, u"br"), 0);
    EXPECT_EQ(lib.VyxGetInteger4EZW(config, vyx::kCfgKnownProperty, u"Color"), 1);
    EXPECT_EQ(lib.VyxGetInteger4EZW(config, vyx::kCfgKnownProperty, u"colour"), 0);
    EXPECT_EQ(lib.VyxHTMLConfiguration(0, config, vyx::kCfgOpExitCheck), 0);
    EXPECT_EQ(lib.VyxFreeHandle(config, 0), 0);
}

TEST(ValidatorLibrary, SettingsSurviveWriteAndRead)
{
    VyxLibrary &lib = vyxLib();
    int32_t first = lib.VyxGetNewHandle(vyx::kHandleConfiguration);
    lib.VyxSetStringW(first, vyx::kCfgCallerName, u"SettingsTest");
    ASSERT_EQ(lib.VyxReadFromRegistry(first, 0), 0);
    lib.VyxSetFlag(first, vyx::kCfgFlagsOffline, vyx::kOfflineBit, 1);
    lib.VyxSetFlag(first, vyx::kCfgProgramFlags, 3, 0);
    lib.VyxSetInteger2(first, vyx::kCfgMessageEnabled, 650, 0);
    lib.VyxSetInteger4W(first, vyx::kCfgTextEnabled, u"Some Message", 0);
    lib.VyxSetStringW(first, vyx::kCfgTidyProfile, u"Indented");
    ASSERT_EQ(lib.VyxWriteToRegistry(0, first, 0), 0);

    int32_t second = lib.VyxGetNewHandle(vyx::kHandleConfiguration);
    lib.VyxSetStringW(second, vyx::kCfgCallerName, u"SettingsTest");
    ASSERT_EQ(lib.VyxReadFromRegistry(second, 0), 0);
    EXPECT_EQ(lib.VyxGetFlag(second, vyx::kCfgFlagsOffline, vyx::kOfflineBit), 1);
    EXPECT_EQ(lib.VyxGetFlag(second, vyx::kCfgProgramFlags, 3), 0);
    EXPECT_EQ(lib.VyxGetFlag(second, vyx::kCfgProgramFlags, 1), 1);
    EXPECT_EQ(lib.VyxGetInteger2EZ(second, vyx::kCfgMessageEnabled, 650), 0);
    EXPECT_EQ(lib.VyxGetInteger4EZW(second, vyx::kCfgTextEnabled, u"some message"), 0);
    EXPECT_EQ(std::u16string(lib.VyxGetStringW(second, vyx::kCfgTidyProfile)), u"Indented");

    // They are in the user's registry file, under the calling program's key.
    std::ifstream hive(g_registry->folder() + "/registry.reg");
    std::string hiveText((std::istreambuf_iterator<char>(hive)), {});
    EXPECT_NE(hiveText.find("Validator\\SettingsTest"), std::string::npos) << hiveText;

    // Another calling program keeps its own settings.
    int32_t other = lib.VyxGetNewHandle(vyx::kHandleConfiguration);
    lib.VyxSetStringW(other, vyx::kCfgCallerName, u"OtherProgram");
    ASSERT_EQ(lib.VyxReadFromRegistry(other, 0), 0);
    EXPECT_EQ(lib.VyxGetFlag(other, vyx::kCfgFlagsOffline, vyx::kOfflineBit), 0);

    // Reset returns non-zero and brings the defaults back.
    EXPECT_NE(lib.VyxHTMLConfiguration(0, second, vyx::kCfgOpReset), 0);
    EXPECT_EQ(lib.VyxGetFlag(second, vyx::kCfgFlagsOffline, vyx::kOfflineBit), 0);
    for (int32_t handle : {first, second, other})
        EXPECT_EQ(lib.VyxFreeHandle(handle, 0), 0);
}

// Settings written again leave the key as a fresh write would: a value or a key that is not one
// of them goes, a name whose case differs is written anew, and what is unchanged leaves the
// file alone.
TEST(ValidatorLibrary, SettingsWrittenAgainLeaveTheKeyAsAFreshWrite)
{
    VyxLibrary &lib = vyxLib();
    const std::string path = g_registry->folder() + "/registry.reg";
    const auto readFile = [&path] {
        std::ifstream file(path);
        return std::string((std::istreambuf_iterator<char>(file)), {});
    };
    int32_t config = lib.VyxGetNewHandle(vyx::kHandleConfiguration);
    lib.VyxSetStringW(config, vyx::kCfgCallerName, u"RewriteTest");
    ASSERT_EQ(lib.VyxReadFromRegistry(config, 0), 0);
    lib.VyxSetFlag(config, vyx::kCfgFlagsOffline, vyx::kOfflineBit, 1);
    ASSERT_EQ(lib.VyxWriteToRegistry(0, config, 0), 0);
    const std::string written = readFile();
    const std::string section = "[HKEY_CURRENT_USER\\Software\\Brindlecote\\Tessaline v4\\"
                                "Validator\\RewriteTest]\n";
    const size_t at = written.find(section);
    ASSERT_NE(at, std::string::npos) << written;
    const size_t flag = written.find("\"Flags", at);
    ASSERT_NE(flag, std::string::npos);

    std::string edited = written;
    edited[flag + 1] = 'f';
    edited.insert(at + section.size(), "\"Stray\"=dword:00000001\n");
    edited += "\n[HKEY_CURRENT_USER\\Software\\Brindlecote\\Tessaline v4\\Validator\\RewriteTest"
              "\\Stray]\n\"Inside\"=\"x\"\n";
    {
        std::ofstream file(path, std::ios::trunc);
        file << edited;
    }
    ASSERT_EQ(lib.VyxWriteToRegistry(0, config, 0), 0);
    EXPECT_EQ(readFile(), written);

    ASSERT_EQ(lib.VyxWriteToRegistry(0, config, 0), 0);
    EXPECT_EQ(readFile(), written);
    EXPECT_EQ(lib.VyxFreeHandle(config, 0), 0);
}

TEST(ValidatorLibrary, CookieJar)
{
    VyxLibrary &lib = vyxLib();
    EXPECT_EQ(lib.VyxSetCookie(nullptr, u"*"), 0);
    EXPECT_EQ(lib.VyxGetCookies(u"http://example.org/"), nullptr);
    EXPECT_EQ(lib.VyxSetCookie(u"a=1; Path=/", u"http://example.org/x/page.html"), 0);
    EXPECT_EQ(lib.VyxSetCookie(u"b=2; Domain=example.org; Path=/docs", u"http://www.example.org/"), 0);
    EXPECT_EQ(lib.VyxSetCookie(u"c=3; Secure", u"https://example.org/"), 0);
    EXPECT_EQ(lib.VyxSetCookie(u"evil=1; Domain=other.org", u"http://example.org/"), 0);
    struct Case
    {
        const char16_t *url;
        const char16_t *expected; // null: no cookie
    };
    const Case cases[] = {
        {u"http://example.org/", u"a=1"},
        {u"https://example.org/", u"a=1; c=3"},
        {u"http://www.example.org/docs/index.html", u"b=2"},
        {u"http://example.org/docs", u"a=1; b=2"},
        {u"http://other.org/", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(u8(c.url));
        char16_t *header = lib.VyxGetCookies(c.url);
        if (!c.expected) {
            EXPECT_EQ(header, nullptr);
            continue;
        }
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(std::u16string(header), c.expected);
        EXPECT_EQ(lib.VyxFreeObject(header), 0);
    }
    EXPECT_EQ(lib.VyxSetCookie(u"a=gone; Max-Age=0", u"http://example.org/"), 0);
    char16_t *header = lib.VyxGetCookies(u"http://example.org/");
    EXPECT_EQ(header, nullptr);
    if (header)
        lib.VyxFreeObject(header);
    EXPECT_EQ(lib.VyxSetCookie(nullptr, u"*"), 0);
}

TEST(ValidatorLibrary, QuestionsWithoutAMessageBoxTakeTheSafeAnswer)
{
    VyxLibrary &lib = vyxLib();
    lib.VyxSetPointer(vyx::kPointerMessageBox, 0);
    // Without the editor's message box nobody can say yes, so Tidy is not run on non-HTML.
    EXPECT_EQ(lib.VyxDisplayMessage(0, vyx::kMessageTidyNonHtml, 0), 0);
    EXPECT_EQ(lib.VyxDisplayMessage(0, vyx::kMessageAbout, 1), 0);
    EXPECT_LT(lib.VyxDisplayMessage(0, 99999, 0), 0);
    EXPECT_LT(lib.VyxOpenConfigurationEditor(0, -1, 0), 0);
    EXPECT_LT(lib.VyxSpellCheck(0, 0, nullptr, 0), 0);

    // With one, the user's answer counts.
    lib.VyxSetPointer(vyx::kPointerMessageBox, reinterpret_cast<intptr_t>(&answerYes));
    g_boxCalls = 0;
    EXPECT_EQ(lib.VyxDisplayMessage(0, vyx::kMessageTidyNonHtml, 0), 1);
    EXPECT_EQ(g_boxCalls, 1);
    lib.VyxSetPointer(vyx::kPointerMessageBox, 0);
}

} // namespace

namespace {

// The graphical libraries this process has mapped.
std::vector<std::string> mappedGraphicalLibraries()
{
    std::vector<std::string> found;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            for (const char *graphical : {"libQt6Gui", "libQt6Widgets", "libvyxvalidatoroptions"})
                if (name.find(graphical) != std::string::npos)
                    static_cast<std::vector<std::string> *>(data)->push_back(name);
            return 0;
        },
        &found);
    return found;
}

} // namespace

// The options window is a module of its own: loading and using the library maps no graphical
// library, so a batch run without a window never does.
TEST(ValidatorLibrary, MapsNoGraphicalLibrary)
{
    VyxLibrary &lib = vyxLib();
    ASSERT_NE(lib.module, nullptr);
    const int32_t config = lib.VyxGetNewHandle(vyx::kHandleConfiguration);
    ASSERT_GE(config, 0);
    (void)checkDocument(static_cast<int32_t>(vyx::JobCode::ValidateHtml),
                        u"<!DOCTYPE html>\n<html><head><title>t</title></head><body>\n"
                        u"<p style=\"color: red\">x</p><script>var a = 1;</script>\n"
                        u"</body></html>\n");
    EXPECT_EQ(mappedGraphicalLibraries(), std::vector<std::string>{});
    EXPECT_EQ(lib.VyxFreeHandle(config, 0), 0);
}

// Asked for its options window where there is none to show (no window system, as in a batch
// run), the library fails the call cleanly and keeps the settings as they were.
TEST(ValidatorLibrary, TheOptionsWindowFailsCleanlyWithoutAWindow)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            VyxLibrary &lib = vyxLib();
            const int32_t config = lib.VyxGetNewHandle(vyx::kHandleConfiguration);
            const int32_t css = lib.VyxGetFlag(config, vyx::kCfgFlagsCssSyntax, 0x1);
            const int32_t result = lib.VyxOpenValidatorOptions(0, config, 4);
            const bool kept = lib.VyxGetFlag(config, vyx::kCfgFlagsCssSyntax, 0x1) == css;
            // The window's module was found and loaded: it was the missing window that failed.
            bool moduleLoaded = false;
            for (const std::string &name : mappedGraphicalLibraries()) {
                if (name.find("libvyxvalidatoroptions") != std::string::npos)
                    moduleLoaded = true;
            }
            std::_Exit(result < 0 && kept && moduleLoaded ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
