#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>

// Runs the thread's events until the condition holds, or a minute (or milliseconds) has passed
// so that a broken fetch ends the test instead of hanging it. False when the time ran out.
inline bool runEventsUntil(const std::function<bool()> &done, int milliseconds = 60000)
{
    bool expired = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&expired] { expired = true; });
    watchdog.start(milliseconds);
    while (!done() && !expired)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return !expired;
}
