#pragma once

// What the browser engine's benchmarks share: the engine's setting up before the application
// object exists, and a wait for a load.

#include "benchtiming.h"
#include "support/sandboxenv.h"
#include "webengine/webenginebrowser.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QWidget>

#include <functional>
#include <vector>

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

// Shows the local page in the browser engine and then in the bare view, turn after turn,
// until each view's title is done; the times of the turns after the first, which warms both.
// Each turn is at an address of its own: a load of the same address could be taken as a
// reload, or not made at all. False when a view did not get there within a minute.
inline bool alternateTurns(TwoViews &views, const QString &page, int turns, const QString &done,
                           std::vector<Sample> &ours, std::vector<Sample> &theirs)
{
    for (int turn = 0; turn <= turns; ++turn) {
        QUrl address = QUrl::fromLocalFile(page);
        address.setQuery(QStringLiteral("turn=%1").arg(turn));
        bool failed = false;
        views.ourTitle.clear();
        const Sample shown = measure([&] {
            views.browser.load(address);
            failed = !runUntil([&] { return views.ourTitle == done; });
        });
        views.bareTitle.clear();
        const Sample bareShown = measure([&] {
            views.bare.load(address);
            failed = failed || !runUntil([&] { return views.bareTitle == done; });
        });
        if (failed)
            return false;
        if (turn > 0) {
            ours.push_back(shown);
            theirs.push_back(bareShown);
        }
    }
    return true;
}

} // namespace bench
