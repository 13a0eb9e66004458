/*
 * Pins down how IntStoreW manages its memory: how much room growing, copying and assigning
 * allocate, and what remains after a failed allocation. Exact capacities are compared, so a change
 * of the growth rule breaks these tests even if the values stay right.
 */
#include "foundation/intstorew.h"

#include "platform/allocation.h"
#include "platform/exception.h"

#include <gtest/gtest.h>

TEST(IntStoreW, GrowsToExactlyNPlusThreeAndNeverShrinks)
{
    IntStoreW values(5, 0);
    EXPECT_EQ(values.getCount(), 5u);
    EXPECT_EQ(values.getAllocated(), 8u);
    EXPECT_EQ(values.resize(3, -1), 5u);
    EXPECT_EQ(values.getCount(), 5u);
    // Growing fills just the new items, 5 and 6, with 9. Seven items fit into the 5 + 3 = 8 places
    // already there.
    EXPECT_EQ(values.resize(7, 9), 7u);
    EXPECT_EQ(values[6], 9);
    EXPECT_EQ(values[4], 0);
    values.setCount(0);
    EXPECT_EQ(values.getAllocated(), 8u);
}

TEST(IntStoreW, AppendGrowsByCountPlusOnePlusThree)
{
    IntStoreW values;
    EXPECT_EQ(values.getAllocated(), 0u);
    values.append(1);
    EXPECT_EQ(values.getAllocated(), 4u);
    for (int i = 2; i <= 4; ++i)
        values.append(i);
    ASSERT_EQ(values.getCount(), 4u);
    // The first append made room for 0 + 1 + 3 = 4; the fifth value no longer fits and asks for 4
    // + 1 + 3 = 8.
    values.append(5);
    EXPECT_EQ(values.getAllocated(), 8u);
    EXPECT_EQ(values[4], 5);
}

TEST(IntStoreW, BadIndexThrows)
{
    IntStoreW values(2, 7);
    try {
        // The index equal to the count is refused even though spare places are allocated behind
        // it.
        values[2] = 1;
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), u"int &IntStoreW::operator[]: bad index");
    }
}

TEST(IntStoreW, CopyAssignAndCompare)
{
    IntStoreW empty;
    IntStoreW emptyCopy(empty);
    EXPECT_EQ(emptyCopy.data(), nullptr);
    EXPECT_EQ(emptyCopy.getAllocated(), 0u);

    IntStoreW values(3, 4);
    IntStoreW copy(values);
    // A copy gets room for exactly its items, whereas assign takes over the allocated size of its
    // source.
    EXPECT_EQ(copy.getAllocated(), 3u);
    EXPECT_TRUE(copy.equals(values));
    EXPECT_TRUE(values.equals(values));
    copy[1] = 5;
    EXPECT_FALSE(copy.equals(values));

    IntStoreW target;
    target.assign(values);
    EXPECT_EQ(target.getAllocated(), values.getAllocated());
    EXPECT_TRUE(target.equals(values));
    target.assign(target);
    EXPECT_TRUE(target.equals(values));
}

TEST(IntStoreW, AllValuesEqual)
{
    // An empty array answers false, so true implies at least one item.
    EXPECT_FALSE(IntStoreW().allValuesEqual());
    EXPECT_TRUE(IntStoreW(1, 3).allValuesEqual());
    IntStoreW mixed(3, 3);
    EXPECT_TRUE(mixed.allValuesEqual());
    mixed[2] = 4;
    EXPECT_FALSE(mixed.allValuesEqual());
}

TEST(IntStoreW, FailedGrowthLeavesTheArray)
{
    IntStoreW values(2, 1);
    failNextAllocations(1);
    try {
        values.resize(100, 0);
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), u"IntStoreW::qvrealloc_exact_aux(): can't allocate memory");
    }
    EXPECT_EQ(values.getCount(), 2u);
    EXPECT_EQ(values.getAllocated(), 5u);

    failNextAllocations(1);
    try {
        IntStoreW copy(values);
        FAIL() << "no exception";
    } catch (const EOutOfMemoryError &e) {
        EXPECT_EQ(e.message(), u"IntStoreW::IntStoreW(const IntStoreW &)");
    }
    // Resets the counter so that no pending failure reaches a later test.
    failNextAllocations(0);
}
