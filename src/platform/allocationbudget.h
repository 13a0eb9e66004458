#pragma once

#include "platform/addresssanitizer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

// A ceiling on what one piece of work may allocate on its thread: while a scope of a
// budget lives, every heap block the thread takes (operator new, qvMalloc and qvRealloc)
// and gives back is counted in the budget's bytes held, and a block that would take them
// past the limit is refused (operator new throws std::bad_alloc, qvMalloc returns null)
// and marks the budget as refused. Blocks that other threads free, or that are freed
// while no scope lives, are not counted: a budget is for work whose memory stays with it,
// such as a script engine's values, and whoever writes into that memory from outside
// counts the writes in a scope of its own (one that refuses nothing) so both sides agree.
class AllocationBudget
{
public:
    // Whether operator new counts (the sanitizers replace it with their own); qvMalloc and
    // qvRealloc always do.
#if defined(TESSALINE_ADDRESS_SANITIZER) || defined(TESSALINE_THREAD_SANITIZER)
    static constexpr bool kCountsOperatorNew = false;
#else
    static constexpr bool kCountsOperatorNew = true;
#endif

    AllocationBudget() = default;
    AllocationBudget(const AllocationBudget &) = delete;
    AllocationBudget &operator=(const AllocationBudget &) = delete;

    // 0: no limit (the bytes are still counted).
    void setLimit(size_t bytes) { m_limit = bytes; }
    size_t limit() const { return m_limit; }
    int64_t held() const { return m_held; }
    // A block was refused since the last clearRefused.
    bool refused() const { return m_refused; }
    void clearRefused() { m_refused = false; }
    // The system had no memory for a block asked for within the limit, since the last
    // clearSystemShort: memory ran out for the whole process.
    bool systemShort() const { return m_systemShort; }
    void clearSystemShort() { m_systemShort = false; }

    // Whether a scope refuses blocks past the limit.
    enum class Refusal {
        On,
        Off, // counts only: for what the owner of the work puts into its values, which has to
             // go in; the work's next block past the limit is refused
    };

    // Counts this thread's blocks against the budget while it lives; scopes nest, the
    // innermost counts.
    class Scope
    {
    public:
        explicit Scope(AllocationBudget &budget, Refusal refusal = Refusal::On);
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
        ~Scope();

    private:
        AllocationBudget *m_previous;
        bool m_previousRefuses;
    };

    // Counts nothing while it lives: for blocks a budgeted piece of work makes for
    // others (a log line handed to another thread).
    class Pause
    {
    public:
        Pause();
        Pause(const Pause &) = delete;
        Pause &operator=(const Pause &) = delete;
        ~Pause();

    private:
        AllocationBudget *m_previous;
    };

    // The budget this thread's blocks count against; null when none.
    static AllocationBudget *current();

    // For the allocators: whether a block of bytes may be taken (growing one of
    // `replaced` usable bytes); false marks the budget refused.
    bool mayTake(size_t bytes, size_t replaced = 0);
    void taken(size_t usableBytes) { m_held += static_cast<int64_t>(usableBytes); }
    // A block taken where no scope counted it and freed in one would take the count below
    // anything held: it stops at nothing.
    void given(size_t usableBytes)
    {
        m_held = std::max<int64_t>(0, m_held - static_cast<int64_t>(usableBytes));
    }
    void failed() { m_systemShort = true; }

private:
    size_t m_limit = 0;
    int64_t m_held = 0;
    bool m_refused = false;
    bool m_systemShort = false;
};
