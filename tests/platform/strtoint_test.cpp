/*
 * Runs strToInt over a table of decimal and hexadecimal texts and compares each result with the
 * expected number or with none.
 */
#include "platform/strtoint.h"

#include <gtest/gtest.h>

TEST(StrToInt, ConvertsWholeTextsOnly)
{
    struct Case
    {
        std::u16string_view text;
        // Empty when the text as a whole is no number: leading spaces are skipped, but a trailing
        // one fails, as does a prefix without digits.
        std::optional<int32_t> value;
    };
    const Case cases[] = {
        {u"12", 12},
        {u"  -7", -7},
        {u"+3", 3},
        {u"$1f", 31},
        {u"0x10", 16},
        {u"x10", 16},
        {u"2147483647", INT32_MAX},
        {u"4294967297", INT32_MAX}, // saturates instead of wrapping to 1
        {u"-2147483648", INT32_MIN},
        {u"-99999999999", INT32_MIN},
        {u"", std::nullopt},
        {u"-", std::nullopt},
        {u"abc", std::nullopt},
        {u"12 ", std::nullopt},
        {u"1.5", std::nullopt},
        {u"0x", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(strToInt(c.text), c.value);
    }
}
