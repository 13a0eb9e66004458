#include "platform/allocation.h"

#include "platform/addresssanitizer.h"
#include "platform/allocationbudget.h"
#include "platform/largeblocks.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Blocks below this come from the heap and are reused after they are freed;
// larger ones are mapped and go back to the system at once, so the buffers of
// a very large file never stay behind.
constexpr int kReusedBlockLimit = 128 << 20;
// Free memory at the top of the heap that is kept rather than handed back.
constexpr int kKeptFreeMemory = 256 << 20;

// Pages new to the process cost far more than pages it used before (each is
// faulted in and cleared, and on a virtual machine often backed anew): reading
// a large text file, closing it and reading the next should reuse the same
// memory. The allocator's default hands most of it back on every free.
bool keepFreedMemoryForReuse()
{
    return mallopt(M_MMAP_THRESHOLD, kReusedBlockLimit) == 1 &&
           mallopt(M_TRIM_THRESHOLD, kKeptFreeMemory) == 1;
}

[[maybe_unused]] const bool g_reuseConfigured = keepFreedMemoryForReuse();

thread_local int t_skipBeforeFailing = 0;
thread_local int t_failuresLeft = 0;

bool shouldFail()
{
    if (t_failuresLeft <= 0)
        return false;
    if (t_skipBeforeFailing > 0) {
        --t_skipBeforeFailing;
        return false;
    }
    --t_failuresLeft;
    return true;
}
} // namespace

void *qvMalloc(size_t bytes)
{
    if (shouldFail())
        return nullptr;
    AllocationBudget *budget = AllocationBudget::current();
    if (budget != nullptr && !budget->mayTake(bytes))
        return nullptr;
    void *block = std::malloc(bytes == 0 ? 1 : bytes);
    if (budget != nullptr) {
        if (block != nullptr)
            budget->taken(malloc_usable_size(block));
        else
            budget->failed();
    }
    return block;
}

void *qvRealloc(void *block, size_t bytes)
{
    if (shouldFail())
        return nullptr;
    AllocationBudget *budget = AllocationBudget::current();
    if (budget == nullptr)
        return std::realloc(block, bytes == 0 ? 1 : bytes);
    const size_t before = block != nullptr ? malloc_usable_size(block) : 0;
    if (!budget->mayTake(bytes, before))
        return nullptr;
    void *resized = std::realloc(block, bytes == 0 ? 1 : bytes);
    if (resized != nullptr) {
        budget->given(before);
        budget->taken(malloc_usable_size(resized));
    } else {
        budget->failed();
    }
    return resized;
}

void qvFree(void *block)
{
    if (block == nullptr)
        return;
    if (AllocationBudget *budget = AllocationBudget::current())
        budget->given(malloc_usable_size(block));
    std::free(block);
}

void prefaultForWriting(void *block, size_t bytes)
{
    static const uintptr_t pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + pageSize - 1) & ~(pageSize - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(pageSize - 1);
    if (end > start)
        (void)madvise(reinterpret_cast<void *>(start), end - start, MADV_POPULATE_WRITE);
}

void reserveHugePageHeap(size_t bytes)
{
#if !defined(TESSALINE_ADDRESS_SANITIZER) && !defined(TESSALINE_THREAD_SANITIZER)
    // Blocks of this size come from the heap, which grows for one in a single step, and given
    // back it stays there as free room on top (the thresholds above).
    char *const before = static_cast<char *>(sbrk(0));
    void *volatile room = std::malloc(bytes);
    char *const after = static_cast<char *>(sbrk(0));
    if (before != reinterpret_cast<char *>(-1) && after > before)
        adviseHugePages(before, static_cast<size_t>(after - before));
    std::free(room);
#else
    (void)bytes; // the sanitizers keep their own allocator
#endif
}

void failNextAllocations(int count, int skip)
{
    t_failuresLeft = count;
    t_skipBeforeFailing = skip;
}

void releasePages(const void *from, const void *to)
{
    static const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (reinterpret_cast<uintptr_t>(from) + page - 1) & ~(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(to) & ~(page - 1);
    if (first < end)
        (void)madvise(reinterpret_cast<void *>(first), end - first, MADV_DONTNEED);
}

MappedLargeBlocks::MappedLargeBlocks(size_t minimumBytes)
{
    (void)mallopt(M_MMAP_THRESHOLD,
                  static_cast<int>(std::min<size_t>(minimumBytes, size_t(kReusedBlockLimit))));
}

MappedLargeBlocks::~MappedLargeBlocks()
{
    (void)mallopt(M_MMAP_THRESHOLD, kReusedBlockLimit);
}
