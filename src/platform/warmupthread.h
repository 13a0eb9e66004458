#pragma once

#include <functional>
#include <pthread.h>

// Work done ahead on a thread of its own while the caller goes on, so that what it readies (a
// library mapped, plugins loaded, a configuration read) is there when the caller comes to use
// it. The caller does the same work itself when it finds it not done, so with no thread to
// spare the work is simply left to it.
class WarmUpThread
{
public:
    explicit WarmUpThread(std::function<void()> work);
    // Waits for the work.
    ~WarmUpThread() { wait(); }

    WarmUpThread(const WarmUpThread &) = delete;
    WarmUpThread &operator=(const WarmUpThread &) = delete;

    // Returns once the work is done, or at once when it never started.
    void wait();

private:
    pthread_t m_thread{};
    bool m_running = false;
};
