#include "platform/allocation.h"

#include <cstdlib>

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

void failNextAllocations(int count, int skip)
{
    t_failuresLeft = count;
    t_skipBeforeFailing = skip;
}
