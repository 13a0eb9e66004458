#pragma once

#include "app/windows/waithelpers.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

// The embedded browser as the preview needs it: a page view that loads, stops, reloads, goes
// back and forward, and saves the page it shows. The program's engine is QtWebEngine (its own
// library, so only the program and its few tests load Chromium); tests script a fake.
// Events come as Qt signals, from the event loop and never from inside a call of the engine's
// own, so a slot may delete the engine; busy and ready follow the loads. A page of a local file
// reads no other file: what it names as its images, style sheets, scripts and frames shows, but
// its scripts cannot read them (an image drawn on a canvas gives no pixels, a style sheet no
// rules). Seen by the engine's module (browserenginemodule.h), which takes the class from the
// program.
class Q_DECL_EXPORT BrowserEngine : public QObject, public BrowserState
{
    Q_OBJECT

public:
    // saveSource results.
    enum class SaveStart { Started, NotAFile, Failed };

    ~BrowserEngine() override = default;

    // The view to put into the browser panel; owned by the engine until placed in a layout.
    virtual QWidget *view() = 0;
    virtual QUrl url() const = 0;
    virtual void load(const QUrl &url) = 0;
    // The text a load or reload of a local file's address (file:) shows in place of the file,
    // which is neither read nor written for it; what the page names relative to its address
    // still comes from the file's folder. An empty address: no such text any more.
    virtual void setLocalPage(const QUrl &address, const QByteArray &bytes,
                              const QByteArray &mimeType) = 0;
    // Loads the text as the page at a web address, its origin, where its relative addresses
    // lead, whatever its size; the server is not asked for the page.
    virtual void loadWebPage(const QUrl &address, const QByteArray &bytes,
                             const QByteArray &mimeType) = 0;
    virtual void reload() = 0;
    virtual void back() = 0;
    virtual void forward() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    // Writes the page's bytes as they came (not the page as scripts changed it) to the file;
    // done runs once with the outcome, perhaps before the call returns, unless NotAFile (also
    // after a load that failed: no page came) or Failed was returned at once.
    virtual SaveStart saveSource(const QString &path, std::function<void(bool saved)> done) = 0;
    // Finds the text on the page (an empty text clears the marks).
    virtual void findText(const QString &text) = 0;
    // Prints the page after asking for a printer; false when printing is not possible now.
    virtual bool print() = 0;
    // In silent mode the page's alert, confirm and prompt boxes are not shown (confirm and
    // prompt are declined). Certificate errors are refused in any mode.
    virtual void setSilent(bool silent) = 0;
    virtual bool isSilent() const = 0;
    // Why the last load failed ("the server answered 404 Not Found"); empty after a load that
    // succeeded or was stopped, and while one is under way.
    virtual QString loadError() const = 0;

    // For the engine: Qt's opener of the scheme's addresses (a scheme the engine leaves to the
    // desktop: it opens such a link through Qt once the user clicked it) hands them to the
    // program's launcher, which starts what opens them with the standard streams alone and the
    // open-file limit the program started with.
    static void routeSchemeToDesktop(const QString &scheme);
    // A folder of the running program's own, which no other user may enter and which goes with
    // the run (one a killed run left goes at the next start); empty when there is none.
    static QString privateFolder();

signals:
    void loadStarted();
    // A page finished loading (ok false: it failed or was stopped).
    void loadFinished(bool ok);
    void titleChanged(const QString &title);
    // The text the page wants in the status bar (the link under the mouse).
    void statusTextChanged(const QString &text);
    // Back or forward became possible or impossible, or busy changed.
    void commandStateChanged();
    // The page asked to close its window (window.close()).
    void closeRequested();
};

// Makes the program's engine; null with error set when it cannot be made. Until one is set no
// browser can be made.
using BrowserEngineFactory =
    std::function<std::unique_ptr<BrowserEngine>(QWidget *parent, QString &error)>;
void setBrowserEngineFactory(BrowserEngineFactory factory);
const BrowserEngineFactory &browserEngineFactory();
