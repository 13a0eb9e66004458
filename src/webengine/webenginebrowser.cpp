#include "webengine/webenginebrowser.h"

#include "webengine/enginesandbox.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cerrno>
#include <cstdio>
#include <utility>

#include <unistd.h>

// The page: silent mode keeps the page's boxes away, and nothing else differs. Certificate
// errors keep the engine's default, which refuses them.
class SilentPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;
    bool silent = false;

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
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int,
                                  const QString &) override
    {
    }
};

WebEngineBrowser::WebEngineBrowser(QWidget *parent, const QString &profileFolder)
{
    // The first profile starts the engine.
    prepareEngineSandbox();
    if (profileFolder.isEmpty()) {
        m_profile = new QWebEngineProfile();
    } else {
        m_profile = new QWebEngineProfile(QStringLiteral("Tessaline"));
        m_profile->setPersistentStoragePath(profileFolder + QStringLiteral("/storage"));
        m_profile->setCachePath(profileFolder + QStringLiteral("/cache"));
    }
    m_view = new QWebEngineView(parent);
    m_view->setObjectName(QStringLiteral("WebBrowserView"));
    m_page = new SilentPage(m_profile);
    m_view->setPage(m_page);
    connect(m_page, &QWebEnginePage::loadStarted, this, [this] {
        m_asked = false;
        m_busy = true;
        m_ready = false;
        emit loadStarted();
        emit commandStateChanged();
    });
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        m_busy = false;
        m_ready = true;
        emit commandStateChanged();
        emit loadFinished(ok);
    });
    connect(m_page, &QWebEnginePage::titleChanged, this, &BrowserEngine::titleChanged);
    connect(m_page, &QWebEnginePage::linkHovered, this, &BrowserEngine::statusTextChanged);
    connect(m_page, &QWebEnginePage::windowCloseRequested, this, &BrowserEngine::closeRequested);
    for (QWebEnginePage::WebAction action : {QWebEnginePage::Back, QWebEnginePage::Forward})
        connect(m_page->action(action), &QAction::changed, this,
                &BrowserEngine::commandStateChanged);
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

WebEngineBrowser::~WebEngineBrowser()
{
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
    return m_page->url();
}

void WebEngineBrowser::navigationAsked()
{
    m_asked = true;
    m_busy = true;
    m_ready = false;
}

void WebEngineBrowser::load(const QUrl &url)
{
    navigationAsked();
    m_page->load(url);
}

// Reload, back and forward start their load later: busy from the request on, or a save of
// the page asked for meanwhile would cancel the load before it began.
void WebEngineBrowser::reload()
{
    if (m_page->url().isEmpty())
        return;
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
    // A load asked for and stopped before it began reports no end of its own.
    if (std::exchange(m_asked, false)) {
        m_busy = false;
        m_ready = true;
    }
}

BrowserEngine::SaveStart WebEngineBrowser::saveSource(const QString &path,
                                                      std::function<void(bool saved)> done)
{
    if (m_page->url().isEmpty())
        return SaveStart::NotAFile;
    if (m_saved)
        return SaveStart::Failed;
    m_saveTarget = QDir::cleanPath(path);
    // The engine gives a name without a page extension ".html" of its own: the page is saved
    // under such a name and takes the asked one when it is complete.
    const QString suffix = QFileInfo(m_saveTarget).suffix().toLower();
    m_savePath = m_saveTarget;
    if (suffix != QLatin1String("html") && suffix != QLatin1String("htm")) {
        m_savePath += QStringLiteral(".html");
        if (::unlink(QFile::encodeName(m_savePath).constData()) != 0 && errno != ENOENT)
            return SaveStart::Failed;
    }
    m_saved = std::move(done);
    m_page->save(m_savePath, QWebEngineDownloadRequest::SingleHtmlSaveFormat);
    return SaveStart::Started;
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
    if (dialog.exec() != QDialog::Accepted)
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
