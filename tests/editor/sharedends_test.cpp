#include "editor/scieditdocument.h"

#include <gtest/gtest.h>

#include <string>

// What a replacement leaves as it was, at both ends, in whole characters.
TEST(SharedEnds, WholeCharactersAtBothEndsNeverOverlapping)
{
    struct Case
    {
        std::string before;
        std::string after;
        size_t head;
        size_t tail;
    };
    const Case cases[] = {
        {"the cat sat", "a cat sat", 0, 8},
        {"one the two", "one a two", 4, 4},
        {"same", "same", 4, 0},
        {"", "new", 0, 0},
        {"old", "", 0, 0},
        {"aaa", "aaaa", 3, 0}, // the shorter text is all head; no byte counted twice
        {"xabc", "abc", 0, 3},
        // "\xC3\xA9" and "\xC3\xA8" share their first byte: neither end goes into them.
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA8t\xC3\xA8", 0, 0},
        {"a\xC3\xA9z", "a\xC3\xA8z", 1, 1},
        // A four-byte character that differs in its last byte only.
        {"<\xF0\x9F\x98\x80>", "<\xF0\x9F\x98\x81>", 1, 1},
    };
    for (const Case &c : cases) {
        const SharedEnds ends = sharedEnds(c.before, c.after);
        EXPECT_EQ(ends.head, c.head) << c.before << " / " << c.after;
        EXPECT_EQ(ends.tail, c.tail) << c.before << " / " << c.after;
    }
}
