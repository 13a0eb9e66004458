#include "platform/warmupthread.h"

#include "platform/sidethread.h"

WarmUpThread::WarmUpThread(std::function<void()> work)
{
    // With no thread to spare the work is left to the caller, who does it when it needs it.
    m_running = startSideThread(std::move(work), &m_thread);
}

void WarmUpThread::wait()
{
    if (!m_running)
        return;
    m_running = false;
    pthread_join(m_thread, nullptr);
}
