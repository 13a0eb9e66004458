/*
 * Exercises an array of element pointers that can be packed or sparse, owning or borrowing, and at
 * the end a pool of reusable temporaries. The array cases store Item objects, whose constructors
 * and destructor keep one static live count. The fixture zeroes that count before a test and
 * expects zero after it, so a lost or doubly deleted element shows up there. Comparators get the
 * probe first and the stored element second. The failure cases arm a failing allocation or a
 * throwing comparator and then check that the array's contents are as before.
 */
#include "foundation/pointerarraymanagert.h"

#include "platform/allocation.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// An element that counts the live instances, so tests see what was deleted.
struct Item
{
    explicit Item(int v, int i = 0) : value(v), id(i) { ++live; }
    // Copies count as well, so the clones made by cloneItem balance against the destructor.
    Item(const Item &other) : value(other.value), id(other.id) { ++live; }
    ~Item() { --live; }
    int value;
    int id;
    static int live;
};
int Item::live = 0;

using Array = PointerArrayManagerT<Item>;

// Orders by value alone: probe 1 against stored 3 gives -1. The id is ignored, so items with equal
// values compare as 0.
int compareItems(const Item *element, const Item *stored)
{
    return element->value < stored->value ? -1 : element->value > stored->value ? 1 : 0;
}

// Shared by all searches, so a test must reset it before the search it wants to measure.
int comparisons = 0;
int countingCompare(const Item *element, const Item *stored)
{
    ++comparisons;
    return compareItems(element, stored);
}

// The fixed seed makes the answers the same from run to run of this program, so a failure can be
// repeated.
std::mt19937 randomSource(11);
int randomCompare(const Item *, const Item *)
{
    // The cast comes before the subtraction: the remainder is unsigned, and 0 - 1 would wrap
    // instead of giving -1. The results are -1, 0 and 1.
    return static_cast<int>(randomSource() % 3) - 1;
}

Item *cloneItem(const Item *element)
{
    return new Item(*element);
}

class PointerArrayTest : public ::testing::Test
{
protected:
    void SetUp() override { Item::live = 0; }
    // Runs after the locals of the test body are destroyed, so arrays have already deleted what
    // they own when the count is checked.
    void TearDown() override
    {
        // Disarms a failure that a test armed but did not reach, so that it cannot hit the next
        // test.
        failNextAllocations(0);
        EXPECT_EQ(Item::live, 0) << "leaked or double-deleted elements";
    }
};

// Reads getCount() slots and gives -1 for an empty one, which makes holes visible. For a sparse
// array that covers the allocated slots, not just the used ones.
std::vector<int> values(const Array &array)
{
    std::vector<int> out;
    for (uint32_t i = 0; i < array.getCount(); ++i)
        out.push_back(array[i] ? array[i]->value : -1);
    return out;
}

std::string messageOf(const Exception &e)
{
    return utf16ToUtf8(e.message());
}

} // namespace

TEST_F(PointerArrayTest, GrowthAllocatesHalfAgainOverTheRequest)
{
    Array array;
    EXPECT_EQ(array.getAllocated(), 0u);
    array.add(new Item(1));
    EXPECT_EQ(array.getAllocated(), 30u); // (0 + 10 + 10) * 1.5
    for (int i = 1; i < 30; ++i)
        array.add(new Item(i));
    EXPECT_EQ(array.getAllocated(), 30u);
    // The 31st element no longer fits in 30 slots. The returned index is the count before the
    // call.
    EXPECT_EQ(array.add(new Item(30)), 30);
    EXPECT_EQ(array.getAllocated(), 75u); // (30 + 10 + 10) * 1.5

    Array small;
    // A direct call adds the margin of 10 once, (1 + 10) * 1.5, while growth through add()
    // includes it twice.
    small.updateArrayLength(1);
    EXPECT_EQ(small.getAllocated(), 16u); // 16.5 truncated
    // A request equal to the present slot count does not grow the array.
    small.updateArrayLength(16);
    EXPECT_EQ(small.getAllocated(), 16u);
}

TEST_F(PointerArrayTest, SortedSearchGivesTheInsertPositionForEveryProbe)
{
    // Stored values 0, 2, 4, ...: even probes are found, odd ones fall between.
    for (int n = 0; n <= 40; ++n) {
        Array array;
        for (int i = 0; i < n; ++i)
            array.add(new Item(2 * i));
        // Runs from below the smallest stored value to beyond the largest, so both ends and each
        // gap between neighbours are probed.
        for (int probe = -1; probe <= 2 * n + 1; ++probe) {
            SCOPED_TRACE("n " + std::to_string(n) + ", probe " + std::to_string(probe));
            Item element(probe);
            comparisons = 0;
            const int position = array.findSortedPosition(&element, countingCompare);
            // The number of stored values below the probe. Probe 3 gives (3 + 1) / 2 = 2, after 0
            // and 2; probe 4 also gives 2, the index of 4 itself. The minimum caps probes beyond
            // the end: with n = 2, probe 5 gives 3, cut to 2.
            const int expected = probe < 0 ? 0 : std::min((probe + 1) / 2, n);
            EXPECT_EQ(position, expected);
            // Far fewer than the 40 comparisons that a scan of the longest array could take, so a
            // linear search would fail here.
            EXPECT_LE(comparisons, 16);
            const bool stored = probe >= 0 && probe % 2 == 0 && probe < 2 * n;
            EXPECT_EQ(array.find(&element, compareItems), stored ? expected : Array::kNotFound);
        }
    }
}

TEST_F(PointerArrayTest, AddPointerKeepsComparatorOrderWithDuplicates)
{
    std::mt19937 random(7);
    Array array;
    std::vector<int> expected;
    for (int i = 0; i < 300; ++i) {
        const int v = static_cast<int>(random() % 50);
        auto *item = new Item(v, i);
        const int index = array.addPointer(item, compareItems);
        ASSERT_GE(index, 0);
        EXPECT_EQ(array[static_cast<uint32_t>(index)], item);
        // Keeps a sorted reference list of plain values. As only values are compared at the end,
        // the order among items with equal values is not checked.
        expected.insert(std::upper_bound(expected.begin(), expected.end(), v), v);
    }
    EXPECT_EQ(values(array), expected);
}

TEST_F(PointerArrayTest, SearchEndsWhateverTheComparatorAnswers)
{
    // An inconsistent comparator must still give a position within 0 .. inarray.
    for (int n = 1; n < 60; ++n) {
        Array array;
        for (int i = 0; i < n; ++i)
            array.add(new Item(i));
        // Each round draws new answers, so the search takes different paths through an array of
        // the same length.
        for (int round = 0; round < 20; ++round) {
            Item element(0);
            const int position = array.findSortedPosition(&element, randomCompare);
            EXPECT_GE(position, 0);
            EXPECT_LE(position, n);
        }
    }
}

TEST_F(PointerArrayTest, NullAndMissingElements)
{
    Array array;
    // A null element gets -1 instead of a position, and addPointer then stores nothing.
    EXPECT_EQ(array.findSortedPosition(nullptr, compareItems), -1);
    EXPECT_EQ(array.addPointer(nullptr, compareItems), -1);
    Item probe(5);
    // In an empty array the insert position is 0, while find must still report that nothing
    // matches.
    EXPECT_EQ(array.findSortedPosition(&probe, compareItems), 0);
    EXPECT_EQ(array.find(&probe, compareItems), Array::kNotFound);

    for (int v : {1, 3})
        array.addPointer(new Item(v), compareItems);
    // Sorts after everything: find fails while the insert position is inarray.
    EXPECT_EQ(array.find(&probe, compareItems), Array::kNotFound);
    EXPECT_EQ(array.findSortedPosition(&probe, compareItems), 2);
    EXPECT_EQ(array.find(nullptr, compareItems), Array::kNotFound);

    EXPECT_EQ(array.findPointer(&probe), -1);
    EXPECT_FALSE(array.containsPointer(&probe));
    // Removing an element that is not stored counts as success, by pointer and by comparator
    // alike. The probe lives on the stack, so the array must not delete it.
    EXPECT_TRUE(array.removePointer(&probe));
    EXPECT_TRUE(array.removePointer(&probe, compareItems));
    EXPECT_EQ(values(array), (std::vector<int>{1, 3}));
}

TEST_F(PointerArrayTest, RemoveDeletesAndDetachKeeps)
{
    Array array;
    // Keeps the raw pointers for later calls. After remove(1) the entry items[1] is dangling and
    // must not be used.
    Item *items[5];
    for (int i = 0; i < 5; ++i)
        array.add(items[i] = new Item(i));
    EXPECT_TRUE(array.containsPointer(items[3]));

    EXPECT_TRUE(array.remove(1));
    EXPECT_EQ(Item::live, 4);
    EXPECT_EQ(values(array), (std::vector<int>{0, 2, 3, 4}));
    // Four elements remain in slots 0 to 3, and the slot freed by moving them down reads as null.
    EXPECT_EQ(array[4], nullptr);

    // Detaching takes the element out without deleting it, so the test must own it from here on.
    // That is why the live count stays at 4.
    std::unique_ptr<Item> detached(items[3]);
    EXPECT_TRUE(array.detach(items[3]));
    EXPECT_EQ(Item::live, 4);
    EXPECT_EQ(values(array), (std::vector<int>{0, 2, 4}));

    // Matches the stored item by value. The array deletes its own item, not this key on the stack.
    Item key(4);
    EXPECT_TRUE(array.removePointer(&key, compareItems));
    EXPECT_EQ(values(array), (std::vector<int>{0, 2}));
    // Two elements are left, so index 2 is just past the end and both calls refuse it.
    EXPECT_FALSE(array.remove(2));
    EXPECT_FALSE(array.detachAt(2));

    std::unique_ptr<Item> first(items[0]);
    EXPECT_TRUE(array.detachAt(0));
    EXPECT_EQ(values(array), (std::vector<int>{2}));
}

TEST_F(PointerArrayTest, InsertAtMovesLaterSlotsAndRefusesAGap)
{
    Array array;
    array.add(new Item(1));
    array.add(new Item(3));
    EXPECT_EQ(array.insertAt(new Item(2), 1), 1);
    // An index equal to the count is allowed and appends.
    EXPECT_EQ(array.insertAt(new Item(4), 3), 3);
    EXPECT_EQ(values(array), (std::vector<int>{1, 2, 3, 4}));
    // Past inarray would leave a null inside the packed elements.
    Item outside(9);
    // A refused element stays with the caller, so a stack object can be passed here.
    EXPECT_EQ(array.insertAt(&outside, 6), -1);
    EXPECT_EQ(array.getInArray(), 4u);
}

TEST_F(PointerArrayTest, DeleteAllAndDeleteFrom)
{
    Array array;
    for (int i = 0; i < 5; ++i)
        array.add(new Item(i));
    // A start at or past the count deletes nothing. Otherwise the result is the number deleted:
    // from 3 of 5 elements gives 2.
    EXPECT_EQ(array.deleteFrom(5), 0);
    EXPECT_EQ(array.deleteFrom(9), 0);
    EXPECT_EQ(array.deleteFrom(3), 2);
    EXPECT_EQ(values(array), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(array.deleteFrom(0), 3);
    EXPECT_EQ(array.getInArray(), 0u);
    EXPECT_EQ(Item::live, 0);

    for (int i = 0; i < 5; ++i)
        array.add(new Item(i));
    EXPECT_EQ(array.deleteFrom(0), 5);

    Array borrowed;
    // Must be set before the array is emptied or destroyed, because kept is on the stack and must
    // not be deleted.
    borrowed.setOwns(false);
    Item kept(1);
    borrowed.add(&kept);
    borrowed.deleteAll();
    EXPECT_EQ(kept.value, 1);
    EXPECT_EQ(Item::live, 1);
    EXPECT_EQ(borrowed.getInArray(), 0u);
    EXPECT_EQ(borrowed.getAllocated(), 30u); // the slots stay
    EXPECT_EQ(borrowed[0], nullptr);
}

TEST_F(PointerArrayTest, SetAtStoresSparseByIndex)
{
    Array array;
    auto *seven = new Item(7);
    // The last argument allows growth. Index 7 needs 8 slots, and the store switches the array to
    // sparse mode, where getInArray() stays 0 and getCount() gives the slots.
    EXPECT_TRUE(array.setAt(seven, 7, true));
    EXPECT_EQ(array.getAllocated(), 27u); // (8 + 10) * 1.5
    EXPECT_TRUE(array.isSparse());
    EXPECT_EQ(array.getInArray(), 0u);
    EXPECT_EQ(array.getCount(), 27u);
    EXPECT_EQ(array[7], seven);
    EXPECT_EQ(array.lastUsedCount(), 8);

    Item outside(1);
    // Index 27 is the first one past the slots. Without permission to grow the store is refused
    // and the caller keeps the element.
    EXPECT_FALSE(array.setAt(&outside, 27, false));
    EXPECT_EQ(array.getAllocated(), 27u);

    EXPECT_TRUE(array.setAt(new Item(70), 7, false));
    // The two live items are the new one and outside; seven is dangling from here on.
    EXPECT_EQ(Item::live, 2); // the replaced element was deleted
    EXPECT_TRUE(array.setAt(array[7], 7, false));
    EXPECT_EQ(array[7]->value, 70); // storing the same pointer again keeps it

    Item kept(71);
    // setPointer replaces an element without deleting it, so the old one has to be saved first and
    // deleted by the test.
    Item *previous = array[7];
    EXPECT_TRUE(array.setPointer(&kept, 7, false));
    EXPECT_EQ(Item::live, 3);
    delete previous;
    // Empties the slot while kept still exists. kept is destroyed before the array, which would
    // otherwise delete a stack object on its way out.
    EXPECT_TRUE(array.setPointer(nullptr, 7, false));

    Array packed;
    // With kKeepSparse the store leaves the array packed.
    EXPECT_TRUE(packed.setAt(new Item(0), 0, true, Array::kKeepSparse));
    EXPECT_FALSE(packed.isSparse());
    packed.setSparse(true);
    packed.deleteAll();
    EXPECT_FALSE(packed.isSparse());
    EXPECT_EQ(Item::live, 2);
}

TEST_F(PointerArrayTest, AddPointerExFillsTheFirstHoleOfASparseList)
{
    Array packed;
    packed.add(new Item(0));
    EXPECT_EQ(packed.addPointerEx(new Item(1)), 1);

    Array sparse;
    sparse.setAt(new Item(0), 0, true);
    sparse.setAt(new Item(2), 2, true);
    EXPECT_EQ(sparse.addPointerEx(new Item(1)), 1);
    // Fills the remaining holes, so that the next addPointerEx finds none and has to grow. The new
    // element then lands at the old slot count.
    for (uint32_t i = 3; i < sparse.getAllocated(); ++i)
        sparse.setAt(new Item(static_cast<int>(i)), i, false);
    const uint32_t full = sparse.getAllocated();
    EXPECT_EQ(sparse.addPointerEx(new Item(99)), static_cast<int>(full));
    EXPECT_EQ(sparse[full]->value, 99);
    EXPECT_TRUE(sparse.isSparse());
}

TEST_F(PointerArrayTest, CompactMovesElementsToTheFront)
{
    Array array;
    array.setAt(new Item(1), 0, true);
    array.setAt(new Item(2), 2, true);
    array.setPointer(nullptr, 3, true);
    // Besides closing the gap this ends sparse mode, so the count is now that of the elements. The
    // slots they left must become null, or the array would hold one element twice.
    array.compact(Array::kMakePacked);
    EXPECT_FALSE(array.isSparse());
    EXPECT_EQ(array.getInArray(), 2u);
    EXPECT_EQ(values(array), (std::vector<int>{1, 2}));
    EXPECT_EQ(array[2], nullptr);
    EXPECT_EQ(array[3], nullptr);
}

TEST_F(PointerArrayTest, CopyFromClonesSlotBySlot)
{
    Array source;
    source.setAt(new Item(1), 0, true);
    source.setAt(new Item(3), 2, true);
    Array copy;
    copy.add(new Item(9));
    copy.copyFrom(source, cloneItem);
    EXPECT_TRUE(copy.isSparse());
    EXPECT_TRUE(copy.ownsElements());
    EXPECT_EQ(copy.getAllocated(), 30u); // the slots it had were enough
    EXPECT_EQ(copy.lastUsedCount(), 3);
    EXPECT_EQ(copy[2]->value, 3);
    EXPECT_EQ(copy[1], nullptr);
    EXPECT_NE(copy[0], source[0]);
    // Two items in the source and two clones: the item 9 that the copy held before was deleted.
    EXPECT_EQ(Item::live, 4);

    Array limited;
    // The limit counts slots, not elements. Slots 0 and 1 are copied, and slot 1 is empty, so a
    // single element arrives.
    limited.copyFrom(source, cloneItem, 2);
    EXPECT_EQ(limited.getAllocated(), 18u); // (2 + 10) * 1.5
    EXPECT_EQ(limited.lastUsedCount(), 1);

    Array packed;
    for (int i = 0; i < 4; ++i)
        packed.add(new Item(i));
    Array head;
    head.copyFrom(packed, cloneItem, 3);
    EXPECT_EQ(head.getInArray(), 3u); // only the copied elements are counted
    EXPECT_EQ(values(head), (std::vector<int>{0, 1, 2}));
}

// Regression: a copy without a clone function deleted the shared elements a second time.
TEST_F(PointerArrayTest, CopyWithoutCloneDoesNotOwnTheSharedElements)
{
    auto source = std::make_unique<Array>();
    source->add(new Item(1));
    source->add(new Item(2));
    {
        Array shared;
        // Without a clone function both arrays hold the same pointers, so only the source may
        // delete them. The inner scope ends first to show that destroying the copy leaves both
        // items alive.
        shared.copyFrom(*source, nullptr);
        EXPECT_FALSE(shared.ownsElements());
        EXPECT_EQ(shared[1], (*source)[1]);
    }
    EXPECT_EQ(Item::live, 2);
    source.reset();
    EXPECT_EQ(Item::live, 0);
}

TEST_F(PointerArrayTest, ShrinkToExactLength)
{
    Array array;
    EXPECT_FALSE(array.shrinkArrayLength()); // 0 == 0
    array.add(new Item(1));
    array.add(new Item(2));
    // Cuts the 30 slots to the 2 in use. The result tells whether anything changed, so a repeated
    // call gives false.
    EXPECT_TRUE(array.shrinkArrayLength());
    EXPECT_EQ(array.getAllocated(), 2u);
    EXPECT_FALSE(array.shrinkArrayLength());
    array.deleteAll();
    EXPECT_TRUE(array.shrinkArrayLength());
    EXPECT_EQ(array.getAllocated(), 0u);

    Array sparse;
    sparse.setAt(new Item(1), 3, true);
    // Slots behind index 3 are unused, yet a sparse array is not shrunk.
    EXPECT_FALSE(sparse.shrinkArrayLength());
}

// Regression: a failed growth used to drop every slot and lose the elements.
TEST_F(PointerArrayTest, FailedGrowthLeavesTheArrayAsItWas)
{
    Array array;
    // Fills the 30 slots exactly, so the next add has to allocate.
    for (int i = 0; i < 30; ++i)
        array.add(new Item(i));
    const std::vector<int> before = values(array);
    failNextAllocations(1);
    // Stays owned by the test: add() throws before it takes the pointer.
    auto extra = std::make_unique<Item>(30);
    try {
        array.add(extra.get());
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.className(), u"Exception");
        EXPECT_EQ(messageOf(e), "20120817124: EOutOfMemoryError: "
                                "PointerArrayManagerT<T>::updateArrayLength(): failed to "
                                "allocate memory, expandto: 75");
    }
    EXPECT_EQ(array.getAllocated(), 30u);
    EXPECT_EQ(array.getInArray(), 30u);
    EXPECT_EQ(values(array), before);

    failNextAllocations(1);
    Item key(-1);
    // The key would sort to the front, so a growth that failed after moving slots would show in
    // the values.
    EXPECT_THROW(array.addPointer(&key, compareItems), Exception);
    EXPECT_EQ(values(array), before);

    // Leaves 10 elements in 30 slots, so shrinking has something to do and needs an allocation.
    array.deleteFrom(10);
    failNextAllocations(1);
    try {
        array.shrinkArrayLength();
        FAIL() << "no exception";
    } catch (const EOutOfMemoryError &e) {
        EXPECT_EQ(messageOf(e), "PointerArrayManagerT<T>::shrinkArrayLength()");
    }
    EXPECT_EQ(array.getAllocated(), 30u);
    EXPECT_EQ(values(array), std::vector<int>(before.begin(), before.begin() + 10));
}

// Regression: an index near 2^32 wrapped the slot count and wrote past the slots.
TEST_F(PointerArrayTest, HugeIndexThrowsInsteadOfWrapping)
{
    struct Case
    {
        uint32_t index;
        const char *slots;
    };
    // The slot count must be computed in more than 32 bits: (4294967295 + 1 + 10) * 1.5 =
    // 6442450959. The second count, (2147483647 + 1 + 10) * 1.5 = 3221225487, would still fit in
    // 32 bits but must fail too.
    const Case cases[] = {{0xFFFFFFFFu, "6442450959"}, {0x7FFFFFFFu, "3221225487"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        Array array;
        array.add(new Item(1));
        Item element(2);
        try {
            array.setAt(&element, c.index, true);
            FAIL() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(messageOf(e), std::string("20120817129: Exception: 20120817124: "
                                                "EOutOfMemoryError: PointerArrayManagerT<T>::"
                                                "updateArrayLength(): failed to allocate "
                                                "memory, expandto: ") +
                                        c.slots);
        }
        EXPECT_THROW(array.setPointer(&element, c.index, true), Exception);
        EXPECT_EQ(array.getAllocated(), 30u);
        EXPECT_FALSE(array.isSparse());
        EXPECT_EQ(values(array), (std::vector<int>{1}));
    }
}

TEST_F(PointerArrayTest, ComparatorFailuresAreNumbered)
{
    Array array;
    array.add(new Item(1));
    Item probe(1);
    auto failing = [](const Item *, const Item *) -> int { throw Exception(u"bad compare"); };
    try {
        array.find(&probe, failing);
        FAIL() << "no exception";
    } catch (const Exception &e) {
        // The original message gains a numbered prefix at each of two levels as it passes
        // outwards.
        EXPECT_EQ(messageOf(e), "20120817128: Exception: 20120817123: Exception: bad compare");
    }
    // The throw comes before anything is stored, so the array never owns the probe on the stack.
    EXPECT_THROW(array.addPointer(&probe, failing), Exception);
    EXPECT_EQ(array.getInArray(), 1u);
}

TEST_F(PointerArrayTest, ExtendedArrayCarriesOwnerData)
{
    PointerArrayManagerExT<Item> array;
    EXPECT_EQ(array.getTag(), 0);
    EXPECT_TRUE(array.isUnchanged());
    EXPECT_EQ(array.getCounters(), nullptr);
    array.makeCounters().resize(6, 0);
    // The counters are a separate array, made on request: their 6 entries do not affect the count
    // of the elements below.
    EXPECT_EQ(array.getCounters()->getCount(), 6u);
    array.add(new Item(1));
    EXPECT_EQ(array.getCount(), 1u);
}

TEST(QvStackClassT, ReusesTemporariesLastInFirstOut)
{
    QvStackClassT<std::string> pool;
    std::string *first;
    {
        QvStackClassT<std::string>::Taken a(pool);
        a.get() = "kept";
        first = &a.get();
        // Destroyed before a, so a's string is returned last and is the first to be handed out
        // again.
        QvStackClassT<std::string>::Taken b(pool);
        EXPECT_EQ(pool.getInUse(), 2);
        EXPECT_NE(&b.get(), first);
    }
    EXPECT_EQ(pool.getInUse(), 0);
    EXPECT_EQ(pool.getCreated(), 2);
    try {
        QvStackClassT<std::string>::Taken again(pool);
        EXPECT_EQ(&again.get(), first);
        EXPECT_EQ(again.get(), "kept"); // contents are not reset
        // Leaves by exception to show that the destructor of Taken gives the string back during
        // unwinding as well.
        throw Exception(u"leaves the scope");
    } catch (const Exception &) {
    }
    EXPECT_EQ(pool.getInUse(), 0);
    EXPECT_EQ(pool.getCreated(), 2);
}
