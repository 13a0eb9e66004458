#include "platform/allocationbudget.h"

#include "platform/addresssanitizer.h"
#include "platform/largeblocks.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

// Scopes alive in the process: while there are none, the allocators read nothing else.
std::atomic<int> g_scopes{0};
thread_local AllocationBudget *t_budget = nullptr;
thread_local bool t_refuses = true; // the innermost scope refuses blocks past the limit

inline AllocationBudget *activeBudget()
{
    return g_scopes.load(std::memory_order_relaxed) == 0 ? nullptr : t_budget;
}

} // namespace

AllocationBudget::Scope::Scope(AllocationBudget &budget, Refusal refusal)
    : m_previous(t_budget), m_previousRefuses(t_refuses)
{
    g_scopes.fetch_add(1, std::memory_order_relaxed);
    t_budget = &budget;
    t_refuses = refusal == Refusal::On;
}

AllocationBudget::Scope::~Scope()
{
    t_budget = m_previous;
    t_refuses = m_previousRefuses;
    g_scopes.fetch_sub(1, std::memory_order_relaxed);
}

AllocationBudget::Pause::Pause() : m_previous(t_budget)
{
    t_budget = nullptr;
}

AllocationBudget::Pause::~Pause()
{
    t_budget = m_previous;
}

AllocationBudget *AllocationBudget::current()
{
    return activeBudget();
}

bool AllocationBudget::mayTake(size_t bytes, size_t replaced)
{
    if (m_limit == 0 || !t_refuses)
        return true;
    const int64_t after = m_held - static_cast<int64_t>(replaced) + static_cast<int64_t>(bytes);
    if (bytes > m_limit || after > static_cast<int64_t>(m_limit)) {
        m_refused = true;
        return false;
    }
    return true;
}

// The program's replacement of the plain operator new and delete (the array, nothrow and sized
// forms of the standard library call them; the aligned ones take their own road and free
// with free, as these do). A block counts against the thread's budget; a large one is advised
// to be backed by huge pages before anyone writes to it (see largeblocks.h). The sanitizers
// keep their own, which watch every block.
#if !defined(TESSALINE_ADDRESS_SANITIZER) && !defined(TESSALINE_THREAD_SANITIZER)

void *operator new(std::size_t bytes)
{
    if (bytes == 0)
        bytes = 1;
    for (;;) {
        AllocationBudget *budget = activeBudget();
        // A refusal of the budget is final; the new-handler is for the system's memory.
        if (budget != nullptr && !budget->mayTake(bytes))
            throw std::bad_alloc();
        if (void *block = std::malloc(bytes)) {
            if (budget != nullptr)
                budget->taken(malloc_usable_size(block));
            if (bytes >= kLargeBlockBytes)
                adviseHugePages(block, bytes);
            return block;
        }
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            if (budget != nullptr)
                budget->failed();
            throw std::bad_alloc();
        }
        handler();
    }
}

void operator delete(void *block) noexcept
{
    if (block == nullptr)
        return;
    if (AllocationBudget *budget = activeBudget())
        budget->given(malloc_usable_size(block));
    std::free(block);
}

void operator delete(void *block, std::size_t) noexcept
{
    operator delete(block);
}

#endif
