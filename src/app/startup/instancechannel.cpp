#include "app/startup/instancechannel.h"

#include "platform/filelock.h"
#include "platform/registry.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

namespace {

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

bool connectTo(const QString &path, QLocalSocket &socket)
{
    socket.connectToServer(path);
    return socket.waitForConnected(InstanceChannel::kConnectTimeoutMs);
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
        const QDir folder(socketFolder());
        for (const QString &name : folder.entryList({socketPrefix() + u'*'}, QDir::System))
            candidates.append(folder.filePath(name));
        candidates.removeDuplicates();
    }
    for (const QString &candidate : candidates) {
        if (candidate.isEmpty() || !QFileInfo::exists(candidate))
            continue;
        QLocalSocket socket;
        if (connectTo(candidate, socket)) {
            socket.disconnectFromServer();
            path = candidate;
            return FindResult::Found;
        }
        if (socket.error() == QLocalSocket::ConnectionRefusedError)
            QLocalServer::removeServer(candidate);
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
    QLocalSocket socket;
    if (!connectTo(path, socket))
        return false;
    char length[4];
    qToBigEndian<quint32>(static_cast<quint32>(text.size()), length);
    socket.write(length, 4);
    socket.write(text);
    // One deadline for the whole answer, however the wait is cut up.
    const QDeadlineTimer deadline(ackTimeoutMs);
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
        return false;
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return false;
    }
    char ack = 0;
    return socket.read(&ack, 1) == 1 && ack == kAck;
}

} // namespace InstanceChannel

TVYXEditorMessageWindow::TVYXEditorMessageWindow(const QString &caption, QObject *parent)
    : QObject(parent),
      m_caption(caption.isEmpty() ? QString::fromUtf16(InstanceChannel::kDefaultCaption) : caption)
{
}

TVYXEditorMessageWindow::~TVYXEditorMessageWindow()
{
    // Clients still connected are cut off with the server; their disconnection
    // must not reach this half-destroyed window.
    for (QLocalSocket *socket : m_pending.keys())
        socket->disconnect(this);
    m_server.reset();
}

bool TVYXEditorMessageWindow::listen()
{
    m_path = InstanceChannel::socketPathFor(m_caption);
    if (m_path.isEmpty()) {
        m_errorString = QStringLiteral("no private folder for the instance socket");
        return false;
    }
    // The folder is private already. Socket options would make Qt replace an
    // existing socket silently, taking the caption from a running editor.
    m_server = std::make_unique<QLocalServer>();
    if (!m_server->listen(m_path)) {
        // Left over from a crash: nobody answers on it.
        QLocalSocket probe;
        if (QFileInfo::exists(m_path) && !connectTo(m_path, probe))
            QLocalServer::removeServer(m_path);
        if (!m_server->listen(m_path)) {
            m_errorString = m_server->errorString();
            m_server.reset();
            return false;
        }
    }
    connect(m_server.get(), &QLocalServer::newConnection, this,
            &TVYXEditorMessageWindow::acceptConnections);
    return true;
}

void TVYXEditorMessageWindow::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        m_pending.insert(socket, QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            m_pending.remove(socket);
            socket->deleteLater();
        });
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void TVYXEditorMessageWindow::readFrom(QLocalSocket *socket)
{
    auto found = m_pending.find(socket);
    if (found == m_pending.end())
        return;
    QByteArray &buffer = found.value();
    buffer.append(socket->readAll());
    if (buffer.size() < 4)
        return;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    if (length > InstanceChannel::kMaxFrameBytes) {
        socket->abort(); // refused: the sender sees no acknowledgement
        return;
    }
    if (static_cast<quint32>(buffer.size()) < 4 + length)
        return;
    const QString command = QString::fromUtf8(buffer.constData() + 4, static_cast<int>(length));
    buffer.remove(0, static_cast<int>(4 + length));
    socket->write(&InstanceChannel::kAck, 1);
    socket->flush();
    if (m_delivery)
        m_delivery(command);
}
