#include "webengine/shownfileserver.h"

#include "webengine/judgedfile.h"
#include "webengine/randomname.h"

#include "platform/pinnedfile.h"

#include <QHostAddress>
#include <QLatin1String>
#include <QMimeDatabase>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <unordered_map>
#include <utility>

namespace {

// Passes given and not yet used: a page may start loads it never finishes.
constexpr size_t kMostOpenPasses = 65536;
// The length of a pass's text (128 random bits as hex), the first name of its address's path.
constexpr qsizetype kPassLength = 32;
// Connections at once: the engine opens six to a server; others are anyone's on the machine,
// and one that is answering nothing gives way to a new one (see accept()).
constexpr size_t kMostConnections = 64;
// The most bytes of a request's head; a longer one is no request of the engine.
constexpr qsizetype kMostHeadBytes = 16 * 1024;
// A connection that asks for nothing meanwhile goes.
constexpr int kIdleMilliseconds = 60 * 1000;
// The file is read in pieces of this size, no more queued for the socket than kMostQueued.
constexpr qint64 kPieceBytes = 64 * 1024;
constexpr qint64 kMostQueued = 4 * kPieceBytes;

// The pass in the first name of the address's path; empty when there is none.
QByteArray passIn(const QByteArray &encodedPath)
{
    if (!encodedPath.startsWith('/'))
        return QByteArray();
    const qsizetype end = encodedPath.indexOf('/', 1);
    return end == kPassLength + 1 ? encodedPath.mid(1, kPassLength) : QByteArray();
}

bool namedAsScript(const QString &realPath)
{
    return hasSuffixOf(realPath, {QLatin1String(".js"), QLatin1String(".mjs")});
}

bool namedAsFont(const QString &realPath)
{
    return hasSuffixOf(realPath, {QLatin1String(".ttf"), QLatin1String(".otf"),
                                  QLatin1String(".ttc"), QLatin1String(".woff"),
                                  QLatin1String(".woff2")});
}

// A header's value in the request's head; empty when it has none.
QByteArray headerOf(const QList<QByteArray> &lines, const QByteArray &name)
{
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0 && lines[i].first(colon).trimmed().toLower() == name)
            return lines[i].mid(colon + 1).trimmed();
    }
    return QByteArray();
}

} // namespace

// The server's sockets, on its own thread.
class ShownFileConnections : public QObject
{
public:
    explicit ShownFileConnections(ShownFileServer &server) : m_server(server) {}
    ~ShownFileConnections() override;

    // Listens on 127.0.0.1; the port, 0 when it cannot.
    quint16 listen();

private:
    struct Connection
    {
        QTcpSocket *socket = nullptr; // deleted with the connection
        QByteArray inbox;             // what came of requests not yet answered
        std::unique_ptr<JudgedFile> file; // being served
        bool closing = false;             // the connection ends with this answer
        QTimer idle;
        quint64 restingSince = 0; // when it last had nothing to answer, by m_clock
    };

    void accept();
    // Answers the requests that came whole, one at a time.
    void readRequests(QTcpSocket *socket);
    void answer(Connection &connection, const QByteArray &head);
    // Queues more of the file being served; false when the connection went.
    bool pump(QTcpSocket *socket);
    void drop(QTcpSocket *socket);
    Connection *find(QTcpSocket *socket);
    // Starts the wait after which a connection that asks for nothing goes.
    void rest(Connection &connection);
    // Drops the connection that has waited longest answering nothing; false when every one is
    // answering.
    bool dropLongestResting();

    ShownFileServer &m_server;
    QTcpServer *m_listener = nullptr; // owned (child)
    std::unordered_map<QTcpSocket *, std::unique_ptr<Connection>> m_open;
    quint64 m_clock = 0;
};

ShownFileConnections::~ShownFileConnections()
{
    // A socket tells of its end as it goes: nothing of ours is to hear it.
    for (auto &open : std::exchange(m_open, {})) {
        open.first->disconnect(this);
        delete open.first;
    }
}

quint16 ShownFileConnections::listen()
{
    m_listener = new QTcpServer(this);
    if (!m_listener->listen(QHostAddress::LocalHost, 0))
        return 0;
    connect(m_listener, &QTcpServer::newConnection, this, [this] { accept(); });
    return m_listener->serverPort();
}

void ShownFileConnections::accept()
{
    while (QTcpSocket *socket = m_listener->nextPendingConnection()) {
        // Anyone on the machine may connect: connections held open asking for nothing (no one
        // else has a pass) must not keep the engine out until they time out. Only a connection
        // answering a pass is never dropped for a new one.
        if (m_open.size() >= kMostConnections && !dropLongestResting()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->socket = socket;
        connection->idle.setSingleShot(true);
        connection->idle.setInterval(kIdleMilliseconds);
        connect(&connection->idle, &QTimer::timeout, this, [this, socket] { drop(socket); });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequests(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { pump(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
        rest(*connection);
        m_open.emplace(socket, std::move(connection));
    }
}

void ShownFileConnections::rest(Connection &connection)
{
    connection.restingSince = ++m_clock;
    connection.idle.start();
}

bool ShownFileConnections::dropLongestResting()
{
    Connection *longest = nullptr;
    for (const auto &open : m_open)
        if (open.second->file == nullptr &&
            (longest == nullptr || open.second->restingSince < longest->restingSince))
            longest = open.second.get();
    if (longest == nullptr)
        return false;
    drop(longest->socket);
    return true;
}

ShownFileConnections::Connection *ShownFileConnections::find(QTcpSocket *socket)
{
    const auto found = m_open.find(socket);
    return found == m_open.end() ? nullptr : found->second.get();
}

void ShownFileConnections::drop(QTcpSocket *socket)
{
    const auto found = m_open.find(socket);
    if (found == m_open.end())
        return;
    m_open.erase(found);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void ShownFileConnections::readRequests(QTcpSocket *socket)
{
    Connection *connection = find(socket);
    if (connection == nullptr)
        return;
    connection->inbox += socket->readAll();
    while (connection->file == nullptr && !connection->closing) {
        const qsizetype end = connection->inbox.indexOf("\r\n\r\n");
        if (end < 0) {
            if (connection->inbox.size() > kMostHeadBytes)
                drop(socket);
            return;
        }
        const QByteArray head = connection->inbox.first(end);
        connection->inbox.remove(0, end + 4);
        connection->idle.stop();
        answer(*connection, head);
        if (!pump(socket))
            return;
    }
}

void ShownFileConnections::answer(Connection &connection, const QByteArray &head)
{
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> request = lines.first().trimmed().split(' ');
    ShownFileServer::Pass pass;
    // Nothing but a GET of a pass given is answered; the pass is spent.
    if (request.size() != 3 || request[0] != "GET" ||
        !m_server.takePass(passIn(request[1]), pass)) {
        connection.closing = true;
        return;
    }
    connection.closing = headerOf(lines, "connection").toLower() == "close";
    auto file = std::make_unique<JudgedFile>();
    const Refusal refusal = file->open(pass.path, [&pass](const PinnedFile &, const QString &real) {
        switch (pass.kind) {
        case ShownKind::Script:
            return namedAsScript(real);
        case ShownKind::Font:
            return namedAsFont(real);
        case ShownKind::Shown:
            break;
        }
        return true;
    });
    if (refusal != Refusal::None) {
        connection.socket->write(refusal == Refusal::NotFound
                                     ? "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"
                                     : "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
        rest(connection);
        return;
    }
    QByteArray type = pass.kind == ShownKind::Script
                          ? QByteArray("text/javascript")
                          : QMimeDatabase()
                                .mimeTypeForFile(pass.path, QMimeDatabase::MatchExtension)
                                .name()
                                .toLatin1();
    QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: " + type +
                       "\r\nContent-Length: " + QByteArray::number(file->size()) +
                       "\r\nCache-Control: no-store\r\n";
    // A font is asked for in CORS mode; only the document it was given for gets it drawn (its
    // origin is hidden, "null", where a redirect of the engine's own leaves it unsure).
    const QByteArray origin = headerOf(lines, "origin");
    if (pass.kind == ShownKind::Font && !origin.isEmpty() &&
        (origin == pass.origin.toLatin1() || origin == "null"))
        reply += "Access-Control-Allow-Origin: " + origin + "\r\n";
    connection.socket->write(reply + "\r\n");
    connection.file = std::move(file);
}

bool ShownFileConnections::pump(QTcpSocket *socket)
{
    Connection *connection = find(socket);
    if (connection == nullptr)
        return false;
    while (connection->file != nullptr && socket->bytesToWrite() < kMostQueued) {
        char piece[kPieceBytes];
        const qint64 got = connection->file->read(piece, kPieceBytes);
        if (got < 0 || (got == 0 && !connection->file->atEnd())) {
            // Cut shorter than judged: the answer cannot be whole.
            drop(socket);
            return false;
        }
        socket->write(piece, got);
        if (connection->file->atEnd()) {
            connection->file.reset();
            rest(*connection);
            // A request that came meanwhile is answered next.
            if (!connection->inbox.isEmpty())
                QMetaObject::invokeMethod(
                    this, [this, socket] { readRequests(socket); }, Qt::QueuedConnection);
        }
    }
    if (connection->file == nullptr && connection->closing) {
        if (socket->bytesToWrite() == 0) {
            drop(socket);
            return false;
        }
        return true;
    }
    return true;
}

ShownFileServer::ShownFileServer() : m_thread(std::make_unique<QThread>())
{
    m_thread->setObjectName(QStringLiteral("ShownFileServer"));
    m_connections = new ShownFileConnections(*this);
    m_connections->moveToThread(m_thread.get());
    QObject::connect(m_thread.get(), &QThread::finished, m_connections, &QObject::deleteLater);
    m_thread->start();
    QMetaObject::invokeMethod(
        m_connections, [this] { m_port = m_connections->listen(); },
        Qt::BlockingQueuedConnection);
}

ShownFileServer::~ShownFileServer()
{
    // The connections go as the thread ends.
    m_thread->quit();
    m_thread->wait();
}

QUrl ShownFileServer::pass(const QString &encodedPath, ShownKind kind, const QString &origin)
{
    if (m_port == 0)
        return QUrl();
    QUrl address;
    address.setScheme(QStringLiteral("http"));
    address.setHost(QStringLiteral("127.0.0.1"));
    address.setPort(m_port);
    const QByteArray pass = randomName("").toLatin1();
    address.setPath(QLatin1Char('/') + QLatin1String(pass) + encodedPath, QUrl::StrictMode);
    if (!address.isValid())
        return QUrl();
    QMutexLocker lock(&m_lock);
    if (m_passOrder.size() == kMostOpenPasses) {
        m_passes.remove(m_passOrder.front());
        m_passOrder.pop_front();
    }
    m_passes.insert(pass, Pass{address.path().mid(kPassLength + 1), kind, origin});
    m_passOrder.push_back(pass);
    return address;
}

bool ShownFileServer::serves(const QUrl &address) const
{
    return m_port != 0 && address.scheme() == QLatin1String("http") &&
           address.host() == QLatin1String("127.0.0.1") && address.port() == m_port;
}

QString ShownFileServer::pathOf(const QUrl &address)
{
    const QString path = address.path(QUrl::FullyEncoded);
    return passIn(path.toLatin1()).isEmpty() ? QString() : path.mid(kPassLength + 1);
}

bool ShownFileServer::isLivePass(const QUrl &address, ShownKind kind)
{
    const QByteArray pass = passIn(address.path(QUrl::FullyEncoded).toLatin1());
    QMutexLocker lock(&m_lock);
    const auto found = m_passes.constFind(pass);
    return found != m_passes.cend() && found->kind == kind;
}

bool ShownFileServer::takePass(const QByteArray &pass, Pass &taken)
{
    if (pass.isEmpty())
        return false;
    QMutexLocker lock(&m_lock);
    const auto found = m_passes.constFind(pass);
    if (found == m_passes.cend())
        return false;
    taken = *found;
    m_passes.erase(found);
    // The order list keeps the spent pass until it comes to the front.
    return true;
}
