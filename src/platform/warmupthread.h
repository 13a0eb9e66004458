#pragma once

#include <functional>
#include <memory>

// Work done ahead on another thread while the caller goes on, so that what it readies (a
// library mapped, plugins loaded, a configuration read) is there when the caller comes to use
// it. The caller does the same work itself when it finds it not done, so with no thread to
// spare the work is simply left to it.
//
// All such work runs, in the order given, on one helper thread kept for the process: each
// thread made at start-up costs the starting thread time of its own, and several at once
// contend for the process's memory map.
class WarmUpThread
{
public:
    explicit WarmUpThread(std::function<void()> work);
    // Waits for the work (see wait).
    ~WarmUpThread() { wait(); }

    WarmUpThread(const WarmUpThread &) = delete;
    WarmUpThread &operator=(const WarmUpThread &) = delete;

    // Returns once the work is done or will never be: work still waiting for its turn is
    // dropped, and work that runs is waited for.
    void wait();
    // Whether the work went to the helper and has not been waited for: false when there was
    // no thread to give it to, which leaves it to the caller.
    bool isPending() const { return m_job != nullptr; }

    // Hands work to the helper thread with nobody to wait for it. False when it has no thread.
    static bool runAhead(std::function<void()> work);

    struct Job;

private:
    std::shared_ptr<Job> m_job; // null once waited for, or when there was no thread
};
