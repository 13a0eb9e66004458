#include "foundation/qvnodeblockpool.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace {

// Slabs grow from 64 KB to 2 MB, so a small tree stays small and a large one
// is carried by few slabs, which the kernel may back with huge pages.
constexpr size_t kFirstSlabBytes = 64 * 1024;
constexpr size_t kLargestSlabBytes = 2 * 1024 * 1024;
size_t roundedUp(size_t size, size_t alignment)
{
    return (size + alignment - 1) / alignment * alignment;
}

} // namespace

QvNodeBlockPool::QvNodeBlockPool(size_t blockSize, size_t alignment)
    : m_slabBytes(kFirstSlabBytes), m_blockSize(roundedUp(std::max(blockSize, sizeof(FreeBlock)),
                                                          std::max(alignment, alignof(FreeBlock))))
{
}

void *QvNodeBlockPool::allocate()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_free != nullptr) {
        FreeBlock *block = m_free;
        m_free = block->next;
        return block;
    }
    if (m_next == nullptr || static_cast<size_t>(m_end - m_next) < m_blockSize) {
        const size_t bytes = m_slabBytes;
        void *memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE,
                            -1, 0);
        if (memory == MAP_FAILED)
            throw std::bad_alloc();
        (void)madvise(memory, bytes, MADV_NOHUGEPAGE);
        if (bytes < kLargestSlabBytes)
            m_slabBytes = bytes * 2;
        auto *slab = static_cast<Slab *>(memory);
        slab->next = m_slabs;
        m_slabs = slab;
        m_next = static_cast<char *>(memory) + roundedUp(sizeof(Slab), alignof(std::max_align_t));
        m_end = static_cast<char *>(memory) + bytes;
    }
    void *block = m_next;
    m_next += m_blockSize;
    return block;
}

void QvNodeBlockPool::release(void *block) noexcept
{
    if (block == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto *freed = static_cast<FreeBlock *>(block);
    freed->next = m_free;
    m_free = freed;
}
