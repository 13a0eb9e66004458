/*
 * Tests the path a downloaded update takes: a name is taken from its URL, the installer's
 * signature is checked against the keys in the settings, and a recorded installer is offered and
 * then started or deleted. The fixture builds the program root, trusts one test key and works in
 * the real update folder. Fakes answer the dialogs and note the launches, so no installer runs. A
 * test places an installer with its .sig file, records it, scripts an answer, makes the offer and
 * then looks at launches, files and registry values.
 */
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/settingsregistry.h"
#include "app/startup/startup.h"
#include "app/update/autoupdateclass.h"
#include "app/update/updatelauncher.h"
#include "app/update/updatesignature.h"
#include "appfakes/scriptedpresenter.h"
#include "foundation/qvregistryexw.h"
#include "platform/utf.h"
#include "support/updatesigning.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records the installers it is asked to start; never runs anything.
class RecordingUpdateLauncher : public UpdateLauncher
{
public:
    // The size is read through the descriptor and not the path, so a test can tell that the
    // descriptor handed over is open on the installer itself.
    bool launch(int installerFd, const std::string &path,
                const std::vector<std::string> &arguments) override
    {
        struct stat info = {};
        (void)::fstat(installerFd, &info);
        launched.push_back(path);
        launchedSize = info.st_size;
        lastArguments = arguments;
        return true;
    }
    std::vector<std::string> launched;
    // Stays -1 until a launch is asked for; a failed fstat would leave 0 from the zeroed struct.
    int64_t launchedSize = -1;
    std::vector<std::string> lastArguments;

private:
    // Declared last, so registration begins once the fields above exist and ends before they are
    // destroyed.
    ScopedServiceRegistration<UpdateLauncher> m_registration{this};
};

// The temporary stream closes at the end of the statement, so the bytes are in the file when this
// returns.
void writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Uses lstat, so a link counts as existing even when its target is gone.
bool exists(const std::string &path)
{
    struct stat info = {};
    return ::lstat(path.c_str(), &info) == 0;
}

class AutoUpdateTest : public testing::Test
{
protected:
    // The root comes first because the settings are reached through it. If the folder is refused,
    // the fatal assertion keeps the test body from running.
    void SetUp() override
    {
        m_root = std::make_unique<prgclass>();
        prg->interfaceSettings->UpdateSigningKeys = StrStoreW(utf8ToUtf16(key.publicKeyBase64()));
        StrStoreW updates;
        ASSERT_TRUE(updateDownloadFolder(updates));
        folder = utf16ToUtf8(updates.view());
    }
    // Recorded values and files go while the program root still exists, and the root is released
    // last. The error code overload keeps a failed removal from throwing.
    void TearDown() override
    {
        deleteDownloadedUpdate(nullptr, 0);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        m_root.reset();
    }
    // An installer and its signature in the update folder; returns the installer's path.
    std::string placeInstaller(const std::string &name, const std::string &bytes,
                               const std::string &signature)
    {
        const std::string path = folder + "/" + name;
        // Removing first matters when the path is a link: opening it for writing would follow it
        // and overwrite the target.
        std::filesystem::remove(path);
        writeFile(path, bytes);
        writeFile(path + ".sig", signature);
        return path;
    }
    // A fatal assertion here leaves this helper but not the calling test, which goes on with the
    // failure recorded.
    void registerWaiting(const std::string &path, int version)
    {
        ASSERT_TRUE(registerDownloadedUpdate(StrStoreW(utf8ToUtf16(path)), version));
    }
    // True if either value is left, so a pair that was only half cleared still shows up.
    bool valuesExist()
    {
        QvRegistryExW &registry = sharedRegistry();
        registry.reset(false);
        const bool found = registry.openKey(interfaceclass::kProductKey, true) &&
                           (registry.valueExists(kAutoUpdateFilenameValue) ||
                            registry.valueExists(kAutoUpdateVersionValue));
        registry.closeKey();
        return found;
    }

    TestSigningKey key;
    std::string folder;
    ScriptedPresenter presenter;
    RecordingUpdateLauncher launcher;

private:
    std::unique_ptr<prgclass> m_root;
};

const std::string kInstaller = "#!/bin/sh\necho installing\n";

} // namespace

TEST(AutoUpdateNames, OnlyPlainNamesAreKept)
{
    struct Case
    {
        const char16_t *url;
        const char16_t *segment;
        bool plain;
    };
    // Slashes after ? or # do not count: setup_1+2.run?x=a/b#frag gives setup_1+2.run. Characters
    // such as a space come back percent-encoded, and a segment holding a % is not plain, so an
    // encoded slash cannot slip a path into the name.
    const Case cases[] = {
        {u"https://u.example/dl/setup-15.05.run", u"setup-15.05.run", true},
        {u"https://u.example/dl/setup_1+2.run?x=a/b#frag", u"setup_1+2.run", true},
        {u"https://u.example/dl/setup.run#part/two", u"setup.run", true},
        {u"https://u.example/dl/..", u"..", false},
        {u"https://u.example/dl/.", u".", false},
        {u"https://u.example/dl/", u"", false},
        {u"https://u.example/dl/-rf", u"-rf", false},
        {u"https://u.example/dl/a%2F..%2Fb", u"a%2F..%2Fb", false},
        {u"https://u.example/dl/set up.run", u"set%20up.run", false},
        {u"https://u.example/dl/\u00e9t\u00e9.run", u"%C3%A9t%C3%A9.run", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.url));
        const StrStoreW segment = lastUrlSegment(StrStoreW(c.url));
        EXPECT_EQ(segment.view(), std::u16string_view(c.segment));
        EXPECT_EQ(isPlainInstallerName(segment.view()), c.plain);
    }
}

TEST(AutoUpdateKeys, SettingHoldsBase64Keys)
{
    TestSigningKey first;
    TestSigningKey second;
    // Two real keys stand among mixed separators and three entries to be skipped: a word, base64
    // text that decodes to just three bytes, and characters outside the base64 alphabet. A bad
    // entry must not stop the keys after it from being read.
    const std::string text = first.publicKeyBase64() + " ,; not-a-key\n" +
                             second.publicKeyBase64() + ";AAAA;" +
                             std::string(44, '!');
    const std::vector<UpdateSigningKey> keys =
        parseUpdateSigningKeys(StrStoreW(utf8ToUtf16(text)));
    EXPECT_EQ(keys.size(), 2u);
    EXPECT_TRUE(parseUpdateSigningKeys(StrStoreW(u"")).empty());
}

TEST_F(AutoUpdateTest, SignatureDecidesWhatIsInstalled)
{
    TestSigningKey stranger;
    std::string changed = kInstaller;
    // Turns the b of /bin into c, so the length stays the same and only the content differs from
    // what was signed.
    changed[3] ^= 1;
    struct Case
    {
        const char *name;
        std::string bytes;
        std::string signature;
        bool valid;
    };
    // The garbage signature has 64 characters, so its content fails it and not its length; the
    // next two are one short and one over. An empty installer is refused although its signature is
    // genuine.
    const Case cases[] = {
        {"signed", kInstaller, key.sign(kInstaller), true},
        {"a byte changed", changed, key.sign(kInstaller), false},
        {"another key", kInstaller, stranger.sign(kInstaller), false},
        {"garbage signature", kInstaller, std::string(64, 'x'), false},
        {"short signature", kInstaller, key.sign(kInstaller).substr(0, 63), false},
        {"long signature", kInstaller, key.sign(kInstaller) + "x", false},
        {"empty installer", "", key.sign(""), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = placeInstaller("setup.run", c.bytes, c.signature);
        EXPECT_EQ(verifyFileSignature(StrStoreW(utf8ToUtf16(path))), c.valid);
    }
    // A missing signature, and an installer that is a link to a signed file.
    std::string path = placeInstaller("setup.run", kInstaller, key.sign(kInstaller));
    std::filesystem::remove(path + ".sig");
    EXPECT_FALSE(verifyFileSignature(StrStoreW(utf8ToUtf16(path))));
    const std::string real = placeInstaller("real.run", kInstaller, key.sign(kInstaller));
    std::filesystem::remove(path);
    std::filesystem::create_symlink(real, path);
    // The signature was removed above, so it is written again; otherwise its absence would explain
    // the refusal and the link would go untested.
    writeFile(path + ".sig", key.sign(kInstaller));
    EXPECT_FALSE(verifyFileSignature(StrStoreW(utf8ToUtf16(path))));
    // Without a trusted key nothing passes.
    prg->interfaceSettings->UpdateSigningKeys = StrStoreW(u"");
    // real.run and its signature are unchanged since they were placed, so the missing key alone
    // decides this.
    EXPECT_FALSE(verifyFileSignature(StrStoreW(utf8ToUtf16(real))));
}

TEST_F(AutoUpdateTest, WaitingUpdateIsOfferedAtStartAndStartedOnce)
{
    const std::string path = placeInstaller("setup.run", kInstaller, key.sign(kInstaller));
    // One above 150401, the highest version the next test treats as not newer, so this update
    // qualifies for an offer.
    registerWaiting(path, 150402);
    presenter.answer(IDYES);
    EXPECT_TRUE(OfferWaitingUpdateAtStart());
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].title, QStringLiteral("Update Now?"));
    EXPECT_EQ(presenter.dialogs[0].instruction,
              QStringLiteral("A previously downloaded update is waiting to be installed. "
                             "Install it now?"));
    EXPECT_EQ(ScriptedPresenter::captions(presenter.dialogs[0]).contains("Delete Update"), true);
    ASSERT_EQ(launcher.launched, std::vector<std::string>{path});
    // The launcher's descriptor must show all 26 bytes of the script.
    EXPECT_EQ(launcher.launchedSize, static_cast<int64_t>(kInstaller.size()));
    EXPECT_EQ(launcher.lastArguments, kInstallerArguments);
}

TEST_F(AutoUpdateTest, StartDeletesWhatCannotBeOffered)
{
    struct Case
    {
        const char *name;
        int version;
        bool signedByKey;
        int answer;
        bool keptAfter;
    };
    // Only a declined update survives, to be offered again. With version 150401 the comparison
    // with 150401 is false, so no dialog appears and the files and values go. Answer 100 is the
    // Delete Update button.
    const Case cases[] = {
        {"not newer", 150401, true, IDYES, false},
        {"tampered", 150402, false, IDYES, false},
        {"declined", 150402, true, IDNO, true},
        {"Delete Update", 150402, true, 100, false},
    };
    TestSigningKey stranger;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        presenter.dialogs.clear();
        const std::string path = placeInstaller(
            "setup.run", kInstaller, (c.signedByKey ? key : stranger).sign(kInstaller));
        registerWaiting(path, c.version);
        const bool offered = c.signedByKey && c.version > 150401;
        // An answer is scripted only when a dialog is expected; an unused one could be taken by
        // the next case.
        if (offered)
            presenter.answer(c.answer);
        EXPECT_FALSE(OfferWaitingUpdateAtStart());
        EXPECT_TRUE(launcher.launched.empty());
        // Installer, signature and registry values must stay or go together.
        EXPECT_EQ(exists(path), c.keptAfter);
        EXPECT_EQ(exists(path + ".sig"), c.keptAfter);
        EXPECT_EQ(valuesExist(), c.keptAfter);
        EXPECT_EQ(presenter.dialogs.size(), offered ? 1u : 0u);
    }
    // A recorded installer that is gone only loses its values.
    registerWaiting(folder + "/gone.run", 150500);
    EXPECT_FALSE(OfferWaitingUpdateAtStart());
    EXPECT_FALSE(valuesExist());
}

// The file tested is the file started: swapping the installer after the offer's test, before
// the start, is caught by the test made on the opened file.
TEST_F(AutoUpdateTest, InstallerSwappedBeforeTheStartIsNotStarted)
{
    const std::string path = placeInstaller("setup.run", kInstaller, key.sign(kInstaller));
    createAutoUpdate(utf8ToUtf16(path).c_str(), 150402);
    // Runs while the dialog is open. The .sig still belongs to the old bytes, so by the time Yes
    // is returned the pair no longer matches.
    presenter.whileShown = [&] { writeFile(path, "#!/bin/sh\necho other\n"); };
    presenter.answer(IDYES);
    EXPECT_FALSE(OfferUpdateInstall(4));
    EXPECT_TRUE(launcher.launched.empty());
}

TEST_F(AutoUpdateTest, FolderIsPrivate)
{
    struct stat info = {};
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask keeps the permission bits and drops the file type.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A folder others may enter is refused rather than used.
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    StrStoreW again;
    EXPECT_FALSE(updateDownloadFolder(again));
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
}
