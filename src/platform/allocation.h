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

// Makes the next `count` calls of qvMalloc/qvRealloc on this thread fail,
// after `skip` successful ones. For tests of out-of-memory paths.
void failNextAllocations(int count, int skip = 0);
