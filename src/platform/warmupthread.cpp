#include "platform/warmupthread.h"

#include <system_error>

WarmUpThread::WarmUpThread(std::function<void()> work)
{
    try {
        m_thread = std::thread(std::move(work));
    } catch (const std::system_error &) {
        // No thread to spare: the work is left to the caller, who does it when it needs it.
    }
}

void WarmUpThread::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}
