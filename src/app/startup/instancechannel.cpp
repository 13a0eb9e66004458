#include "app/startup/instancechannel.h"

#include "platform/filelock.h"
#include "platform/registry.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The channels listening now. A program that ends without its teardown (std::quick_exit)
// closes them, and with them their socket paths, as their destructors would have; the user
// interface thread makes, closes and ends them.
std::vector<TVYXEditorMessageWindow *> &listeningWindows()
{
    static auto *windows = new std::vector<TVYXEditorMessageWindow *>; // outlives them all
    return *windows;
}

void closeListeningWindows()
{
    const std::vector<TVYXEditorMessageWindow *> windows = listeningWindows();
    for (TVYXEditorMessageWindow *window : windows)
        window->closeServer();
}

// Editors of one user that keep their settings in different folders are strangers:
// each folder has its own single instance.
QString socketPrefix()
{
    QString settings = QFile::decodeName(QByteArray::fromStdString(registryFolder()));
    const QFileInfo folder(settings);
    settings =
        folder.exists() ? folder.canonicalFilePath() : QDir::cleanPath(folder.absoluteFilePath());
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(settings), QCryptographicHash::Sha256);
    return QStringLiteral("tessaline-%1-%2-")
        .arg(getuid())
        .arg(QString::fromLatin1(hash.toHex().left(8)));
}

// A folder only this user can enter, so no one else can plant or read sockets.
bool isPrivateFolder(const QString &folder)
{
    struct stat info
    {
    };
    if (lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

// A socket descriptor, closed with its owner.
class SocketFd
{
public:
    SocketFd() = default;
    explicit SocketFd(int fd) : m_fd(fd) {}
    SocketFd(SocketFd &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    SocketFd &operator=(SocketFd &&other) noexcept
    {
        reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    ~SocketFd() { reset(); }

    bool isValid() const { return m_fd >= 0; }
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

// False when the path does not fit a socket address.
bool socketAddress(const QString &path, sockaddr_un &address, socklen_t &length)
{
    const QByteArray encoded = QFile::encodeName(path);
    address = sockaddr_un{};
    if (encoded.isEmpty() || static_cast<size_t>(encoded.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + encoded.size() + 1);
    return true;
}

SocketFd newSocket()
{
    return SocketFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
}

// Waits until the socket is ready for events (or hung up) or the deadline passes.
bool waitFor(int fd, short events, const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd entry{fd, events, 0};
        const qint64 left = deadline.remainingTime();
        const int timeout = left < 0 ? -1 : static_cast<int>(std::min<qint64>(left, INT_MAX));
        const int ready = ::poll(&entry, 1, timeout);
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// A connected socket, or none; refused (when given) tells whether nobody listens on the
// path, which a crashed editor leaves behind.
SocketFd connectTo(const QString &path, bool *refused = nullptr)
{
    if (refused != nullptr)
        *refused = false;
    sockaddr_un address;
    socklen_t length = 0;
    SocketFd fd = newSocket();
    if (!fd.isValid() || !socketAddress(path, address, length))
        return {};
    const QDeadlineTimer deadline(InstanceChannel::kConnectTimeoutMs);
    for (;;) {
        if (::connect(fd.get(), reinterpret_cast<const sockaddr *>(&address), length) == 0)
            return fd;
        if (errno == EINTR)
            continue;
        // The listener's queue is full: it takes the next one soon.
        if (errno == EAGAIN && !deadline.hasExpired()) {
            ::poll(nullptr, 0, 10);
            continue;
        }
        if (refused != nullptr)
            *refused = errno == ECONNREFUSED;
        return {};
    }
}

void removeSocketFile(const QString &path)
{
    ::unlink(QFile::encodeName(path).constData());
}

// The sockets (and other special files, as another instance may have left) in the folder whose
// names begin with the prefix, in name order. Read directly: a name filter would compile a
// pattern for one prefix test at every start.
QStringList specialFilesStartingWith(const QString &folder, const QString &prefix)
{
    QStringList paths;
    const QByteArray encodedFolder = QFile::encodeName(folder);
    DIR *listing = ::opendir(encodedFolder.constData());
    if (listing == nullptr)
        return paths;
    const QByteArray encodedPrefix = QFile::encodeName(prefix);
    while (const dirent *entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(encodedPrefix))
            continue;
        const QByteArray path = encodedFolder + '/' + name;
        struct stat status = {};
        if (::stat(path.constData(), &status) != 0 || S_ISREG(status.st_mode) ||
            S_ISDIR(status.st_mode))
            continue;
        paths.append(QFile::decodeName(path));
    }
    ::closedir(listing);
    paths.sort();
    return paths;
}

} // namespace

namespace InstanceChannel {

QString socketFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime))
        return runtime;
    const QString folder = QDir::tempPath() + QStringLiteral("/tessaline-%1").arg(getuid());
    mkdir(QFile::encodeName(folder).constData(), 0700);
    return isPrivateFolder(folder) ? folder : QString();
}

QString socketPathFor(const QString &caption)
{
    const QByteArray hash = QCryptographicHash::hash(caption.toUtf8(), QCryptographicHash::Sha256);
    const QString folder = socketFolder();
    if (folder.isEmpty())
        return QString();
    return folder + u'/' + socketPrefix() + QString::fromLatin1(hash.toHex().left(16));
}

FindResult findInstance(const QString &caption, bool captionGiven, QString &path)
{
    QStringList candidates{
        socketPathFor(captionGiven ? caption : QString::fromUtf16(kDefaultCaption))};
    if (!captionGiven) {
        const QString folder = socketFolder();
        if (!folder.isEmpty())
            candidates.append(specialFilesStartingWith(folder, socketPrefix()));
        candidates.removeDuplicates();
    }
    for (const QString &candidate : candidates) {
        if (candidate.isEmpty() || !QFileInfo::exists(candidate))
            continue;
        bool refused = false;
        if (connectTo(candidate, &refused).isValid()) {
            path = candidate;
            return FindResult::Found;
        }
        if (refused)
            removeSocketFile(candidate);
    }
    return FindResult::NoInstance;
}

std::unique_ptr<FileLock> lockStart(const QString &caption)
{
    const QString path =
        socketPathFor(caption.isEmpty() ? QString::fromUtf16(kDefaultCaption) : caption);
    if (path.isEmpty())
        return nullptr;
    auto lock =
        std::make_unique<FileLock>(QFile::encodeName(path + QStringLiteral(".lock")).toStdString());
    if (!lock->isLocked())
        return nullptr;
    return lock;
}

bool sendCommand(const QString &path, const QString &command, int ackTimeoutMs)
{
    const QByteArray text =
        (command.isEmpty() ? QStringLiteral("-BringToFront") : command).toUtf8();
    if (text.size() > kMaxFrameBytes)
        return false;
    const SocketFd socket = connectTo(path);
    if (!socket.isValid())
        return false;
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(text.size()), frame.data());
    frame.append(text);
    // One deadline for the whole answer, however the wait is cut up.
    const QDeadlineTimer deadline(ackTimeoutMs);
    qsizetype sent = 0;
    while (sent < frame.size()) {
        const ssize_t n = ::send(socket.get(), frame.constData() + sent,
                                 static_cast<size_t>(frame.size() - sent), MSG_NOSIGNAL);
        if (n > 0)
            sent += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && errno == EAGAIN && waitFor(socket.get(), POLLOUT, deadline))
            continue;
        else
            return false;
    }
    for (;;) {
        char ack = 0;
        const ssize_t n = ::recv(socket.get(), &ack, 1, 0);
        if (n == 1)
            return ack == kAck;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN && waitFor(socket.get(), POLLIN, deadline))
            continue;
        return false;
    }
}

} // namespace InstanceChannel

struct TVYXEditorMessageWindow::Client
{
    SocketFd fd;
    QSocketNotifier *notifier = nullptr; // a child of the window
    QByteArray buffer;
};

TVYXEditorMessageWindow::TVYXEditorMessageWindow(const QString &caption, QObject *parent)
    : QObject(parent),
      m_caption(caption.isEmpty() ? QString::fromUtf16(InstanceChannel::kDefaultCaption) : caption)
{
}

TVYXEditorMessageWindow::~TVYXEditorMessageWindow()
{
    // Clients still connected are cut off with the server.
    for (const std::unique_ptr<Client> &client : m_clients)
        delete client->notifier;
    m_clients.clear();
    closeServer();
}

void TVYXEditorMessageWindow::closeServer()
{
    if (m_serverFd < 0)
        return;
    std::vector<TVYXEditorMessageWindow *> &windows = listeningWindows();
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
    delete m_serverNotifier;
    m_serverNotifier = nullptr;
    // The path goes first: once the socket is closed, a start would find it refused, take it
    // for a crashed editor's and make its own there, which a later removal would take away.
    removeSocketFile(m_path); // the next editor takes the caption
    ::close(m_serverFd);
    m_serverFd = -1;
}

bool TVYXEditorMessageWindow::listen()
{
    closeServer();
    m_path = InstanceChannel::socketPathFor(m_caption);
    if (m_path.isEmpty()) {
        m_errorString = QStringLiteral("no private folder for the instance socket");
        return false;
    }
    sockaddr_un address;
    socklen_t length = 0;
    if (!socketAddress(m_path, address, length)) {
        m_errorString = QStringLiteral("the socket path is too long: ") + m_path;
        return false;
    }
    // The socket is bound under a name of this process's own and given its path only once it
    // listens: a start looking for the editor between bind and listen would be refused and
    // remove the socket file as a crashed editor's, leaving this one unreachable.
    const QByteArray path = QFile::encodeName(m_path);
    const QByteArray staging =
        QFile::encodeName(QFileInfo(m_path).path() + QStringLiteral("/.listening-%1").arg(getpid()));
    sockaddr_un stagingAddress;
    socklen_t stagingLength = 0;
    const bool staged = socketAddress(QFile::decodeName(staging), stagingAddress, stagingLength);
    // The folder is private already. An existing socket is never replaced while someone
    // answers on it: that would take the caption from a running editor.
    const auto bindAndListen = [&]() {
        SocketFd fd = newSocket();
        const char *step = "socket";
        if (fd.isValid()) {
            step = "bind";
            if (staged)
                ::unlink(staging.constData()); // a crash of an earlier process of this number
            const sockaddr_un &bound = staged ? stagingAddress : address;
            if (::bind(fd.get(), reinterpret_cast<const sockaddr *>(&bound),
                       staged ? stagingLength : length) == 0) {
                step = "listen";
                if (::listen(fd.get(), SOMAXCONN) == 0) {
                    if (!staged)
                        return fd;
                    // link() never replaces a file that is there.
                    step = "bind";
                    const bool linked = ::link(staging.constData(), path.constData()) == 0;
                    const int linkError = errno;
                    ::unlink(staging.constData());
                    if (linked)
                        return fd;
                    errno = linkError == EEXIST ? EADDRINUSE : linkError;
                } else if (staged) {
                    const int listenError = errno;
                    ::unlink(staging.constData());
                    errno = listenError;
                }
            }
        }
        m_errorString = QStringLiteral("%1: %2").arg(QLatin1String(step),
                                                     QString::fromLocal8Bit(strerror(errno)));
        return SocketFd();
    };
    SocketFd server = bindAndListen();
    if (!server.isValid()) {
        // Left over from a crash: nobody answers on it.
        if (QFileInfo::exists(m_path) && !connectTo(m_path).isValid())
            removeSocketFile(m_path);
        server = bindAndListen();
        if (!server.isValid())
            return false;
    }
    m_errorString.clear();
    m_serverFd = server.release();
    static const bool closedAtQuickExit = std::at_quick_exit(closeListeningWindows) == 0;
    (void)closedAtQuickExit;
    listeningWindows().push_back(this);
    m_serverNotifier = new QSocketNotifier(m_serverFd, QSocketNotifier::Read, this);
    connect(m_serverNotifier, &QSocketNotifier::activated, this,
            &TVYXEditorMessageWindow::acceptConnections);
    return true;
}

void TVYXEditorMessageWindow::acceptConnections()
{
    for (;;) {
        const int fd = ::accept4(m_serverFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // none waiting
        }
        auto client = std::make_unique<Client>();
        client->fd.reset(fd);
        client->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(client->notifier, &QSocketNotifier::activated, this,
                [this, added = client.get()] { readFrom(added); });
        // Read when the event loop next passes, not here: a pass made while the window is
        // still being built (showing the splash does one) must not answer yet. The sender
        // takes the answer as the sign that the editor is up.
        m_clients.push_back(std::move(client));
    }
}

void TVYXEditorMessageWindow::readFrom(Client *client)
{
    // One read per notice: the notifier comes again while bytes wait.
    char chunk[16384];
    ssize_t n = 0;
    do {
        n = ::recv(client->fd.get(), chunk, sizeof chunk, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return;
    if (n <= 0) { // the sender is gone
        dropClient(client);
        return;
    }
    QByteArray &buffer = client->buffer;
    buffer.append(chunk, n);
    while (buffer.size() >= 4) {
        const quint32 length = qFromBigEndian<quint32>(buffer.constData());
        if (length > InstanceChannel::kMaxFrameBytes) {
            dropClient(client); // refused: the sender sees no acknowledgement
            return;
        }
        if (static_cast<quint32>(buffer.size()) < 4 + length)
            return;
        const QString command =
            QString::fromUtf8(buffer.constData() + 4, static_cast<int>(length));
        buffer.remove(0, static_cast<int>(4 + length));
        ::send(client->fd.get(), &InstanceChannel::kAck, 1, MSG_NOSIGNAL);
        if (m_delivery)
            m_delivery(command);
    }
}

void TVYXEditorMessageWindow::dropClient(Client *client)
{
    const auto found = std::find_if(m_clients.begin(), m_clients.end(),
                                    [client](const auto &held) { return held.get() == client; });
    if (found == m_clients.end())
        return;
    // Called from the notifier's own signal: it goes once that has returned.
    client->notifier->setEnabled(false);
    client->notifier->deleteLater();
    m_clients.erase(found); // closes the socket
}
