#pragma once

// What the browser engine's benchmarks share: the engine's setting up before the application
// object exists, and a wait for a load.

#include "support/sandboxenv.h"
#include "webengine/webenginebrowser.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QWidget>

#include <functional>

#include <unistd.h>

namespace bench {

// Chromium without its sandbox as root, without the GPU or background fetches; the program's
// folders in sandbox; the engine linked in. False when the folders cannot be had.
inline bool prepareWebEngine(const QTemporaryDir &sandbox)
{
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").isEmpty())
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                "--disable-gpu --disable-background-networking --no-first-run");
    if (!useSandboxEnvironment(sandbox))
        return false;
    installWebEngineBrowser();
    return true;
}

// Runs events until done() holds or a minute passed; false then.
inline bool runUntil(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.hasExpired(60000))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// The browser engine in a window and a bare QWebEngineView beside it, each page's last title
// kept.
struct TwoViews
{
    TwoViews()
    {
        window.resize(1000, 800);
        browser.view()->resize(window.size());
        window.show();
        QObject::connect(&browser, &BrowserEngine::titleChanged,
                         [this](const QString &title) { ourTitle = title; });
        bare.resize(window.size());
        bare.show();
        QObject::connect(&bare, &QWebEngineView::titleChanged,
                         [this](const QString &title) { bareTitle = title; });
    }
    TwoViews(const TwoViews &) = delete;
    TwoViews &operator=(const TwoViews &) = delete;

    QWidget window;
    WebEngineBrowser browser{&window, QString()};
    QString ourTitle;
    QWebEngineView bare;
    QString bareTitle;
};

} // namespace bench
