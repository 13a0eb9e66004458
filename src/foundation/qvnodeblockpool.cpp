#include "foundation/qvnodeblockpool.h"

#include <cstdlib>
#include <new>

namespace {

constexpr size_t kSlabBytes = 64 * 1024;
constexpr size_t kAlignment = alignof(std::max_align_t);

size_t roundedBlockSize(size_t size)
{
    if (size < sizeof(void *))
        size = sizeof(void *);
    return (size + kAlignment - 1) / kAlignment * kAlignment;
}

} // namespace

QvNodeBlockPool::QvNodeBlockPool(size_t blockSize) : m_blockSize(roundedBlockSize(blockSize)) {}

void *QvNodeBlockPool::allocate()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_free != nullptr) {
        FreeBlock *block = m_free;
        m_free = block->next;
        return block;
    }
    if (m_next == nullptr || static_cast<size_t>(m_end - m_next) < m_blockSize) {
        void *memory = std::malloc(kSlabBytes);
        if (memory == nullptr)
            throw std::bad_alloc();
        auto *slab = static_cast<Slab *>(memory);
        slab->next = m_slabs;
        m_slabs = slab;
        m_next = static_cast<char *>(memory) + roundedBlockSize(sizeof(Slab));
        m_end = static_cast<char *>(memory) + kSlabBytes;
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
