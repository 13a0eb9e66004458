#include "platform/allocation.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {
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
    return shouldFail() ? nullptr : std::malloc(bytes == 0 ? 1 : bytes);
}

void *qvRealloc(void *block, size_t bytes)
{
    return shouldFail() ? nullptr : std::realloc(block, bytes == 0 ? 1 : bytes);
}

void qvFree(void *block)
{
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

void failNextAllocations(int count, int skip)
{
    t_failuresLeft = count;
    t_skipBeforeFailing = skip;
}
