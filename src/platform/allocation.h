#pragma once

#include <cstddef>

// The plain allocator of the system's own containers (malloc/realloc/free), so
// buffers can move between strings. Tests can make the next allocations fail.
void *qvMalloc(size_t bytes);
void *qvRealloc(void *block, size_t bytes);
void qvFree(void *block);

// Maps in the pages of a large fresh block in one go rather than one fault at
// a time; for buffers about to be written from end to end. Only a hint.
void prefaultForWriting(void *block, size_t bytes);

// Hands the pages wholly inside [from, to) back to the system while their block stays
// allocated: what was there is lost (they read as zeros when touched again). For a large
// buffer consumed from its start, so that it is not held whole beside what it becomes.
void releasePages(const void *from, const void *to);

// While one lives, blocks of at least minimumBytes (capped at what is mapped anyway) are mapped
// of their own and handed back to the system as soon as they are freed, not kept for reuse:
// for a load that grows a control's large buffers in steps, so that a buffer outgrown is not
// held on beside the one that takes its place. For the main thread's loads; they do not nest.
class MappedLargeBlocks
{
public:
    explicit MappedLargeBlocks(size_t minimumBytes);
    ~MappedLargeBlocks();
    MappedLargeBlocks(const MappedLargeBlocks &) = delete;
    MappedLargeBlocks &operator=(const MappedLargeBlocks &) = delete;
};

// Gives the allocator's heap free room of about bytes at its top, asked to be backed by huge
// pages, for what a start allocates next: building the window makes tens of thousands of small
// allocations over some megabytes, and each new 4 KB page among them costs a fault of its
// own, on a virtual machine several microseconds each. Call it first in main, before any
// thread is started.
void reserveHugePageHeap(size_t bytes);

// Makes the next `count` calls of qvMalloc/qvRealloc on this thread fail,
// after `skip` successful ones. For tests of out-of-memory paths.
void failNextAllocations(int count, int skip = 0);
