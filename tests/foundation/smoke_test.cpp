/*
 * Checks that a default-constructed string is empty with room for 32 units.
 */
#include "foundation/strstorew.h"

#include <gtest/gtest.h>

TEST(StrStoreW, DefaultIsEmptyWithDefaultCapacity)
{
    StrStoreW s;
    EXPECT_EQ(s.getLength(), 0u);
    EXPECT_EQ(s.getAllocated(), 32u);
}
