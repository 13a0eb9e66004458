#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>

// Runs the thread's events until the condition holds, or a minute has passed so that a broken
// fetch ends the test instead of hanging it. False when the minute ran out.
inline bool runEventsUntil(const std::function<bool()> &done)
{
    bool expired = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&expired] { expired = true; });
    watchdog.start(60000);
    while (!done() && !expired)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return !expired;
}
