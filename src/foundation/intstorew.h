#pragma once

#include <cstdint>

// Growable array of int32 values. Growing to hold n values allocates exactly
// n + 3; the array never shrinks. Indexing at or past the count throws.
class IntStoreW
{
public:
    static constexpr uint32_t kGrowthSpare = 3;

    explicit IntStoreW(int count = 0, int fill = 0);
    IntStoreW(const IntStoreW &source);
    IntStoreW &operator=(const IntStoreW &source);
    ~IntStoreW();

    uint32_t getCount() const { return m_count; }
    uint32_t getAllocated() const { return m_allocated; }
    const int32_t *data() const { return m_data; }
    int32_t &operator[](uint32_t index);
    int32_t operator[](uint32_t index) const;
    bool equals(const IntStoreW &other) const;
    // False for an empty array; else true when every value equals the first.
    bool allValuesEqual() const;

    // Makes room for n values; values from the count up to n - 1 become fill and
    // the count grows to n. Never shrinks. Returns n when it grew, else the old count.
    uint32_t resize(uint32_t n, int32_t fill);
    void append(int32_t value);
    void setCount(uint32_t count); // only lowers the count; the buffer stays
    void assign(const IntStoreW &source);
    void qvrealloc_exact_aux(int n);

private:
    int32_t *m_data = nullptr; // owned (qvMalloc); null when the capacity is 0
    uint32_t m_count = 0;
    uint32_t m_allocated = 0;
};
