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
    const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + pageSize - 1) & ~(pageSize - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(pageSize - 1);
    if (end > start)
        (void)madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
}

#if !defined(TESSALINE_ADDRESS_SANITIZER) && !defined(TESSALINE_THREAD_SANITIZER)
// The program's replacement of the plain operator new (its array, nothrow and aligned forms
// call it or take their own road; every operator delete frees with free, as the standard
// library's own does). It is the allocator's block as before, advised before anyone writes to
// it: a block the allocator maps anew has no page yet, so every page it gets is a huge one.
void *operator new(std::size_t bytes)
{
    for (;;) {
        if (void *block = std::malloc(bytes == 0 ? 1 : bytes)) {
            if (bytes >= kLargeBlockBytes)
                adviseHugePages(block, bytes);
            return block;
        }
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        handler();
    }
}
#endif
