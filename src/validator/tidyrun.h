#pragma once

#include "validator/deadline.h"

#include <tidy/tidy.h>

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace validator {

// One run of the HTML engine on a private heap, with a time limit and a way out.
//
// The engine's nodes lie packed on the heap, away from everything else the library allocates
// (mixed with other blocks, the engine's walks over deep documents slow down several times).
// The run can be left at any allocation: when the time is up, memory runs out or the engine
// gives up on its own tree, control jumps back out of the engine and the whole heap is dropped,
// so nothing of the half-built document needs to be taken apart.
class TidyRun
{
public:
    enum class Outcome { Finished, TimeUp, OutOfMemory, EngineFailure };

    explicit TidyRun(const Deadline &deadline);
    ~TidyRun();
    TidyRun(const TidyRun &) = delete;
    TidyRun &operator=(const TidyRun &) = delete;

    // Creates a document on the heap and calls `body` with it. The body may be left part way by
    // a jump, so it must hold no objects that need destroying; the document is never released
    // one node at a time: it goes with the heap.
    Outcome run(const std::function<void(TidyDoc)> &body);

    // For callbacks of the engine: leaves the run at once. Only valid inside `run`.
    [[noreturn]] void leave(Outcome outcome);

    TidyAllocator *allocator() { return &m_hook.allocator; }

private:
    // What the engine holds: the allocator, and the way back to this run.
    struct Hook
    {
        TidyAllocator allocator;
        TidyRun *run;
    };

    static void *allocate(TidyAllocator *self, size_t size);
    static void *reallocate(TidyAllocator *self, void *block, size_t size);
    static void release(TidyAllocator *self, void *block);
    static void panic(TidyAllocator *self, ctmbstr message);

    void *allocateBlock(size_t size);
    void releaseBlock(void *block);
    void *takeFromChunk(size_t bytes);

    Hook m_hook;
    Deadline m_deadline;
    std::jmp_buf m_escape;
    Outcome m_outcome = Outcome::Finished;
    bool m_running = false;

    struct LargeBlock;
    std::vector<void *> m_chunks;
    char *m_cursor = nullptr;
    size_t m_left = 0;
    std::vector<void *> m_free; // one list per size class, linked through the blocks
    LargeBlock *m_large = nullptr;
    uint32_t m_allocations = 0;
};

} // namespace validator
