#pragma once

#include <QObject>
#include <QTimer>

#include <memory>
#include <unordered_map>
#include <unordered_set>

class QSocketNotifier;
typedef void CURL;
typedef void CURLM;

// The libcurl multi handle of one event-loop thread, driven by that thread's event loop:
// socket notifiers for the sockets libcurl watches and one single-shot timer for its
// time-outs. Nothing blocks and nothing spins; every callback runs on the owning thread.
// Multi handles must not cross threads, so each thread that fetches has its own loop.
class HttpLoop : public QObject
{
public:
    // The loop of the calling thread, made on first use; it lives as long as the thread.
    static HttpLoop &current();

    HttpLoop();
    HttpLoop(const HttpLoop &) = delete;
    HttpLoop &operator=(const HttpLoop &) = delete;
    ~HttpLoop() override;

    // Starts driving an easy handle whose CURLOPT_PRIVATE is its QObject owner. When the
    // handle is done it is taken out of the loop and the owner's finishHop(code) is queued
    // (an HttpTransfer), so handlers never run inside libcurl.
    [[nodiscard]] bool add(CURL *easy);
    // Stops driving the handle; nothing is queued for it afterwards.
    void remove(CURL *easy);
    int activeCount() const { return static_cast<int>(m_handles.size()); }

private:
    struct SocketWatch
    {
        std::unique_ptr<QSocketNotifier> read;
        std::unique_ptr<QSocketNotifier> write;
    };

    static int socketCallback(CURL *easy, int socket, int what, void *self, void *);
    static int timerCallback(CURLM *multi, long milliseconds, void *self);
    void watchSocket(int socket, int what);
    void dropWatch(SocketWatch &watch);
    void socketAction(int socket, int eventMask);
    void takeFinished();

    CURLM *m_multi = nullptr; // owned
    QTimer m_timer;
    std::unordered_map<int, SocketWatch> m_sockets; // by descriptor
    std::unordered_set<CURL *> m_handles;           // added and not yet done; not owned
};
