#include "foundation/stringarena.h"

#include "platform/addresssanitizer.h"
#include "platform/allocation.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// Blocks are aligned to their size, so a buffer finds its block by masking.
constexpr size_t kBlockBytes = 64 * 1024;
// While an arena cuts from a block, the block's count carries this bias, so
// strings released meanwhile can never bring it to zero.
constexpr int64_t kInUseBias = int64_t(1) << 48;
#if defined(TESSALINE_ADDRESS_SANITIZER)
constexpr bool kCutFromBlocks = false; // buffers of their own, which the sanitizer watches
#else
constexpr bool kCutFromBlocks = true;
#endif

} // namespace

struct StringArena::Block
{
    std::atomic<int64_t> users; // live buffers, plus kInUseBias while an arena cuts from it
};

namespace {
constexpr size_t kHeaderBytes = 16;
static_assert(sizeof(std::atomic<int64_t>) <= kHeaderBytes);
} // namespace

StringArena::~StringArena()
{
    retireBlock();
}

char16_t *StringArena::allocate(size_t count)
{
    if (!kCutFromBlocks || count == 0 || count > kLargestString)
        return nullptr;
    size_t available = 0;
    room(count, &available);
    return take(count);
}

char16_t *StringArena::room(size_t least, size_t *available)
{
    *available = 0;
    if (!kCutFromBlocks)
        return nullptr;
    const size_t bytes = least * sizeof(char16_t);
    if (m_block == nullptr || static_cast<size_t>(m_end - m_next) < bytes) {
        void *memory = std::aligned_alloc(kBlockBytes, kBlockBytes);
        if (memory == nullptr)
            throw std::bad_alloc();
        prefaultForWriting(memory, kBlockBytes);
        retireBlock();
        m_block = new (memory) Block{kInUseBias};
        m_next = static_cast<char *>(memory) + kHeaderBytes;
        m_end = static_cast<char *>(memory) + kBlockBytes;
        m_handedOut = 0;
    }
    *available = static_cast<size_t>(m_end - m_next) / sizeof(char16_t);
    return reinterpret_cast<char16_t *>(m_next);
}

char16_t *StringArena::take(size_t count)
{
    auto *buffer = reinterpret_cast<char16_t *>(m_next);
    m_next += count * sizeof(char16_t);
    ++m_handedOut;
    return buffer;
}

void StringArena::release(char16_t *buffer) noexcept
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(buffer);
    auto *block = reinterpret_cast<Block *>(address & ~uintptr_t(kBlockBytes - 1));
    if (block->users.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block->~Block();
        std::free(block);
    }
}

void StringArena::retireBlock() noexcept
{
    if (m_block == nullptr)
        return;
    const int64_t change = m_handedOut - kInUseBias;
    if (m_block->users.fetch_add(change, std::memory_order_acq_rel) + change == 0) {
        m_block->~Block();
        std::free(m_block);
    }
    m_block = nullptr;
    m_next = m_end = nullptr;
    m_handedOut = 0;
}
