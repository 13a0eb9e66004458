/*
 * Runs one HTTP or HTTPS request at a time over libcurl, redirects included, and puts the body
 * into a file or a byte buffer. start() checks the address, and startHop() sets up a fresh easy
 * handle for each hop, which the thread's HttpLoop drives. libcurl's callbacks feed header lines,
 * body and progress back into the transfer; finishHop() then follows a redirect with a new hop or
 * reports the end through deliverDone(). The abort, stop and callback flags tie these steps
 * together, because a handle must not be destroyed while libcurl is calling from it.
 */
#include "model/httptransfer.h"

#include "app/qstringadapter.h"
#include "app/startup/startupservices.h"
#include "foundation/addresstext.h"
#include "model/httploop.h"
#include "platform/curlapi.h"
#include "platform/fileservices.h"
#include "platform/utf.h"

#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>

namespace {

constexpr char16_t kCancelledReason[] = u"Request cancelled.";
// Longer request lines are refused by common servers (414) anyway.
constexpr uint32_t kMaxAddressLength = 8192;
// How much of a refused address its reason repeats.
constexpr uint32_t kQuotedAddressLength = 200;

bool holdsControlCharacter(std::u16string_view text)
{
    for (char16_t c : text)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

} // namespace

StrStoreW HttpTransfer::addressProblem(const StrStoreW &typed)
{
    StrStoreW address(typed);
    address.trim(StrStoreW::kTrimBoth);
    StrStoreW reason;
    if (address.getLength() > kMaxAddressLength) {
        reason.setString(u"The address is too long (");
        reason.appendInt(static_cast<int>(address.getLength()));
        reason.append(u" characters; at most ");
        reason.appendInt(static_cast<int>(kMaxAddressLength));
        reason.append(u" can be requested).");
    } else if (holdsControlCharacter(address.view())) {
        reason.setString(u"The address holds a line break or another control character.");
    }
    return reason;
}

namespace {

// A line break or NUL inside a header value would start a header line of its own, so each
// becomes a blank.
std::string oneLine(std::string text)
{
    for (char &c : text)
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    return text;
}

// Header values go out as UTF-8.
std::string headerValue(const StrStoreW &text)
{
    return oneLine(utf16ToUtf8(text.view()));
}

QUrl toUrl(const StrStoreW &text)
{
    return QUrl(toQString(text).trimmed(), QUrl::TolerantMode);
}

bool isHttpScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

QByteArray originOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    const int port = url.port(scheme == u"https" ? 443 : 80);
    return (scheme + QStringLiteral("://") + url.host().toLower() + u':' + QString::number(port))
        .toUtf8();
}

bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix)
{
    return text.size() >= prefix.size() &&
           QStringView(text.substr(0, prefix.size()))
                   .compare(QStringView(prefix), Qt::CaseInsensitive) == 0;
}

std::u16string_view trimmed(std::u16string_view text)
{
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t' || text.back() == u'\r' ||
                             text.back() == u'\n'))
        text.remove_suffix(1);
    return text;
}

// The type of a Content-Type value, without its parameters, in lower case.
std::u16string mediaEssence(std::u16string_view value)
{
    std::u16string essence(trimmed(value.substr(0, value.find(u';'))));
    for (char16_t &c : essence)
        c = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    return essence;
}

// A later Content-Type line of one response, combined with the earlier as Fetch combines
// them: the later wins, but the same type without a charset keeps the earlier one's.
StrStoreW combinedContentType(const StrStoreW &earlier, std::u16string_view later)
{
    // "text/html; charset=utf-8" followed by "text/html" gives "text/html; charset=utf-8";
    // followed by "text/plain" it gives "text/plain" alone. For the first such line of a response
    // the earlier value is empty, and the later one is returned as it is.
    StrStoreW combined(later);
    StrStoreW earlierCharset;
    earlierCharset.setCharsetFromContentType(earlier.getString());
    StrStoreW laterCharset;
    laterCharset.setCharsetFromContentType(combined.getString());
    if (!earlierCharset.isEmpty() && laterCharset.isEmpty() &&
        mediaEssence(earlier.view()) == mediaEssence(later)) {
        combined.append(u"; charset=");
        combined.append(earlierCharset.view());
    }
    return combined;
}

// The header line as it may be shown: credentials are replaced by a mark.
std::u16string redactedCommand(std::u16string_view line)
{
    for (std::u16string_view name : {u"Authorization:", u"Proxy-Authorization:"})
        if (startsWithNoCase(line, name))
            return std::u16string(line.substr(0, name.size())) + u" [hidden]";
    return std::u16string(line);
}

StrStoreW tooLargeReason(int64_t limit)
{
    constexpr int64_t kMegabyte = 1024 * 1024;
    StrStoreW reason(u"The document is larger than ");
    if (limit % kMegabyte == 0) {
        reason.appendInt(static_cast<int32_t>(std::min<int64_t>(limit / kMegabyte, INT32_MAX)));
        reason.append(u" MB");
    } else {
        reason.append(utf8ToUtf16(std::to_string(limit)));
        reason.append(u" bytes");
    }
    reason.append(u", the most a document fetched from the web may have; nothing was kept.");
    return reason;
}

bool isCertificateError(CURLcode code)
{
    return code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE ||
           code == CURLE_SSL_ISSUER_ERROR || code == CURLE_SSL_PINNEDPUBKEYNOTMATCH ||
           code == CURLE_SSL_INVALIDCERTSTATUS;
}

} // namespace

// libcurl's callbacks, with its exact signatures, handing over to the transfer.
struct HttpTransferCallbacks
{
    // Event handlers run inside headerLine and may call abort() or stopBody(). While m_inCallback
    // is set, these only raise their flag and leave the handle alone. Returning 0 after abort()
    // makes libcurl end the transfer with an error, which finishHop turns into the cancelled
    // result.
    static size_t header(char *data, size_t size, size_t count, void *self)
    {
        auto *transfer = static_cast<HttpTransfer *>(self);
        const size_t bytes = size * count;
        transfer->restartIdleTimer();
        transfer->m_inCallback = true;
        transfer->headerLine(utf8ToUtf16(std::string_view(data, bytes)));
        transfer->m_inCallback = false;
        return transfer->m_abortRequested ? 0 : bytes;
    }

    static size_t write(char *data, size_t size, size_t count, void *self)
    {
        auto *transfer = static_cast<HttpTransfer *>(self);
        const size_t bytes = size * count;
        if (transfer->m_abortRequested || transfer->m_stopRequested)
            return CURL_WRITEFUNC_ERROR;
        transfer->restartIdleTimer();
        return transfer->writeBody(data, bytes) ? bytes : CURL_WRITEFUNC_ERROR;
    }

    static int debug(CURL *, curl_infotype type, char *data, size_t size, void *self)
    {
        auto *transfer = static_cast<HttpTransfer *>(self);
        if (type != CURLINFO_HEADER_OUT || transfer->m_events == nullptr)
            return 0;
        const std::u16string block = utf8ToUtf16(std::string_view(data, size));
        std::u16string_view rest = block;
        transfer->m_inCallback = true;
        while (!rest.empty()) {
            const size_t end = rest.find(u"\r\n");
            const std::u16string_view line = rest.substr(0, end);
            if (!line.empty())
                transfer->m_events->httpCommand(*transfer, redactedCommand(line));
            rest = end == std::u16string_view::npos ? u"" : rest.substr(end + 2);
        }
        transfer->m_inCallback = false;
        return 0;
    }

    static int progress(void *self, curl_off_t total, curl_off_t, curl_off_t, curl_off_t sent)
    {
        auto *transfer = static_cast<HttpTransfer *>(self);
        if (transfer->m_abortRequested)
            return 1;
        if (sent != transfer->m_sentBytes) { // a body going up counts as life too
            transfer->m_sentBytes = sent;
            transfer->restartIdleTimer();
        }
        // Progress is reported only when the body count has changed since the last report.
        // truncateReceiveStream sets m_reportedBytes to -1, so a fresh response with 0 bytes is
        // still reported once. A total that libcurl does not know arrives as 0 and is passed on as
        // -1.
        if (transfer->m_redirectPending || transfer->m_bodyBytes == transfer->m_reportedBytes ||
            transfer->m_events == nullptr)
            return 0;
        transfer->m_reportedBytes = transfer->m_bodyBytes;
        transfer->m_inCallback = true;
        transfer->m_events->httpProgress(*transfer, transfer->m_bodyBytes, total > 0 ? total : -1);
        transfer->m_inCallback = false;
        return transfer->m_abortRequested ? 1 : 0;
    }
};

namespace {
int s_connectTimeoutMilliseconds = 30000;
int s_idleTimeoutSeconds = 60;
} // namespace

void HttpTransfer::setDefaultTimeouts(int connectMilliseconds, int idleSeconds)
{
    s_connectTimeoutMilliseconds = connectMilliseconds;
    s_idleTimeoutSeconds = idleSeconds;
}

HttpTransfer::HttpTransfer(std::unique_ptr<HttpTransferEvents> events) : m_events(std::move(events))
{
    m_settings.connectTimeoutMilliseconds = s_connectTimeoutMilliseconds;
    m_settings.idleTimeoutSeconds = s_idleTimeoutSeconds;
    m_idleTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] { idleTimeout(); });
}

// The hop goes first: once its handle is out of the loop, no callback can write to the file that
// is closed next.
HttpTransfer::~HttpTransfer()
{
    clearHop();
    closeReceiveStream();
}

bool HttpTransfer::openReceiveFile(const StrStoreW &path, StrStoreW &error, ReceiveFile mode)
{
    closeReceiveStream();
    const std::string name = utf16ToUtf8(path.view());
    // CreateNew fails if the name already exists; otherwise an existing file is emptied.
    // O_NOFOLLOW refuses a symbolic link as the last part of the path, and mode 0600 gives access
    // to a newly made file to its owner only.
    const int create = mode == ReceiveFile::CreateNew ? O_EXCL : O_TRUNC;
    m_file = ::open(name.c_str(), O_WRONLY | O_CREAT | create | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_file >= 0) {
        m_filePath = name;
        return true;
    }
    error.setString(u"Cannot create \"");
    error.append(path);
    error.append(u"\": ");
    error.append(errnoText(errno));
    return false;
}

void HttpTransfer::setReceiveBuffer(QByteArray *buffer)
{
    closeReceiveStream();
    m_buffer = buffer;
}

// Empties the sink for a new response. The seek is needed because ftruncate leaves the file offset
// where it was, and the next write would otherwise leave a gap of zero bytes before it. A failure
// is only noted in m_sinkError; writeBody then refuses the document's data.
void HttpTransfer::truncateReceiveStream()
{
    if (m_file >= 0) {
        if (::ftruncate(m_file, 0) != 0 || ::lseek(m_file, 0, SEEK_SET) != 0)
            m_sinkError.setString(u"Cannot empty the receive file.");
    }
    if (m_buffer != nullptr)
        m_buffer->clear();
    m_bodyBytes = 0;
    m_reportedBytes = -1;
}

void HttpTransfer::closeReceiveStream()
{
    if (m_file >= 0)
        ::close(m_file);
    m_file = -1;
    m_filePath.clear();
    m_buffer = nullptr;
}

bool HttpTransfer::hasReceiveStream() const
{
    return m_file >= 0 || m_buffer != nullptr;
}

bool HttpTransfer::get()
{
    return start(false);
}

bool HttpTransfer::post()
{
    return start(true);
}

bool HttpTransfer::schemeAllowed(const QUrl &url) const
{
    return !m_settings.httpsOnly || url.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
}

bool HttpTransfer::start(bool postRequest)
{
    if (m_running) {
        m_reason.setString(u"A request is already running.");
        return false;
    }
    m_redirects = 0;
    m_abortRequested = m_stopRequested = false;
    m_location.setString(u"");
    m_sinkError.setString(u"");
    resetResponse();
    // From here on a false return means that no hop is running and no httpRequestDone follows; the
    // cause stands in m_reason, which resetResponse has just emptied.
    if (StrStoreW problem = addressProblem(m_settings.url); !problem.isEmpty()) {
        m_reason = problem;
        return false;
    }
    const QUrl url = toUrl(m_settings.url);
    if (!url.isValid() || !isHttpScheme(url) || !schemeAllowed(url)) {
        m_reason.setString(m_settings.httpsOnly ? u"Not an https address: "
                                                : u"Not an http or https address: ");
        m_reason.append(m_settings.url.view().substr(0, kQuotedAddressLength));
        if (m_settings.url.getLength() > kQuotedAddressLength)
            m_reason.append(u"...");
        return false;
    }
    // libcurl gets the percent-encoded form, and a redirect is resolved against it as well, while
    // m_hopUrl keeps the readable one. The first origin stays fixed for all hops, since it decides
    // where the credentials may go.
    m_hopAddress = url.toEncoded();
    assignQString(m_hopUrl, url.toString());
    m_firstOrigin = originOf(url);
    m_postHop = postRequest;
    if (!startHop())
        return false;
    m_running = true;
    return true;
}

void HttpTransfer::resetResponse()
{
    m_status = kNoStatus;
    m_reason.setString(u"");
    m_contentType.setString(u"");
    m_lastResponse.setString(u"");
    m_locationHeader.setString(u"");
    m_redirectPending = m_interim = m_headerComplete = false;
}

bool HttpTransfer::startHop()
{
    // The previous handle has to be gone before m_errorText is replaced, because libcurl may write
    // into that buffer for as long as the handle exists.
    clearHop();
    m_errorText = std::make_unique<char[]>(CURL_ERROR_SIZE);
    m_errorText[0] = 0;
    m_sentBytes = 0;
    m_easy = curlApi().easy_init();
    if (m_easy != nullptr && configureHop(m_easy) && HttpLoop::current().add(m_easy)) {
        restartIdleTimer();
        return true;
    }
    clearHop();
    const std::string missing = curlLoadError();
    if (missing.empty())
        m_reason.setString(u"The network library could not start the request.");
    else
        m_reason.setString(
            utf8ToUtf16("The network library could not be loaded: " + missing).c_str());
    return false;
}

bool HttpTransfer::configureHop(CURL *easy)
{
    const HttpRequestSettings &s = m_settings;
    bool ok = curlApi().easy_setopt(easy, CURLOPT_URL, m_hopAddress.constData()) == CURLE_OK;
    // The call stands before "&& ok" so that it is made even after an earlier option failed.
    // libcurl copies string options, which lets the values come from temporaries.
    auto set = [&](CURLoption option, auto value) {
        ok = curlApi().easy_setopt(easy, option, value) == CURLE_OK && ok;
    };
    set(CURLOPT_PRIVATE, this);
    set(CURLOPT_PROTOCOLS_STR, s.httpsOnly ? "https" : "http,https");
    if (!s.caFile.isEmpty())
        set(CURLOPT_CAINFO, utf16ToUtf8(s.caFile.view()).c_str());
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_SHARE, GetSharedSslContext());
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    // HTTP/2 responses have no reason phrase, which the failure reports show.
    set(CURLOPT_HTTP_VERSION,
        static_cast<long>(s.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1));
    set(CURLOPT_ERRORBUFFER, m_errorText.get());
    // Offers what libcurl can decode, and decodes whatever encoding the server declares,
    // asked or not: a compressed body is never taken for the document.
    set(CURLOPT_ACCEPT_ENCODING, "");
    // A declared length past the limit (or past any number) ends the request at its header.
    if (s.maxBodyBytes > 0)
        set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(s.maxBodyBytes));
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.connectTimeoutMilliseconds));
    if (!s.agent.isEmpty())
        set(CURLOPT_USERAGENT, headerValue(s.agent).c_str());
    if (!s.referer.isEmpty())
        set(CURLOPT_REFERER, headerValue(s.referer).c_str());
    if (!s.cookie.isEmpty())
        set(CURLOPT_COOKIE, headerValue(s.cookie).c_str());

    std::string proxy = headerValue(s.proxy);
    if (!proxy.empty() && !s.proxyPort.isEmpty())
        proxy += ":" + headerValue(s.proxyPort);
    set(CURLOPT_PROXY, proxy.c_str()); // empty: no proxy, not even from the environment
    // For an https address the proxy answers a CONNECT request first. Suppressing that answer
    // keeps its status line and headers out of headerLine, which would take them for a response of
    // the server.
    if (!proxy.empty()) {
        set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        if (!s.proxyUsername.isEmpty() || !s.proxyPassword.isEmpty()) {
            set(CURLOPT_PROXYUSERNAME, headerValue(s.proxyUsername).c_str());
            set(CURLOPT_PROXYPASSWORD, headerValue(s.proxyPassword).c_str());
        }
    }
    const QUrl hop = QUrl::fromEncoded(m_hopAddress);
    if ((!s.username.isEmpty() || !s.password.isEmpty()) && originOf(hop) == m_firstOrigin &&
        (s.credentialsFolder.isEmpty() ||
         addressLiesBelowFolder(utf8ToUtf16(m_hopAddress.toStdString()),
                                s.credentialsFolder.view()))) {
        set(CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        set(CURLOPT_USERNAME, headerValue(s.username).c_str());
        set(CURLOPT_PASSWORD, headerValue(s.password).c_str());
    }

    curl_slist *headers = nullptr;
    auto addHeader = [&headers](const std::string &line) {
        headers = curlApi().slist_append(headers, line.c_str());
    };
    if (!s.acceptLanguage.isEmpty())
        addHeader("Accept-Language: " + headerValue(s.acceptLanguage));
    addHeader("Connection: close");
    addHeader("Expect:"); // no 100-continue round trip before a body
    if (m_postHop) {
        // The size is set before CURLOPT_COPYPOSTFIELDS, which copies that many bytes at once; in
        // the other order libcurl would measure the body as a C string and cut it at the first
        // zero byte. A missing body is posted as an empty one.
        const QByteArray body = s.sendStream.value_or(QByteArray());
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        set(CURLOPT_COPYPOSTFIELDS, body.constData());
        // Without a type of ours libcurl would claim a form.
        addHeader("Content-Type:" + (s.postContentType.isEmpty()
                                         ? std::string()
                                         : " " + oneLine(s.postContentType.toStdString())));
    }
    // libcurl does not copy the list, so the member keeps it until clearHop has disposed of the
    // handle.
    m_headers = headers;
    set(CURLOPT_HTTPHEADER, m_headers);

    set(CURLOPT_HEADERFUNCTION, &HttpTransferCallbacks::header);
    set(CURLOPT_HEADERDATA, this);
    set(CURLOPT_WRITEFUNCTION, &HttpTransferCallbacks::write);
    set(CURLOPT_WRITEDATA, this);
    set(CURLOPT_DEBUGFUNCTION, &HttpTransferCallbacks::debug);
    set(CURLOPT_DEBUGDATA, this);
    set(CURLOPT_VERBOSE, 1L); // the debug function sees the request lines
    set(CURLOPT_XFERINFOFUNCTION, &HttpTransferCallbacks::progress);
    set(CURLOPT_XFERINFODATA, this);
    set(CURLOPT_NOPROGRESS, 0L);
    // One refused option makes startHop give up, so no request goes out without, say, its
    // certificate checks or its size limit.
    return ok;
}

// The order matters: a handle must leave the multi handle before it is cleaned up, and the header
// list is freed only after the handle that uses it. Both pointers end as null, so a second call
// has nothing left to release.
void HttpTransfer::clearHop()
{
    m_idleTimer.stop();
    if (m_easy != nullptr) {
        HttpLoop::current().remove(m_easy);
        curlApi().easy_cleanup(m_easy);
        m_easy = nullptr;
    }
    curlApi().slist_free_all(m_headers);
    m_headers = nullptr;
}

void HttpTransfer::abort()
{
    if (!m_running || m_abortRequested)
        return;
    m_abortRequested = true;
    // Inside a callback libcurl is told to stop and the hop's end reports; between hops the
    // redirect code reports.
    if (m_inCallback || m_inLocationChange)
        return;
    // Outside a callback the hop can be torn down at once. The report is queued so that
    // httpRequestDone does not run inside the caller's abort(); m_running stays true until then,
    // so start() refuses a new request in between. Being bound to this object, the queued call is
    // dropped if the transfer is deleted first.
    clearHop();
    fail(StrStoreW(kCancelledReason));
    QMetaObject::invokeMethod(
        this, [this] { deliverDone(CURLE_ABORTED_BY_CALLBACK); }, Qt::QueuedConnection);
}

// Ends the body early but counts the request as a success: status and headers stay, and what was
// received so far is kept. Inside a callback, or with no handle, only the flag is set; the write
// callback then refuses the next piece of body.
void HttpTransfer::stopBody()
{
    if (!m_running || m_stopRequested || m_abortRequested)
        return;
    m_stopRequested = true;
    if (m_inCallback || m_easy == nullptr)
        return;
    clearHop();
    QMetaObject::invokeMethod(
        this, [this] { deliverDone(CURLE_OK); }, Qt::QueuedConnection);
}

void HttpTransfer::fail(const StrStoreW &reason)
{
    m_status = kNoStatus;
    m_reason = reason;
}

void HttpTransfer::deliverDone(int code)
{
    if (!m_running)
        return;
    // Cleared before the handler is called, so that a start() made from the handler is not refused
    // as already running.
    m_running = false;
    if (m_events)
        m_events->httpRequestDone(*this, code); // may delete this transfer
}

void HttpTransfer::finishHop(CURL *easy, int code)
{
    if (easy != m_easy || !m_running)
        return; // a hop that was aborted or replaced meanwhile
    // A body cut off by stopBody() arrives here as a write error that the write callback itself
    // caused, and it becomes a success. A sink error is a real failure and keeps its code.
    if (code == CURLE_WRITE_ERROR && m_stopRequested && !m_abortRequested && m_sinkError.isEmpty())
        code = CURLE_OK;
    if (m_abortRequested) {
        code = CURLE_ABORTED_BY_CALLBACK;
        fail(StrStoreW(kCancelledReason));
    } else if (code != CURLE_OK) {
        reportTransportError(code);
    }
    clearHop();
    // CURLE_OK from followRedirect means that a new hop is running and the request's end is still
    // to come; any other code ends the request here, with the reason already set.
    if (code == CURLE_OK && m_redirectPending) {
        code = followRedirect();
        if (code == CURLE_OK)
            return;
    }
    deliverDone(code);
}

void HttpTransfer::reportTransportError(int code)
{
    const CURLcode error = static_cast<CURLcode>(code);
    StrStoreW reason;
    const char *detail =
        m_errorText && m_errorText[0] ? m_errorText.get() : curlApi().easy_strerror(error);
    if (error == CURLE_WRITE_ERROR && !m_sinkError.isEmpty()) {
        reason = m_sinkError;
    } else if (error == CURLE_FILESIZE_EXCEEDED && m_settings.maxBodyBytes > 0) {
        // libcurl gives this code when the length the server declares is over the limit, possibly
        // before writeBody has seen any data, so the cleanup and the text in m_sinkError have to
        // be made here.
        refuseLargeBody(); // the receive file made for it goes as well
        reason = m_sinkError;
    } else if (error == CURLE_OUT_OF_MEMORY && !m_headerComplete) {
        // libcurl's own word for a header line beyond its limit.
        reason.setString(u"The server sent a header line longer than ");
        reason.appendInt(CURL_MAX_HTTP_HEADER / 1024);
        reason.append(u" KB.");
    } else {
        if (isCertificateError(error))
            reason.setString(u"The server's certificate could not be verified: ");
        else if (error == CURLE_SSL_CONNECT_ERROR)
            reason.setString(u"The secure connection failed: ");
        reason.append(utf8ToUtf16(detail));
    }
    fail(reason);
}

int HttpTransfer::followRedirect()
{
    if (m_redirects >= kMaxRedirects) {
        StrStoreW reason(u"Too many redirects: more than ");
        reason.appendInt(kMaxRedirects);
        reason.append(u".");
        fail(reason);
        return CURLE_TOO_MANY_REDIRECTS;
    }
    const QUrl next = QUrl::fromEncoded(m_hopAddress).resolved(toUrl(m_locationHeader));
    if (!next.isValid() || !isHttpScheme(next) || !schemeAllowed(next)) {
        StrStoreW reason(u"Redirected to an address that cannot be fetched: ");
        StrStoreW scratch;
        reason.append(hideAddressPassword(m_locationHeader, scratch));
        fail(reason);
        return CURLE_UNSUPPORTED_PROTOCOL;
    }
    ++m_redirects;
    m_hopAddress = next.toEncoded();
    assignQString(m_location, next.toString());
    m_hopUrl = m_location;
    // A 303 asks for a GET; after a POST browsers also turn 301 and 302 into one.
    if (m_status == 303 || m_status == 301 || m_status == 302)
        m_postHop = false;
    // The handler sees the new address before the next hop is started and may call abort(). The
    // flag makes abort() only note the wish, so that the test below reports it and no second
    // report is queued.
    if (m_events) {
        m_inLocationChange = true;
        m_events->httpLocationChange(*this);
        m_inLocationChange = false;
    }
    if (m_abortRequested) {
        fail(StrStoreW(kCancelledReason));
        return CURLE_ABORTED_BY_CALLBACK;
    }
    // The choice of method above needs m_status, so the reset comes after it. It also clears the
    // pending redirect and its Location value, which would otherwise carry over into the next
    // response.
    resetResponse();
    if (startHop())
        return CURLE_OK;
    fail(m_reason);
    return CURLE_FAILED_INIT;
}

void HttpTransfer::headerLine(std::u16string_view raw)
{
    const std::u16string_view line = trimmed(raw);
    if (startsWithNoCase(line, u"HTTP/")) {
        const size_t space = line.find(u' ');
        const std::u16string_view rest =
            space == std::u16string_view::npos ? u"" : trimmed(line.substr(space + 1));
        const char16_t *end = nullptr;
        const std::u16string status(rest.substr(0, 3));
        const int code = StrStoreW::parseInt(status.c_str(), &end);
        m_interim = code >= 100 && code < 200;
        if (m_interim)
            return;
        // A new response in the same exchange: what came before does not count.
        resetResponse();
        truncateReceiveStream();
        m_status = code;
        m_reason = StrStoreW(rest.size() > 3 ? trimmed(rest.substr(3)) : u"");
        m_lastResponse = StrStoreW(line);
        if (m_events)
            m_events->httpHeaderData(*this);
        return;
    }
    // A 1xx answer is only a preface: its lines are skipped up to and including its blank line,
    // which therefore does not count as the end of the real header.
    if (m_interim) {
        m_interim = !line.empty();
        return;
    }
    if (line.empty()) {
        endOfHeader();
        return;
    }
    m_lastResponse = StrStoreW(line);
    const size_t colon = line.find(u':');
    const std::u16string_view name = line.substr(0, colon);
    const std::u16string_view value =
        colon == std::u16string_view::npos ? u"" : trimmed(line.substr(colon + 1));
    if (startsWithNoCase(name, u"Content-Type") && name.size() == 12)
        m_contentType = combinedContentType(m_contentType, value);
    else if (startsWithNoCase(name, u"Location") && name.size() == 8)
        m_locationHeader = StrStoreW(value);
    if (m_events == nullptr)
        return;
    m_events->httpHeaderData(*this);
    if (startsWithNoCase(name, u"Set-Cookie") && name.size() == 10)
        m_events->httpCookie(*this, value);
}

void HttpTransfer::endOfHeader()
{
    if (m_headerComplete)
        return; // the blank line after trailers
    m_headerComplete = true;
    const bool redirect = m_status == 302 || m_status == 303 || m_status == 307 ||
                          m_status == 308 || (m_status == 301 && m_settings.followMovedPermanently);
    // A redirect status without a Location value, or a 301 when the setting is off, is treated as
    // the final response: httpHeaderEnd is called and its body counts as the document.
    m_redirectPending = redirect && !m_locationHeader.isEmpty();
    if (!m_redirectPending && m_events)
        m_events->httpHeaderEnd(*this);
}

void HttpTransfer::restartIdleTimer()
{
    // Starting a QTimer that is already running begins its interval anew. With a setting of 0 or
    // less the timer is not started, so a silent server is not timed out here.
    if (m_settings.idleTimeoutSeconds > 0)
        m_idleTimer.start(m_settings.idleTimeoutSeconds * 1000);
}

// libcurl's own low-speed limit averages over several seconds; a timer restarted by every
// piece of data ends a silent server after the time set, and its reason says which part
// stalled.
void HttpTransfer::idleTimeout()
{
    if (!m_running || m_easy == nullptr)
        return;
    StrStoreW reason(m_headerComplete ? u"The server stopped sending: no data for "
                                      : u"The server did not answer: no data for ");
    reason.appendInt(m_settings.idleTimeoutSeconds);
    reason.appendChar(u' ');
    reason.append(StrStoreW::plural(u"second", m_settings.idleTimeoutSeconds));
    reason.appendChar(u'.');
    // The timer fires from the event loop, not from a libcurl callback, so the hop can be torn
    // down and the end reported directly. deliverDone comes last because its handler may delete
    // the transfer.
    clearHop();
    fail(reason);
    deliverDone(CURLE_OPERATION_TIMEDOUT);
}

bool HttpTransfer::writeBody(const char *data, size_t size)
{
    // The bodies of interim responses and of redirects followed are not the document.
    if (m_redirectPending || !m_headerComplete)
        return true;
    // A sink that failed earlier, for example a file that truncateReceiveStream could not empty,
    // takes no more data; the false return ends the transfer.
    if (!m_sinkError.isEmpty())
        return false;
    // The limit is checked here too because a server may declare no length, and because these are
    // the bytes after decoding, which can be far more than were sent. With a limit of 1000 and 900
    // bytes counted, 100 more pass and 101 are refused.
    if (m_settings.maxBodyBytes > 0 &&
        m_bodyBytes + static_cast<int64_t>(size) > m_settings.maxBodyBytes) {
        refuseLargeBody();
        return false;
    }
    if (m_file >= 0) {
        size_t written = 0;
        // write() may take only part of the data, so the loop goes on from where it stopped, and a
        // call interrupted by a signal is repeated. A result of 0 sets no errno, so it is reported
        // as a full disk.
        while (written < size) {
            const ssize_t n = ::write(m_file, data + written, size - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_sinkError.setString(u"Cannot write the received data: ");
                m_sinkError.append(errnoText(n < 0 ? errno : ENOSPC));
                return false;
            }
            written += static_cast<size_t>(n);
        }
    } else if (m_buffer != nullptr) {
        m_buffer->append(data, static_cast<qsizetype>(size));
    }
    m_bodyBytes += static_cast<int64_t>(size);
    return true;
}

// What came so far is no document: a receive file of ours goes, a buffer is emptied, and
// the request fails saying why.
void HttpTransfer::refuseLargeBody()
{
    m_sinkError = tooLargeReason(m_settings.maxBodyBytes);
    if (m_file >= 0) {
        ::close(m_file);
        // The -1 keeps closeReceiveStream from closing the same descriptor number again, when it
        // might already belong to another file.
        m_file = -1;
        ::unlink(m_filePath.c_str());
        m_filePath.clear();
    }
    if (m_buffer != nullptr)
        m_buffer->clear();
}
