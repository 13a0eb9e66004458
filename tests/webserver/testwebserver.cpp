/*
 * Runs a small HTTP/1.1 server on the loopback address for tests, on a thread of its own, with
 * answers that can be whole, left hanging or sent piece by piece. A worker object owns the sockets
 * and is reached from outside its thread only through invokeMethod. A request is gathered from a
 * socket, recorded and matched to a handler by answer(), and the resulting Reply is written back.
 * Routes and recorded requests are shared between the threads under one lock.
 */
#include "webserver/testwebserver.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <stdexcept>

// Lives on the server's thread: accepts, reads requests, writes answers.
class TestWebServerWorker : public QObject
{
public:
    explicit TestWebServerWorker(TestWebServer &owner)
        : m_owner(owner), m_server(new QTcpServer(this)) // a child, so it moves along
    {
        // Passing this as context makes the lambda run on the thread the worker lives on, even
        // though the connection is made before the move.
        connect(m_server, &QTcpServer::newConnection, this, [this] { accept(); });
    }

    // Port 0 lets the system pick a free port; a return of 0 means that listening failed.
    int listen()
    {
        return m_server->listen(QHostAddress::LocalHost, 0) ? m_server->serverPort() : 0;
    }

    // Advances each paced connection by one chunk per call. The connection closes right after its
    // last chunk; entries with nothing to send are stepped over.
    void sendNextChunk()
    {
        for (auto it = m_paced.begin(); it != m_paced.end();) {
            Paced &paced = it->second;
            if (paced.chunks.isEmpty()) {
                ++it;
                continue;
            }
            it->first->write(paced.chunks.takeFirst());
            if (paced.chunks.isEmpty()) {
                it->first->disconnectFromHost();
                it = m_paced.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    struct Paced
    {
        QList<QByteArray> chunks;
    };

    void accept()
    {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            // The worker becomes the owner in place of the server object.
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_paced.erase(socket);
                m_pending.erase(socket);
                // Deletion is deferred because the socket is still emitting this signal.
                socket->deleteLater();
            });
        }
    }

    // May run several times per request, since TCP can split it anywhere. Until the headers and
    // the declared body are complete, it returns and leaves the bytes in m_pending.
    void read(QTcpSocket *socket)
    {
        QByteArray &data = m_pending[socket];
        data += socket->readAll();
        const qsizetype headerEnd = data.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        TestWebServer::Request request;
        const QList<QByteArray> lines = data.left(headerEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        // Splitting at the newline leaves a carriage return that trimmed() removes:
        // "Content-Length: 5\r" is stored as "content-length" with "5". Only the first colon
        // separates, so values may contain others; a repeated name keeps its last value.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers[lines[i].left(colon).trimmed().toLower()] =
                    lines[i].mid(colon + 1).trimmed();
        }
        // A missing header gives an empty value, which converts to 0, so the request ends at the
        // blank line. With headerEnd 40 and length 5, 49 bytes are needed.
        const qsizetype length = request.header("content-length").toLongLong();
        if (data.size() < headerEnd + 4 + length)
            return;
        // The body must be copied out before the erase, because data refers to the map entry
        // itself.
        request.body = data.mid(headerEnd + 4, length);
        m_pending.erase(socket);
        reply(socket, m_owner.answer(request));
    }

    void reply(QTcpSocket *socket, const TestWebServer::Reply &reply)
    {
        QByteArray body = reply.body;
        if (reply.mode == TestWebServer::BodyMode::Paced)
            body = reply.chunks.join();
        // Handlers can declare a length that differs from the body. For a paced answer the default
        // is the sum of its chunks: "ab" and "cde" give 5. A lengthText replaces the number
        // altogether.
        const qint64 length = reply.declaredLength >= 0 ? reply.declaredLength : body.size();
        QByteArray head =
            "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
        if (!reply.withoutLength)
            head += "Content-Length: " +
                    (reply.lengthText.isEmpty() ? QByteArray::number(length) : reply.lengthText) +
                    "\r\n";
        head += "Connection: close\r\n";
        for (const auto &[name, value] : reply.headers)
            head += name + ": " + value + "\r\n";
        head += "\r\n";
        switch (reply.mode) {
        case TestWebServer::BodyMode::Whole:
            socket->write(head + body);
            // Qt sends what is still buffered before it closes the connection.
            socket->disconnectFromHost();
            break;
        case TestWebServer::BodyMode::Stalled:
            // The connection stays open, so a client promised more bytes than the body holds keeps
            // waiting.
            socket->write(head + body);
            break;
        case TestWebServer::BodyMode::Paced:
            // Only the head goes out now; each chunk waits for a sendNextChunk() call.
            socket->write(head);
            m_paced[socket].chunks = reply.chunks;
            break;
        }
    }

    TestWebServer &m_owner;
    QTcpServer *m_server;                         // a child of this worker
    std::map<QTcpSocket *, QByteArray> m_pending; // request bytes read so far
    std::map<QTcpSocket *, Paced> m_paced;        // answers waiting for their chunks
};

QByteArray TestWebServer::Request::header(const QByteArray &name) const
{
    // Names are stored in lower case, so the lookup ignores case; an absent header gives an empty
    // array.
    auto found = headers.find(name.toLower());
    return found == headers.end() ? QByteArray() : found->second;
}

TestWebServer::TestWebServer() : m_thread(std::make_unique<QThread>())
{
    auto *worker = new TestWebServerWorker(*this); // deleted on its thread by the destructor
    worker->moveToThread(m_thread.get());
    m_worker = worker;
    m_thread->start();
    // Blocking until listen() has run means m_port is set before the constructor goes on.
    QMetaObject::invokeMethod(
        worker, [this, worker] { m_port = worker->listen(); }, Qt::BlockingQueuedConnection);
    if (m_port == 0) {
        // A destructor does not run for an object whose constructor throws, so the thread has to
        // be ended here.
        stop();
        throw std::runtime_error("test web server: cannot listen");
    }
}

TestWebServer::~TestWebServer()
{
    stop();
}

// The worker is deleted on its own thread while the event loop still runs, and only then is the
// loop ended. Must not be called from the worker's thread, where the blocking call would deadlock.
void TestWebServer::stop()
{
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { delete worker; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

void TestWebServer::route(const QByteArray &path, Handler handler)
{
    std::lock_guard lock(m_lock);
    m_routes[path] = std::move(handler);
}

QString TestWebServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(m_port) + path;
}

std::vector<TestWebServer::Request> TestWebServer::requests() const
{
    std::lock_guard lock(m_lock);
    return m_requests;
}

// Returns at once; the chunk is written later on the worker's thread, in the order of the calls.
void TestWebServer::sendNextChunk()
{
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker] { static_cast<TestWebServerWorker *>(worker)->sendNextChunk(); },
        Qt::QueuedConnection);
}

// Called on the worker's thread. The handler is copied and run after the lock is released, so it
// can itself call route() or requests(), which take the same lock.
TestWebServer::Reply TestWebServer::answer(const Request &request)
{
    Handler handler;
    {
        std::lock_guard lock(m_lock);
        m_requests.push_back(request);
        // Routes match without the query: "/a?x=1" finds "/a", while the handler and the record
        // keep the full path.
        const qsizetype query = request.path.indexOf('?');
        const QByteArray path = query < 0 ? request.path : request.path.left(query);
        auto found = m_routes.find(path);
        if (found != m_routes.end())
            handler = found->second;
    }
    return handler ? handler(request) : status(404, "Not Found", "no such page");
}

TestWebServer::Reply TestWebServer::text(const QByteArray &body, const QByteArray &type)
{
    Reply reply;
    reply.body = body;
    reply.addHeader("Content-Type", type);
    return reply;
}

TestWebServer::Reply TestWebServer::status(int code, const QByteArray &reason,
                                           const QByteArray &body)
{
    Reply reply = text(body);
    reply.status = code;
    reply.reason = reason;
    return reply;
}

TestWebServer::Reply TestWebServer::redirect(int code, const QByteArray &location)
{
    Reply reply = status(code, code == 301 ? "Moved Permanently" : "Found", "moved");
    reply.addHeader("Location", location);
    return reply;
}

// Gives a port where a connection should be refused, by letting the system pick one and closing it
// on return. Another process could take it afterwards; if listening fails, port 1 is the fallback.
int closedTestPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 1;
    return server.serverPort(); // free again once the server goes
}
