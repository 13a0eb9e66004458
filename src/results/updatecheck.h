#pragma once

#include "results/updatecheckreply.h"

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>

class HttpTransfer;
class QTimer;
class UpdateDownload;
class QWidget;

// The program-wide state of the update check.
struct UpdateCheckState
{
    uint32_t flags = 0;      // of the current check
    StrStoreW configVersion; // the validator configuration's version text
    bool running = false;    // from sending until the reply is read, the start fails or time runs out
};

// Help > Check for Updates: one HTTPS GET to the configured update server, whose reply talks to
// the user through boxes, footers and an address to open, and may announce a download. A
// 20-second timer reports a check that got no usable reply. Interface thread only.
class UpdateCheck : public QObject
{
public:
    static constexpr int kReplyLimit = 1024 * 1024; // bytes
    static constexpr int kTimeoutMilliseconds = 20000;
    static constexpr int kQuickReplyLimit = 512; // bytes read of the quick reply

    explicit UpdateCheck(QWidget *mainWindow);
    ~UpdateCheck() override;
    UpdateCheck(const UpdateCheck &) = delete;
    UpdateCheck &operator=(const UpdateCheck &) = delete;

    // Starts a check unless one runs; flags as the caller's origin gives them.
    void CheckForUpdates(UpdateCheckSender sender, uint32_t flags);
    // The quick check at start: a short notice for the status bar, then perhaps a quiet check.
    void startQuickCheck();
    // Its reply: the markers, the free-update bit, today's day number stored, the notice.
    void ProcessQuickUpdateReply(const StrStoreW &text);
    void CheckAfterQuickReply();

    const UpdateCheckState &state() const { return m_state; }
    // The update the last reply announced, for the automatic update; empty when none.
    const std::optional<AnnouncedUpdate> &announcedUpdate() const { return m_announced; }
    UpdateDownload &download() { return *m_download; }
    // For tests: a shorter time-out.
    void setTimeoutMilliseconds(int milliseconds) { m_timeoutMilliseconds = milliseconds; }

private:
    friend class UpdateCheckEvents;
    friend class QuickCheckEvents;
    void requestDone(int errorCode);
    void quickCheckDone(int errorCode);
    void timedOut();
    void freeClient();

    QWidget *m_mainWindow; // not owned; outlives this
    UpdateCheckState m_state;
    std::optional<AnnouncedUpdate> m_announced;
    std::unique_ptr<HttpTransfer> m_client;
    QByteArray m_reply;
    std::unique_ptr<QTimer> m_timeout;
    std::unique_ptr<UpdateDownload> m_download;
    std::unique_ptr<HttpTransfer> m_quickClient;
    QByteArray m_quickReply;
    int m_timeoutMilliseconds = kTimeoutMilliseconds;
};
