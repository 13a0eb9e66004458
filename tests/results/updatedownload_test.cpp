/*
 * Runs the automatic update from the Help menu command to the start of the installer, against a
 * TLS server inside the test. The server's check reply announces an address, the program offers
 * it, fetches the installer and then its signature from the same path with .sig added, and
 * verifies the one with the other before it offers to install. Questions are answered from a
 * script and a recorder takes the place of the real launcher. The tests then look at the box
 * titles, the server's requests, the files on disk and the registry values. Answers must be queued
 * before the command runs, because the boxes come up while it works.
 */
#include "resultsfixture.h"

#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/settingsregistry.h"
#include "app/update/autoupdateclass.h"
#include "app/update/updatelauncher.h"
#include "foundation/qvregistryexw.h"
#include "mainwindow/actionid.h"
#include "mainwindow/commandrouter.h"
#include "mainwindow/mainstatusbar.h"
#include "platform/utf.h"
#include "results/updatecheck.h"
#include "results/updatedownload.h"
#include "support/eventwait.h"
#include "support/tempfolder.h"
#include "support/updatesigning.h"
#include "webserver/tlsreplyserver.h"

#include <QLabel>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Records the installers it is asked to start; never runs anything.
class RecordingUpdateLauncher : public UpdateLauncher
{
public:
    // Returning true tells the caller that the installer started, so the code after a successful
    // start runs too.
    bool launch(int, const std::string &path, const std::vector<std::string> &) override
    {
        launched.push_back(path);
        return true;
    }
    std::vector<std::string> launched;

private:
    // Registered through a member, the recorder is in place as soon as it is constructed. The list
    // above is declared first and therefore outlives the registration.
    ScopedServiceRegistration<UpdateLauncher> m_registration{this};
};

bool exists(const std::string &path)
{
    // lstat looks at the entry itself, so a symbolic link counts as present even when its target
    // is gone. With stat, a dangling link left behind would pass as deleted.
    struct stat info = {};
    return ::lstat(path.c_str(), &info) == 0;
}

std::string okReply(const std::string &body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// The padding takes the body past 300000 bytes. A TLS record holds at most 16384, so the download
// arrives in many pieces and has to be put together on disk.
const std::string kInstaller = "#!/bin/sh\necho installing 15.05\n" + std::string(300000, '#');
const QString kOfferTitle = QStringLiteral("Update Available");
const QString kCompleteTitle = QStringLiteral("Download Complete");

class UpdateDownloadRun : public ResultsWindowTest
{
protected:
    void SetUp() override
    {
        // The base goes first because it provides prg and the settings changed below.
        ResultsWindowTest::SetUp();
        interfaceclass &settings = *prg->interfaceSettings;
        // This bit is the automatic updates option; the check box in the offer clears it again.
        settings.Flags5 |= 0x400000;
        // The test server's certificate is checked against this CA file, and installers against
        // the public half of the fixture's key. A signature made with a different key must
        // therefore fail.
        settings.UpdateServerCAFile = StrStoreW(utf8ToUtf16(caFile));
        settings.UpdateSigningKeys = StrStoreW(utf8ToUtf16(key.publicKeyBase64()));
        assignQString(settings.UpdateServer, server.url());
        StrStoreW updates;
        ASSERT_TRUE(updateDownloadFolder(updates));
        folder = utf16ToUtf8(updates.view());
    }
    void TearDown() override
    {
        // Clears a waiting installer before the folder goes, so that the next test's check does
        // not begin by offering it. The error code overload keeps a failed removal from throwing
        // out of the teardown.
        deleteDownloadedUpdate(nullptr, 0);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        ResultsWindowTest::TearDown();
    }
    UpdateCheck &check() { return results->updateCheck(); }
    // The check's reply announces version 15.05 at this path of the server.
    void announce(const std::string &path, int version = 150500)
    {
        server.reply(okReply("AU_DNLOADURL=" + server.url().toStdString() + path +
                             "\r\nAU_VERSION=" + std::to_string(version) +
                             "\r\nAU_DESC=Faster checks\r\n"));
    }
    // An announcedLength other than the default makes the Content-Length header disagree with the
    // body, which is how the tests get truncated and overlong downloads.
    void serveInstaller(const std::string &bytes, const std::string &signature,
                        int64_t announcedLength = TlsReplyServer::kExactLength)
    {
        TlsReplyServer::Route installer;
        installer.body = bytes;
        installer.announcedLength = announcedLength;
        server.route("/dl/setup-15.05.run", installer);
        TlsReplyServer::Route sig;
        sig.body = signature;
        server.route("/dl/setup-15.05.run.sig", sig);
    }
    // Runs a check from the Help menu until the download is over (or was never started).
    void runCheckAndDownload()
    {
        // A failed ASSERT leaves only this helper, not the test that called it, so the caller's
        // expectations still run afterwards.
        ASSERT_TRUE(form->router().run(ActionId::HelpCheckVersion));
        // Both conditions are needed: the check itself can be over while the download it led to is
        // still going on.
        ASSERT_TRUE(runEventsUntil(
            [&] { return !check().state().running && !check().download().isDownloading(); }));
    }
    std::vector<QString> titles() const
    {
        std::vector<QString> all;
        for (const TaskDialogRequest &box : presenter.dialogs)
            all.push_back(box.title);
        return all;
    }
    QString statusText() const { return form->statusBarItems().StatusTextStatusBarLabel->text(); }
    bool valuesExist()
    {
        // The registry object is shared, so a key left open by other code is closed first, and
        // this one is closed again before returning.
        QvRegistryExW &registry = sharedRegistry();
        registry.closeKey();
        const bool found = registry.openKey(interfaceclass::kProductKey, true) &&
                           registry.valueExists(kAutoUpdateFilenameValue);
        registry.closeKey();
        return found;
    }
    std::string installerPath() const { return folder + "/setup-15.05.run"; }

    TempFolder temp;
    // The order of these members matters: the path comes from temp and the server is constructed
    // with the path.
    std::string caFile = temp.file("ca.pem");
    TlsReplyServer server{"127.0.0.1", caFile};
    TestSigningKey key;
    RecordingUpdateLauncher launcher;
    std::string folder;
};

} // namespace

TEST_F(UpdateDownloadRun, AnnouncedUpdateIsDownloadedVerifiedAndStarted)
{
    announce("/dl/setup-15.05.run");
    serveInstaller(kInstaller, key.sign(kInstaller));
    presenter.answer(IDYES); // download it
    presenter.answer(IDYES); // install it
    runCheckAndDownload();
    ASSERT_EQ(titles(), (std::vector<QString>{kOfferTitle, kCompleteTitle}));
    const TaskDialogRequest &offer = presenter.dialogs[0];
    EXPECT_EQ(offer.instruction, QStringLiteral("A free update is available. Download it now?"));
    EXPECT_EQ(offer.content, QStringLiteral("Faster checks"));
    EXPECT_EQ(offer.verificationText, QStringLiteral("Disable automatic updates"));
    EXPECT_FALSE(offer.liveLinks);
    EXPECT_EQ(launcher.launched, std::vector<std::string>{installerPath()});
    EXPECT_EQ(TempFolder::read(installerPath()), kInstaller);
    EXPECT_TRUE(valuesExist());
    EXPECT_NE(prg->interfaceSettings->Flags5 & 0x2u, 0u);

    // One request each for the check, the installer and the signature, in that order. Comparing
    // rfind at position 0 with 0 tests how a request starts.
    const std::vector<std::string> seen = server.requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].rfind("GET /dl/setup-15.05.run HTTP/1.1", 0), 0u);
    EXPECT_NE(seen[1].find("User-Agent: Tessaline Auto Updater"), std::string::npos);
    EXPECT_EQ(seen[2].rfind("GET /dl/setup-15.05.run.sig HTTP/1.1", 0), 0u);
}

// Whatever goes wrong between the offer and the install, the installer, its signature and
// the registry values are gone and nothing is started.
TEST_F(UpdateDownloadRun, BadDownloadsLeaveNothingBehind)
{
    TestSigningKey stranger;
    std::string changed = kInstaller;
    // Flips a single bit, so the length stays right and only the signature can tell the
    // difference.
    changed[100] ^= 1;
    struct Case
    {
        const char *name;
        std::string bytes;
        std::string signature;
        int64_t announcedLength;
        QString failureStatus; // the status text at the end; empty: the download went through
    };
    const QString downloaded;
    const QString failed = QStringLiteral("Update download failed (");
    const QString notFound = QStringLiteral("Update download failed (HTTP status code 404).");
    const int64_t exact = TlsReplyServer::kExactLength;
    const auto size = static_cast<int64_t>(kInstaller.size());
    // In the first four cases the transfer itself succeeds and the verification rejects the file,
    // so no failure status is expected. For the overlong body the signature covers the four extra
    // bytes, but Content-Length leaves them out. The truncated body promises 1000 bytes more than
    // it sends, so that transfer fails.
    const Case cases[] = {
        {"a byte changed", changed, key.sign(kInstaller), exact, downloaded},
        {"another key", kInstaller, stranger.sign(kInstaller), exact, downloaded},
        {"garbage signature", kInstaller, "not a signature", exact, downloaded},
        {"more bytes than announced", kInstaller + "tail", key.sign(kInstaller + "tail"), size,
         downloaded},
        {"truncated body", kInstaller, key.sign(kInstaller), size + 1000, failed},
        {"no signature", kInstaller, "", exact, notFound},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        presenter.dialogs.clear();
        announce("/dl/setup-15.05.run");
        serveInstaller(c.bytes, c.signature, c.announcedLength);
        // This has to come after serveInstaller, which has just set up the same path with an empty
        // body and would otherwise replace the 404.
        if (c.signature.empty()) {
            TlsReplyServer::Route missing;
            missing.status = 404;
            server.route("/dl/setup-15.05.run.sig", missing);
        }
        presenter.answer(IDYES); // an install offer, should one come, is not taken
        runCheckAndDownload();
        // A single title proves that no install offer followed. It also shows that the previous
        // case left nothing waiting, since that would have been offered first.
        EXPECT_EQ(titles(), std::vector<QString>{kOfferTitle});
        EXPECT_TRUE(launcher.launched.empty());
        EXPECT_FALSE(exists(installerPath()));
        EXPECT_FALSE(exists(installerPath() + ".sig"));
        EXPECT_FALSE(valuesExist());
        if (!c.failureStatus.isEmpty()) {
            EXPECT_TRUE(statusText().startsWith(c.failureStatus)) << statusText().toStdString();
        }
    }
}

TEST_F(UpdateDownloadRun, VersionRulesAndTheCheckBox)
{
    // Not newer than this program: dropped without a question.
    prg->interfaceSettings->Flags5 |= 0x2;
    announce("/dl/setup-15.05.run", 150401);
    runCheckAndDownload();
    EXPECT_TRUE(presenter.dialogs.empty());
    EXPECT_FALSE(check().announcedUpdate().has_value());
    // The run that drops the announcement also clears this bit, which was set by hand at the
    // start; a successful start of an installer leaves it set.
    EXPECT_EQ(prg->interfaceSettings->Flags5 & 0x2u, 0u);
    // Older than any version that announces updates: left alone.
    announce("/dl/setup-15.05.run", 149900);
    runCheckAndDownload();
    EXPECT_TRUE(presenter.dialogs.empty());
    EXPECT_TRUE(check().announcedUpdate().has_value());
    // "Disable automatic updates" ticked and No: the option goes off, nothing is fetched.
    announce("/dl/setup-15.05.run");
    // This step comes last because it switches off the option the earlier ones rely on. The second
    // argument is the state of the check box when the box closes.
    presenter.answer(IDNO, true);
    runCheckAndDownload();
    EXPECT_EQ(titles(), std::vector<QString>{kOfferTitle});
    EXPECT_EQ(prg->interfaceSettings->Flags5 & 0x400000u, 0u);
    EXPECT_EQ(prg->pendingUpdate.get(), nullptr);
    // Three runs, three check requests: none of the announcements led to a download.
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(UpdateDownloadRun, UnsafeNamesAndLinksAreNotFollowed)
{
    // A name that is not a plain file name: Yes drops the update, nothing is fetched.
    announce("/dl/..");
    presenter.answer(IDYES);
    runCheckAndDownload();
    EXPECT_EQ(titles(), std::vector<QString>{kOfferTitle});
    EXPECT_EQ(prg->pendingUpdate.get(), nullptr);
    EXPECT_EQ(server.requests().size(), 1u);

    // A link planted at the installer's place is removed, never written through.
    const std::string victim = temp.write("victim", "keep me");
    // If the download were written through the link, the victim file would hold the installer. The
    // two reads further down therefore belong together: the victim is unchanged and the
    // installer's path has the full content.
    std::filesystem::create_symlink(victim, installerPath());
    presenter.dialogs.clear();
    announce("/dl/setup-15.05.run");
    serveInstaller(kInstaller, key.sign(kInstaller));
    presenter.answer(IDYES);
    presenter.answer(IDNO); // not now: the installer stays for later
    runCheckAndDownload();
    EXPECT_EQ(titles(), (std::vector<QString>{kOfferTitle, kCompleteTitle}));
    EXPECT_EQ(TempFolder::read(victim), "keep me");
    EXPECT_EQ(TempFolder::read(installerPath()), kInstaller);
    EXPECT_TRUE(valuesExist());
    EXPECT_TRUE(launcher.launched.empty());

    // Before the next check the waiting installer is offered again.
    presenter.dialogs.clear();
    presenter.answer(IDYES);
    // There is no wait here, since the question about the waiting installer is asked and answered
    // inside the command, before it returns.
    ASSERT_TRUE(form->router().run(ActionId::HelpCheckVersion));
    EXPECT_EQ(titles(), std::vector<QString>{QStringLiteral("Update Now?")});
    EXPECT_EQ(launcher.launched, std::vector<std::string>{installerPath()});
}

TEST_F(UpdateDownloadRun, ProgressShowsAndChecksWaitWhileDownloading)
{
    announce("/dl/setup-15.05.run");
    TlsReplyServer::Route stalled;
    stalled.body = std::string(5000, 'x');
    // The server stops after 1234 of 5000 bytes, which holds the download at a known point. With
    // 1000 bytes to the kilobyte, the status must settle at 1.23/5.00 kB.
    stalled.stallAfter = 1234;
    server.route("/dl/setup-15.05.run", stalled);
    presenter.answer(IDYES);
    ASSERT_TRUE(form->router().run(ActionId::HelpCheckVersion));
    ASSERT_TRUE(runEventsUntil([&] {
        return statusText() == QStringLiteral("Downloading software update (1.23/5.00 kB).");
    })) << statusText().toStdString();
    // A check asked for now only changes the status text. The server has still seen just two
    // requests, the first check and the unfinished installer.
    check().CheckForUpdates(UpdateCheckSender::HelpMenu, 0);
    EXPECT_EQ(statusText(), QStringLiteral("A software update is currently downloading."));
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST(UpdateDownloadText, ProgressInKilobytes)
{
    struct Case
    {
        int64_t received;
        int64_t total;
        const char16_t *text;
    };
    // A total of 0 or -1 is unknown and leaves out the part after the slash. Values are rounded to
    // two decimals, so 1235 bytes show as 1.24, and they stay in kilobytes however large they get.
    const Case cases[] = {
        {0, -1, u"Downloading software update (0.00 kB)."},
        {1234, 5000, u"Downloading software update (1.23/5.00 kB)."},
        {1235, 0, u"Downloading software update (1.24 kB)."},
        {1073741824, 1073741824, u"Downloading software update (1073741.82/1073741.82 kB)."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UpdateDownload::progressText(c.received, c.total).view(),
                  std::u16string_view(c.text));
}
