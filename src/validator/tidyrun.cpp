#include "validator/tidyrun.h"

#include "validator/enginelibraries.h"

#include <cstdlib>
#include <cstring>

namespace validator {

namespace {

// Blocks up to 1 KB come in steps of 8 bytes, then in powers of two up to 64 KB; larger ones
// are taken from the system one by one. The engine keeps no data that needs more than 8-byte
// alignment, and a tight stride keeps its nodes as close together as the system heap would.
constexpr size_t kStep = 8;
constexpr size_t kSmallLimit = 1024;
constexpr size_t kSmallClasses = kSmallLimit / kStep;
constexpr size_t kMediumLimit = size_t(64) << 10;
constexpr size_t kMediumClasses = 6; // 2, 4, 8, 16, 32 and 64 KB
constexpr size_t kClasses = kSmallClasses + kMediumClasses;
constexpr uint64_t kLargeTag = ~uint64_t(0);
constexpr size_t kHeader = 8; // the size class, or kLargeTag
constexpr size_t kChunkSize = size_t(256) << 10;
// Chunks a worker keeps between runs, so that the next page does not fault its memory in anew.
constexpr size_t kSpareChunks = 8;

size_t classOf(size_t size)
{
    if (size <= kSmallLimit)
        return size == 0 ? 0 : (size - 1) / kStep;
    size_t index = kSmallClasses;
    for (size_t capacity = 2 * kSmallLimit; capacity < size; capacity *= 2)
        ++index;
    return index;
}

size_t capacityOf(size_t sizeClass)
{
    if (sizeClass < kSmallClasses)
        return (sizeClass + 1) * kStep;
    return (2 * kSmallLimit) << (sizeClass - kSmallClasses);
}

uint64_t &tagOf(void *block)
{
    return *reinterpret_cast<uint64_t *>(static_cast<char *>(block) - sizeof(uint64_t));
}

struct SpareChunks
{
    std::vector<void *> chunks;
    ~SpareChunks()
    {
        for (void *chunk : chunks)
            std::free(chunk);
    }
};

thread_local SpareChunks t_spare;

// Until a language is chosen, the engine sets the process locale from the environment each time
// it creates a document: a race with every other thread (glibc frees the old locale name under
// a reader), a host whose number formatting changes under it, and engine messages in whatever
// language the environment names beside the library's English ones.
void chooseEngineLanguage()
{
    static const bool chosen = tidySetLanguage("en");
    (void)chosen;
}

} // namespace

struct TidyRun::LargeBlock
{
    LargeBlock *previous;
    LargeBlock *next;
    size_t size;
    uint64_t tag; // kLargeTag, just before the block
};

TidyRun::TidyRun(const Deadline &deadline) : m_deadline(deadline), m_free(kClasses, nullptr)
{
    static const TidyAllocatorVtbl vtbl = {allocate, reallocate, release, panic};
    m_hook.allocator.vtbl = &vtbl;
    m_hook.run = this;
}

TidyRun::~TidyRun()
{
    for (LargeBlock *block = m_large; block;) {
        LargeBlock *next = block->next;
        std::free(block);
        block = next;
    }
    for (void *chunk : m_chunks) {
        if (t_spare.chunks.size() < kSpareChunks)
            t_spare.chunks.push_back(chunk);
        else
            std::free(chunk);
    }
}

TidyRun::Outcome TidyRun::run(const std::function<void(TidyDoc)> &body)
{
    // The engine is opened by the first run that needs it.
    if (!htmlEngineReady())
        return Outcome::EngineFailure;
    m_outcome = Outcome::Finished;
    chooseEngineLanguage();
    m_running = true;
    if (setjmp(m_escape) == 0) {
        TidyDoc doc = tidyCreateWithAllocator(allocator());
        if (doc)
            body(doc);
    }
    m_running = false;
    return m_outcome;
}

void TidyRun::leave(Outcome outcome)
{
    m_outcome = outcome;
    std::longjmp(m_escape, 1);
}

void *TidyRun::allocate(TidyAllocator *self, size_t size)
{
    TidyRun &run = *reinterpret_cast<Hook *>(self)->run;
    if (run.m_running && run.m_deadline.passed())
        run.leave(Outcome::TimeUp);
    void *block = run.allocateBlock(size);
    if (!block && run.m_running)
        run.leave(Outcome::OutOfMemory);
    return block;
}

void *TidyRun::reallocate(TidyAllocator *self, void *block, size_t size)
{
    if (!block)
        return allocate(self, size);
    TidyRun &run = *reinterpret_cast<Hook *>(self)->run;
    uint64_t tag = tagOf(block);
    size_t capacity =
        tag == kLargeTag
            ? reinterpret_cast<LargeBlock *>(static_cast<char *>(block) - sizeof(LargeBlock))->size
            : capacityOf(static_cast<size_t>(tag));
    if (size <= capacity)
        return block;
    void *grown = allocate(self, size);
    if (!grown)
        return nullptr;
    std::memcpy(grown, block, capacity);
    run.releaseBlock(block);
    return grown;
}

void TidyRun::release(TidyAllocator *self, void *block)
{
    if (block)
        reinterpret_cast<Hook *>(self)->run->releaseBlock(block);
}

void TidyRun::panic(TidyAllocator *self, ctmbstr)
{
    TidyRun &run = *reinterpret_cast<Hook *>(self)->run;
    if (run.m_running)
        run.leave(Outcome::EngineFailure);
    std::abort(); // the engine cannot go on, and there is no run to leave
}

void *TidyRun::allocateBlock(size_t size)
{
    if (size > kMediumLimit) {
        auto *large = static_cast<LargeBlock *>(std::malloc(sizeof(LargeBlock) + size));
        if (!large)
            return nullptr;
        large->previous = nullptr;
        large->next = m_large;
        large->size = size;
        large->tag = kLargeTag;
        if (m_large)
            m_large->previous = large;
        m_large = large;
        return large + 1;
    }
    size_t sizeClass = classOf(size);
    if (void *block = m_free[sizeClass]) {
        std::memcpy(&m_free[sizeClass], block, sizeof(void *));
        return block;
    }
    char *memory = static_cast<char *>(takeFromChunk(kHeader + capacityOf(sizeClass)));
    if (!memory)
        return nullptr;
    void *block = memory + kHeader;
    tagOf(block) = sizeClass;
    return block;
}

void TidyRun::releaseBlock(void *block)
{
    uint64_t tag = tagOf(block);
    if (tag == kLargeTag) {
        auto *large = static_cast<LargeBlock *>(block) - 1;
        if (large->previous)
            large->previous->next = large->next;
        else
            m_large = large->next;
        if (large->next)
            large->next->previous = large->previous;
        std::free(large);
        return;
    }
    size_t sizeClass = static_cast<size_t>(tag);
    std::memcpy(block, &m_free[sizeClass], sizeof(void *));
    m_free[sizeClass] = block;
}

void *TidyRun::takeFromChunk(size_t bytes)
{
    if (bytes > m_left) {
        void *chunk = nullptr;
        if (!t_spare.chunks.empty()) {
            chunk = t_spare.chunks.back();
            t_spare.chunks.pop_back();
        } else {
            chunk = std::malloc(kChunkSize);
            if (!chunk)
                return nullptr;
        }
        try {
            m_chunks.push_back(chunk);
        } catch (...) {
            std::free(chunk);
            return nullptr;
        }
        m_cursor = static_cast<char *>(chunk);
        m_left = kChunkSize;
    }
    char *memory = m_cursor;
    m_cursor += bytes;
    m_left -= bytes;
    return memory;
}

} // namespace validator
