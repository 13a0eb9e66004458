/*
 * Runs the HTTP fetch of a request record from the first checks to the finished file. OpenFromWeb
 * sets up a progress window and a client, whose events RequestEvents passes on to the record's
 * HttpCli methods. A redirect discards what came before it, and HttpCliRequestDone judges the
 * outcome, shows a box on failure and calls CompleteRequest. That call closes the receive stream,
 * sets kDone and, unless the caller waits, queues the opening of the document. In waiting mode
 * OpenFromWeb stays in a nested event loop, during which the record itself may be destroyed.
 */
#include "model/fileinfoextraclass.h"

#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "app/settings/interfaceclass.h"
#include "app/qstringadapter.h"
#include "app/services/mainwindowservices.h"
#include "app/services/resultsservices.h"
#include "app/startup/startup.h"
#include "app/startup/startupservices.h"
#include "app/ui/qvtdinfo.h"
#include "app/ui/taskmessagebox.h"
#include "app/ui/windowcontrol.h"
#include "app/volatileclass.h"
#include "foundation/addresstext.h"
#include "foundation/pathprocessorw.h"
#include "model/httpsettings.h"
#include "model/httptransfer.h"
#include "model/internpool.h"
#include "model/modelsettings.h"
#include "platform/charclass.h"
#include "platform/exception.h"

#include <QEventLoop>
#include <QPointer>

namespace {

constexpr char16_t kFailedCaption[] = u"Tessaline: Open From The Web Failed";
constexpr char16_t kNoReason[] = u"[no reason given]";

// A count rather than a flag, because a second fetch can begin to wait inside the event loop of
// the first. It has no lock, since fetches belong to the interface thread.
int s_waitingFetches = 0;

StrStoreW joined(std::initializer_list<std::u16string_view> pieces)
{
    StrStoreW text;
    for (std::u16string_view piece : pieces)
        text.append(piece);
    return text;
}

void showStatus(const StrStoreW &text, uint32_t flags)
{
    if (MainWindowServices *window = mainWindowServices())
        window->ShowStatusText(text.getString(), flags);
}

// The boxes of a fetch: owned by its progress window when there is one, else the main
// window's (which also puts the text on the status bar).
void showFetchBox(FetchProgressWindow *progress, const StrStoreW &instruction,
                  const char16_t *caption, const char16_t *footer)
{
    QvTDInfo extras;
    if (footer != nullptr)
        extras.SetInfoFooter(footer, 0);
    MainWindowServices *window = mainWindowServices();
    if (progress == nullptr && window != nullptr) {
        window->ShowMessageBox(instruction.getString(), caption, &extras, nullptr,
                               MainWindowServices::kBoxError);
        return;
    }
    TaskMessageBox(progress != nullptr ? progress->widget() : nullptr, u"", caption,
                   MB_ICONERROR | MB_SETFOREGROUND, instruction.getString(), &extras);
}

// The library's Cookie header for an address; empty when it has none.
StrStoreW libraryCookies(const StrStoreW &url)
{
    StrStoreW cookies;
    if (vyxFn.VyxGetCookies == nullptr)
        return cookies;
    if (char16_t *text = vyxFn.VyxGetCookies(url.getString())) {
        cookies.setString(text);
        // Released through the library that made it, after its text has been taken over.
        if (vyxFn.VyxFreeObject != nullptr)
            vyxFn.VyxFreeObject(text);
    }
    return cookies;
}

// Drops the parameters: "text/html ; charset=utf-8" is cut to "text/html " and trimmed to
// "text/html".
StrStoreW mediaTypeOf(const StrStoreW &contentType)
{
    StrStoreW type(contentType);
    type.cutAtChar(u';');
    type.trim(StrStoreW::kTrimBoth);
    return type;
}

bool isBinaryMediaType(const StrStoreW &mediaType)
{
    // A library that cannot tell (or fails to) opens the document rather than refusing all.
    return vyxFn.VyxGetInteger5EZW != nullptr &&
           vyxFn.VyxGetInteger5EZW(vyx::kMediaIsBinary, mediaType.getString()) > 0;
}

// The request record's handlers of its own client's events.
class RequestEvents final : public HttpTransferEvents
{
public:
    explicit RequestEvents(fileinfoextraclass &record) : m_record(record) {}
    RequestEvents(const RequestEvents &) = delete;
    RequestEvents &operator=(const RequestEvents &) = delete;
    // The record or its client went away while OpenFromWeb waits for it.
    ~RequestEvents() override
    {
        // The flag is set before the loop is told to quit, so OpenFromWeb finds it when exec()
        // returns and leaves the record alone.
        if (m_gone != nullptr)
            *m_gone = true;
        if (m_wait != nullptr)
            m_wait->quit();
    }

    // Both pointers lead to local variables of OpenFromWeb, so they must be set back to null
    // before that function returns normally.
    void waitWith(QEventLoop *wait, bool *gone)
    {
        m_wait = wait;
        m_gone = gone;
    }

    void httpCommand(HttpTransfer &client, std::u16string_view line) override
    {
        m_record.HttpCliCommand(client, line);
    }
    void httpHeaderData(HttpTransfer &client) override { m_record.HttpCliHeaderData(client); }
    // A document of a binary type is refused once the whole body has come; there is no
    // point in waiting for it.
    void httpHeaderEnd(HttpTransfer &client) override
    {
        const int status = client.statusCode();
        // A 301 or a status of 400 and up is left to run on, since HttpCliRequestDone reports
        // those as failures whatever their media type.
        if (status < 400 && status != 301 && isBinaryMediaType(mediaTypeOf(client.contentType())))
            client.stopBody();
    }
    void httpCookie(HttpTransfer &client, std::u16string_view cookie) override
    {
        m_record.HttpCliCookie(client, cookie);
    }
    void httpLocationChange(HttpTransfer &client) override
    {
        m_record.HttpCliLocationChange(client);
    }
    void httpProgress(HttpTransfer &, int64_t received, int64_t total) override
    {
        if (m_record.progressWindow != nullptr)
            m_record.progressWindow->setProgress(received, total);
    }
    void httpRequestDone(HttpTransfer &client, int errorCode) override
    {
        // The failure box runs an event loop of its own; the wait is ended through a copy.
        QPointer<QEventLoop> wait = m_wait;
        // This call may end with the record, its client and this object destroyed, so only the
        // local pointer is used after it. The loop is told to quit last, when CompleteRequest has
        // already set kDone.
        m_record.HttpCliRequestDone(client, errorCode);
        if (wait)
            wait->quit();
    }

private:
    fileinfoextraclass &m_record; // owns the client that owns these events
    QEventLoop *m_wait = nullptr; // not owned; the waiting-mode loop of OpenFromWeb
    bool *m_gone = nullptr;       // not owned; told when these events end first
};

} // namespace

int fileinfoextraclass::waitingFetches()
{
    return s_waitingFetches;
}

int fileinfoextraclass::OpenFromWeb()
{
    // A client still at work is left to its fetch. One that is ready is replaced further down.
    if (client && !client.get()->isReady()) {
        result = -4;
        return result;
    }
    if (!IsHttpsAvailable() && compareNoCaseN(URL.getString(), u"https", 5) == 0) {
        QvTDInfo extras;
        extras.SetInfoFooter(u"Reinstalling this application may restore the needed libraries.", 0);
        const char16_t *text = u"HTTPS is supported with the required encryption libraries but "
                               u"the libraries do not appear to be available.";
        if (MainWindowServices *window = mainWindowServices())
            window->ShowMessageBox(text, kFailedCaption, &extras, u"Can't open HTTPS links.",
                                   MainWindowServices::kBoxError);
        else
            TaskMessageBox(nullptr, text, kFailedCaption, MB_ICONERROR | MB_SETFOREGROUND,
                           u"Can't open HTTPS links.", &extras);
        result = -3;
        return result;
    }
    WindowControl busy(WindowControl::kScreenCursor, nullptr);
    busy.setBusyCursor();
    result = 0;
    // What the last fetch ended with does not hold for this one.
    state &= ~(kDone | kCancelled | kRefusedBinary | kFailed);
    // Has to come before requestUrl is filled, because it empties that member as well.
    ClearResponse();
    PathProcessorW::stripFragment(requestUrl, URL.getString());
    // A copy for display with the password hidden; requestUrl itself stays complete, as the client
    // is given that one.
    StrStoreW shownUrl(requestUrl);
    hideAddressPassword(shownUrl);
    const StrStoreW opening = joined({u"Opening \"", shownUrl.view(), u"\"..."});
    showStatus(opening, MainWindowServices::kStatusProgress);

    ResultsServices *results = resultsServices();
    FetchProgressWindow *window = results ? results->createFetchProgressWindow() : nullptr;
    if (window == nullptr) {
        result = -5;
        return result;
    }
    progressWindow = window;
    // Window and record now point at each other, so every way out has to undo both sides.
    window->attachRequest(this);
    window->setMainLabel(opening.getString());
    window->setCaption(joined({u"Tessaline: Open Progress - ", shownUrl.view()}).getString());
    window->show();

    auto ownEvents = std::make_unique<RequestEvents>(*this);
    // Kept because ownership moves into the client on the next line; the pointer is good for as
    // long as that client lives.
    RequestEvents *events = ownEvents.get();
    client.adopt(new HttpTransfer(std::move(ownEvents))); // owned by the record
    HttpTransfer &http = *client.get();
    HttpRequestSettings &settings = http.settings();
    settings.url = requestUrl;
    setHttpProxy(&http, editorConfigHandle());
    settings.agent = userAgent != nullptr ? *userAgent : StrStoreW();
    settings.acceptLanguage = acceptLanguage;
    settings.http10 = (flags & kHttp10) != 0;
    // Widened before multiplying: 4096 MB makes 4294967296 bytes, which does not fit in 32 bits.
    settings.maxBodyBytes =
        static_cast<int64_t>(modelInterfaceSettings().OpenFromWebMaxSizeMB) * 1024 * 1024;
    // Cookies for the first address only; HttpCliLocationChange asks again for each new one.
    if (!(flags & kCookiesOff))
        settings.cookie = libraryCookies(requestUrl);
    // With the flag set but no credentials stored, empty texts are sent on to the client.
    if (flags & kSendCredentials) {
        settings.username = credentials ? credentials->userName : StrStoreW();
        settings.password = credentials ? credentials->password : StrStoreW();
    }
    if (settings.proxy.isEmpty()) {
        window->addLogLine(u"Proxy> No proxy being used");
    } else {
        StrStoreW line(u"Proxy> Using proxy '");
        line.append(settings.proxy);
        if (!settings.proxyPort.isEmpty()) {
            line.appendChar(u':');
            line.append(settings.proxyPort);
        }
        line.appendChar(u'\'');
        window->addLogLine(line.getString());
    }
    // ClearResponse leaves these lines, so those of an earlier fetch would otherwise mix with the
    // new ones.
    headerLines.clear();

    // Checked whole: the request address is cut at a NUL.
    StrStoreW error = HttpTransfer::addressProblem(URL);
    // The receive file is opened only for an address without a problem, so a bad address does not
    // touch the file.
    bool started = error.isEmpty() && http.openReceiveFile(receiveFile, error);
    if (started) {
        setHttpPostData(&http, formData, 0);
        // The presence of formData decides, not its length: an empty text still makes a POST.
        started = formData != nullptr ? http.post() : http.get();
        if (!started)
            error = http.reasonPhrase();
    }
    if (!started) {
        // The window is finished and detached before the box below opens, since that box runs
        // while this function is still active. kDone is not set and no opening is queued on this
        // path; the caller learns of the failure from the -1.
        window->finish();
        window->attachRequest(nullptr);
        progressWindow = nullptr;
        http.closeReceiveStream();
        const StrStoreW text =
            joined({u"Failed: ", error.isEmpty() ? std::u16string_view(kNoReason) : error.view()});
        if (MainWindowServices *main = mainWindowServices())
            main->ShowMessageBox(text.getString(), kFailedCaption, nullptr, u"Failed.",
                                 MainWindowServices::kBoxError);
        else
            TaskMessageBox(nullptr, text.getString(), kFailedCaption,
                           MB_ICONERROR | MB_SETFOREGROUND, u"Failed.");
        result = -1;
        return -1;
    }

    // Without kWaiting the function returns 0 while the fetch is still running, and the outcome
    // arrives through HttpCliRequestDone.
    if (state & kWaiting) {
        // The record may go while the loop runs (the document closed by a queued command);
        // then nothing of it is touched again.
        bool gone = false;
        QEventLoop wait;
        events->waitWith(&wait, &gone);
        ++s_waitingFetches;
        EnableMainWindows(false);
        // gone is tested first, because state belongs to the record and may no longer exist. The
        // loop is entered again if it was left before kDone was set, and not at all if the fetch
        // is already over.
        while (!gone && !(state & kDone))
            wait.exec();
        // Done before looking at gone, or the main windows would stay disabled once the record has
        // disappeared.
        EnableMainWindows(true);
        --s_waitingFetches;
        // A fixed value, since the result member went with the record.
        if (gone)
            return -1;
        // wait and gone end with this block, while the events object lives on with the client.
        events->waitWith(nullptr, nullptr);
    }
    return result;
}

void fileinfoextraclass::Cancel()
{
    if (!client)
        return;
    // Set before the abort, so that the event ending the fetch finds it and HttpCliRequestDone
    // counts the fetch as failed.
    state |= kCancelled;
    client.get()->abort();
}

// Each line goes to the log and to headerLines, from where SendHeadersToValidator reads it later.
void fileinfoextraclass::HttpCliHeaderData(HttpTransfer &client_)
{
    if (progressWindow != nullptr)
        progressWindow->addLogLine(
            joined({u"Header> ", client_.lastResponse().view()}).getString());
    auto *line = new StrStoreW(client_.lastResponse()); // handed to the line store
    headerLines.addLine(&line, 0);
}

void fileinfoextraclass::SetLocation(HttpTransfer *client_)
{
    if (client_ == nullptr)
        throw Exception(u"2012120759");
    flags |= kRedirected;
    finalLocation = client_->location();
    // The body and header lines so far belong to the redirecting response; dropping them leaves
    // only those of the response that follows.
    client_->truncateReceiveStream();
    headerLines.clear();
}

void fileinfoextraclass::HttpCliLocationChange(HttpTransfer &client_)
{
    // Comes first because the log line below shows the new finalLocation, with its password
    // hidden.
    SetLocation(&client_);
    if (progressWindow != nullptr) {
        StrStoreW scratch;
        progressWindow->addLogLine(
            joined({u"Location> Changing to: ", hideAddressPassword(finalLocation, scratch)})
                .getString());
    }
    // Cookies off means none go out, after a redirect as well.
    client_.settings().cookie =
        (flags & kCookiesOff) ? StrStoreW() : libraryCookies(client_.location());
}

void fileinfoextraclass::HttpCliCommand(HttpTransfer &, std::u16string_view command)
{
    if (progressWindow != nullptr)
        progressWindow->addLogLine(joined({u"Command> ", command}).getString());
}

void fileinfoextraclass::HttpCliCookie(HttpTransfer &client_, std::u16string_view cookie)
{
    if (progressWindow != nullptr)
        progressWindow->addLogLine(joined({u"Cookie> ", cookie}).getString());
    // The same flag that keeps cookies from being sent also keeps received ones from being stored.
    if (flags & kCookiesOff) {
        if (progressWindow != nullptr)
            progressWindow->addLogLine(u"Note> Cookie not stored because cookies are not enabled.");
        return;
    }
    // Filed under the address that set it, which after a redirect is not the first one.
    if (vyxFn.VyxSetCookie != nullptr)
        vyxFn.VyxSetCookie(StrStoreW(cookie).getString(), client_.hopUrl().getString());
}

void fileinfoextraclass::HttpCliRequestDone(HttpTransfer &client_, int errorCode)
{
    // Held in a local, because the failure box runs an event loop in which the member can change.
    FetchProgressWindow *window = progressWindow;
    if (window != nullptr) {
        window->addLogLine(u"");
        window->addLogLine(u"-- Request Done --");
    }
    // A cancelled fetch is treated as having no status, even if a 200 had already come in.
    const int status = (state & (kCancelled | kFailed)) ? -1 : client_.statusCode();
    const StrStoreW &phrase = client_.reasonPhrase();
    if (window != nullptr) {
        if (status >= 0) {
            StrStoreW line(u"StatusCode   = ");
            line.appendInt(status);
            window->addLogLine(line.getString());
        }
        window->addLogLine(joined({u"ReasonPhrase = ", phrase.view()}).getString());
    }
    // A final 301 is a failure although it lies below 400; other codes in the 300s pass.
    const bool success = errorCode == 0 && status >= 0 && status < 400 && status != 301;
    state &= ~kRefusedBinary;
    if (success) {
        RefuseBinaryMediaType(client_, *this);
    } else {
        result = -1;
        // The body of a failed response is the server's error page, not the document.
        state |= kFailed;
        // Marked before the box opens, because the box holds up the rest of this method until it
        // is closed.
        if (window != nullptr)
            window->markDone();
        const std::u16string_view reason = phrase.isEmpty() ? kNoReason : phrase.view();
        StrStoreW text;
        // Without a status the reason stands alone. A 500 gives "Failed: 500 " with the reason and
        // the network hint; 401, 403 and 404 leave out the hint, as the server did answer, and 404
        // gets the footer instead.
        if (status == -1) {
            text.append(reason);
        } else {
            text.setString(u"Failed: ");
            text.appendInt(status);
            text.appendChar(u' ');
            text.append(reason);
            if (status != 401 && status != 403 && status != 404)
                text.append(u"; You may want to check your network connection and proxy "
                            u"settings.");
        }
        const char16_t *footer =
            status != 404
                ? nullptr
                : u"Check the URL to make sure it is correct. An HTTP 404 response code means "
                  u"that the client (in this case Tessaline) was able to make a request to the "
                  u"server but the server was not able to find what was requested or was "
                  u"configured to not fulfill the request and could not reveal the reason why.";
        showFetchBox(window, text, kFailedCaption, footer);
    }
    if (window != nullptr)
        window->markDone();
    // Called after failures too, because the receive stream has to be closed and kDone set in
    // either case.
    CompleteRequest();
    if (window != nullptr) {
        window->finish();
        window->attachRequest(nullptr);
    }
    // Cleared only if it is still this fetch's window, so one attached in the meantime is kept.
    if (progressWindow == window)
        progressWindow = nullptr;
}

void fileinfoextraclass::RefuseBinaryMediaType(HttpTransfer &client_, fileinfoextraclass &record)
{
    // The flag allows one box per response. It is raised before the box opens, so a second call
    // during the box stops here. The result member stays 0, which means a refused document can be
    // told only by kRefusedBinary in state.
    if (record.state & kRefusedBinary)
        return;
    const StrStoreW type = mediaTypeOf(client_.contentType());
    if (!isBinaryMediaType(type))
        return;
    record.state |= kRefusedBinary;
    const StrStoreW text =
        joined({u"Sorry, can't open \"", type.view(), u"\" documents in the editor."});
    showFetchBox(record.progressWindow, text, u"Tessaline: Open From The Web",
                 u"This appears to be a media type that contains binary content. Such media "
                 u"types should not be edited or viewed in a text editor.");
}

void fileinfoextraclass::TakeContentType(const HttpTransfer &client_)
{
    contentType = client_.contentType();
    const StrStoreW type = mediaTypeOf(contentType);
    // The bare type goes to the pool, while the charset below is read from the full header text,
    // because the parameters were cut from type.
    mediaType = type.isEmpty() ? nullptr : mediaTypePool().intern(type.view());
    charset.setCharsetFromContentType(contentType.getString());
}

int fileinfoextraclass::CompleteRequest()
{
    HttpTransfer *http = client.get();
    if (http != nullptr) {
        TakeContentType(*http);
        // Closed before the opening is queued below, so the file is complete when the document is
        // read from it.
        http->closeReceiveStream();
        // The client's own status, without the -1 that HttpCliRequestDone puts in for a cancelled
        // fetch. A typical line is "Status: 200, Reason: OK, Charset: utf-8".
        const int status = http->statusCode();
        StrStoreW line(u"Status: ");
        line.appendInt(status);
        if (!http->reasonPhrase().isEmpty())
            line.append(joined({u", Reason: ", http->reasonPhrase().view()}));
        if (!charset.isEmpty())
            line.append(joined({u", Charset: ", charset.view()}));
        // A fetch that got no response at all is a failure too.
        const bool failed = status < 0 || (status >= 400 && status < 600);
        showStatus(line,
                   failed ? MainWindowServices::kStatusError : MainWindowServices::kStatusProgress);
    }
    // The waiting loop in OpenFromWeb ends on this bit, so it has to be set before that loop is
    // told to quit.
    state |= kDone;
    // From the event loop, so the main window may replace or free the record there.
    if (!(state & kWaiting) && http != nullptr)
        QMetaObject::invokeMethod(
            http,
            [this] {
                // The client is the context of the queued call, so Qt drops the call if the client
                // is destroyed first, and this is not used after its end. Failed and refused
                // fetches arrive here as well; state and result tell them apart.
                if (MainWindowServices *window = mainWindowServices())
                    window->OpenDownloadedDocument(this);
            },
            Qt::QueuedConnection);
    return result;
}
