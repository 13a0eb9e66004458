/*
 * Checks that UTF-16 units are folded, classed as white space and compared without case by fixed
 * rules that do not depend on the C locale.
 */
#include "platform/charclass.h"

#include <gtest/gtest.h>

#include <clocale>

TEST(CharClass, FoldsPerUnitWithoutLocale)
{
    struct Case { char16_t in; char16_t folded; };
    const Case cases[] = {
        {u'A', u'a'}, {u'z', u'z'}, {u'_', u'_'}, {u'\u00C4', u'\u00E4'},
        {u'\u0130', u'\u0130'}, // dotted capital I has no one-unit simple folding
        {u'\u00DF', u'\u00DF'}, // sharp s stays one unit
        {char16_t(0xD83D), char16_t(0xD83D)}, // a lone surrogate is left alone
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.in));
        EXPECT_EQ(foldCase(c.in), c.folded);
    }
}

TEST(CharClass, WhiteSpaceExcludesNbspAndNel)
{
    for (char16_t c : {u'\t', u'\n', u'\v', u'\f', u'\r', u' ', u'\u2003', u'\u3000'})
        EXPECT_TRUE(isSpaceChar(c)) << static_cast<int>(c);
    for (char16_t c : {u'\u00A0', u'\u0085', u'a', u'\0'})
        EXPECT_FALSE(isSpaceChar(c)) << static_cast<int>(c);
    // Vertical tab tells the two predicates apart: isSpaceChar accepts it above, this one must
    // not.
    EXPECT_FALSE(isAsciiSpace(u'\v'));
}

// Folding to upper case would reverse the underscore's order: 'A' is 0x41, below 0x5F, while 'a'
// is 0x61.
TEST(CharClass, CompareNoCaseOrdersLikeLowerCase)
{
    EXPECT_EQ(compareNoCase(u"ABC", u"abc"), 0);
    EXPECT_EQ(compareNoCase(u"\u00C4BC", u"\u00E4bc"), 0);
    // '_' (0x5F) sorts before letters once they are folded to lower case.
    EXPECT_LT(compareNoCase(u"_", u"A"), 0);
    EXPECT_LT(compareNoCase(u"ab", u"abc"), 0);
    // A null pointer compares equal to an empty string.
    EXPECT_EQ(compareNoCase(nullptr, u""), 0);
    // A limit of 5 stops before the differing x and y; 6 takes them in.
    EXPECT_EQ(compareNoCaseN(u"HELLOx", u"helloy", 5), 0);
    EXPECT_NE(compareNoCaseN(u"HELLOx", u"helloy", 6), 0);
}

TEST(CharClass, SameResultsUnderAGermanLocale)
{
    const char *previous = std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_EQ(toUpperChar(u'i'), u'I');
    EXPECT_EQ(toLowerChar(u'I'), u'i');
    EXPECT_EQ(compareNoCase(u"STRASSE", u"strasse"), 0);
    // Null means the locale could not be set and nothing changed, so no reset is needed.
    if (previous != nullptr)
        std::setlocale(LC_ALL, "C");
}
