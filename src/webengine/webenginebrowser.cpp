#include "webengine/webenginebrowser.h"

#include "app/ui/modaldialog.h"
#include "webengine/enginefilelimit.h"
#include "webengine/enginesandbox.h"
#include "webengine/localfilescheme.h"
#include "webengine/randomname.h"
#include "webengine/webpagewriter.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QStringList>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <utility>

#include <unistd.h>

namespace {

// Writes bytes to path as a new file; whatever was at path goes first, a link is never followed.
bool writeNewFile(const QString &path, const QByteArray &bytes)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

// Whether the engine's address of the page shown is the address a text was given at: the
// engine spells an address otherwise than QUrl does ("'" escaped, ".." taken out, escaped
// delimiters kept or not), so both are compared as one address, fully decoded.
bool isWebPageAddress(const QUrl &shown, const QUrl &given)
{
    if (given.isEmpty())
        return false;
    const auto spelling = [](const QUrl &url) {
        const QUrl plain = url.adjusted(QUrl::NormalizePathSegments);
        return QStringList{plain.scheme(),
                           plain.userName(QUrl::FullyDecoded),
                           plain.password(QUrl::FullyDecoded),
                           plain.host(QUrl::FullyDecoded),
                           QString::number(plain.port()),
                           plain.path(QUrl::FullyDecoded),
                           plain.query(QUrl::FullyDecoded)};
    };
    return spelling(shown) == spelling(given);
}

bool isWebAddress(const QUrl &address)
{
    return address.scheme() == QLatin1String("http") || address.scheme() == QLatin1String("https");
}

// The engine words an answer such as 404 as its error page's markup, with holes the page
// fills with the address and its host: filled here, and made plain text.
QString plainFailureWords(const QString &markup, const QUrl &address)
{
    static const QRegularExpression hole(
        QStringLiteral(R"re(<(\w+)[^>]*\bjscontent\s*=\s*"(\w+)"[^>]*>\s*</\1\s*>)re"));
    QString html;
    qsizetype done = 0;
    for (auto it = hole.globalMatch(markup); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        html += markup.mid(done, match.capturedStart() - done);
        const QString name = match.captured(2);
        if (name == QLatin1String("failedUrl"))
            html += address.toString(QUrl::RemoveUserInfo).toHtmlEscaped();
        else if (name == QLatin1String("hostName"))
            html += address.host().toHtmlEscaped();
        done = match.capturedEnd();
    }
    html += markup.mid(done);
    return QTextDocumentFragment::fromHtml(html).toPlainText().simplified();
}

// The engine's network errors by its numbers, which are stable (net_error_list.h), in words:
// it names them as its programmers do ("net::ERR_UNSAFE_PORT"). {host} is the address's host,
// {server} the host with the port given, {port} the port.
struct EngineError
{
    int code;
    const char *words;
};
constexpr EngineError kEngineErrors[] = {
    {-2, "the page could not be loaded"},
    {-3, "it was stopped"},
    {-6, "the file does not exist"},
    {-7, "it took too long: the wait for it timed out"},
    {-8, "the file is too large"},
    {-10, "access to it was denied"},
    {-20, "the browser blocked the request"},
    {-21, "the network connection changed while it loaded"},
    {-22, "the system's administrator blocks this address"},
    {-27, "the site does not let its page be shown here"},
    {-100, "{server} closed the connection"},
    {-101, "the connection to {server} was reset"},
    {-102, "{server} refused the connection: no web server is listening there"},
    {-103, "the connection to {server} was cut off"},
    {-104, "the connection to {server} failed"},
    {-105, "no server named {host} was found"},
    {-106, "this computer is not connected to a network"},
    {-107, "no secure connection could be made with {server}: its answer was not a secure one"},
    {-108, "the address is not valid"},
    {-109, "{host} cannot be reached from this network"},
    {-110, "{server} asks for a certificate of the user's"},
    {-111, "the connection through the proxy server failed"},
    {-113, "{server} uses only secure-connection settings browsers no longer accept"},
    {-117, "{server} refused the user's certificate"},
    {-118, "{server} did not answer: the connection timed out"},
    {-120, "the connection through the proxy server failed"},
    {-121, "the proxy server could not reach {host}"},
    {-130, "the proxy server could not be reached"},
    {-137, "the name {host} could not be looked up: the name service failed"},
    {-138, "access to the network was denied (by a firewall or the system's settings)"},
    {-200, "the certificate of {host} is for another name"},
    {-201, "the certificate of {host} has expired or is not valid yet (or this computer's clock "
           "is wrong)"},
    {-202, "the certificate of {host} is not signed by an authority this computer trusts"},
    {-206, "the certificate of {host} has been revoked"},
    {-208, "the certificate of {host} is signed in a way too weak to be trusted"},
    {-300, "the address is not valid"},
    {-301, "the browser does not open addresses of this kind"},
    {-302, "the browser does not open addresses of this kind"},
    {-303, "{server} sent it on to an address that is not valid"},
    {-310, "{server} sent it on to other addresses too many times"},
    {-311, "{server} sent it on to an address browsers do not follow"},
    {-312, "browsers do not connect to port {port}, which is kept for other services"},
    {-320, "the answer of {server} could not be read"},
    {-324, "{server} closed the connection without sending anything"},
    {-330, "the page's compressed content could not be unpacked"},
    {-354, "the connection ended before the whole page came"},
    {-355, "the connection ended before the whole page came"},
    {-400, "the page was the answer to a form, which is not asked for again"},
    {-501, "the secure connection to {server} could not be trusted"},
};

// The rest of the engine's errors by its number's range.
QString engineErrorWords(int code)
{
    for (const EngineError &error : kEngineErrors)
        if (error.code == code)
            return QString::fromUtf8(error.words);
    if (code <= -100 && code > -200)
        return QStringLiteral("the connection to {server} failed");
    if (code <= -200 && code > -300)
        return QStringLiteral("the certificate of {host} is not valid");
    if (code <= -300 && code > -400)
        return QStringLiteral("the answer of {server} could not be used");
    if (code <= -800 && code > -900)
        return QStringLiteral("the name {host} could not be looked up");
    return QStringLiteral("the browser could not load it (error %1)").arg(code);
}

// Why the engine could not load the address, in plain words; never a password.
QString engineFailureWords(int code, const QUrl &address)
{
    QString host = address.host();
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    const int port = address.port(address.scheme() == QLatin1String("https") ? 443 : 80);
    QString server = host.isEmpty() ? QStringLiteral("the server") : host;
    if (address.port() != -1 && !host.isEmpty())
        server += QLatin1Char(':') + QString::number(port);
    QString words = engineErrorWords(code);
    words.replace(QLatin1String("{host}"), host.isEmpty() ? QStringLiteral("the server") : host);
    words.replace(QLatin1String("{server}"), server);
    words.replace(QLatin1String("{port}"), QString::number(port));
    return words;
}

// Why a load failed, in words for the status bar; empty unless it failed.
QString failureText(const QWebEngineLoadingInfo &info)
{
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus)
        return {};
    if (info.errorDomain() != QWebEngineLoadingInfo::HttpStatusCodeDomain)
        return engineFailureWords(info.errorCode(), info.url());
    const QString said = plainFailureWords(info.errorString(), info.url());
    return QStringLiteral("the server answered %1").arg(info.errorCode()) +
           (said.isEmpty() ? QString() : QLatin1Char(' ') + said);
}

} // namespace

// The page: silent mode keeps the page's boxes away, and nothing else differs. Certificate
// errors keep the engine's default, which refuses them.
class SilentPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;
    bool silent = false;
    // Each console message of the page and of the scripts the engine runs in it.
    std::function<void(const QString &message)> consoleMessage;

protected:
    void javaScriptAlert(const QUrl &origin, const QString &message) override
    {
        if (!silent)
            QWebEnginePage::javaScriptAlert(origin, message);
    }
    bool javaScriptConfirm(const QUrl &origin, const QString &message) override
    {
        return !silent && QWebEnginePage::javaScriptConfirm(origin, message);
    }
    bool javaScriptPrompt(const QUrl &origin, const QString &message, const QString &value,
                          QString *result) override
    {
        return !silent && QWebEnginePage::javaScriptPrompt(origin, message, value, result);
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int,
                                  const QString &) override
    {
        if (consoleMessage)
            consoleMessage(message);
    }
    // The engine asks this of an address of a scheme it does not show only once the user
    // clicked its link, and then opens it through Qt's opener: the program's launcher is to
    // start what opens it.
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (!showsItself(url.scheme()))
            BrowserEngine::routeSchemeToDesktop(url.scheme());
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }

private:
    static bool showsItself(const QString &scheme)
    {
        static constexpr const char *kShown[] = {
            "http",           "https",         "file",        "data", "blob",
            "about",          "javascript",    "ws",          "wss",  "filesystem",
            "chrome",         "devtools",      "view-source", "qrc",  kLocalFileScheme,
            kShownFileScheme, kShownFontScheme};
        return scheme.isEmpty() ||
               std::any_of(std::begin(kShown), std::end(kShown),
                           [&scheme](const char *shown) { return scheme == QLatin1String(shown); });
    }
};

WebEngineBrowser::WebEngineBrowser(QWidget *parent, const QString &engineFolder)
    : m_localFileGuard(std::make_unique<LocalFileGuard>(privateFolder())),
      m_localFiles(std::make_unique<LocalFileScheme>(*m_localFileGuard))
{
    // Before the first profile, which starts the engine.
    prepareEngineSandbox();
    raiseEngineFileLimit();
    registerLocalFileScheme();
    // Off the record: what pages store (cookies, local storage, databases, the cache) is kept
    // in memory and goes with the run, so no document ever sees what another one stored under
    // the origin it has now.
    m_profile = new QWebEngineProfile();
    if (!engineFolder.isEmpty())
        m_profile->setPersistentStoragePath(engineFolder);
    m_profile->installUrlSchemeHandler(kLocalFileScheme, m_localFiles.get());
    m_profile->installUrlSchemeHandler(kShownFileScheme, m_localFiles.get());
    m_profile->installUrlSchemeHandler(kShownFontScheme, m_localFiles.get());
    m_profile->setUrlRequestInterceptor(m_localFileGuard.get());
    // Nothing is shown as a file: page any more; should one be, it reads no file.
    m_profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    // A link of a scheme the engine does not show goes to the desktop on the user's click only.
    m_profile->settings()->setUnknownUrlSchemePolicy(
        QWebEngineSettings::AllowUnknownUrlSchemesFromUserInteraction);
    m_view = new QWebEngineView(parent);
    m_view->setObjectName(QStringLiteral("WebBrowserView"));
    m_page = new SilentPage(m_profile);
    m_view->setPage(m_page);
    forwardPageSignals();
    connect(m_profile, &QWebEngineProfile::downloadRequested, this,
            [this](QWebEngineDownloadRequest *download) {
                // Only the page saves this engine asked for; a page's own downloads are refused.
                if (!download->isSavePageDownload() || !m_saved ||
                    QDir(download->downloadDirectory()).filePath(download->downloadFileName()) !=
                        m_savePath) {
                    download->cancel();
                    return;
                }
                if (download->state() == QWebEngineDownloadRequest::DownloadRequested)
                    download->accept();
                connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this,
                        [this, download] {
                            if (!download->isFinished() || !m_saved)
                                return;
                            const bool saved =
                                download->state() == QWebEngineDownloadRequest::DownloadCompleted;
                            // Reported from the event loop: the engine must not be torn down
                            // inside its own download signal.
                            QTimer::singleShot(0, this, [this, saved] {
                                if (auto done = std::exchange(m_saved, nullptr))
                                    done(saved && placeSavedPage());
                            });
                        });
            });
}

void WebEngineBrowser::forwardPageSignals()
{
    // Queued: the page goes on using itself after its signals (a load's end is followed by
    // another signal of the page), so a slot of ours that ends the engine, as a quit does,
    // must not run inside them.
    constexpr Qt::ConnectionType kLater = Qt::QueuedConnection;
    connect(
        m_page, &QWebEnginePage::loadStarted, this,
        [this] {
            abandonShownSave();
            m_asked = false;
            m_busy = true;
            m_ready = false;
            emit commandStateChanged();
            emit loadStarted();
        },
        kLater);
    connect(
        m_page, &QWebEnginePage::loadFinished, this,
        [this](bool ok) {
            const Writing writing = std::exchange(m_writing, Writing::None);
            if (writing == Writing::EmptyPageLoading && ok &&
                isWebPageAddress(m_page->url(), m_webPageAddress)) {
                writeWebPage();
                return;
            }
            loadEnded(ok);
        },
        kLater);
    // The written page's load gives no signal of the engine's own: the script that wrote it
    // logs a message of its own once it loaded.
    m_page->consoleMessage = [this](const QString &message) {
        if (m_writing != Writing::TextWritten || message != m_writtenMessage)
            return;
        QTimer::singleShot(0, this, [this, message] {
            if (m_writing == Writing::TextWritten && message == m_writtenMessage) {
                m_writing = Writing::None;
                loadEnded(true);
            }
        });
    };
    // Kept at once, so that it is there when the load's end reaches the window.
    connect(m_page, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo &info) { m_loadError = failureText(info); });
    connect(m_page, &QWebEnginePage::titleChanged, this, &BrowserEngine::titleChanged, kLater);
    connect(m_page, &QWebEnginePage::urlChanged, this,
            [this](const QUrl &address) { m_localFileGuard->pageShown(address); });
    connect(
        m_page, &QWebEnginePage::linkHovered, this,
        [this](const QString &link) {
            const QUrl address(link);
            emit statusTextChanged(address.isValid() ? fromLocalFileScheme(address).toString()
                                                     : link);
        },
        kLater);
    connect(m_page, &QWebEnginePage::windowCloseRequested, this, &BrowserEngine::closeRequested,
            kLater);
    for (QWebEnginePage::WebAction action : {QWebEnginePage::Back, QWebEnginePage::Forward})
        connect(m_page->action(action), &QAction::changed, this,
                &BrowserEngine::commandStateChanged, kLater);
}

WebEngineBrowser::~WebEngineBrowser()
{
    // A save under way reports nothing: the page calls back as it goes.
    m_saved = nullptr;
    // The page goes before its profile, or the engine aborts.
    delete m_view;
    delete m_page;
    delete m_profile;
}

QWidget *WebEngineBrowser::view()
{
    return m_view;
}

QUrl WebEngineBrowser::url() const
{
    return fromLocalFileScheme(m_page->url());
}

void WebEngineBrowser::navigationAsked()
{
    m_asked = true;
    m_busy = true;
    m_ready = false;
    m_writing = Writing::None;
    removeStartScript();
    abandonShownSave();
}

void WebEngineBrowser::abandonShownSave()
{
    // The renderer that was to answer may be gone with its page, or answer for the next one.
    if (!std::exchange(m_savingShown, false))
        return;
    ++m_saveNumber;
    if (auto done = std::exchange(m_saved, nullptr))
        QTimer::singleShot(0, this, [done = std::move(done)] { done(false); });
}

void WebEngineBrowser::removeStartScript()
{
    if (m_startScriptName.isEmpty())
        return;
    for (const QWebEngineScript &script : m_page->scripts().find(m_startScriptName))
        m_page->scripts().remove(script);
    m_startScriptName.clear();
}

void WebEngineBrowser::loadEnded(bool ok)
{
    m_busy = false;
    m_ready = true;
    m_loadFailed = !ok;
    emit commandStateChanged();
    emit loadFinished(ok);
}

void WebEngineBrowser::writeWebPage()
{
    // The script runs in a world of its own.
    m_writtenMessage = randomName("tessaline-written-");
    m_writing = Writing::TextWritten;
    m_webPageWritten = true;
    m_page->runJavaScript(webPageWritingScript(m_webPageBytes, m_webPageType, m_writtenMessage),
                          QWebEngineScript::ApplicationWorld);
}

void WebEngineBrowser::load(const QUrl &url)
{
    navigationAsked();
    m_webPageAddress.clear();
    m_webPageBytes.clear();
    m_webPageWritten = false;
    m_page->load(m_localFileGuard->documentAddress(url));
}

void WebEngineBrowser::setLocalPage(const QUrl &address, const QByteArray &bytes,
                                    const QByteArray &mimeType)
{
    m_localFiles->setPage(address.isLocalFile() ? address.toLocalFile() : QString(), bytes,
                          mimeType);
}

void WebEngineBrowser::loadWebPage(const QUrl &address, const QByteArray &bytes,
                                   const QByteArray &mimeType)
{
    navigationAsked();
    m_webPageAddress = address;
    m_webPageBytes = bytes;
    m_webPageType = mimeType;
    m_webPageWritten = false;
    if (fitsInDataAddress(bytes, mimeType)) {
        m_page->setContent(bytes, QString::fromLatin1(mimeType), address);
        return;
    }
    // Declared in the text's encoding: its forms and addresses take that, and its own
    // declaration, read after the start, would change nothing.
    const QString type = QString::fromLatin1(writtenPageType(bytes, mimeType));
    if (webPageForm(mimeType) != WebPageForm::Html) {
        m_writing = Writing::EmptyPageLoading;
        m_page->setContent(emptyPage(mimeType), type, address);
        return;
    }
    // Only main-frame documents at the address are started, each once; the script stays until
    // another load is asked for, so that the page's own reload starts it again.
    const QString function = randomName("tessaline_");
    QWebEngineScript start;
    m_startScriptName = randomName("start-");
    start.setName(m_startScriptName);
    start.setInjectionPoint(QWebEngineScript::DocumentCreation);
    start.setWorldId(QWebEngineScript::MainWorld);
    start.setRunsOnSubFrames(false);
    start.setSourceCode(startScript(bytes, mimeType, address, function));
    m_page->scripts().insert(start);
    m_webPageWritten = true;
    m_page->setContent(startPage(bytes, mimeType, function), type, address);
}

// Reload, back and forward start their load later: busy from the request on, or a save of
// the page asked for meanwhile would cancel the load before it began.
void WebEngineBrowser::reload()
{
    if (m_page->url().isEmpty())
        return;
    // The engine would load the empty page again without the text written into it.
    if (m_webPageWritten && isWebPageAddress(m_page->url(), m_webPageAddress)) {
        loadWebPage(m_webPageAddress, m_webPageBytes, m_webPageType);
        return;
    }
    navigationAsked();
    m_page->triggerAction(QWebEnginePage::Reload);
}

void WebEngineBrowser::back()
{
    if (!canGoBack())
        return;
    navigationAsked();
    m_page->triggerAction(QWebEnginePage::Back);
}

void WebEngineBrowser::forward()
{
    if (!canGoForward())
        return;
    navigationAsked();
    m_page->triggerAction(QWebEnginePage::Forward);
}

bool WebEngineBrowser::canGoBack() const
{
    return m_page->action(QWebEnginePage::Back)->isEnabled();
}

bool WebEngineBrowser::canGoForward() const
{
    return m_page->action(QWebEnginePage::Forward)->isEnabled();
}

void WebEngineBrowser::stop()
{
    m_page->triggerAction(QWebEnginePage::Stop);
    // A load asked for and stopped before it began reports no end of its own, nor does a
    // written page.
    if (std::exchange(m_asked, false)) {
        m_busy = false;
        m_ready = true;
    }
    if (std::exchange(m_writing, Writing::None) == Writing::TextWritten)
        QTimer::singleShot(0, this, [this] { loadEnded(false); });
}

BrowserEngine::SaveStart WebEngineBrowser::saveSource(const QString &path,
                                                      std::function<void(bool saved)> done)
{
    // A load that failed (a navigation the guard blocked, one stopped) brought no page.
    if (m_page->url().isEmpty() || m_loadFailed)
        return SaveStart::NotAFile;
    if (m_saved)
        return SaveStart::Failed;
    // A text given, or a local file: the bytes are at hand, and the engine would fetch the
    // address again (a web address from its server).
    if (const std::optional<OwnPage> own = ownPage()) {
        if (!own->readable)
            return SaveStart::Failed;
        done(writeNewFile(path, own->bytes));
        return SaveStart::Started;
    }
    m_saved = std::move(done);
    // The answer to a form cannot be had again (the engine would fetch its address with a GET,
    // another response): its source is the document shown, as the engine writes it.
    if (m_localFileGuard->documentMethod() != "GET" && isWebAddress(m_page->url())) {
        saveShownDocument(path);
        return SaveStart::Started;
    }
    if (!startEngineSave(path)) {
        m_saved = nullptr;
        return SaveStart::Failed;
    }
    return SaveStart::Started;
}

void WebEngineBrowser::saveShownDocument(const QString &path)
{
    // Written in the document's own encoding, which its declaration names. The page may go
    // before the engine answers: the answers of a save given up are not this one's.
    const QPointer<WebEngineBrowser> self(this);
    const int number = ++m_saveNumber;
    m_savingShown = true;
    const auto current = [self, number] {
        return self != nullptr && self->m_savingShown && self->m_saveNumber == number;
    };
    m_page->runJavaScript(
        QStringLiteral("document.characterSet"), QWebEngineScript::ApplicationWorld,
        [self, path, current](const QVariant &charset) {
            if (!current())
                return;
            self->m_page->toHtml(
                [self, path, current, charset = charset.toString()](const QString &html) {
                    if (!current())
                        return;
                    self->m_savingShown = false;
                    const QByteArray bytes = encodedWithReferences(html, charset.toLatin1());
                    std::exchange(self->m_saved, nullptr)(writeNewFile(path, bytes));
                });
        });
}

bool WebEngineBrowser::startEngineSave(const QString &path)
{
    m_saveTarget = QDir::cleanPath(path);
    // The engine gives a name without a page extension ".html" of its own: the page is saved
    // under such a name and takes the asked one when it is complete.
    const QString suffix = QFileInfo(m_saveTarget).suffix().toLower();
    m_savePath = m_saveTarget;
    if (suffix != QLatin1String("html") && suffix != QLatin1String("htm")) {
        m_savePath += QStringLiteral(".html");
        if (::unlink(QFile::encodeName(m_savePath).constData()) != 0 && errno != ENOENT)
            return false;
    }
    m_page->save(m_savePath, QWebEngineDownloadRequest::SingleHtmlSaveFormat);
    return true;
}

std::optional<WebEngineBrowser::OwnPage> WebEngineBrowser::ownPage() const
{
    const QUrl shown = m_page->url();
    if (isWebPageAddress(shown, m_webPageAddress))
        return OwnPage{true, m_webPageBytes};
    const QUrl local = fromLocalFileScheme(shown);
    if (!local.isLocalFile() || local == shown)
        return std::nullopt;
    OwnPage page;
    page.readable = m_localFiles->read(shown, page.bytes);
    return page;
}

bool WebEngineBrowser::placeSavedPage()
{
    if (m_savePath == m_saveTarget)
        return true;
    // rename() replaces whatever is at the asked name and never follows a link there.
    return ::rename(QFile::encodeName(m_savePath).constData(),
                    QFile::encodeName(m_saveTarget).constData()) == 0;
}

void WebEngineBrowser::findText(const QString &text)
{
    m_page->findText(text);
}

bool WebEngineBrowser::print()
{
    if (!m_ready || m_view == nullptr)
        return false;
    auto printer = std::make_shared<QPrinter>();
    QPrintDialog dialog(printer.get(), m_view);
    if (RunModalDialog(dialog) != QDialog::Accepted)
        return true;
    m_view->print(printer.get());
    // The printer is used until the engine reports the end.
    connect(
        m_view, &QWebEngineView::printFinished, this, [printer](bool) {}, Qt::SingleShotConnection);
    return true;
}

void WebEngineBrowser::setSilent(bool silent)
{
    m_page->silent = silent;
}

bool WebEngineBrowser::isSilent() const
{
    return m_page->silent;
}
