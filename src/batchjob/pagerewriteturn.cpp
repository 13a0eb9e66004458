/*
 * Keeps a shared set of device and inode pairs, in which a file's presence means its turn is
 * taken.
 */
#include "batchjob/pagerewriteturn.h"

#include <condition_variable>
#include <mutex>
#include <set>
#include <utility>

namespace {

// The files whose turn a worker has, guarded by turnsLock.
std::mutex turnsLock;
std::condition_variable turnEnded;
std::set<std::pair<dev_t, ino_t>> turnsTaken;

} // namespace

PageRewriteTurn::PageRewriteTurn(const struct stat &file) : m_file(file.st_dev, file.st_ino)
{
    std::unique_lock lock(turnsLock);
    while (!turnsTaken.insert(m_file).second)
        turnEnded.wait(lock);
}

PageRewriteTurn::~PageRewriteTurn()
{
    {
        std::lock_guard lock(turnsLock);
        turnsTaken.erase(m_file);
    }
    // All waiters share one condition variable whatever their file, so waking just one could wake
    // the wrong one.
    turnEnded.notify_all();
}
