#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// An open-addressed hash table of numbered texts (numbers from 1): each slot keeps
// a text's hash and number, the texts stay with their owner, which tells whether a
// number's text is the one looked for. No allocation per text; a lookup reads one
// slot run and compares only texts of an equal hash.
class TextNumberIndex
{
public:
    // The number of a text of this hash that matches(number) accepts; 0 for none.
    template <class Matches> uint32_t find(uint32_t hash, Matches matches) const
    {
        if (m_slots.empty())
            return 0;
        const size_t mask = m_slots.size() - 1;
        for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const Slot &entry = m_slots[slot];
            if (entry.number == 0)
                return 0;
            if (entry.hash == hash && matches(entry.number))
                return entry.number;
        }
    }
    // Adds a number that is not in the table yet.
    void add(uint32_t number, uint32_t hash)
    {
        if ((m_count + 1) * 2 > m_slots.size()) {
            std::vector<Slot> old(std::max<size_t>(kFirstSize, m_slots.size() * 2));
            old.swap(m_slots);
            for (const Slot &entry : old) {
                if (entry.number != 0)
                    place(entry);
            }
        }
        place(Slot{hash, number});
        ++m_count;
    }
    void clear()
    {
        m_slots.clear();
        m_count = 0;
    }

private:
    static constexpr size_t kFirstSize = 16;
    struct Slot
    {
        uint32_t hash = 0;
        uint32_t number = 0; // 0: empty
    };
    void place(const Slot &entry)
    {
        const size_t mask = m_slots.size() - 1;
        size_t slot = entry.hash & mask;
        while (m_slots[slot].number != 0)
            slot = (slot + 1) & mask;
        m_slots[slot] = entry;
    }

    std::vector<Slot> m_slots; // a power of two, at most half full
    size_t m_count = 0;
};
