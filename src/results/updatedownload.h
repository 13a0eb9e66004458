#pragma once

#include "results/updatecheckreply.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>

class AutoUpdateClass;
class HttpTransfer;
class QTimer;
class QWidget;

// The automatic update after a check: offers an announced newer version, downloads its
// installer and the installer's signature into the private update folder while work goes on,
// then hands it to the install offer, which tests the signature first. Interface thread only.
class UpdateDownload : public QObject
{
public:
    static constexpr int kProgressMilliseconds = 1000;

    explicit UpdateDownload(QWidget *mainWindow);
    ~UpdateDownload() override;
    UpdateDownload(const UpdateDownload &) = delete;
    UpdateDownload &operator=(const UpdateDownload &) = delete;

    // After a reply of a check with automatic updates on: the announced update is offered,
    // dropped or kept as the version rules say.
    void offerAfterCheck(std::optional<AnnouncedUpdate> &announced);
    // The installer or its signature is being fetched.
    bool isDownloading() const { return m_client != nullptr; }

    // "Downloading software update (12.34/56.78 kB)."; total negative when not announced.
    static StrStoreW progressText(int64_t received, int64_t total);

private:
    friend class UpdateDownloadEvents;
    enum class Stage { Installer, Signature };

    void startDownload(AutoUpdateClass &update);
    [[nodiscard]] bool startRequest(Stage stage, AutoUpdateClass &update);
    void requestDone(int errorCode);
    void downloadFailed(const StrStoreW &reason);
    void UpdateDownloadProgress();
    void freeClient();

    QWidget *m_mainWindow; // not owned; outlives this
    std::unique_ptr<HttpTransfer> m_client; // null when nothing is fetched
    std::unique_ptr<QTimer> m_progressTimer;
    Stage m_stage = Stage::Installer;
    int64_t m_received = 0;
    int64_t m_total = -1; // the announced length; -1 unknown
};
