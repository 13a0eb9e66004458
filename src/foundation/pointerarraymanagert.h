#pragma once

#include "foundation/intstorew.h"
#include "foundation/numberedrethrow.h"
#include "platform/allocation.h"
#include "platform/exception.h"
#include "platform/formatter.h"

#include <cstdint>
#include <cstring>

// The system's owning array of pointers. Elements are made with new; while the
// array owns them (the default) its deleting operations and its destructor
// delete them.
//
// Two forms: packed (elements in slots 0 .. inarray - 1) and sparse (elements
// stored by index anywhere in the allocated slots, with null slots between).
// The whole-array operations walk getCount() slots: allocated while sparse,
// inarray otherwise. Appending, inserting, searching and removing use inarray.
//
// invariant: every slot from inarray to allocated - 1 of a packed array is null;
// allocated never exceeds kMaxSlots, so every index fits the int results.
template <class T> class PointerArrayManagerT
{
public:
    // <0 when the element in hand sorts before the stored one, 0 equal, >0 after.
    using Comparator = int (*)(const T *element, const T *stored);
    // Returns a new heap copy of the element.
    using CloneFunction = T *(*)(const T *element);

    // Returned by find for an absent element.
    static constexpr int kNotFound = -1000000001;
    static constexpr uint32_t kMaxSlots = INT32_MAX;

    PointerArrayManagerT() = default;
    PointerArrayManagerT(const PointerArrayManagerT &) = delete;
    PointerArrayManagerT &operator=(const PointerArrayManagerT &) = delete;
    ~PointerArrayManagerT();

    uint32_t getAllocated() const { return m_allocated; }
    uint32_t getInArray() const { return m_inarray; }
    bool isSparse() const { return m_sparse != 0; }
    bool ownsElements() const { return m_owns != 0; }
    // The number of slots the whole-array operations walk.
    uint32_t getCount() const { return m_sparse ? m_allocated : m_inarray; }
    // The element in a slot; null for an empty slot or an index past the slots.
    T *getAt(uint32_t index) const { return index < m_allocated ? m_items[index] : nullptr; }
    T *operator[](uint32_t index) const { return getAt(index); }

    void setOwns(bool owns) { m_owns = owns ? 1 : 0; }
    void setSparse(bool sparse) { m_sparse = sparse ? 1 : 0; }

    // Grows to at least expandto slots: (expandto + 10) * 1.5, truncated. The new
    // slots are null. A failed growth throws and leaves the array as it was.
    void updateArrayLength(uint32_t expandto);
    // Appends at inarray (ignoring sparse); returns the index. Takes ownership when owning.
    int add(T *element);
    // Stores the element at index (0 .. inarray), moving later slots up; returns
    // index, or -1 for an index past inarray.
    int insertAt(T *element, uint32_t index);
    // Without a comparator: add. With one: inserts in comparator order in front of
    // an equal element; -1 for a null element.
    int addPointer(T *element, Comparator compare);
    // A sparse array gets the element in its first empty slot (appended after the
    // last slot when none is empty); a packed one appends it. Returns the index.
    int addPointerEx(T *element);
    // The index of an equal element, or the index at which the element keeps the
    // order; 0 for an empty array, -1 for a null element.
    int findSortedPosition(const T *element, Comparator compare);
    int findInsertPosition(const T *element, Comparator compare)
    {
        return findSortedPosition(element, compare);
    }
    // The index of an equal element, or kNotFound.
    int find(const T *element, Comparator compare);
    // The first index, over getCount() slots, holding this very pointer; -1 when none does.
    int findPointer(const T *element) const;
    bool containsPointer(const T *element) const { return findPointer(element) >= 0; }

    // Removes index (below inarray) and deletes the element when owning; false past inarray.
    bool remove(uint32_t index);
    // As remove, never deleting the element.
    bool detachAt(uint32_t index);
    // Removes the element found by find (with a comparator) or findPointer. An
    // absent element changes nothing and still gives true.
    bool removePointer(const T *element, Comparator compare = nullptr);
    bool detach(const T *element, Comparator compare = nullptr);
    // Empties getCount() slots (deleting when owning); the slots stay allocated.
    void deleteAll();
    // Removes every index from getCount() - 1 down to index; the number removed,
    // 0 for an index at or past the count, -1 when a remove refuses.
    int deleteFrom(uint32_t index);

    // Flag bit 1 of setAt/setPointer: keep the sparse flag as it is.
    static constexpr int kKeepSparse = 1;
    // Stores the element at index, growing when allowed; deletes the element it
    // replaces when owning. inarray is unchanged. False past the slots without grow.
    bool setAt(T *element, uint32_t index, bool grow, int flags = 0);
    // As setAt, never deleting the element it replaces.
    bool setPointer(T *element, uint32_t index, bool grow, int flags = 0);

    // Makes this array a copy of the source: clones of its elements, or, without a
    // clone function, the same pointers, in which case this array does not own
    // them. max (when non-zero) limits the number of slots copied.
    void copyFrom(const PointerArrayManagerT &source, CloneFunction clone, uint32_t max = 0);
    // Flag bit 1 of compact: make the array packed afterwards.
    static constexpr int kMakePacked = 1;
    // Moves the non-null elements of all slots to the front, keeping their order.
    bool compact(int flags);
    // Reallocates to exactly inarray slots; false while sparse or already exact.
    bool shrinkArrayLength();
    // getCount() less the null slots at its end.
    int lastUsedCount() const;

private:
    // updateArrayLength for a count that may exceed 32 bits.
    void growSlots(uint64_t expandto);
    void growTo(uint64_t expandto);
    void deleteElement(T *element) const
    {
        if (m_owns)
            delete element;
    }
    // Takes the element at index out of the packed slots.
    T *takeOut(uint32_t index);

    T **m_items = nullptr;    // owned (qvMalloc); null while no slot is allocated
    uint32_t m_allocated = 0; // slots
    uint8_t m_sparse = 0;
    uint8_t m_owns = 1;
    uint32_t m_inarray = 0; // used slots of the packed form
};

// The pointer array with room for data its owner keeps with it: an integer, a
// byte flag and an optional counter store, none of which the array reads.
template <class T> class PointerArrayManagerExT : public PointerArrayManagerT<T>
{
public:
    PointerArrayManagerExT() = default;
    ~PointerArrayManagerExT() { delete m_counters; }

    int32_t getTag() const { return m_tag; }
    void setTag(int32_t tag) { m_tag = tag; }
    bool isUnchanged() const { return m_unchanged != 0; }
    void setUnchanged(bool unchanged) { m_unchanged = unchanged ? 1 : 0; }
    // Null until makeCounters.
    IntStoreW *getCounters() const { return m_counters; }
    IntStoreW &makeCounters()
    {
        if (m_counters == nullptr)
            m_counters = new IntStoreW();
        return *m_counters;
    }
    void deleteCounters()
    {
        delete m_counters;
        m_counters = nullptr;
    }

private:
    int32_t m_tag = 0;
    uint8_t m_unchanged = 1;
    IntStoreW *m_counters = nullptr; // owned
};

// A pool of reusable temporaries, handed out and given back last-in first-out.
// A returned object keeps its contents for the next taker.
template <class T> class QvStackClassT
{
public:
    // Takes an object for its own lifetime and gives it back at scope end, also
    // when an exception passes.
    class Taken
    {
    public:
        explicit Taken(QvStackClassT &pool) : m_pool(pool), m_object(pool.acquire()) {}
        Taken(const Taken &) = delete;
        Taken &operator=(const Taken &) = delete;
        ~Taken() { m_pool.release(); }

        T &get() const { return m_object; }
        T *operator->() const { return &m_object; }

    private:
        QvStackClassT &m_pool;
        T &m_object;
    };

    QvStackClassT() = default;
    QvStackClassT(const QvStackClassT &) = delete;
    QvStackClassT &operator=(const QvStackClassT &) = delete;

    int32_t getInUse() const { return m_inUse; }
    int32_t getCreated() const { return m_created; }

    T &acquire()
    {
        if (m_inUse == m_created) {
            T *made = new T();
            try {
                m_items.add(made);
            } catch (...) {
                delete made;
                throw;
            }
            ++m_created;
        }
        return *m_items.getAt(static_cast<uint32_t>(m_inUse++));
    }
    void release()
    {
        if (m_inUse > 0)
            --m_inUse;
    }

private:
    int32_t m_inUse = 0;
    int32_t m_created = 0;
    PointerArrayManagerT<T> m_items; // every object created so far; owns them
};

template <class T> PointerArrayManagerT<T>::~PointerArrayManagerT()
{
    if (m_owns) {
        try {
            deleteAll();
        } catch (const Exception &) {
            // A destructor cannot pass it on; the slots are freed regardless.
        }
    }
    qvFree(m_items);
}

template <class T> void PointerArrayManagerT<T>::growTo(uint64_t expandto)
{
    if (m_allocated >= expandto)
        return;
    const uint64_t slotCount = (expandto + 10) * 3 / 2;
    void *grown = nullptr;
    // A count past the slot limit would wrap the index arithmetic or the byte size.
    if (slotCount <= kMaxSlots && slotCount <= SIZE_MAX / sizeof(T *))
        grown = qvRealloc(m_items, static_cast<size_t>(slotCount) * sizeof(T *));
    if (grown == nullptr) { // the old block is kept, so the array stays as it was
        throw EOutOfMemoryError(
            formatText(u"PointerArrayManagerT<T>::updateArrayLength(): failed to allocate "
                       u"memory, expandto: %u",
                       {static_cast<unsigned long long>(slotCount)}));
    }
    m_items = static_cast<T **>(grown);
    std::memset(m_items + m_allocated, 0,
                (static_cast<size_t>(slotCount) - m_allocated) * sizeof(T *));
    m_allocated = static_cast<uint32_t>(slotCount);
}

template <class T> void PointerArrayManagerT<T>::growSlots(uint64_t expandto)
{
    withCatchSite(u"20120817124", [&] { growTo(expandto); });
}

template <class T> void PointerArrayManagerT<T>::updateArrayLength(uint32_t expandto)
{
    growSlots(expandto);
}

template <class T> int PointerArrayManagerT<T>::add(T *element)
{
    if (m_inarray == m_allocated)
        updateArrayLength(m_inarray + 10);
    m_items[m_inarray] = element;
    return static_cast<int>(m_inarray++);
}

template <class T> int PointerArrayManagerT<T>::insertAt(T *element, uint32_t index)
{
    if (index > m_inarray)
        return -1;
    updateArrayLength(m_inarray + 1);
    std::memmove(m_items + index + 1, m_items + index, (m_inarray - index) * sizeof(T *));
    m_items[index] = element;
    ++m_inarray;
    return static_cast<int>(index);
}

template <class T> int PointerArrayManagerT<T>::addPointer(T *element, Comparator compare)
{
    if (compare == nullptr)
        return add(element);
    if (m_inarray == m_allocated)
        updateArrayLength(m_inarray + 10);
    const int position = findSortedPosition(element, compare);
    if (position == -1)
        return -1;
    return insertAt(element, static_cast<uint32_t>(position));
}

template <class T> int PointerArrayManagerT<T>::addPointerEx(T *element)
{
    if (!m_sparse)
        return add(element);
    for (uint32_t i = 0; i < m_allocated; ++i) {
        if (m_items[i] == nullptr) {
            m_items[i] = element;
            return static_cast<int>(i);
        }
    }
    const uint32_t index = m_allocated;
    setPointer(element, index, true, kKeepSparse);
    return static_cast<int>(index);
}

template <class T>
int PointerArrayManagerT<T>::findSortedPosition(const T *element, Comparator compare)
{
    if (element == nullptr)
        return -1;
    if (m_inarray == 0)
        return 0;
    return withCatchSite(u"20120817123", [&]() -> int {
        const int n = static_cast<int>(m_inarray);
        int lo = 0;
        int hi = n;
        int mid = n / 2;
        for (;;) {
            const int order = compare(element, m_items[mid]);
            if (order == 0)
                return mid;
            int next;
            if (order < 0) {
                if (mid == 0)
                    return 0;
                hi = mid - 1;
                next = (lo + hi) / 2;
                if (next == mid)
                    return mid;
            } else {
                if (mid + 1 == n)
                    return n;
                lo = mid + 1;
                next = (lo + hi) / 2;
                if (next == mid)
                    return mid + 1;
            }
            mid = next;
        }
    });
}

template <class T> int PointerArrayManagerT<T>::find(const T *element, Comparator compare)
{
    return withCatchSite(u"20120817128", [&]() -> int {
        const int position = findSortedPosition(element, compare);
        if (position < 0 || static_cast<uint32_t>(position) >= m_inarray)
            return kNotFound;
        return compare(element, m_items[position]) == 0 ? position : kNotFound;
    });
}

template <class T> int PointerArrayManagerT<T>::findPointer(const T *element) const
{
    const uint32_t count = getCount();
    for (uint32_t i = 0; i < count; ++i) {
        if (m_items[i] == element)
            return static_cast<int>(i);
    }
    return -1;
}

template <class T> T *PointerArrayManagerT<T>::takeOut(uint32_t index)
{
    T *element = m_items[index];
    std::memmove(m_items + index, m_items + index + 1, (m_inarray - index - 1) * sizeof(T *));
    --m_inarray;
    m_items[m_inarray] = nullptr;
    return element;
}

template <class T> bool PointerArrayManagerT<T>::remove(uint32_t index)
{
    if (index >= m_inarray)
        return false;
    // Out of the slots before it is deleted, so a throwing destructor leaves no dangling slot.
    T *element = takeOut(index);
    withCatchSite(u"20120817127", [&] { deleteElement(element); });
    return true;
}

template <class T> bool PointerArrayManagerT<T>::detachAt(uint32_t index)
{
    if (index >= m_inarray)
        return false;
    withCatchSite(u"2012082200", [&] { takeOut(index); });
    return true;
}

template <class T> bool PointerArrayManagerT<T>::removePointer(const T *element, Comparator compare)
{
    const int index = compare ? find(element, compare) : findPointer(element);
    return index < 0 || remove(static_cast<uint32_t>(index));
}

template <class T> bool PointerArrayManagerT<T>::detach(const T *element, Comparator compare)
{
    const int index = compare ? find(element, compare) : findPointer(element);
    return index < 0 || detachAt(static_cast<uint32_t>(index));
}

template <class T> void PointerArrayManagerT<T>::deleteAll()
{
    withCatchSite(u"20120817121", [&] {
        if (m_items != nullptr) {
            const uint32_t count = getCount();
            for (uint32_t i = 0; i < count; ++i) {
                T *element = m_items[i];
                m_items[i] = nullptr;
                deleteElement(element);
            }
        }
        m_sparse = 0;
        m_inarray = 0;
    });
}

template <class T> int PointerArrayManagerT<T>::deleteFrom(uint32_t index)
{
    return withCatchSite(u"20120817122", [&]() -> int {
        const uint32_t count = getCount();
        if (index >= count)
            return 0;
        for (uint32_t i = count; i-- > index;) {
            if (!remove(i))
                return -1;
        }
        return static_cast<int>(count - index);
    });
}

template <class T>
bool PointerArrayManagerT<T>::setAt(T *element, uint32_t index, bool grow, int flags)
{
    return withCatchSite(u"20120817129", [&]() -> bool {
        // Marked only once the slot exists, so a failed growth changes nothing.
        if (index >= m_allocated && grow)
            growSlots(uint64_t(index) + 1);
        if ((flags & kKeepSparse) == 0)
            m_sparse = 1;
        if (index >= m_allocated)
            return false;
        T *previous = m_items[index];
        m_items[index] = element;
        // Storing the same pointer again must not delete it.
        if (previous != element)
            deleteElement(previous);
        return true;
    });
}

template <class T>
bool PointerArrayManagerT<T>::setPointer(T *element, uint32_t index, bool grow, int flags)
{
    if (index >= m_allocated && grow)
        withCatchSite(u"2012082000", [&] { growSlots(uint64_t(index) + 1); });
    if ((flags & kKeepSparse) == 0)
        m_sparse = 1;
    if (index >= m_allocated)
        return false;
    m_items[index] = element;
    return true;
}

template <class T>
void PointerArrayManagerT<T>::copyFrom(const PointerArrayManagerT &source, CloneFunction clone,
                                       uint32_t max)
{
    if (&source == this)
        return;
    withCatchSite(u"20120817126", [&] {
        deleteAll();
        uint32_t n = source.getCount();
        if (max != 0 && max < n)
            n = max;
        updateArrayLength(n);
        m_sparse = source.m_sparse;
        // Shared pointers must have one owner, and the source keeps them.
        m_owns = clone ? source.m_owns : 0;
        // A limited copy holds only the first n slots.
        m_inarray = source.m_inarray < n ? source.m_inarray : n;
        try {
            for (uint32_t j = 0; j < n; ++j) {
                const T *from = source.m_items[j];
                m_items[j] = from == nullptr ? nullptr
                             : clone         ? clone(from)
                                             : const_cast<T *>(from);
            }
        } catch (...) {
            // Leave an empty array rather than a half copy.
            deleteAll();
            throw;
        }
    });
}

template <class T> bool PointerArrayManagerT<T>::compact(int flags)
{
    uint32_t used = 0;
    for (uint32_t i = 0; i < m_allocated; ++i) {
        if (m_items[i] != nullptr) {
            T *element = m_items[i];
            m_items[i] = nullptr;
            m_items[used++] = element;
        }
    }
    if (flags & kMakePacked) {
        m_sparse = 0;
        m_inarray = used;
    }
    return true;
}

template <class T> bool PointerArrayManagerT<T>::shrinkArrayLength()
{
    if (m_sparse || m_allocated == m_inarray)
        return false;
    if (m_allocated < m_inarray)
        throw Exception(u"PointerArrayManagerT<T>::shrinkArrayLength(): allocated<inarray");
    if (m_inarray == 0) {
        qvFree(m_items);
        m_items = nullptr;
        m_allocated = 0;
        return true;
    }
    void *shrunk = qvRealloc(m_items, size_t(m_inarray) * sizeof(T *));
    if (shrunk == nullptr) // the old block is kept, so nothing is lost
        throw EOutOfMemoryError(u"PointerArrayManagerT<T>::shrinkArrayLength()");
    m_items = static_cast<T **>(shrunk);
    m_allocated = m_inarray;
    return true;
}

template <class T> int PointerArrayManagerT<T>::lastUsedCount() const
{
    uint32_t count = getCount();
    while (count > 0 && m_items[count - 1] == nullptr)
        --count;
    return static_cast<int>(count);
}
