/*
 * Takes an announced update from the user's answer to an installer and its signature on disk, with
 * the pending update in prg as the record that both transfers work from. offerAfterCheck decides
 * and asks, startDownload clears old files and requests the installer, and requestDone first
 * requests the signature, then records the result and calls the install offer. Each transfer
 * reports through its own events object, which writes the counters that a timer turns into status
 * text. The client pointer doubles as the busy mark, so startRequest and requestDone both go
 * through freeClient.
 */
#include "results/updatedownload.h"

#include "app/bridge/validatorcalls.h"
#include "app/prgclass.h"
#include "app/services/mainwindowservices.h"
#include "app/settings/interfaceclass.h"
#include "app/startup/startup.h"
#include "app/ui/qvtdinfo.h"
#include "app/ui/taskmessagebox.h"
#include "app/update/autoupdateclass.h"
#include "app/update/updatesignature.h"
#include "model/httpsettings.h"
#include "model/httptransfer.h"
#include "platform/formatter.h"
#include "platform/utf.h"

#include <QTimer>

#include <unistd.h>

namespace {

// Interface Flags5.
constexpr uint32_t kFlags5FreeUpdate = 0x2;
// Cleared in offerAfterCheck when the user ticks the box that disables automatic updates.
constexpr uint32_t kFlags5AutoUpdate = 0x400000;
// ShowStatusText flags.
constexpr uint32_t kNoticeStatus = 8;
constexpr uint32_t kFailureStatus = 18;

void showStatus(const char16_t *text, uint32_t flags)
{
    if (MainWindowServices *window = mainWindowServices())
        window->ShowStatusText(text, flags);
}

void removeFile(const StrStoreW &path)
{
    // The result of unlink is ignored, since a file that is not there is already the wanted state.
    if (!path.isEmpty())
        (void)::unlink(utf16ToUtf8(path.view()).c_str());
}

// The pending update of the program, replaced by a fresh one for the announcement.
AutoUpdateClass &adoptAnnouncement(const AnnouncedUpdate &announced)
{
    auto update = std::make_unique<AutoUpdateClass>();
    update->downloadUrl = announced.downloadUrl;
    update->version = announced.version;
    update->description = announced.description;
    prg->pendingUpdate.adopt(update.release());
    return *prg->pendingUpdate.get();
}

} // namespace

// Passes the callbacks of one transfer to the UpdateDownload, whose private counters it writes as
// a friend. startRequest makes a new one for each request.
class UpdateDownloadEvents : public HttpTransferEvents
{
public:
    explicit UpdateDownloadEvents(UpdateDownload &download) : m_download(download) {}
    void httpHeaderEnd(HttpTransfer &) override
    {
        // Counting starts over here, and -1 keeps a total out of the progress text until one is
        // reported.
        m_download.m_received = 0;
        m_download.m_total = -1;
    }
    void httpProgress(HttpTransfer &, int64_t received, int64_t total) override
    {
        m_download.m_received = received;
        m_download.m_total = total;
    }
    void httpRequestDone(HttpTransfer &client, int errorCode) override
    {
        // A client given up by freeClient lives on until the event loop deletes it. This test
        // drops a late report from it, which would otherwise end the request that took its place.
        if (&client == m_download.m_client.get())
            m_download.requestDone(errorCode);
    }

private:
    UpdateDownload &m_download; // owns the client that owns these events
};

UpdateDownload::UpdateDownload(QWidget *mainWindow) : m_mainWindow(mainWindow)
{
}

UpdateDownload::~UpdateDownload()
{
    // A download cut short by the end of the program leaves no half file behind.
    if (m_client && prg != nullptr && prg->pendingUpdate) {
        // A live client means that one of the two files is unfinished, so both go. Without a
        // client this branch is not entered and a finished pair stays.
        AutoUpdateClass &update = *prg->pendingUpdate.get();
        m_client->abort();
        removeFile(update.installerPath);
        removeFile(updateSignaturePath(update.installerPath));
    }
}

void UpdateDownload::offerAfterCheck(std::optional<AnnouncedUpdate> &announced)
{
    interfaceclass *settings = prg != nullptr ? prg->interfaceSettings : nullptr;
    if (settings == nullptr)
        return;
    AutoUpdateClass *pending = prg->pendingUpdate.get();
    const bool waiting = pending != nullptr && (pending->flags & AutoUpdateClass::kDownloaded);
    // Nothing announced, nothing downloaded and nothing on the way: there is no free update to
    // mark.
    if (!announced && !waiting && !isDownloading()) {
        settings->Flags5 &= ~kFlags5FreeUpdate;
        return;
    }
    // The test for an empty announcement must stay ahead of the two that dereference it. These
    // cases leave announced as it is, while the later ones reset it.
    if (isDownloading() || (pending != nullptr && pending->checkDownload()) || !announced ||
        announced->version < kOldestUpdateVersion || announced->downloadUrl.isEmpty())
        return;
    // An equal version is not newer: if the program's number were 500, an announced 500 would be
    // dropped and 501 would go on.
    if (announced->version <= kProgramUpdateVersion) {
        announced.reset();
        settings->Flags5 &= ~kFlags5FreeUpdate;
        return;
    }
    // Without a key to test its signature an installer could never be offered: nothing is
    // fetched.
    if (updateSigningKeys().empty()) {
        announced.reset();
        return;
    }
    const char16_t *question = u"A free update is available. Download it now?";
    showStatus(question, kNoticeStatus);
    QvTDInfo extras;
    extras.flags &= ~QvTDInfo::kLiveLinks; // the description is the server's text
    extras.SetInfoFooter(u"You can continue to use Tessaline while the update is downloaded.", 0);
    extras.verification().setString(u"Disable automatic updates");
    const int answer = TaskMessageBoxStr(m_mainWindow, announced->description,
                                         u"Update Available", MB_YESNO | MB_ICONQUESTION,
                                         question, &extras);
    // The tick counts whichever button closed the box, so a Yes can fetch this update and still
    // turn off automatic updates.
    if (extras.verificationState & 1)
        settings->Flags5 &= ~kFlags5AutoUpdate;
    // Adopted before the answer is looked at, because buildFilePath works on the pending update.
    // After a No or a failed path it is dropped again at the end.
    AutoUpdateClass &update = adoptAnnouncement(*announced);
    announced.reset();
    if (answer == IDYES && update.buildFilePath()) {
        settings->Flags5 |= kFlags5FreeUpdate;
        startDownload(update);
        return;
    }
    prg->pendingUpdate.reset();
}

void UpdateDownload::startDownload(AutoUpdateClass &update)
{
    // A leftover of an earlier run goes first: the new file is made only where none exists.
    removeFile(update.installerPath);
    removeFile(updateSignaturePath(update.installerPath));
    if (!startRequest(Stage::Installer, update)) {
        freeClient();
        prg->pendingUpdate.reset();
        return;
    }
    showStatus(u"Downloading software update now.", kNoticeStatus);
    // The timer runs on through the signature stage and is dropped by requestDone or
    // downloadFailed.
    m_progressTimer = std::make_unique<QTimer>();
    m_progressTimer->setInterval(kProgressMilliseconds);
    connect(m_progressTimer.get(), &QTimer::timeout, this, [this] { UpdateDownloadProgress(); });
    m_progressTimer->start();
}

// Both stages share this setup and differ only in address, target file and size limit. After false
// the caller must call freeClient, because m_client is already set and isDownloading would stay
// true.
bool UpdateDownload::startRequest(Stage stage, AutoUpdateClass &update)
{
    freeClient();
    m_stage = stage;
    m_received = 0;
    m_total = -1;
    m_client = std::make_unique<HttpTransfer>(std::make_unique<UpdateDownloadEvents>(*this));
    HttpRequestSettings &request = m_client->settings();
    request.url = update.downloadUrl;
    StrStoreW target = update.installerPath;
    request.maxBodyBytes = kMaxInstallerBytes;
    if (stage == Stage::Signature) {
        // The suffix goes on the end of the whole address, so one ending in setup.run asks for
        // setup.run.sig.
        request.url.append(u".sig");
        target = updateSignaturePath(update.installerPath);
        request.maxBodyBytes = kMaxSignatureBytes;
    }
    request.agent.setString(u"Tessaline Auto Updater");
    request.httpsOnly = true;
    request.caFile = prg->interfaceSettings->UpdateServerCAFile;
    setHttpProxy(m_client.get(), editorConfigHandle());
    StrStoreW error;
    // CreateNew relies on startDownload having removed both old files. If the file cannot be
    // opened, no request is sent.
    return m_client->openReceiveFile(target, error, HttpTransfer::ReceiveFile::CreateNew) &&
           m_client->get();
}

void UpdateDownload::requestDone(int errorCode)
{
    AutoUpdateClass *update = prg != nullptr ? prg->pendingUpdate.get() : nullptr;
    // Status and reason are read and the file is closed before freeClient, which empties m_client.
    const int status = m_client->statusCode();
    StrStoreW reason = m_client->reasonPhrase();
    m_client->closeReceiveStream();
    freeClient();
    if (update == nullptr) {
        m_progressTimer.reset();
        return;
    }
    // With errorCode 0, a status of 200 to 299 passes and 404 ends in "(HTTP status code 404)."; a
    // transfer error shows the reason phrase instead.
    if (errorCode != 0 || status < 200 || status >= 300) {
        StrStoreW text(u"Update download failed (");
        if (errorCode != 0 || status < 0) {
            text.append(reason);
        } else {
            text.append(u"HTTP status code ");
            text.appendInt(status);
        }
        text.append(u").");
        downloadFailed(text);
        return;
    }
    // The installer alone is not recorded yet; that waits until the signature request has
    // succeeded too.
    if (m_stage == Stage::Installer) {
        if (!startRequest(Stage::Signature, *update)) {
            freeClient();
            downloadFailed(StrStoreW(u"Update download failed (the signature could not be "
                                     u"requested)."));
        }
        return;
    }
    m_progressTimer.reset();
    update->flags &= ~AutoUpdateClass::kDownloading;
    update->setActive(true);
    if (!registerDownloadedUpdate(update->installerPath, update->version)) {
        downloadFailed(StrStoreW(u"Update download failed (it could not be recorded)."));
        return;
    }
    showStatus(u"Software update downloaded.", kNoticeStatus);
    (void)OfferUpdateInstall(1);
}

void UpdateDownload::downloadFailed(const StrStoreW &reason)
{
    // The timer goes first, so no later tick writes progress over the failure text.
    m_progressTimer.reset();
    showStatus(reason.getString(), kFailureStatus);
    if (AutoUpdateClass *update = prg->pendingUpdate.get()) {
        // The path is read for the deletion before reset is called on the update that holds it.
        deleteDownloadedUpdate(update->installerPath.getString(), 0);
        update->reset();
    }
}

void UpdateDownload::UpdateDownloadProgress()
{
    // startRequest sets the counters back to 0 for the signature, which would look like the
    // installer starting over, so that stage shows nothing.
    if (isDownloading() && m_stage == Stage::Installer)
        showStatus(progressText(m_received, m_total).getString(), 0);
}

StrStoreW UpdateDownload::progressText(int64_t received, int64_t total)
{
    // A kB is 1000 bytes here: 12340 of 56780 gives 12.34/56.78, and a total of 0 or less leaves
    // out the slash and what follows it.
    StrStoreW text(u"Downloading software update (");
    text.append(formatFixed(static_cast<double>(received) * 0.001, 2));
    if (total > 0) {
        text.appendChar(u'/');
        text.append(formatFixed(static_cast<double>(total) * 0.001, 2));
    }
    text.append(u" kB).");
    return text;
}

void UpdateDownload::freeClient()
{
    // release sets m_client to null at once, so isDownloading is false and a new request may start
    // while the old object still waits for its deletion.
    if (m_client && !m_client->isReady())
        m_client->abort();
    // The client may be reporting right now: it goes from the event loop.
    if (HttpTransfer *client = m_client.release())
        client->deleteLater();
}
