/*
 * Runs two HTTP checks against the configured update server and turns their replies into boxes,
 * status texts and a possible download. The full check goes from CheckForUpdates() through the
 * client's events object to requestDone(), which hands the collected bytes to the reply parser; a
 * single-shot timer ends a check that gave no usable reply. The quick check reads a short notice,
 * stores the free-update bit in the settings and may start a quiet full check. The running flag
 * admits one full check at a time, and a client is matched by pointer before its report counts.
 */
#include "results/updatecheck.h"

#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/services/desktoplauncher.h"
#include "app/services/mainwindowservices.h"
#include "app/settings/interfaceclass.h"
#include "app/startup/startup.h"
#include "app/ui/qvtdinfo.h"
#include "app/ui/taskmessagebox.h"
#include "app/update/autoupdateclass.h"
#include "app/volatileclass.h"
#include "mainwindow/quickupdatecheck.h"
#include "model/httpsettings.h"
#include "model/httptransfer.h"
#include "results/updatedownload.h"
#include "validator/vyx_api.h"

#include <QApplication>
#include <QDate>
#include <QPointer>
#include <QWidget>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace {

constexpr char16_t kFailedCaption[] = u"Tessaline: Update Check Failed";
constexpr char16_t kFailedInstruction[] = u"A problem occurred performing the update check.";
// ShowStatusText flags of the check's texts.
constexpr uint32_t kRefusalStatus = 56;
constexpr uint32_t kCheckingStatus = 40;
constexpr uint32_t kCompleteStatus = 8;
constexpr int32_t kLibraryReplyInteger = 16017;
constexpr int32_t kCfgVersionText = 7001;
// Interface Flags5: the quick check said a free update is available.
constexpr uint32_t kFlags5FreeUpdate = 0x2;

void showStatus(const char16_t *text, uint32_t flags)
{
    if (MainWindowServices *window = mainWindowServices())
        window->ShowStatusText(text, flags);
}

interfaceclass *interfaceSettings()
{
    return prg != nullptr ? prg->interfaceSettings : nullptr;
}

// The boxes and addresses of a reply, shown for real.
class ProgramReplyHost : public UpdateReplyHost
{
public:
    explicit ProgramReplyHost(QWidget *mainWindow) : m_mainWindow(mainWindow) {}

    int showBox(Box kind, const StrStoreW &text, QvTDInfo &extras) override
    {
        switch (kind) {
        case Box::Information:
            return TaskMessageBox(m_mainWindow, text.getString(),
                                  u"Tessaline: Update Check Information Message",
                                  MB_ICONINFORMATION, u"Information...", &extras);
        case Box::Error:
            return TaskMessageBox(m_mainWindow, text.getString(),
                                  u"Tessaline: Update Check Error Message", MB_ICONERROR,
                                  u"Error!", &extras);
        case Box::Question:
            break;
        }
        return TaskMessageBox(m_mainWindow, text.getString(), u"Tessaline: Update Check Question",
                              MB_YESNO | MB_ICONQUESTION, u"Question...", &extras);
    }
    void openAddress(const StrStoreW &address) override
    {
        if (vyxFn.VyxDisplayHelpW != nullptr) {
            QWidget *owner = QApplication::activeWindow();
            (void)vyxFn.VyxDisplayHelpW(owner ? static_cast<intptr_t>(owner->winId()) : 0,
                                        vyx::kHelpOpenAddress, address.getString(), 0);
            return;
        }
        (void)desktopLauncher().openUrl(QUrl(toQString(address)));
    }
    // The :: below is needed: inside the class the bare name finds this member first and not the
    // free function above.
    void showStatus(const StrStoreW &text, uint32_t flags) override
    {
        ::showStatus(text.getString(), flags);
    }
    void replyStarted() override
    {
        if (vyxFn.VyxSetInteger3 != nullptr)
            (void)vyxFn.VyxSetInteger3(kLibraryReplyInteger, 16);
    }

private:
    QWidget *m_mainWindow; // not owned
};

} // namespace

// freeClient() empties m_client before the old client is destroyed, so the pointer test below
// fails for a client that was dropped, and its late report cannot end a newer check.
class UpdateCheckEvents : public HttpTransferEvents
{
public:
    explicit UpdateCheckEvents(UpdateCheck &check) : m_check(check) {}
    void httpRequestDone(HttpTransfer &client, int errorCode) override
    {
        // A client given up on (time-out, a new check) may still report its end.
        if (&client == m_check.m_client.get())
            m_check.requestDone(errorCode);
    }

private:
    UpdateCheck &m_check; // owns the client that owns these events
};

class QuickCheckEvents : public HttpTransferEvents
{
public:
    explicit QuickCheckEvents(UpdateCheck &check) : m_check(check) {}
    // Only the start of the reply is read; the rest is not waited for.
    void httpProgress(HttpTransfer &client, int64_t received, int64_t) override
    {
        // The reply can arrive in pieces, so the count may step past the limit: with 300 and then
        // 700 bytes received, the body is stopped at 700.
        if (received >= UpdateCheck::kQuickReplyLimit)
            client.stopBody();
    }
    void httpRequestDone(HttpTransfer &client, int errorCode) override
    {
        if (&client == m_check.m_quickClient.get())
            m_check.quickCheckDone(errorCode);
    }

private:
    UpdateCheck &m_check; // owns the client that owns these events
};

UpdateCheck::UpdateCheck(QWidget *mainWindow)
    : m_mainWindow(mainWindow), m_download(std::make_unique<UpdateDownload>(mainWindow))
{
}

// Defined here because the header only forward-declares HttpTransfer, QTimer and UpdateDownload,
// and unique_ptr needs the complete types to delete them.
UpdateCheck::~UpdateCheck() = default;

void UpdateCheck::CheckForUpdates(UpdateCheckSender sender, uint32_t flags)
{
    const bool quiet = flags & UpdateCheckFlags::kQuiet;
    // The refusals come before anything is changed, so a refused call leaves the current check,
    // its flags and its timer as they were. A quiet caller gets no text and cannot tell a refusal
    // from a start.
    if (m_state.running) {
        if (!quiet)
            showStatus(u"Already checking for updates.", kRefusalStatus);
        return;
    }
    if (m_download->isDownloading()) {
        if (!quiet)
            showStatus(u"A software update is currently downloading.", kRefusalStatus);
        return;
    }
    interfaceclass *settings = interfaceSettings();
    if (settings == nullptr || settings->UpdateServer.isEmpty()) {
        // No server is configured: say so rather than pretend to check.
        if (!quiet)
            showStatus(u"Checking for updates is not set up: no update server is configured.",
                       kRefusalStatus);
        return;
    }
    if (!quiet) {
        if (OfferUpdateInstall(4))
            return;
        showStatus(u"Checking for updates...", kCheckingStatus);
    }
    // Cleared first because the handle may be negative or the library function absent; the address
    // then carries an empty configuration version rather than the one from the previous check.
    m_state.configVersion.setString(u"");
    const int32_t config = editorConfigHandle();
    if (config >= 0 && vyxFn.VyxGetStringW != nullptr)
        if (const char16_t *version = vyxFn.VyxGetStringW(config, kCfgVersionText))
            m_state.configVersion.setString(version);

    // A verified installer already waiting needs no announcement.
    AutoUpdateClass *pending = prg->pendingUpdate.get();
    // prg needs no test here, as the settings were reached through it. With automatic update off,
    // or with a pending download that passes checkDownload(), updateCheckFlagWord() does not add
    // the automatic-update flag, without which the reply's announcements are ignored.
    const bool mayAnnounce =
        settings->isAutoUpdateEnabled() && (pending == nullptr || !pending->checkDownload());
    // The same word goes to the server in the address and is used again when the reply is read, so
    // it must not change while the check runs.
    m_state.flags = updateCheckFlagWord(flags, sender, mayAnnounce);
    m_state.running = true;

    // An earlier client may still be held, since requestDone() keeps it; it is let go before
    // m_reply is cleared and given to its successor.
    freeClient();
    m_reply.clear();
    m_client = std::make_unique<HttpTransfer>(std::make_unique<UpdateCheckEvents>(*this));
    HttpRequestSettings &request = m_client->settings();
    request.url = updateCheckUrl(settings->UpdateServer, m_state.configVersion, m_state.flags);
    request.agent.setString(u"Tessaline Update Check");
    request.httpsOnly = true;
    request.caFile = settings->UpdateServerCAFile;
    request.maxBodyBytes = kReplyLimit;
    setHttpProxy(m_client.get(), config);
    m_client->setReceiveBuffer(&m_reply);
    // The request could not be started. The text is built before freeClient() because it reads the
    // client's status and reason, and running stays true while the box is open, which refuses a
    // second check meanwhile.
    if (!m_client->get()) {
        StrStoreW text(u"Failed: ");
        text.appendInt(m_client->statusCode());
        text.appendChar(u' ');
        text.append(m_client->reasonPhrase());
        text.append(u"\n\nplease try again later and/or check your network connection and "
                    u"proxy settings.");
        QvTDInfo extras(QApplication::activeWindow());
        TaskMessageBoxStr(nullptr, text, kFailedCaption, MB_ICONERROR, kFailedInstruction,
                          &extras);
        freeClient();
        m_state.running = false;
        return;
    }
    // Replacing the timer also drops one left running by an earlier failed check, whose report is
    // then never shown.
    m_timeout = std::make_unique<QTimer>();
    m_timeout->setSingleShot(true);
    connect(m_timeout.get(), &QTimer::timeout, this, [this] { timedOut(); });
    m_timeout->start(m_timeoutMilliseconds);
}

// Success means no transfer error and a status from 200 to 299. For anything else the timer is
// left alone: a 404 after one second clears running at once, but the failure box appears only when
// the 20 seconds are up. The client is kept here, since it is in the middle of this call.
void UpdateCheck::requestDone(int errorCode)
{
    const int status = m_client ? m_client->statusCode() : -1;
    if (errorCode == 0 && status >= 200 && status < 300) {
        // The focused widget may be deleted while the boxes are open; QPointer then turns null and
        // the focus is not restored.
        QPointer<QWidget> focused = QApplication::focusWidget();
        // Stopped before any box opens: the nested event loops would otherwise let the timer fire
        // and report a failure for a reply that did arrive.
        m_timeout.reset();
        showStatus(u"Update check complete.", kCompleteStatus);
        // The boxes below run event loops of their own: the reply is taken first.
        const QByteArray reply = std::exchange(m_reply, QByteArray());
        ProgramReplyHost host(m_mainWindow);
        processUpdateCheckReply(host, QApplication::activeWindow(),
                                updateReplyLines(reply.constData(), reply.size()),
                                m_state.flags, m_announced);
        if (interfaceclass *settings = interfaceSettings(); settings && settings->isAutoUpdateEnabled())
            m_download->offerAfterCheck(m_announced);
        if (MainWindowServices *window = mainWindowServices())
            window->RefreshTitleAndView(0);
        if (focused)
            focused->setFocus();
    }
    // Any other outcome is reported by the time-out, which still runs.
    m_state.running = false;
}

void UpdateCheck::timedOut()
{
    // During shutdown no box is opened; running, the client and the timer keep their state.
    if (prg != nullptr && prg->runtime != nullptr && prg->runtime->shuttingDown)
        return;
    m_timeout.reset();
    freeClient();
    m_state.running = false;
    const char16_t *text = u"Make sure Tessaline has Internet access (check your firewall).\n\nIt "
                           u"is also possible that the update check server may be down.";
    if (MainWindowServices *window = mainWindowServices())
        window->ShowMessageBox(text, kFailedCaption, nullptr, kFailedInstruction,
                               MainWindowServices::kBoxError);
    else
        TaskMessageBox(nullptr, text, kFailedCaption, MB_ICONERROR, kFailedInstruction);
}

void UpdateCheck::startQuickCheck()
{
    interfaceclass *settings = interfaceSettings();
    if (settings == nullptr || settings->UpdateServer.isEmpty() || m_quickClient)
        return;
    std::u16string_view base = settings->UpdateServer.view();
    while (!base.empty() && base.back() == u'/')
        base.remove_suffix(1);
    StrStoreW url(base);
    url.append(u"/php/quickupdatecheck.php?majorv=V150&minorv=&r=0");
    m_quickReply.clear();
    m_quickClient = std::make_unique<HttpTransfer>(std::make_unique<QuickCheckEvents>(*this));
    HttpRequestSettings &request = m_quickClient->settings();
    request.url = url;
    request.agent.setString(u"Tessaline Update Check");
    request.httpsOnly = true;
    request.caFile = settings->UpdateServerCAFile;
    setHttpProxy(m_quickClient.get(), editorConfigHandle());
    m_quickClient->setReceiveBuffer(&m_quickReply);
    if (!m_quickClient->get())
        m_quickClient.reset(); // the quick check stays silent
}

void UpdateCheck::quickCheckDone(int errorCode)
{
    // The status is read before the client is released, for m_quickClient is null afterwards.
    const int status = m_quickClient->statusCode();
    const QByteArray reply = std::exchange(m_quickReply, QByteArray());
    // Deleted from the event loop: it is reporting right now.
    m_quickClient.release()->deleteLater();
    if (errorCode != 0 || status < 200 || status >= 300)
        return;
    StrStoreW text;
    (void)text.setStringFromCodePage(reply.constData(),
                                     std::min<qsizetype>(reply.size(), kQuickReplyLimit), 0);
    ProcessQuickUpdateReply(text);
}

void UpdateCheck::ProcessQuickUpdateReply(const StrStoreW &text)
{
    if (text.isEmpty())
        return;
    const QuickUpdateReply reply = parseQuickUpdateReply(text);
    interfaceclass *settings = interfaceSettings();
    // Without a notice the stored bit and date stay as they were, yet the follow-up below still
    // runs: a bit set by an earlier quick check can start a quiet check even then.
    if (reply.hasNotice && settings != nullptr) {
        if (reply.freeUpdate)
            settings->Flags5 |= kFlags5FreeUpdate;
        else
            settings->Flags5 &= ~kFlags5FreeUpdate;
        settings->QuickUpdateCheckLastDate_proV150 = dayNumber(QDate::currentDate());
        showStatus(reply.notice.getString(), reply.statusFlags);
    }
    CheckAfterQuickReply();
}

void UpdateCheck::CheckAfterQuickReply()
{
    // Needs both automatic update and the bit. CheckForUpdates() may still refuse silently, for
    // example while a check started by the user is running.
    const interfaceclass *settings = interfaceSettings();
    if (settings != nullptr && settings->isAutoUpdateEnabled() &&
        (settings->Flags5 & kFlags5FreeUpdate))
        CheckForUpdates(UpdateCheckSender::None, UpdateCheckFlags::kQuiet);
}

void UpdateCheck::freeClient()
{
    if (m_client && !m_client->isReady())
        m_client->abort();
    // The client may be reporting right now: it goes from the event loop.
    if (HttpTransfer *client = m_client.release())
        client->deleteLater();
}
