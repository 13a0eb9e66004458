#include "foundation/qvnodeblockpool.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace {

// Slabs grow from 64 KB to 2 MB, so a small tree stays small and a large one
// is carried by few slabs. They are mapped in at once and asked to stay in
// small pages: a fresh huge page costs more to clear than a tree ever uses of it.
constexpr size_t kFirstSlabBytes = 64 * 1024;
constexpr size_t kLargestSlabBytes = 2 * 1024 * 1024;
// Blocks move between a thread's cache and the shared pool this many at a time.
constexpr size_t kBatch = 64;
// The pools there can be: one per pooled record class.
constexpr size_t kMaxPools = 8;

size_t roundedUp(size_t size, size_t alignment)
{
    return (size + alignment - 1) / alignment * alignment;
}

std::atomic<size_t> g_poolCount{0};
QvNodeBlockPool *g_pools[kMaxPools];

// One thread's blocks, per pool; given back when the thread ends.
struct ThreadCaches
{
    struct Cache
    {
        QvNodeBlockPool::FreeBlock *first = nullptr;
        size_t count = 0;
    };
    Cache caches[kMaxPools];

    ~ThreadCaches()
    {
        for (size_t i = 0; i < kMaxPools; ++i) {
            Cache &cache = caches[i];
            if (cache.count == 0)
                continue;
            QvNodeBlockPool::FreeBlock *last = cache.first;
            while (last->next != nullptr)
                last = last->next;
            g_pools[i]->takeBack(cache.first, last);
        }
    }
};

thread_local ThreadCaches t_caches;

} // namespace

QvNodeBlockPool::QvNodeBlockPool(size_t blockSize, size_t alignment)
    : m_index(g_poolCount.fetch_add(1)), m_slabBytes(kFirstSlabBytes),
      m_blockSize(roundedUp(std::max(blockSize, sizeof(FreeBlock)),
                            std::max(alignment, alignof(FreeBlock))))
{
    if (m_index >= kMaxPools)
        std::abort(); // more pooled classes than caches: raise kMaxPools
    g_pools[m_index] = this;
}

void *QvNodeBlockPool::allocate()
{
    ThreadCaches::Cache &cache = t_caches.caches[m_index];
    if (cache.first == nullptr)
        cache.first = refill(cache.count);
    FreeBlock *block = cache.first;
    cache.first = block->next;
    --cache.count;
    return block;
}

void QvNodeBlockPool::release(void *block) noexcept
{
    if (block == nullptr)
        return;
    ThreadCaches::Cache &cache = t_caches.caches[m_index];
    auto *freed = static_cast<FreeBlock *>(block);
    freed->next = cache.first;
    cache.first = freed;
    if (++cache.count < 2 * kBatch)
        return;
    // Keep one batch, give the rest back for other threads.
    FreeBlock *last = cache.first;
    for (size_t i = 1; i < kBatch; ++i)
        last = last->next;
    FreeBlock *rest = last->next;
    last->next = nullptr;
    FreeBlock *restLast = rest;
    while (restLast->next != nullptr)
        restLast = restLast->next;
    takeBack(rest, restLast);
    cache.count = kBatch;
}

void QvNodeBlockPool::takeBack(FreeBlock *first, FreeBlock *last) noexcept
{
    std::lock_guard<std::mutex> lock(m_mutex);
    last->next = m_free;
    m_free = first;
}

QvNodeBlockPool::FreeBlock *QvNodeBlockPool::refill(size_t &count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    FreeBlock *first = nullptr;
    count = 0;
    while (count < kBatch && m_free != nullptr) {
        FreeBlock *block = m_free;
        m_free = block->next;
        block->next = first;
        first = block;
        ++count;
    }
    while (count < kBatch) {
        if (m_next == nullptr || static_cast<size_t>(m_end - m_next) < m_blockSize) {
            if (count > 0)
                break;
            const size_t bytes = m_slabBytes;
            void *memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
            if (memory == MAP_FAILED)
                throw std::bad_alloc();
            (void)madvise(memory, bytes, MADV_NOHUGEPAGE);
            if (bytes < kLargestSlabBytes)
                m_slabBytes = bytes * 2;
            auto *slab = static_cast<Slab *>(memory);
            slab->next = m_slabs;
            m_slabs = slab;
            m_next =
                static_cast<char *>(memory) + roundedUp(sizeof(Slab), alignof(std::max_align_t));
            m_end = static_cast<char *>(memory) + bytes;
        }
        auto *block = reinterpret_cast<FreeBlock *>(m_next);
        m_next += m_blockSize;
        block->next = first;
        first = block;
        ++count;
    }
    return first;
}
