#pragma once

#include "platform/addresssanitizer.h"

#include <cstddef>
#include <mutex>

// A pool of equal blocks for the records a node tree holds by the million:
// slabs (64 KB growing to 2 MB) are cut into blocks, and freed blocks are kept
// for the next tree. One allocation per slab instead of one per record keeps
// reading a large file fast and its tree small.
//
// Thread-safe: each thread takes and gives back blocks through a cache of its
// own, and only moves a batch of them to or from the shared pool under the
// lock. A pool and its slabs live as long as the process (threads give their
// caches back when they end), so pools are made once and never destroyed.
class QvNodeBlockPool
{
public:
    QvNodeBlockPool(size_t blockSize, size_t alignment);
    QvNodeBlockPool(const QvNodeBlockPool &) = delete;
    QvNodeBlockPool &operator=(const QvNodeBlockPool &) = delete;

    // Throws std::bad_alloc when no slab can be had.
    void *allocate();
    void release(void *block) noexcept;

    struct FreeBlock
    {
        FreeBlock *next;
    };
    // Gives a thread's cached blocks back (the cache calls it when its thread ends).
    void takeBack(FreeBlock *first, FreeBlock *last) noexcept;

private:
    struct Slab
    {
        Slab *next;
    };

    // Fills a thread's empty cache with up to kBatch blocks; returns the first.
    FreeBlock *refill(size_t &count);

    const size_t m_index; // this pool's place in the per-thread caches
    std::mutex m_mutex;   // guards the members below
    FreeBlock *m_free = nullptr;
    Slab *m_slabs = nullptr; // kept reachable: the blocks are never given back
    char *m_next = nullptr;
    char *m_end = nullptr;
    size_t m_slabBytes;
    const size_t m_blockSize;
};

// Class-level allocation through a pool of blocks of the class's size. Under
// AddressSanitizer the plain allocator is used, so it can watch every record.
#if defined(TESSALINE_ADDRESS_SANITIZER)
#define QV_NODE_POOLED(Class)
#else
#define QV_NODE_POOLED(Class)                                                                      \
public:                                                                                            \
    static void *operator new(size_t size);                                                        \
    static void operator delete(void *block, size_t size) noexcept;
#define QV_NODE_POOLED_DEFINE(Class)                                                               \
    namespace {                                                                                    \
    QvNodeBlockPool &Class##Pool()                                                                 \
    {                                                                                              \
        static QvNodeBlockPool *pool = new QvNodeBlockPool(sizeof(Class), alignof(Class));         \
        return *pool;                                                                              \
    }                                                                                              \
    }                                                                                              \
    void *Class::operator new(size_t size)                                                         \
    {                                                                                              \
        return size == sizeof(Class) ? Class##Pool().allocate() : ::operator new(size);            \
    }                                                                                              \
    void Class::operator delete(void *block, size_t size) noexcept                                 \
    {                                                                                              \
        if (size == sizeof(Class))                                                                 \
            Class##Pool().release(block);                                                          \
        else                                                                                       \
            ::operator delete(block);                                                              \
    }
#endif
