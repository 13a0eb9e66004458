/*
 * Runs tables of inputs through StrStoreW's parsers and syntax checks, and through a few methods
 * that act on a stored text. A typical test loops over its cases, puts the text on the failure
 * trace through ascii() and compares the return value with what came back through output pointers.
 * Those outputs are preset, mostly to a value no row expects, so that a call leaving them
 * untouched shows up. The locale is process-wide, so the tests that switch it to German go back to
 * "C" themselves.
 */
#include "foundation/strstorew.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace {

std::string ascii(const char16_t *text)
{
    std::string out;
    for (; text != nullptr && *text != 0; ++text)
        out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    return text == nullptr && out.empty() ? "(null)" : out;
}

} // namespace

TEST(StrStoreWValues, ParseInt)
{
    struct Case
    {
        const char16_t *text;
        int32_t value;
        // Units from the start of text, leading blanks and sign included: " \t-17x" takes 2 + 3 =
        // 5. Digits beyond the range are still read to the end. Where there is no number, end goes
        // back to the start, even past a lone "-".
        int consumed;
    };
    const Case cases[] = {
        {u"42", 42, 2},
        {u" \t-17x", -17, 5},
        {u"+8", 8, 2},
        {u"2147483647", 2147483647, 10},
        {u"2147483648", 2147483647, 10}, // saturates, as the 32-bit run time did
        {u"4294967297", 2147483647, 10}, // and never wraps to 1
        {u"-2147483648", -2147483647 - 1, 11},
        {u"-99999999999999999999", -2147483647 - 1, 21},
        {u"x1", 0, 0},
        {u"-", 0, 0},
        {u"", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(ascii(c.text));
        const char16_t *end = nullptr;
        EXPECT_EQ(StrStoreW::parseInt(c.text, &end), c.value);
        EXPECT_EQ(end - c.text, c.consumed);
    }
    // Starts as non-null so that the check below proves parseInt stored a null.
    const char16_t *end = u"x";
    EXPECT_EQ(StrStoreW::parseInt(nullptr, &end), 0);
    EXPECT_EQ(end, nullptr);
}

TEST(StrStoreWValues, ParseDoubleLikeStrtod)
{
    struct Case
    {
        const char16_t *text;
        double value;
        int consumed;
    };
    const Case cases[] = {
        {u"1.5", 1.5, 3},
        {u"  -2.25e1x", -22.5, 9},
        {u"+.5", 0.5, 3},
        {u"1e", 1.0, 1}, // an exponent mark without digits is not read
        {u"1e+", 1.0, 1},
        {u"3.", 3.0, 2},
        {u"0x10", 16.0, 4},
        {u"1e400", HUGE_VAL, 5},
        {u"-1e400", -HUGE_VAL, 6},
        {u"inf", HUGE_VAL, 3},
        {u"12\u00e9", 12.0, 2},
        {u".", 0.0, 0},
        {u"abc", 0.0, 0},
        {u"", 0.0, 0},
        {u"-", 0.0, 0},
    };
    // The table runs twice because the C library's number functions take their decimal mark from
    // the locale, and in German that is a comma. A parser that leaned on it would stop "1.5" after
    // the 1 in the second pass.
    for (const int pass : {0, 1}) {
        std::setlocale(LC_ALL, pass == 0 ? "C" : "de_DE.UTF-8");
        for (const Case &c : cases) {
            SCOPED_TRACE(ascii(c.text));
            const char16_t *end = nullptr;
            EXPECT_EQ(StrStoreW::parseDouble(c.text, &end), c.value);
            EXPECT_EQ(end - c.text, c.consumed);
        }
    }
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(StrStoreW::parseDouble(u"1,5", nullptr), 1.0); // never a decimal comma
    // NaN compares unequal to itself, so it cannot be a row of the table, which uses EXPECT_EQ.
    EXPECT_TRUE(std::isnan(StrStoreW::parseDouble(u"nan", nullptr)));
    EXPECT_EQ(StrStoreW::parseDouble(nullptr, nullptr), 0.0);
}

TEST(StrStoreWValues, ParseDigits)
{
    struct Case
    {
        const char16_t *text;
        bool withStatus;
        bool result;
        int32_t value;
        // Bits that add up: 1 for a leading plus sign ("+12"), 2 for text after the digits ("12
        // "), so " +12x" gives 3. Rows without status hold 0 here, which the loop does not
        // compare.
        int status;
    };
    const Case cases[] = {
        {u" +12x", true, true, 12, 3},
        {u" +12x", false, false, -1, 0},
        {u"\t12", false, true, 12, 0},
        {u"12 ", false, false, 12, 0},
        {u"12 ", true, true, 12, 2},
        {u"+12", true, true, 12, 1},
        {u"-12", true, false, -1, 0},
        {u"   ", true, false, -1, 0},
        {u"\v12", true, false, -1, 0}, // VT is not ASCII white space
        {u"99999999999", false, true, 2147483647, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(ascii(c.text) + (c.withStatus ? " with status" : ""));
        // Rows that expect -1 show a failed parse leaving value alone. Failure does not promise
        // that, though: "12 " without status returns false and still stores 12.
        int32_t value = -1;
        int status = -1;
        const char16_t *end = nullptr;
        const bool result = c.withStatus ? StrStoreW::parseDigits(&value, c.text, &status, &end)
                                         : StrStoreW::parseDigits(&value, c.text, nullptr, nullptr);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(value, c.value);
        if (c.withStatus) {
            EXPECT_EQ(status, c.status);
        }
    }
    // Passing just the end pointer also makes trailing text acceptable: "7 days" parses with end
    // on the blank, while "12 " with neither pointer is refused.
    int32_t value = 0;
    const char16_t *text = u"7 days";
    const char16_t *end = nullptr;
    EXPECT_TRUE(StrStoreW::parseDigits(&value, text, nullptr, &end));
    EXPECT_EQ(end, text + 1);
    EXPECT_FALSE(StrStoreW::parseDigits(&value, nullptr, nullptr, nullptr));
}

TEST(StrStoreWValues, NumberTextsIgnoreTheLocale)
{
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    StrStoreW s(u"old");
    s.setDouble(u"%.2f", 1.5);
    EXPECT_EQ(std::u16string(s.view()), u"1.50");
    s.setDouble(u"%.1f%%", 99.94);
    EXPECT_EQ(std::u16string(s.view()), u"99.9%");
    EXPECT_EQ(StrStoreW::checkNumberSyntax(u"150.5%", 0x100 | 0x200 | 0x40 | 0x10, nullptr), 1);
    std::setlocale(LC_ALL, "C");

    // 1e100 has 101 digits in this format, of which 63 are kept.
    s.setDouble(u"%.0f", 1e100);
    EXPECT_EQ(s.getLength(), 63u); // longer prints are cut
    s.setDouble(nullptr, 1.0);
    EXPECT_EQ(s.getLength(), 0u);
}

// Just the count 1 keeps the singular; 0 and -1 take the "s" as 2 does. A null word gives an empty
// text, not a lone "s".
TEST(StrStoreWValues, Plural)
{
    EXPECT_EQ(std::u16string(StrStoreW::plural(u" day", 1).view()), u" day");
    EXPECT_EQ(std::u16string(StrStoreW::plural(u" day", 0).view()), u" days");
    EXPECT_EQ(std::u16string(StrStoreW::plural(u" day", 2).view()), u" days");
    EXPECT_EQ(std::u16string(StrStoreW::plural(u" day", -1).view()), u" days");
    EXPECT_EQ(std::u16string(StrStoreW::plural(nullptr, 2).view()), u"");
}

TEST(StrStoreWValues, DigitsAndZeros)
{
    struct Case
    {
        const char16_t *text;
        bool digits;
        bool zero;
        bool zeros;
    };
    const Case cases[] = {
        {u"0123", true, false, false},    {u"", true, false, false},
        {u"0", true, true, true},         {u"000", true, false, true},
        {u"0x", false, false, false},     {u"1 ", false, false, false},
        {u"\u0661", false, false, false}, // Arabic-Indic digit: only '0'-'9' count
        {nullptr, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(ascii(c.text));
        EXPECT_EQ(StrStoreW::isAllDigits(c.text), c.digits);
        // Kind 2 must agree with isAllDigits in each row, the empty text included, which counts as
        // digits though it is not zero in either mode of isZero.
        EXPECT_EQ(StrStoreW::checkTokenSyntax(c.text, 2), c.digits);
        EXPECT_EQ(StrStoreW::isZero(c.text, 0), c.zero);
        EXPECT_EQ(StrStoreW::isZero(c.text, 1), c.zeros);
    }
    EXPECT_FALSE(StrStoreW::checkTokenSyntax(u"12", 1));
}

TEST(StrStoreWValues, CheckInteger)
{
    struct Case
    {
        const char16_t *text;
        uint32_t flags;
        bool result;
        // Reported even when the result is false: 1 for a leading zero, 4 for a unit, which is
        // stored with its case kept ("PT"). Input flag 1 refuses "8" but takes "7" and reports 2,
        // so "07" gives 1 + 2 = 3.
        uint32_t flagsOut;
        const char16_t *unit;
    };
    const Case cases[] = {
        {u"007", 2, false, 1, u""},    {u"007", 0, true, 1, u""},   {u"12px", 4, false, 4, u"px"},
        {u"12PT", 4, false, 4, u"PT"}, {u"12px", 0, false, 0, u""}, {u"12pxx", 4, false, 0, u""},
        {u"8", 1, false, 0, u""},      {u"7", 1, true, 2, u""},     {u"07", 1, true, 3, u""},
        {u"0", 0, false, 1, u""},      {u"", 0, false, 0, u""},     {u"12", 0, true, 0, u""},
        {u"-1", 0, false, 0, u""},     {u"1 ", 0, false, 0, u""},   {nullptr, 0, false, 0, u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(ascii(c.text) + " / " + std::to_string(c.flags));
        uint32_t flagsOut = 99;
        StrStoreW unit(u"old");
        EXPECT_EQ(StrStoreW::checkInteger(c.text, &flagsOut, c.flags, &unit), c.result);
        EXPECT_EQ(flagsOut, c.flagsOut);
        EXPECT_EQ(std::u16string(unit.view()), c.unit);
    }
}

TEST(StrStoreWValues, CheckNumberSyntax)
{
    // Switches the result from yes or no to a code, which turns the meaning of 0 around: with this
    // flag 0 accepts the text, without it 0 refuses and 1 accepts. A null text gives -1 with it
    // and 0 without.
    constexpr uint32_t kCode = 0x100;
    struct Case
    {
        const char16_t *text;
        uint32_t flags;
        int expected;
        // Units read, or -1 where end must come back null. " 5 " with 1 | 2 gives 2: the trailing
        // blank is allowed but not passed over. "150%" exceeds the 100 that 0x200 sets as limit
        // and returns 1, yet its end is still set, at 4.
        int consumed;
    };
    const Case cases[] = {
        {u"-1.5%", kCode | 4 | 0x10 | 0x40, 0, 5},
        {u"1-2", kCode | 4, -2, -1},
        {u"--1", kCode | 4, -2, -1},
        {u".5-", kCode | 4 | 0x10, -2, -1},
        {u"1.2.3", kCode | 0x10, -3, -1},
        {u"150%", kCode | 0x200 | 0x40, 1, 4},
        {u"100%", kCode | 0x200 | 0x40, 0, 4},
        {u"150", kCode | 0x200 | 0x40, 0, 3},
        {u"abc", kCode, -7, -1},
        {u"", kCode, -8, -1},
        {u"5", kCode | 8, -4, -1},
        {u"5", kCode | 0x20, -5, -1},
        {u"5", kCode | 0x80, -6, -1},
        {u"5", kCode | 8 | 0x20 | 0x80, -6, -1}, // the last failing requirement gives the code
        {u"-5", kCode, -7, -1},                  // '-' not allowed ends the number
        {u" 5 ", kCode, -7, -1},
        {u" 5 ", kCode | 1 | 2, 0, 2},
        {u"5px", kCode | 0x400, 0, 1},
        {u"5", 0, 1, 1},
        {u"x", 0, 0, -1},
        {nullptr, kCode, -1, -1},
        {nullptr, 0, 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(ascii(c.text) + " / " + std::to_string(c.flags));
        const char16_t *end = u"x";
        EXPECT_EQ(StrStoreW::checkNumberSyntax(c.text, c.flags, &end), c.expected);
        EXPECT_EQ(end ? end - c.text : -1, c.consumed);
    }
}

TEST(StrStoreWValues, CheckPercentage)
{
    struct Case
    {
        const char16_t *text;
        uint32_t flags;
        bool result;
        // "12.5%" reports 1 for its fraction whether or not input flag 1 allows it. Leading zeros
        // do not add to the size: "1234%" reports 2, but "0100%" and "00001%" report 0.
        uint32_t flagsOut;
    };
    const Case cases[] = {
        {u"0100%", 0, true, 0},   {u"12.5%", 0, false, 1}, {u"12.5%", 1, true, 1},
        {u"1234%", 0, true, 2},   {u"00001%", 0, true, 0}, {u"0%", 0, true, 0},
        {u"000%", 0, true, 0},    {u"%", 1, false, 0},     {u"12", 0, false, 0},
        {u"1.2.3%", 1, false, 0}, {u"12 %", 0, false, 0},  {nullptr, 0, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(ascii(c.text) + " / " + std::to_string(c.flags));
        uint32_t flagsOut = 99;
        EXPECT_EQ(StrStoreW::checkPercentage(c.text, &flagsOut, c.flags), c.result);
        EXPECT_EQ(flagsOut, c.flagsOut);
    }
}

TEST(StrStoreWValues, CheckHexDigits)
{
    struct Case
    {
        const char16_t *text;
        uint32_t flags;
        bool result;
        // Digits in the run, without the "#". The letter O passes as a digit and reports 1 in
        // flagsOut, so "ff00O0" counts 6; input flag 1 ends the run before it, at 4, and adding 2
        // refuses the rest that is left over.
        int count;
        uint32_t flagsOut;
    };
    const Case cases[] = {
        {u"#f0f", 0x10 | 0x80, true, 3, 2},
        {u"#f0f", 0x80, false, 0, 0}, // '#' not accepted: empty run
        {u"ff00O0", 0, true, 6, 1},
        {u"ff00O0", 0x20, false, 6, 1},
        {u"ff00O0", 1, true, 4, 0},
        {u"ff00O0", 1 | 2, false, 4, 0},
        {u"ff00", 8, false, 4, 0},
        {u"ff00aa", 8, true, 6, 0},
        {u"ff00", 0x80, false, 4, 0},
        {u"ff00", 0x40, false, 0, 0},
        {u"#ff00", 0x200, true, 4, 2},
        {u"ff00", 0x200, false, 0, 0},
        {u"##abc", 4 | 0x40 | 0x80, true, 3, 2},
        {u"#abc", 4, false, 0, 0},
        {u"abcg", 2, false, 3, 0},
        {u"", 0, false, 0, 0},
        {nullptr, 0, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(ascii(c.text) + " / " + std::to_string(c.flags));
        int count = -1;
        uint32_t flagsOut = 99;
        EXPECT_EQ(StrStoreW::checkHexDigits(c.text, &count, &flagsOut, c.flags), c.result);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(flagsOut, c.flagsOut);
    }
}

TEST(StrStoreWValues, WhiteSpacePlacement)
{
    struct Case
    {
        const char16_t *text;
        bool has[4];  // flags 1, 2, 4, 8
        bool test[5]; // kinds 1 to 5
    };
    const Case cases[] = {
        {u" a", {true, false, true, true}, {true, false, true, true, false}},
        {u"a\t", {false, true, false, true}, {false, true, false, true, false}},
        {u"a b", {false, false, true, true}, {false, false, true, true, true}},
        {u"\t a\tb ", {true, true, true, true}, {true, true, true, true, true}},
        {u"a\u3000b", {false, false, false, true}, {false, false, false, false, false}},
        {u"\va", {false, false, false, true}, {false, false, false, false, false}},
        {u"ab", {false, false, false, false}, {false, false, false, false, false}},
        {u"", {false, false, false, false}, {false, false, false, false, false}},
    };
    // Flag 8 counts U+3000 and the vertical tab as white space, while no kind does, not even kind
    // 4, which otherwise gives the same answers. Kind 5 wants white space between other
    // characters: "a b" but not " a".
    for (const Case &c : cases) {
        SCOPED_TRACE(ascii(c.text));
        const StrStoreW s(c.text);
        for (int bit = 0; bit < 4; ++bit)
            EXPECT_EQ(s.hasWhitespace(1u << bit), c.has[bit]) << "flag " << (1 << bit);
        for (int kind = 1; kind <= 5; ++kind)
            EXPECT_EQ(s.testWhitespace(kind), c.test[kind - 1]) << "kind " << kind;
    }
    // A kind outside 1 to 5 is false, although " a" satisfies kinds 1, 3 and 4.
    EXPECT_FALSE(StrStoreW(u" a").testWhitespace(6));
    EXPECT_FALSE(StrStoreW(u"a").hasWhitespace(0xF));
}
