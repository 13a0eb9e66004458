#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class QThread;
class QObject;

// An HTTP/1.1 server for tests on 127.0.0.1 with a port of its own, running on a thread of
// its own: a client that blocked its thread would stall it, as a real server would not
// notice. Each request is answered by the handler of its path (404 without one) and
// recorded; every answer closes its connection.
class TestWebServer
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray path;                          // with its query
        std::map<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        QByteArray header(const QByteArray &name) const;
    };

    enum class BodyMode {
        Whole,   // the body at once
        Stalled, // the header and the body, then silence with the connection kept open
        Paced,   // one chunk per sendNextChunk() call
    };

    struct Reply
    {
        int status = 200;
        QByteArray reason = "OK";
        QList<QPair<QByteArray, QByteArray>> headers; // Content-Length is added
        Reply &addHeader(const QByteArray &name, const QByteArray &value)
        {
            headers.append(qMakePair(name, value));
            return *this;
        }
        QByteArray body;
        BodyMode mode = BodyMode::Whole;
        qint64 declaredLength = -1; // Stalled: the Content-Length sent; -1 the body's
        QByteArray lengthText;      // when not empty, the Content-Length sent, as it is
        bool withoutLength = false; // no Content-Length: the body ends with the connection
        QList<QByteArray> chunks;   // Paced: the body in pieces
    };

    using Handler = std::function<Reply(const Request &)>;

    TestWebServer();
    TestWebServer(const TestWebServer &) = delete;
    TestWebServer &operator=(const TestWebServer &) = delete;
    ~TestWebServer();

    // Thread-safe; set routes before the requests that need them.
    void route(const QByteArray &path, Handler handler);
    QString url(const QString &path) const;
    int port() const { return m_port; }
    std::vector<Request> requests() const;
    // Sends the next chunk of every paced answer in progress; callable from any thread.
    void sendNextChunk();

    static Reply text(const QByteArray &body, const QByteArray &type = "text/html; charset=utf-8");
    static Reply status(int code, const QByteArray &reason, const QByteArray &body = {});
    static Reply redirect(int code, const QByteArray &location);

private:
    friend class TestWebServerWorker;
    Reply answer(const Request &request);
    void stop();

    std::unique_ptr<QThread> m_thread;
    QObject *m_worker = nullptr; // owned; lives on m_thread, deleted there by stop()
    int m_port = 0;
    mutable std::mutex m_lock; // guards m_routes and m_requests
    std::map<QByteArray, Handler> m_routes;
    std::vector<Request> m_requests;
};

// A port on 127.0.0.1 that nothing listens on.
int closedTestPort();
