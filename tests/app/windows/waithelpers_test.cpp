/*
 * Drives the waiting helpers with a step callback that notes the requested milliseconds instead of
 * sleeping, so the exact wait pattern can be compared without real delay. A second thread holds a
 * lock to make the section unavailable, and a fake browser answers from countdowns that each query
 * uses up. The last two tests put real events in the Qt queue and check that the helpers run them.
 */
#include "app/windows/waithelpers.h"

#include "platform/exception.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A lock another thread holds for the whole test.
struct HeldLock
{
    // Returns only once the other thread owns section. The lock must be held by another thread,
    // because a recursive mutex would let the test's own thread in.
    HeldLock()
    {
        std::promise<void> taken;
        holder = std::thread([this, &taken] {
            std::scoped_lock lock(section);
            taken.set_value();
            std::unique_lock wait(releaseMutex);
            releaseSignal.wait(wait, [this] { return released; });
        });
        taken.get_future().wait();
    }
    ~HeldLock()
    {
        {
            // The flag changes under the mutex that guards the waiter's check, so the notification
            // cannot fall between that check and its sleep. The join then lets the thread drop
            // section before the mutexes are destroyed.
            std::scoped_lock lock(releaseMutex);
            released = true;
        }
        releaseSignal.notify_one();
        holder.join();
    }
    std::recursive_mutex section;
    std::mutex releaseMutex;
    std::condition_variable releaseSignal;
    bool released = false;
    std::thread holder;
};

class FakeBrowser : public BrowserState
{
public:
    // Each call uses up one poll: busyPolls 2 answers true, true, false. Below zero the answer
    // stays false, so a test sets the counter again before another busy wait.
    bool isBusy() const override { return busyPolls-- > 0; }
    void stop() override { ++stops; }
    int readyState() const override { return readyAfter-- > 0 ? 3 : kReadyComplete; }

    mutable int busyPolls = 0;  // polls that still answer busy
    mutable int readyAfter = 0; // polls before the state is complete
    int stops = 0;
};

} // namespace

TEST(TryEnterSectionPolled, TriesEveryFiftyMillisecondsUpToTheTimeOut)
{
    HeldLock held;
    struct Case
    {
        int timeout;
        std::vector<int> sleeps;
    };
    // The last sleep is not cut to the time left: a time-out of 60 gives two full sleeps of 50.
    const Case cases[] = {{0, {}}, {200, {50, 50, 50, 50}}, {60, {50, 50}}, {-5, {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.timeout);
        std::vector<int> sleeps;
        EXPECT_FALSE(
            TryEnterSectionPolled(held.section, c.timeout, [&](int ms) { sleeps.push_back(ms); }));
        EXPECT_EQ(sleeps, c.sleeps);
    }
    std::recursive_mutex free;
    // A time-out of zero still makes one attempt.
    EXPECT_TRUE(TryEnterSectionPolled(free, 0));
    EXPECT_TRUE(TryEnterSectionPolled(free, 0)); // re-entered by its owner
    free.unlock();
    free.unlock();
}

TEST(WaitWhileBrowserBusy, StopsThenWaitsInSteps)
{
    std::vector<int> steps;
    const WaitStep step = [&](int ms) { steps.push_back(ms); };
    FakeBrowser browser;
    browser.busyPolls = 4; // the stop test, then three busy polls
    WaitWhileBrowserBusy(&browser, kBrowserStopFirst, step);
    EXPECT_EQ(browser.stops, 1);
    EXPECT_EQ(steps, (std::vector<int>{100, 100, 100}));

    steps.clear();
    browser.busyPolls = 2;
    WaitWhileBrowserBusy(&browser, kBrowserWaitOnly, step);
    EXPECT_EQ(browser.stops, 1);
    EXPECT_EQ(steps.size(), 2u);

    steps.clear();
    browser.busyPolls = 1000000; // never idle: the wait still ends
    WaitWhileBrowserBusy(&browser, kBrowserWaitOnly, step);
    EXPECT_EQ(steps.size(), static_cast<size_t>(kBrowserBusyLimitMilliseconds / 100));

    steps.clear();
    // The wait above leaves busyPolls above zero, so the empty list shows that flags of 0 skip the
    // wait even for a busy browser.
    WaitWhileBrowserBusy(&browser, 0, step);
    WaitWhileBrowserBusy(nullptr, kBrowserStopFirst, step);
    EXPECT_TRUE(steps.empty());
}

TEST(WaitForBrowserReady, CompleteGoneOrOutOfTime)
{
    int steps = 0;
    FakeBrowser browser;
    BrowserState *pointer = &browser;
    bool ready = false;
    browser.readyAfter = 3;
    WaitForBrowserReady(pointer, ready, [&](int ms) { steps += ms; });
    EXPECT_TRUE(ready);
    // Three unready polls cost 200 each; the fourth finds the state complete.
    EXPECT_EQ(steps, 600);

    steps = 0;
    browser.readyAfter = 1000;
    WaitForBrowserReady(pointer, ready, [&](int ms) { steps += ms; });
    EXPECT_FALSE(ready);
    // The wait gives up after 25 steps, and false replaces the true left by the first wait.
    EXPECT_EQ(steps, 25 * 200);

    // The browser is closed while events run.
    WaitForBrowserReady(pointer, ready, [&](int) { pointer = nullptr; });
    EXPECT_FALSE(ready);
    WaitForBrowserReady(pointer, ready);
    EXPECT_FALSE(ready);
}

TEST(ProcessPendingMessages, RunsPostedEventsAndNumbersExceptions)
{
    int ran = 0;
    QObject context;
    // A queued call waits in the event queue even within one thread, so ran stays 0 until the
    // messages are processed.
    QMetaObject::invokeMethod(
        &context, [&] { ++ran; }, Qt::QueuedConnection);
    ProcessPendingMessages();
    EXPECT_EQ(ran, 1);

    QMetaObject::invokeMethod(
        &context, [] { throw Exception(u"disk full"); }, Qt::QueuedConnection);
    try {
        ProcessPendingMessages();
        FAIL() << "no exception";
    } catch (const Exception &caught) {
        EXPECT_EQ(caught.message(), u"2012113001: Exception: disk full");
    }
}

TEST(WaitKeepingInterfaceAlive, EventsRunDuringTheWait)
{
    bool ran = false;
    // A zero timer fires only when events are processed, so a wait that merely blocked would leave
    // ran false.
    QTimer::singleShot(0, [&] { ran = true; });
    waitKeepingInterfaceAlive(1);
    EXPECT_TRUE(ran);
}
