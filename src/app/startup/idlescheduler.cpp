/*
 * Merges requests from several threads into one queued call of the idle pass, with a timer that
 * repeats the request while work remains.
 */
#include "app/startup/idlescheduler.h"

IdleScheduler::IdleScheduler(std::function<void()> idlePass, std::function<bool()> hasWork,
                             QObject *parent)
    : QObject(parent), m_idlePass(std::move(idlePass)), m_hasWork(std::move(hasWork))
{
    m_safetyTimer.setInterval(kSafetyIntervalMs);
    connect(&m_safetyTimer, &QTimer::timeout, this, [this] {
        if (m_hasWork && m_hasWork())
            request();
    });
}

void IdleScheduler::request()
{
    if (m_requested.exchange(true))
        return;
    QMetaObject::invokeMethod(this, &IdleScheduler::runPass, Qt::QueuedConnection);
}

void IdleScheduler::start()
{
    m_safetyTimer.start();
    request();
}

void IdleScheduler::stop()
{
    m_safetyTimer.stop();
}

void IdleScheduler::runPass()
{
    // Cleared before the pass, so that a request made during it queues another pass instead of
    // being lost.
    m_requested = false;
    if (m_idlePass)
        m_idlePass();
}
