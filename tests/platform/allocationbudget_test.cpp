#include "platform/allocationbudget.h"

#include "platform/allocation.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <latch>
#include <map>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Sizes the heap hands out exactly (usable size = size asked for), so the counts below are
// plain sums.
constexpr size_t kSmall = 1000;
constexpr size_t kLarge = 4072;
constexpr size_t kLimit = 4000;

enum class Op {
    Take,          // under a scope of the budget
    Give,          // under a scope of the budget
    Grow,          // qvRealloc to the size, under a scope of the budget
    TakeOutside,   // no scope
    GiveOutside,   // no scope
    TakeCountOnly, // under a scope that counts and refuses nothing
    TakeOther,     // under a scope of another budget nested in one of the budget
    TakePaused,    // under a pause nested in a scope of the budget
};

struct Step
{
    Op op;
    char block;
    size_t bytes = 0;
};

struct Case
{
    const char *name;
    size_t limit;
    std::vector<Step> steps;
    int64_t held;
    int64_t otherHeld;
    bool refused;
};

// Runs the steps on qvMalloc blocks named by letters; what is left is freed outside any scope.
class BlockRun
{
public:
    BlockRun(AllocationBudget &budget, AllocationBudget &other) : m_budget(budget), m_other(other)
    {
    }
    BlockRun(const BlockRun &) = delete;
    BlockRun &operator=(const BlockRun &) = delete;
    ~BlockRun()
    {
        for (const auto &[name, block] : m_blocks)
            qvFree(block);
    }

    void run(const Step &step)
    {
        void *&block = m_blocks[step.block];
        switch (step.op) {
        case Op::Take: {
            const AllocationBudget::Scope counted(m_budget);
            block = qvMalloc(step.bytes);
            break;
        }
        case Op::Give: {
            const AllocationBudget::Scope counted(m_budget);
            qvFree(std::exchange(block, nullptr));
            break;
        }
        case Op::Grow: {
            const AllocationBudget::Scope counted(m_budget);
            if (void *grown = qvRealloc(block, step.bytes))
                block = grown;
            break;
        }
        case Op::TakeOutside:
            block = qvMalloc(step.bytes);
            break;
        case Op::GiveOutside:
            qvFree(std::exchange(block, nullptr));
            break;
        case Op::TakeCountOnly: {
            const AllocationBudget::Scope counted(m_budget, AllocationBudget::Refusal::Off);
            block = qvMalloc(step.bytes);
            break;
        }
        case Op::TakeOther: {
            const AllocationBudget::Scope outer(m_budget);
            const AllocationBudget::Scope inner(m_other);
            block = qvMalloc(step.bytes);
            break;
        }
        case Op::TakePaused: {
            const AllocationBudget::Scope counted(m_budget);
            const AllocationBudget::Pause paused;
            block = qvMalloc(step.bytes);
            break;
        }
        }
    }

private:
    AllocationBudget &m_budget;
    AllocationBudget &m_other;
    std::map<char, void *> m_blocks;
};

} // namespace

TEST(AllocationBudget, CountsWhatItsScopesTakeAndGiveBack)
{
    for (const size_t bytes : {kSmall, kLarge}) {
        void *block = std::malloc(bytes);
        ASSERT_EQ(malloc_usable_size(block), bytes) << "the heap rounds this size";
        std::free(block);
    }
    // clang-format off
    const std::vector<Case> cases = {
        {"taken and given in scope", 0,
         {{Op::Take, 'a', kSmall}, {Op::Take, 'b', kLarge}, {Op::Give, 'a'}}, int64_t(kLarge), 0, false},
        {"freed outside a scope stays counted", 0,
         {{Op::Take, 'a', kSmall}, {Op::GiveOutside, 'a'}}, int64_t(kSmall), 0, false},
        // The count cannot tell whose block it was: it never goes below nothing held.
        {"taken outside and given in scope", 0,
         {{Op::TakeOutside, 'a', kLarge}, {Op::Give, 'a'}}, 0, 0, false},
        {"below nothing, then taken", 0,
         {{Op::TakeOutside, 'a', kLarge}, {Op::Give, 'a'}, {Op::Take, 'b', kSmall}}, int64_t(kSmall), 0, false},
        {"grown in scope", 0,
         {{Op::Take, 'a', kSmall}, {Op::Grow, 'a', kLarge}}, int64_t(kLarge), 0, false},
        {"past the limit is refused", kLimit,
         {{Op::Take, 'a', kSmall}, {Op::Take, 'b', kLarge}}, int64_t(kSmall), 0, true},
        {"grown past the limit is refused", kLimit,
         {{Op::Take, 'a', kSmall}, {Op::Grow, 'a', kLarge}}, int64_t(kSmall), 0, true},
        {"a count-only scope takes past the limit", kLimit,
         {{Op::TakeCountOnly, 'a', kLarge}}, int64_t(kLarge), 0, false},
        {"and the next counted block is refused", kLimit,
         {{Op::TakeCountOnly, 'a', kLarge}, {Op::Take, 'b', kSmall}}, int64_t(kLarge), 0, true},
        {"the innermost scope counts", 0,
         {{Op::Take, 'a', kSmall}, {Op::TakeOther, 'b', kLarge}, {Op::Take, 'c', kSmall}},
         int64_t(2 * kSmall), int64_t(kLarge), false},
        {"a pause counts nothing", kLimit,
         {{Op::TakePaused, 'a', kLarge}}, 0, 0, false},
    };
    // clang-format on
    for (const Case &test : cases) {
        AllocationBudget budget;
        AllocationBudget other;
        budget.setLimit(test.limit);
        {
            BlockRun blocks(budget, other);
            for (const Step &step : test.steps)
                blocks.run(step);
        }
        EXPECT_EQ(budget.held(), test.held) << test.name;
        EXPECT_EQ(other.held(), test.otherHeld) << test.name;
        EXPECT_EQ(budget.refused(), test.refused) << test.name;
        EXPECT_FALSE(other.refused()) << test.name;
    }
}

// A scope is the thread's own: another thread's blocks never count against it, and threads
// counting at once each keep their own sum.
TEST(AllocationBudget, ThreadsKeepSeparateCounts)
{
    constexpr int kThreads = 4;
    constexpr int kUncounted = 300;
    AllocationBudget shared;
    std::vector<AllocationBudget> budgets(kThreads);
    std::vector<std::vector<void *>> blocks(kThreads);
    std::latch start(1);
    std::latch done(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        blocks[t].reserve(kUncounted + 100 * kThreads);
        threads.emplace_back([&, t] {
            start.wait();
            for (int i = 0; i < kUncounted; ++i)
                blocks[t].push_back(qvMalloc(kSmall));
            {
                const AllocationBudget::Scope own(budgets[t]);
                for (int i = 0; i < 100 * (t + 1); ++i)
                    blocks[t].push_back(qvMalloc(kSmall));
            }
            done.count_down();
        });
    }
    {
        const AllocationBudget::Scope counted(shared);
        start.count_down();
        done.wait();
    }
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(budgets[t].held(), int64_t(100 * (t + 1) * kSmall)) << "thread " << t;
    EXPECT_EQ(shared.held(), 0);
    for (const std::vector<void *> &list : blocks)
        for (void *block : list)
            qvFree(block);
}

// The program's operator new counts too, where the sanitizers do not replace it.
TEST(AllocationBudget, OperatorNewCountsAgainstTheScope)
{
    if (!AllocationBudget::kCountsOperatorNew)
        GTEST_SKIP() << "the sanitizers' allocator replaces the counting operator new";
    AllocationBudget budget;
    budget.setLimit(kLimit);
    bool refused = false;
    {
        const AllocationBudget::Scope counted(budget);
        auto kept = std::make_unique<char[]>(kSmall);
        try {
            auto tooMuch = std::make_unique<char[]>(kLarge);
        } catch (const std::bad_alloc &) {
            refused = true;
        }
        const int64_t held = budget.held();
        kept.reset();
        EXPECT_EQ(held, int64_t(kSmall));
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(budget.held(), 0);
}
