#include "platform/warmupthread.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A gate the helper's work waits at until the test opens it.
class Gate
{
public:
    void open()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void pass()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_reached = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    void waitUntilOpen()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open; });
    }
    void waitUntilReached()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_reached; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    bool m_reached = false;
};

} // namespace

TEST(WarmUpThread, WorkRunsInTurnOnOneHelperThread)
{
    Gate busy;
    WarmUpThread holder([&busy] { busy.pass(); });
    busy.waitUntilReached(); // the helper holds here while the rest is handed over
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    Gate done;
    for (int step = 1; step <= 3; ++step)
        ASSERT_TRUE(WarmUpThread::runAhead([&, step] {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                order.push_back(step);
                threads.push_back(std::this_thread::get_id());
            }
            if (step == 3)
                done.open();
        }));
    busy.open();
    holder.wait();
    done.waitUntilOpen();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    for (const std::thread::id id : threads) {
        EXPECT_EQ(id, threads.front());
        EXPECT_NE(id, std::this_thread::get_id());
    }
}

TEST(WarmUpThread, WorkNotStartedWhenWaitedForIsDroppedAndRunningWorkIsWaitedFor)
{
    Gate gate;
    bool firstDone = false;
    bool secondRan = false;
    WarmUpThread first([&] {
        gate.pass();
        firstDone = true;
    });
    WarmUpThread second([&] { secondRan = true; });
    gate.waitUntilReached(); // the first one runs and holds the helper
    second.wait();           // still waiting its turn: it never runs
    gate.open();
    first.wait(); // under way: returns once it is done
    EXPECT_TRUE(firstDone);
    // The helper goes on with what comes after.
    Gate after;
    ASSERT_TRUE(WarmUpThread::runAhead([&after] { after.open(); }));
    after.waitUntilOpen();
    EXPECT_FALSE(secondRan);
}
