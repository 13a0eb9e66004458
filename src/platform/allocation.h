#pragma once

#include <cstddef>

// The plain allocator of the system's own containers (malloc/realloc/free), so
// buffers can move between strings. Tests can make the next allocations fail.
void *qvMalloc(size_t bytes);
void *qvRealloc(void *block, size_t bytes);
void qvFree(void *block);

// Makes the next `count` calls of qvMalloc/qvRealloc on this thread fail,
// after `skip` successful ones. For tests of out-of-memory paths.
void failNextAllocations(int count, int skip = 0);
