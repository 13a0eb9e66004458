#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>

// Runs the program's idle pass on the user-interface thread: once, coalesced,
// after each request, and from a slow safety timer while work is waiting.
// There is no busy zero-interval timer.
class IdleScheduler : public QObject
{
    Q_OBJECT

public:
    static constexpr int kSafetyIntervalMs = 1000;

    // `idlePass` runs the pass; `hasWork` tells the safety timer whether one is due.
    IdleScheduler(std::function<void()> idlePass, std::function<bool()> hasWork,
                  QObject *parent = nullptr);

    // Asks for one idle pass; safe from any thread. Requests made before the
    // pass runs are served by that one pass.
    void request();
    void start();
    void stop();

private:
    void runPass();

    std::function<void()> m_idlePass;
    std::function<bool()> m_hasWork;
    std::atomic<bool> m_requested{false};
    QTimer m_safetyTimer;
};
