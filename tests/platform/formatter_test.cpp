#include "platform/formatter.h"

#include <gtest/gtest.h>

#include <clocale>

TEST(Formatter, FillsConversionsByKind)
{
    EXPECT_EQ(formatText(u"%s %d", {u"f.txt", 3}), u"f.txt 3");
    // Texts and numbers are taken from their own queues, so a format that puts
    // %d first never reads a text as a number.
    EXPECT_EQ(formatText(u"%d: %s, %s (%d)", {u"a", 1, u"b", 2}), u"1: a, b (2)");
    EXPECT_EQ(formatText(u"%s%s", {u"only"}), u"only");
    EXPECT_EQ(formatText(u"%d", {}), u"0");
}

TEST(Formatter, WidthPrecisionAndFlags)
{
    struct Case { std::u16string_view format; std::u16string_view out; };
    const Case cases[] = {
        {u"[%5d]", u"[   42]"}, {u"[%-5d]", u"[42   ]"}, {u"[%05d]", u"[00042]"},
        {u"[%.3d]", u"[042]"}, {u"[%x]", u"[2a]"}, {u"[%X]", u"[2A]"}, {u"[%u]", u"[42]"},
        {u"100%%", u"100%"}, {u"%q stays", u"%q stays"}, {u"trailing %", u"trailing %"},
        {u"%ld", u"42"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.format.begin(), c.format.end()));
        EXPECT_EQ(formatText(c.format, {42}), c.out);
    }
    EXPECT_EQ(formatText(u"%.2s|%4s", {u"abcdef", u"x"}), u"ab|   x");
    EXPECT_EQ(formatText(u"%u", {-1}), u"4294967295");
}

TEST(Formatter, DoublesIgnoreTheLocale)
{
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_EQ(formatText(u"%.2f", {1.5}), u"1.50");
    EXPECT_EQ(formatText(u"%lf", {-0.25}), u"-0.250000");
    EXPECT_EQ(formatFixed(2.0 / 3.0, 3), u"0.667");
    std::setlocale(LC_ALL, "C");
}
