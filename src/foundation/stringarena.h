#pragma once

#include <cstddef>
#include <cstdint>

// Buffers for the many short strings a reader makes at once (the names and
// values of a node tree read from a file), cut one after the other from large
// blocks: no lock and no allocator call per string, and no allocator overhead
// in the tree.
//
// A block counts the strings still in it and is freed when the last of them
// goes and the arena has moved on, so a string may outlive its arena, change
// owner or die on another thread. An arena itself belongs to one thread.
class StringArena
{
public:
    // Longer strings do not fit the blocks; allocate then gives null.
    static constexpr size_t kLargestString = 1024; // code units, terminator included

    StringArena() = default;
    StringArena(const StringArena &) = delete;
    StringArena &operator=(const StringArena &) = delete;
    ~StringArena();

    // Room for count units; null when count is above kLargestString. Throws
    // std::bad_alloc when no block can be had.
    char16_t *allocate(size_t count);
    // The free room of the current block, a fresh block when it has fewer than
    // least units (least at most kLargestString); available receives its size.
    // A producer writes a string there before it knows its length, then hands
    // it out with take. Null (available 0) where blocks are not used.
    char16_t *room(size_t least, size_t *available);
    // Hands out the first count units of the room as one buffer; count must not
    // exceed what room gave.
    char16_t *take(size_t count);
    // Gives back a buffer that allocate handed out (StrStoreW calls it).
    static void release(char16_t *buffer) noexcept;

private:
    struct Block;

    void retireBlock() noexcept;

    Block *m_block = nullptr; // the block cut from; its count is kept in m_handedOut
    char *m_next = nullptr;
    char *m_end = nullptr;
    int64_t m_handedOut = 0; // buffers cut from m_block so far
};
