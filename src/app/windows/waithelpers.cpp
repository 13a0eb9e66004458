/*
 * Waits for the browser in fixed steps and gives up after a set number of them. The limits add up
 * nominal step times, not measured time, so slow event handlers can lengthen a wait. Handlers run
 * inside each default step, which is how the browser's state, or the pointer to it, can change
 * meanwhile.
 */
#include "app/windows/waithelpers.h"

#include "foundation/numberedrethrow.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

void runStep(const WaitStep &step, int milliseconds)
{
    if (step)
        step(milliseconds);
    else
        waitKeepingInterfaceAlive(milliseconds);
}

} // namespace

void waitKeepingInterfaceAlive(int milliseconds)
{
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void WaitWhileBrowserBusy(BrowserState *browser, uint32_t flags, const WaitStep &step)
{
    if (!browser || !(flags & (kBrowserStopFirst | kBrowserWaitOnly)))
        return;
    if (flags & kBrowserStopFirst) {
        ProcessPendingMessages();
        if (browser->isBusy())
            browser->stop();
    }
    constexpr int kStep = 100;
    // The 5000 ms limit allows 50 steps of 100 ms; a browser that is already idle costs none.
    for (int waited = 0; browser->isBusy() && waited < kBrowserBusyLimitMilliseconds;
         waited += kStep)
        runStep(step, kStep);
}

void WaitForBrowserReady(BrowserState *&browser, bool &ready, const WaitStep &step)
{
    ready = false;
    constexpr int kRounds = 25;
    for (int round = 0; browser && browser->readyState() != BrowserState::kReadyComplete; ++round) {
        // Tested after the ready state, so the result of the 25th step, at 5 s, is still looked
        // at.
        if (round == kRounds)
            return;
        runStep(step, 200);
    }
    ready = browser != nullptr;
}

void ProcessPendingMessages()
{
    withCatchSite(u"2012113001", [] { QCoreApplication::processEvents(); });
}
