#pragma once

#include "results/browserengine.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class LocalFileGuard;
class LocalFileScheme;
class QWebEngineProfile;
class QWebEngineView;
class SilentPage;

// The browser engine on QtWebEngine: one view over a page of a profile kept in memory (cookies,
// storage and cache go with the run). Busy runs from the request of a load to its end; the
// ready state is complete once a load ended. Local files show under a scheme of their own
// (localfilescheme.h); the page's signals reach ours through the event loop.
class WebEngineBrowser : public BrowserEngine
{
    Q_OBJECT

public:
    // engineFolder: where the engine puts what files it still makes; empty: its default.
    WebEngineBrowser(QWidget *parent, const QString &engineFolder);
    ~WebEngineBrowser() override;

    QWidget *view() override;
    QUrl url() const override;
    void load(const QUrl &url) override;
    void setLocalPage(const QUrl &address, const QByteArray &bytes,
                      const QByteArray &mimeType) override;
    void loadWebPage(const QUrl &address, const QByteArray &bytes,
                     const QByteArray &mimeType) override;
    void reload() override;
    void back() override;
    void forward() override;
    bool canGoBack() const override;
    bool canGoForward() const override;
    SaveStart saveSource(const QString &path, std::function<void(bool saved)> done) override;
    void findText(const QString &text) override;
    bool print() override;
    void setSilent(bool silent) override;
    bool isSilent() const override;
    QString loadError() const override { return m_loadError; }

    // BrowserState
    bool isBusy() const override { return m_busy; }
    void stop() override;
    int readyState() const override { return m_ready ? kReadyComplete : 1; }

private:
    // A load was asked for: busy until it ends.
    void navigationAsked();
    // The end of a load: no longer busy, ready, and the loadFinished signal.
    void loadEnded(bool ok);
    // The empty page a long XML or plain web page is written into has loaded: the text goes in.
    void writeWebPage();
    // The script that starts a long HTML web page goes from the documents to come.
    void removeStartScript();
    // Passes the page's signals on as ours.
    void forwardPageSignals();
    // The bytes of a page shown that the engine did not fetch itself: a text given, a local
    // file (readable false when it cannot be read).
    struct OwnPage
    {
        bool readable = false;
        QByteArray bytes;
    };
    // The page shown, when it is one of those; none for a page the engine fetched.
    std::optional<OwnPage> ownPage() const;
    // The saved page under the name asked for; false when it could not be put there.
    bool placeSavedPage();
    // Writes the document shown, as the engine writes it, to path; m_saved is told.
    void saveShownDocument(const QString &path);
    // A save of the document shown ends, failed, as its page goes.
    void abandonShownSave();
    // Has the engine save the page shown to path; false when it could not start.
    bool startEngineSave(const QString &path);

    std::unique_ptr<LocalFileGuard> m_localFileGuard; // outlives the profile
    std::unique_ptr<LocalFileScheme> m_localFiles;    // outlives the profile
    QWebEngineProfile *m_profile = nullptr;           // owned; outlives the page
    QPointer<QWebEngineView> m_view;                  // owned until the panel takes it
    SilentPage *m_page = nullptr;                     // owned; deleted before the profile
    bool m_busy = false;
    bool m_ready = true;       // a new engine loads nothing: it is not to be waited for
    bool m_loadFailed = false; // the last load ended without its page
    QString m_loadError;       // why the last load failed; empty when it did not
    bool m_asked = false;      // a load asked for has not started yet
    QUrl m_webPageAddress;     // of the text loadWebPage shows; empty when none
    QByteArray m_webPageBytes;
    QByteArray m_webPageType;
    // A text too long for a data: address and not HTML is written into an empty page at its
    // address.
    enum class Writing { None, EmptyPageLoading, TextWritten };
    Writing m_writing = Writing::None;
    bool m_webPageWritten = false;           // the page shown at m_webPageAddress was written so
    QString m_writtenMessage;                // what the written page logs once it loaded
    QString m_startScriptName;               // of the script in the page's collection; or empty
    QString m_savePath;                      // of the save under way
    QString m_saveTarget;                    // the name asked for
    std::function<void(bool saved)> m_saved; // its completion
    bool m_savingShown = false;              // the save under way is saveShownDocument's
    int m_saveNumber = 0;                    // of the last save of the document shown
};

// Makes the engines WebEngineBrowser, linked in, with their folder in the program's per-user
// data folder. Sets what Chromium needs before the application object exists. (The program loads
// the engine as a module instead: installBrowserEngineModule.)
void installWebEngineBrowser();
