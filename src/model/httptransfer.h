#pragma once

#include "foundation/strstorew.h"
#include "platform/teardownhold.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class HttpTransfer;
class QUrl;
typedef void CURL;
struct curl_slist;

// What a transfer tells its owner, always on the transfer's thread. Command, header data,
// header end, cookie and progress come from inside libcurl: their handlers must not delete
// the transfer, run a nested event loop or show a window (abort and stopBody are fine).
// Location change and request done come from the event loop, where anything goes.
class HttpTransferEvents
{
public:
    virtual ~HttpTransferEvents() = default;
    // One outgoing header line, credentials hidden.
    virtual void httpCommand(HttpTransfer &, std::u16string_view) {}
    // One line of a response header, the status line included: lastResponse().
    virtual void httpHeaderData(HttpTransfer &) {}
    // The header of a response that is not followed is complete; its body comes next.
    virtual void httpHeaderEnd(HttpTransfer &) {}
    // A Set-Cookie value of the response to hopUrl().
    virtual void httpCookie(HttpTransfer &, std::u16string_view) {}
    // A redirect is about to be followed to location(); settings changed here (the cookie)
    // go with the next request.
    virtual void httpLocationChange(HttpTransfer &) {}
    // Bytes of the kept body so far; total -1 when unknown.
    virtual void httpProgress(HttpTransfer &, int64_t, int64_t) {}
    // The request is over. errorCode 0: a response came, whatever its status; otherwise the
    // transfer failed, statusCode() is -1 and reasonPhrase() says why.
    virtual void httpRequestDone(HttpTransfer &client, int errorCode) = 0;
};

// What a request sends; read when the request starts and again for every redirect.
struct HttpRequestSettings
{
    StrStoreW url;
    // Empty: no proxy, and none taken from the environment behind the user's back. A host,
    // or an address with scheme and port as libcurl reads it.
    StrStoreW proxy;
    StrStoreW proxyPort; // decimal; empty: the proxy address says it
    StrStoreW proxyUsername;
    StrStoreW proxyPassword; // never logged
    StrStoreW agent;
    StrStoreW acceptLanguage; // empty: no header
    StrStoreW referer;        // empty: no header
    StrStoreW cookie;         // the Cookie header of the next request; empty: none
    // Basic credentials, sent only to the origin of the first request: a redirect elsewhere
    // never carries them.
    StrStoreW username;
    StrStoreW password; // never logged
    // When set, a hop carries the credentials only when its address lies below this folder
    // (addressLiesBelowFolder), each redirect judged as it comes.
    StrStoreW credentialsFolder;
    bool http10 = false;
    bool followMovedPermanently = false;  // a 301 ends the request unless set
    std::optional<QByteArray> sendStream; // the POST body
    QByteArray postContentType;           // empty: no Content-Type header
    int connectTimeoutMilliseconds = 0;   // 0: libcurl's own; a new transfer takes the default
    int idleTimeoutSeconds = 0; // no data either way for this long fails; 0: never; likewise
    bool httpsOnly = false;     // http addresses are refused, first request and redirects alike
    StrStoreW caFile;           // certificates trusted instead of the system's; empty: the system's
    // A body larger than this ends the request as failed, and the receive file this transfer
    // made is removed; 0: no limit.
    int64_t maxBodyBytes = 0;
};

// One HTTP(S) request on the calling thread's HttpLoop, followed through its redirects by
// our own code so that every hop gets its own cookies and credentials stay with their
// origin. The body goes to a receive file or buffer; events report the exchange.
class HttpTransfer : public QObject
{
public:
    static constexpr int kMaxRedirects = 10;
    static constexpr int kNoStatus = -1; // no complete response: see reasonPhrase()

    // The time-outs new transfers start with: 30 s to connect, 60 s without data. Cancel is
    // the way out of a slow but living transfer.
    static void setDefaultTimeouts(int connectMilliseconds, int idleSeconds);
    // Why the address cannot be requested at all (too long, a line break, NUL or another
    // control character in it); empty when it can. Blanks around it do not count.
    static StrStoreW addressProblem(const StrStoreW &address);

    explicit HttpTransfer(std::unique_ptr<HttpTransferEvents> events);
    HttpTransfer(const HttpTransfer &) = delete;
    HttpTransfer &operator=(const HttpTransfer &) = delete;
    ~HttpTransfer() override;

    HttpRequestSettings &settings() { return m_settings; }
    const HttpRequestSettings &settings() const { return m_settings; }
    HttpTransferEvents *events() const { return m_events.get(); }

    // How a receive file is made: over an existing file, or only where none exists.
    enum class ReceiveFile { Replace, CreateNew };

    // Receive streams: a file this transfer creates (mode 0600, never through a symbolic
    // link) or a buffer of the caller's. Opening one closes the other.
    [[nodiscard]] bool openReceiveFile(const StrStoreW &path, StrStoreW &error,
                                       ReceiveFile mode = ReceiveFile::Replace);
    void setReceiveBuffer(QByteArray *buffer); // not owned; outlives the request
    void truncateReceiveStream();
    void closeReceiveStream();
    bool hasReceiveStream() const;

    // Start the request; false (with reasonPhrase() set) when it could not be started.
    [[nodiscard]] bool get();
    [[nodiscard]] bool post();
    // Ends a running request as failed: status -1, reason "Request cancelled.".
    void abort();
    // Keeps what the body gave so far and ends the request as complete.
    void stopBody();
    // No request running or about to report.
    bool isReady() const { return !m_running; }

    int statusCode() const { return m_status; }
    const StrStoreW &reasonPhrase() const { return m_reason; }
    const StrStoreW &contentType() const { return m_contentType; }
    const StrStoreW &lastResponse() const { return m_lastResponse; }
    // The redirect target being followed, absolute.
    const StrStoreW &location() const { return m_location; }
    // The address of the request on the wire now (the last redirect target).
    const StrStoreW &hopUrl() const { return m_hopUrl; }
    int redirectCount() const { return m_redirects; }

    // Called by HttpLoop, from the event loop, when an easy handle is done.
    void finishHop(CURL *easy, int code);

private:
    friend struct HttpTransferCallbacks;

    [[nodiscard]] bool start(bool postRequest);
    bool schemeAllowed(const QUrl &url) const;
    [[nodiscard]] bool startHop();
    [[nodiscard]] bool configureHop(CURL *easy);
    void clearHop();
    void resetResponse();
    void fail(const StrStoreW &reason);
    void deliverDone(int code);
    // CURLE_OK when the next hop runs, else the failure code (reason set).
    [[nodiscard]] int followRedirect();
    void headerLine(std::u16string_view line);
    void endOfHeader();
    [[nodiscard]] bool writeBody(const char *data, size_t size);
    void refuseLargeBody();
    void reportTransportError(int code);
    void idleTimeout();
    void restartIdleTimer();

    // Its end closes (and may remove) a receive file: the program's end waits for it.
    TeardownHold m_teardownHold;
    std::unique_ptr<HttpTransferEvents> m_events;
    HttpRequestSettings m_settings;
    CURL *m_easy = nullptr;              // owned; the running hop
    curl_slist *m_headers = nullptr;     // owned; headers of the running hop
    std::unique_ptr<char[]> m_errorText; // libcurl's message of the running hop
    QByteArray m_hopAddress;             // encoded address of the running hop
    QByteArray m_firstOrigin;            // scheme://host:port of the first request
    bool m_postHop = false;              // the running hop sends the body
    bool m_running = false;              // between start and the done event
    bool m_abortRequested = false;
    bool m_stopRequested = false;
    bool m_inCallback = false;       // an event handler runs inside libcurl
    bool m_inLocationChange = false; // the location-change handler runs
    bool m_redirectPending = false;  // the response in hand is a redirect being followed
    bool m_interim = false;          // the response in hand is a 1xx
    bool m_headerComplete = false;
    int m_redirects = 0;
    int m_status = kNoStatus;
    int64_t m_bodyBytes = 0;
    int64_t m_reportedBytes = -1;
    int64_t m_sentBytes = 0; // of the running hop's body
    StrStoreW m_reason;
    StrStoreW m_contentType;
    StrStoreW m_lastResponse;
    StrStoreW m_location;
    StrStoreW m_locationHeader;
    StrStoreW m_hopUrl;
    StrStoreW m_sinkError;
    QTimer m_idleTimer;             // runs while a hop waits for data
    int m_file = -1;                // owned descriptor of the receive file; -1 none
    std::string m_filePath;         // the receive file's path, UTF-8
    QByteArray *m_buffer = nullptr; // not owned; the receive buffer
};
