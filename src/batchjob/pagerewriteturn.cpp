#include "batchjob/pagerewriteturn.h"

#include <condition_variable>
#include <mutex>
#include <set>

namespace {

// The real paths whose turn a worker has, guarded by turnsLock.
std::mutex turnsLock;
std::condition_variable turnEnded;
std::set<std::string> turnsTaken;

} // namespace

PageRewriteTurn::PageRewriteTurn(std::string realPath) : m_realPath(std::move(realPath))
{
    if (m_realPath.empty())
        return;
    std::unique_lock lock(turnsLock);
    while (!turnsTaken.insert(m_realPath).second) {
        m_waited = true;
        turnEnded.wait(lock);
    }
}

PageRewriteTurn::~PageRewriteTurn()
{
    if (m_realPath.empty())
        return;
    {
        std::lock_guard lock(turnsLock);
        turnsTaken.erase(m_realPath);
    }
    turnEnded.notify_all();
}
