/*
 * Exercises the script engine's symbol table through its own calls, from creation and lookup to
 * removal, and compares it with expected values or a std::map. Names fall into buckets numbered up
 * to 25 by first letter regardless of case, with everything that starts with no letter joining z
 * in the last one, and stand in code-unit order inside a bucket. A lookup cache sits in front of
 * the buckets, so some tests repeat lookups or pick names that meet in one cache slot. The closing
 * tests follow a variable's lifetime after its name is removed, through shared holds and scoped
 * pins.
 */
#include "script/symbolvaluestorew.h"

#include "foundation/strstorew_search.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace {

// Hashes the name's bytes, two per code unit, and keeps the low 11 bits, giving slots 0 to 2047.
// It has to match the table's own slot choice, or the colliding pair would exercise nothing.
uint32_t slotOf(std::u16string_view name)
{
    return hashLookup3(name.data(), uint32_t(name.size() * 2), 0) & 0x7FF;
}

// Two different names that share a cache slot.
std::pair<std::u16string, std::u16string> collidingNames()
{
    // Keeps the first name seen for each slot. The names v0, v1 and so on all differ, and with
    // 2048 slots the 2049th name at the latest must hit a taken one, so the loop ends.
    std::map<uint32_t, std::u16string> seen;
    for (int i = 0;; ++i) {
        std::u16string name = u"v";
        for (const char c : std::to_string(i))
            name.push_back(char16_t(c));
        const auto [found, added] = seen.emplace(slotOf(name), name);
        if (!added)
            return {found->second, name};
    }
}

} // namespace

TEST(SymbolValueStoreW, NamesAreCaseSensitiveAndBucketedByFirstLetter)
{
    SymbolValueStoreW table;
    table.findOrCreateSymbol(u"count", 0)->setInt(1);
    table.findOrCreateSymbol(u"Count", 0)->setInt(2);
    table.findOrCreateSymbol(u"_count", 0)->setInt(3);
    table.findOrCreateSymbol(u"", 0)->setInt(4);
    EXPECT_EQ(table.count(), 4u);
    EXPECT_EQ(table.findSymbol(u"count", 0)->getInt(), 1);
    EXPECT_EQ(table.findSymbol(StrStoreW(u"Count"))->getInt(), 2);
    EXPECT_EQ(table.findSymbol(u"_count", 0)->getInt(), 3);
    EXPECT_EQ(table.findSymbol(u"COUNT", 0), nullptr);
    EXPECT_EQ(table.findSymbol(nullptr, 0), nullptr);
    // With length 5 only "count" is looked up, hence the value 1; the 0 passed elsewhere takes the
    // name up to its terminator.
    EXPECT_EQ(table.findSymbol(u"countdown", 5)->getInt(), 1); // a length limits the name

    struct Case
    {
        const char16_t *name;
        int bucket;
        int position;
        bool present;
    };
    // For an absent name the position is where it would be inserted. Bucket 2 holds "Count" then
    // "count", as C sorts before c, so "counts" gets 2. Bucket 25 holds "" then "_count"; Z and 9
    // both sort below the underscore, so each gets 1.
    const Case cases[] = {
        {u"Count", 2, 0, true},    {u"count", 2, 1, true},   {u"_count", 25, 1, true},
        {u"", 25, 0, true},        {u"counts", 2, 2, false}, {u"Z", 25, 1, false},
        {u"9lives", 25, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::u16string_view(c.name).size());
        // Starting at -1 exposes a call that returns without setting its outputs.
        int bucket = -1;
        int position = -1;
        EXPECT_EQ(table.locateSymbol(c.name, 0, bucket, position), c.present);
        EXPECT_EQ(bucket, c.bucket);
        EXPECT_EQ(position, c.position);
    }
    EXPECT_THROW(table.findOrCreateSymbol(nullptr, 0), Exception);
}

TEST(SymbolValueStoreW, RemovedNamesAreGoneEvenWhenCached)
{
    SymbolValueStoreW table;
    table.findOrCreateSymbol(u"a", 0)->setInt(1);
    EXPECT_NE(table.findSymbol(u"a", 0), nullptr); // now cached
    EXPECT_TRUE(table.removeSymbol(u"a"));
    EXPECT_EQ(table.findSymbol(u"a", 0), nullptr);
    EXPECT_TRUE(table.removeSymbol(u"a")); // absent: true, nothing changes
    EXPECT_TRUE(table.removeSymbol(nullptr));
    EXPECT_EQ(table.count(), 0u);
    // The recreated variable starts undefined instead of showing the old value 1.
    EXPECT_TRUE(table.findOrCreateSymbol(u"a", 0)->isUndefined());
}

TEST(SymbolValueStoreW, NamesSharingACacheSlotAreBothFound)
{
    const auto [first, second] = collidingNames();
    ASSERT_NE(first, second);
    SymbolValueStoreW table;
    table.findOrCreateSymbol(first.c_str(), 0)->setInt(1);
    table.findOrCreateSymbol(second.c_str(), 0)->setInt(2);
    // Alternating the names makes a lookup meet a slot last used for the other one; a cache that
    // trusted the slot without comparing names would return the wrong value.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(table.findSymbol(first.c_str(), 0)->getInt(), 1);
        EXPECT_EQ(table.findSymbol(second.c_str(), 0)->getInt(), 2);
    }
    // Removing one leaves the other findable, whichever holds the slot.
    table.removeSymbol(first.c_str());
    EXPECT_EQ(table.findSymbol(first.c_str(), 0), nullptr);
    EXPECT_EQ(table.findSymbol(second.c_str(), 0)->getInt(), 2);
}

TEST(SymbolValueStoreW, StaysSortedThroughInsertionsAndRemovals)
{
    // The fixed seed repeats the same sequence of steps on each run.
    std::mt19937 random(3);
    SymbolValueStoreW table;
    std::map<std::u16string, int> expected;
    for (int step = 0; step < 5000; ++step) {
        std::u16string name;
        // One to four characters out of seven allow 2800 names, so 5000 steps also overwrite
        // existing names and remove absent ones.
        const size_t length = 1 + random() % 4;
        for (size_t i = 0; i < length; ++i)
            name.push_back(u"aAbB_z0"[random() % 7]);
        if (random() % 3 == 0) {
            table.removeSymbol(name.c_str());
            expected.erase(name);
        } else {
            table.findOrCreateSymbol(name.c_str(), 0)->setInt(step);
            expected[name] = step;
        }
    }
    EXPECT_EQ(table.count(), expected.size());
    for (const auto &[name, value] : expected) {
        const VariableStoreWithName *variable = table.findSymbol(name.c_str(), 0);
        ASSERT_NE(variable, nullptr);
        EXPECT_EQ(variable->getInt(), value);
        EXPECT_EQ(variable->name.view(), name);
    }
    // Each bucket lists its names in code-unit order: a name's position counts the
    // smaller names of its bucket.
    auto bucketOf = [](const std::u16string &name) {
        // Needs a non-empty name, which the generator guarantees. The underscore and 0 land in 25
        // together with z.
        const char16_t c = name[0];
        return (c >= u'a' && c <= u'z') ? c - u'a' : (c >= u'A' && c <= u'Z') ? c - u'A' : 25;
    };
    std::map<int, int> seenInBucket;
    for (const auto &[name, value] : expected) { // std::map walks in code-unit order
        int bucket = -1;
        int position = -1;
        ASSERT_TRUE(table.locateSymbol(name.c_str(), 0, bucket, position));
        EXPECT_EQ(bucket, bucketOf(name));
        EXPECT_EQ(position, seenInBucket[bucket]++);
    }
}

TEST(SymbolValueStoreW, HeldVariableOutlivesItsRemoval)
{
    SymbolValueStoreW table;
    VariableStoreWithName *variable = table.findOrCreateSymbol(u"x", 0);
    std::shared_ptr<VariableStoreWithName> held = SymbolValueStoreW::holdSymbol(*variable);
    table.removeSymbol(u"x");
    held->setString(u"written after the removal"); // goes nowhere, safely
    EXPECT_EQ(table.findSymbol(u"x", 0), nullptr);
    EXPECT_EQ(held->name.view(), u"x");
}

TEST(SymbolValueStoreW, PinnedVariableOutlivesItsRemovalUntilTheLastPinGoes)
{
    SymbolValueStoreW table;
    VariableStoreWithName *variable = table.findOrCreateSymbol(u"x", 0);
    // The weak pointer doesn't keep the variable alive, so it tells when the last owner has let
    // go.
    const std::weak_ptr<VariableStoreWithName> watch = SymbolValueStoreW::holdSymbol(*variable);
    {
        const SymbolValueStoreW::Pin outer(table, *variable);
        {
            const SymbolValueStoreW::Pin inner(table, *variable);
            table.removeSymbol(u"x");
            variable->setString(u"written after the removal"); // goes nowhere, safely
        }
        EXPECT_FALSE(watch.expired()); // the outer pin still holds it
        EXPECT_EQ(table.findSymbol(u"x", 0), nullptr);
        // A new variable of the name is another one, removed while unpinned.
        VariableStoreWithName *again = table.findOrCreateSymbol(u"x", 0);
        // The old variable is still alive here, so its address cannot have been reused and the
        // comparison is meaningful.
        EXPECT_NE(again, variable);
        const std::weak_ptr<VariableStoreWithName> watchAgain = SymbolValueStoreW::holdSymbol(*again);
        table.removeSymbol(u"x");
        EXPECT_TRUE(watchAgain.expired());
        EXPECT_EQ(variable->name.view(), u"x");
    }
    EXPECT_TRUE(watch.expired());
    // A pin on a variable that stays in the table changes nothing.
    VariableStoreWithName *kept = table.findOrCreateSymbol(u"k", 0);
    {
        const SymbolValueStoreW::Pin pin(table, *kept);
    }
    EXPECT_EQ(table.findSymbol(u"k", 0), kept);
}
