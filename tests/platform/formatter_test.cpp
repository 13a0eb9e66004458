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
    EXPECT_EQ(formatGeneral(1.5, 15), u"1.5");
    std::setlocale(LC_ALL, "C");
}

TEST(Formatter, GeneralFormLikePercentG)
{
    struct Case
    {
        double value;
        int precision;
        std::u16string_view text;
    };
    const Case cases[] = {
        {0.1, 15, u"0.1"},
        {1000.0, 15, u"1000"},
        {-2.5, 15, u"-2.5"},
        {1e20, 15, u"1e+20"},
        {1.0 / 3.0, 15, u"0.333333333333333"},
        {123456.0, 3, u"1.23e+05"},
        {0.0, 15, u"0"},
        {1e-5, 15, u"1e-05"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(formatGeneral(c.value, c.precision), c.text);
    }
}
