#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class FileLock;
class QSocketNotifier;

// The channel through which a second start hands its command line to the running
// editor: a local (Unix-domain stream) socket named after the user, the settings folder and
// the message window's caption.
// A frame is a 4-byte big-endian length and UTF-8 text; the receiver answers
// each frame with one acknowledgement byte.
// Plain sockets under the event loop's notifiers: every start uses the channel, and Qt's
// network library (with its Kerberos and proxy libraries) would cost each start its loading.
namespace InstanceChannel {

constexpr const char16_t *kDefaultCaption = u"Vyx Editor Message Window";
constexpr qint64 kMaxFrameBytes = 1 << 20;
// A listening editor's socket accepts at once, even before its event loop runs.
constexpr int kConnectTimeoutMs = 2000;
// The acknowledgement comes from the editor's event loop, which an editor still starting
// (settings, main window) or busy with a long command serves only after some seconds on a
// slow machine. The sender has no window of its own: waiting costs the user nothing, giving
// up loses the files; only an editor that never answers makes this the whole wait.
constexpr int kAckTimeoutMs = 10000;
constexpr char kAck = 0x06;

// Folder of the sockets: $XDG_RUNTIME_DIR, else a 0700 folder of this user
// under the temp folder. Empty when neither can be used safely.
QString socketFolder();
// Full socket path for a caption.
QString socketPathFor(const QString &caption);

enum class FindResult { NoInstance, Found };

// Looks for a running editor: with an explicit caption only that one, else the
// default caption first, then any editor of this user. Sockets nobody listens
// on are left over from a crash and are removed. `path` receives the socket found.
FindResult findInstance(const QString &caption, bool captionGiven, QString &path);

// Held by a start from before it looks for a running editor until it listens itself,
// so that of two starts at once the later one waits, finds the earlier and hands over.
// Null when no lock can be had (the start goes on without).
std::unique_ptr<FileLock> lockStart(const QString &caption);

// Sends one command; "-BringToFront" when it is empty. True only when the
// receiver acknowledged it within ackTimeoutMs.
[[nodiscard]] bool sendCommand(const QString &path, const QString &command,
                               int ackTimeoutMs = kAckTimeoutMs);

} // namespace InstanceChannel

// The receiving end, owned by the running editor. Commands are handed to the
// delivery function on the user-interface thread.
class TVYXEditorMessageWindow : public QObject
{
    Q_OBJECT

public:
    using Delivery = std::function<void(const QString &command)>;

    explicit TVYXEditorMessageWindow(const QString &caption, QObject *parent = nullptr);
    ~TVYXEditorMessageWindow() override;

    const QString &caption() const { return m_caption; }
    // Starts listening; false (with the reason in errorString) when the socket
    // cannot be created, for example because another editor holds the caption.
    [[nodiscard]] bool listen();
    QString errorString() const { return m_errorString; }
    QString socketPath() const { return m_path; }
    void setDelivery(Delivery delivery) { m_delivery = std::move(delivery); }
    // Stops listening: the socket path goes, then the socket. Also done for every channel
    // still listening when the program ends without its teardown (std::quick_exit).
    void closeServer();

private:
    struct Client;

    void acceptConnections();
    void readFrom(Client *client);
    void dropClient(Client *client);

    QString m_caption;
    QString m_path;
    QString m_errorString;
    Delivery m_delivery;
    int m_serverFd = -1;
    QSocketNotifier *m_serverNotifier = nullptr; // a child of this window
    std::vector<std::unique_ptr<Client>> m_clients;
};
