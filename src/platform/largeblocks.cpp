/*
 * Advises the kernel to back a block's whole pages with huge pages, and ignores a refusal.
 */
#include "platform/largeblocks.h"

#include "platform/addresssanitizer.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

void adviseHugePages(void *block, size_t bytes)
{
    static const uintptr_t pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // Start rounds up and end rounds down, so memory outside the block is never advised.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + pageSize - 1) & ~(pageSize - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(pageSize - 1);
    if (end > start)
        (void)madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
}
