#include "foundation/stringarena.h"
#include "foundation/strstorew.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

TEST(StringArena, StringsOutliveTheArenaAndLeaveIt)
{
    std::vector<std::unique_ptr<StrStoreW>> strings;
    {
        StringArena arena;
        // Enough strings to fill several blocks, one too long for a block.
        for (int i = 0; i < 5000; ++i)
            strings.push_back(
                std::make_unique<StrStoreW>(u"name" + std::u16string(i % 40, u'x'), arena));
        strings.push_back(std::make_unique<StrStoreW>(
            std::u16string(StringArena::kLargestString + 1, u'y'), arena));
    }
    EXPECT_EQ(strings[3]->view(), u"namexxx");
    EXPECT_EQ(strings[3]->getAllocated(), 8u);
    EXPECT_EQ(strings.back()->getLength(), StringArena::kLargestString + 1);

    // Growing, fitting, moving, copying and emptying all work on an arena string.
    strings[0]->append(u" and more");
    EXPECT_EQ(strings[0]->view(), u"name and more");
    strings[1]->fitToLength();
    EXPECT_EQ(strings[1]->view(), u"namex");
    StrStoreW moved(std::move(*strings[2]));
    EXPECT_EQ(moved.view(), u"namexx");
    StrStoreW copy(*strings[4]);
    strings[4]->setStringLength(1, nullptr);
    EXPECT_EQ(copy.view(), u"namexxxx");
    EXPECT_EQ(strings[4]->view(), u"");

    // The strings go on other threads, in any order.
    std::thread first([&] {
        for (size_t i = 0; i < strings.size(); i += 2)
            strings[i].reset();
    });
    std::thread second([&] {
        for (size_t i = 1; i < strings.size(); i += 2)
            strings[i].reset();
    });
    first.join();
    second.join();
}

TEST(StringArena, RefusesWhatDoesNotFitABlock)
{
    StringArena arena;
    EXPECT_EQ(arena.allocate(0), nullptr);
    EXPECT_EQ(arena.allocate(StringArena::kLargestString + 1), nullptr);
    const StrStoreW empty(std::u16string_view(), arena);
    EXPECT_EQ(empty.view(), u"");
    EXPECT_EQ(empty.getAllocated(), 1u);
}

TEST(StringArena, TextWrittenIntoTheRoomIsHandedOutWhole)
{
    std::vector<std::unique_ptr<StrStoreW>> strings;
    {
        StringArena arena;
        // Strings written before their length is known, over several blocks: each
        // takes what it used, and the next one starts behind it.
        for (int i = 0; i < 3000; ++i) {
            size_t available = 0;
            char16_t *room = arena.room(64, &available);
            if (room == nullptr) {
                EXPECT_EQ(available, 0u); // blocks are not used (address sanitizer)
                return;
            }
            ASSERT_GE(available, 64u);
            const std::u16string text = u"line " + std::u16string(i % 50, u'z');
            std::copy(text.begin(), text.end(), room);
            room[text.size()] = 0;
            char16_t *taken = arena.take(text.size() + 1);
            EXPECT_EQ(taken, room);
            strings.push_back(
                std::make_unique<StrStoreW>(taken, static_cast<uint32_t>(text.size()), arena));
        }
    }
    EXPECT_EQ(strings[7]->view(), u"line zzzzzzz");
    EXPECT_EQ(strings[2999]->view(), u"line " + std::u16string(2999 % 50, u'z'));
    strings[7]->append(u" grown");
    EXPECT_EQ(strings[7]->view(), u"line zzzzzzz grown");
    EXPECT_EQ(strings[8]->view(), u"line zzzzzzzz");
    strings.clear();
}
