#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

// Runs work on the interface thread for the run's threads and blocks them until it has run.
// Once closed (the window goes away), a waiting caller gives up and work not yet begun is
// dropped, so a window being destroyed never waits for a run that waits for the window.
class InterfaceCalls
{
public:
    // The context outlives this object or closes it first.
    explicit InterfaceCalls(QObject &context);
    InterfaceCalls(const InterfaceCalls &) = delete;
    InterfaceCalls &operator=(const InterfaceCalls &) = delete;

    // Runs work on the context's thread: at once when called there, else queued there with
    // the caller waiting. False when the work did not run (closed before it began).
    bool run(const std::function<void()> &work);
    // From now on nothing more runs for other threads; waiting callers return. Context thread.
    void close();

private:
    struct Gate
    {
        std::mutex mutex; // guards closed and every call's state
        std::condition_variable changed;
        bool closed = false;
    };

    QObject &m_context; // not owned
    std::shared_ptr<Gate> m_gate;
};
