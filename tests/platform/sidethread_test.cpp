/*
 * Checks where startSideThread lets its thread run and that the work given to it is carried out.
 * The helpers read the calling thread's processor set and build a set of one, which the tests
 * compare with the new thread's set or impose on the caller. Passing a handle makes the test join
 * the thread; passing null leaves it to run detached.
 */
#include "platform/sidethread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>
#include <sched.h>

namespace {

// The processors the calling thread may run on, and the first of them.
cpu_set_t allowedProcessors(int &first)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // Process id 0 means the calling thread.
    sched_getaffinity(0, sizeof allowed, &allowed);
    first = 0;
    // The bound is tested first, so an empty set ends with first equal to CPU_SETSIZE.
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &allowed))
        ++first;
    return allowed;
}

cpu_set_t onlyProcessor(int processor)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    return one;
}

} // namespace

TEST(SideThread, KeepsOffTheCallersProcessorAndRunsItsWorkOnce)
{
    int first = 0;
    const cpu_set_t allowed = allowedProcessors(first);
    if (CPU_COUNT(&allowed) < 2)
        GTEST_SKIP() << "one processor: nothing to keep off";
    std::atomic<int> runs{0};
    pthread_t thread{};
    ASSERT_TRUE(startSideThread([&runs] { runs.fetch_add(1); }, &thread));
    cpu_set_t side;
    CPU_ZERO(&side);
    // Asked before the join, because the handle is no longer valid afterwards.
    ASSERT_EQ(pthread_getaffinity_np(thread, sizeof side, &side), 0);
    pthread_join(thread, nullptr);
    EXPECT_EQ(runs.load(), 1);
    // All the caller's processors but the one it was on (inherited, it would have them all).
    cpu_set_t outside;
    // Leaves the processors found in just one of the sets: 0-3 allowed and 0, 1, 3 for the side
    // thread leave 2.
    CPU_XOR(&outside, &side, &allowed);
    EXPECT_EQ(CPU_COUNT(&outside), 1);
    cpu_set_t within;
    // A count of one would also fit a set with one processor too many, so this checks that the
    // side set lies within the allowed one.
    CPU_AND(&within, &side, &allowed);
    EXPECT_TRUE(CPU_EQUAL(&within, &side));
}

TEST(SideThread, RunsWhereTheCallerMayWhenThatIsOneProcessor)
{
    int first = 0;
    const cpu_set_t allowed = allowedProcessors(first);
    const cpu_set_t one = onlyProcessor(first);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    bool ran = false;
    pthread_t thread{};
    const bool started = startSideThread([&ran] { ran = true; }, &thread);
    // Restored before any assertion can return, or later tests would stay pinned.
    ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
    ASSERT_TRUE(started);
    pthread_join(thread, nullptr);
    EXPECT_TRUE(ran);
}

TEST(SideThread, DetachedWorkRunsWithoutAJoin)
{
    // Atomic because no join orders the write before the read; the loop also keeps the variable
    // alive until the work has stored to it.
    std::atomic<bool> done{false};
    ASSERT_TRUE(startSideThread([&done] { done.store(true); }, nullptr));
    while (!done.load())
        sched_yield();
}
