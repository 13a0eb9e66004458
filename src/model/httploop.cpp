/*
 * Drives libcurl's multi interface from the Qt event loop, with one HttpLoop per thread that asks
 * for it. libcurl reports through the two static callbacks which sockets and which timeout it
 * waits for; notifiers and a timer watch them and call socketAction, which lets libcurl work and
 * then collects the finished handles. A finished handle leaves the loop before its transfer is
 * told, in a later event.
 */
#include "model/httploop.h"

#include "model/httptransfer.h"
#include "platform/curlapi.h"

#include <QSocketNotifier>

#include <utility>
#include <vector>

HttpLoop &HttpLoop::current()
{
    thread_local std::unique_ptr<HttpLoop> loop;
    if (!loop)
        loop = std::make_unique<HttpLoop>();
    return *loop;
}

HttpLoop::HttpLoop()
{
    const CurlApi &curl = curlApi();
    m_multi = curl.multi_init();
    // The callbacks are static, so the object travels along as their data pointer.
    curl.multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &HttpLoop::socketCallback);
    curl.multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl.multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &HttpLoop::timerCallback);
    curl.multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { socketAction(CURL_SOCKET_TIMEOUT, 0); });
}

HttpLoop::~HttpLoop()
{
    m_sockets.clear();
    curlApi().multi_cleanup(m_multi);
}

bool HttpLoop::add(CURL *easy)
{
    if (curlApi().multi_add_handle(m_multi, easy) != CURLM_OK)
        return false;
    m_handles.insert(easy);
    return true;
}

void HttpLoop::remove(CURL *easy)
{
    // Only a handle that is still registered is passed on, so removing one twice, or after it
    // finished, does nothing.
    if (m_handles.erase(easy) > 0)
        curlApi().multi_remove_handle(m_multi, easy);
}

int HttpLoop::socketCallback(CURL *, int socket, int what, void *self, void *)
{
    static_cast<HttpLoop *>(self)->watchSocket(socket, what);
    return 0;
}

int HttpLoop::timerCallback(CURLM *, long milliseconds, void *self)
{
    auto *loop = static_cast<HttpLoop *>(self);
    // A negative time means that no timeout is wanted. Zero also goes through the timer, so
    // socketAction runs from the event loop and not inside libcurl's callback.
    if (milliseconds < 0)
        loop->m_timer.stop();
    else
        loop->m_timer.start(static_cast<int>(milliseconds));
    return 0;
}

void HttpLoop::watchSocket(int socket, int what)
{
    if (what == CURL_POLL_REMOVE) {
        auto found = m_sockets.find(socket);
        if (found != m_sockets.end()) {
            dropWatch(found->second);
            m_sockets.erase(found);
        }
        return;
    }
    SocketWatch &watch = m_sockets[socket];
    // Both notifiers are made at the first report of a socket; later reports only switch them on
    // or off.
    if (!watch.read) {
        watch.read = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
        connect(watch.read.get(), &QSocketNotifier::activated, this,
                [this, socket] { socketAction(socket, CURL_CSELECT_IN); });
        watch.write = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Write);
        connect(watch.write.get(), &QSocketNotifier::activated, this,
                [this, socket] { socketAction(socket, CURL_CSELECT_OUT); });
    }
    watch.read->setEnabled(what == CURL_POLL_IN || what == CURL_POLL_INOUT);
    watch.write->setEnabled(what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
}

// libcurl drops a socket from inside socketAction, which may run in that notifier's own
// signal: the notifiers are switched off at once and freed once the event loop is back.
void HttpLoop::dropWatch(SocketWatch &watch)
{
    for (std::unique_ptr<QSocketNotifier> *notifier : {&watch.read, &watch.write}) {
        if (*notifier) {
            (*notifier)->setEnabled(false);
            // release gives up ownership, so erasing the map entry afterwards does not delete the
            // notifier a second time.
            notifier->release()->deleteLater();
        }
    }
}

void HttpLoop::socketAction(int socket, int eventMask)
{
    int running = 0;
    curlApi().multi_socket_action(m_multi, socket, eventMask, &running);
    takeFinished();
}

void HttpLoop::takeFinished()
{
    // Results are copied out first, because a message is no longer valid once its handle is
    // removed from the multi handle.
    std::vector<std::pair<CURL *, CURLcode>> finished;
    int waiting = 0;
    while (CURLMsg *message = curlApi().multi_info_read(m_multi, &waiting))
        if (message->msg == CURLMSG_DONE)
            finished.emplace_back(message->easy_handle, message->data.result);
    for (const std::pair<CURL *, CURLcode> &done : finished) {
        // A plain variable, not a structured binding: the lambda below captures it.
        CURL *const easy = done.first;
        const CURLcode code = done.second;
        char *owner = nullptr;
        curlApi().easy_getinfo(easy, CURLINFO_PRIVATE, &owner);
        remove(easy);
        auto *transfer = reinterpret_cast<HttpTransfer *>(owner);
        if (transfer == nullptr)
            continue;
        const int result = code;
        // Queued, so finishHop does not run inside this loop; with the transfer as context object,
        // Qt drops the call if the transfer is deleted first.
        QMetaObject::invokeMethod(
            transfer, [transfer, easy, result] { transfer->finishHop(easy, result); },
            Qt::QueuedConnection);
    }
}
