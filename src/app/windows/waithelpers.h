#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

// One step of a wait: the default keeps the calling thread's events flowing for the time, so
// the interface stays alive; tests pass a step that only counts.
using WaitStep = std::function<void(int milliseconds)>;

// Runs the calling thread's events for the time (an event loop, not a busy loop); without an
// application object it sleeps.
void waitKeepingInterfaceAlive(int milliseconds);

// Takes the lock, trying again every 50 ms until the time-out has been waited; a time-out of 0
// tries once and does not sleep, 200 ms gives five tries.
template <class Lockable>
bool TryEnterSectionPolled(Lockable &section, int timeoutMilliseconds,
                           const WaitStep &sleep = {})
{
    constexpr int kPollStep = 50;
    for (int waited = 0;; waited += kPollStep) {
        if (section.try_lock())
            return true;
        if (waited >= timeoutMilliseconds)
            return false;
        if (sleep)
            sleep(kPollStep);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollStep));
    }
}

// What the waits need of the embedded browser; the preview adapts its web view to it.
class BrowserState
{
public:
    static constexpr int kReadyComplete = 4;

    virtual ~BrowserState() = default;
    virtual bool isBusy() const = 0;
    virtual void stop() = 0;
    virtual int readyState() const = 0;
};

// WaitWhileBrowserBusy flags.
inline constexpr uint32_t kBrowserStopFirst = 0x1;
inline constexpr uint32_t kBrowserWaitOnly = 0x2;
// A browser that never stops reporting busy is waited for this long at most.
inline constexpr int kBrowserBusyLimitMilliseconds = 5000;

// Flag 1: runs pending events, stops a busy browser and waits while it stays busy; flag 2: the
// same wait without stopping it. In 100 ms steps, 5 s at most.
void WaitWhileBrowserBusy(BrowserState *browser, uint32_t flags, const WaitStep &step = {});
// Waits in 200 ms steps, 25 at most, for the browser's ready state to become complete. ready is
// false when the browser goes away meanwhile (its owner nulls the pointer) or time runs out.
void WaitForBrowserReady(BrowserState *&browser, bool &ready, const WaitStep &step = {});

// Runs every event waiting for the calling thread. An exception from a handler comes back as
// "2012113001: <class>: <message>".
void ProcessPendingMessages();
