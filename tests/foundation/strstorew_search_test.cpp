/*
 * Checks the string's read-only side: searching, comparing, table lookup, wildcards and ordering,
 * and then the byte hash. Searches report an index or -1, or a pointer or null, and tables of
 * cases cover the edges of both. Flag bits are local to a method: ignoring case is 4 for find but
 * 1 for endsWith, while in findLast bit 2 asks for exact case. A flag value must therefore not be
 * carried from one call to another.
 */
#include "foundation/strstorew.h"
#include "foundation/strstorew_search.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Accepts null and returns an empty label, because several tables hold null texts or patterns and
// build their trace before the call under test.
std::string utf8(const char16_t *text)
{
    std::string out;
    for (; text != nullptr && *text != 0; ++text)
        out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    return out;
}

} // namespace

TEST(StrStoreWSearch, Characters)
{
    // Searching for zero finds the terminator at index 6, whereas isCharInString below says that
    // zero is not in the text.
    const char16_t *text = u"abcabc";
    EXPECT_EQ(StrStoreW::findChar(text, u'c'), text + 2);
    EXPECT_EQ(StrStoreW::findChar(text, u'x'), nullptr);
    EXPECT_EQ(StrStoreW::findChar(text, 0), text + 6);
    EXPECT_EQ(StrStoreW::findChar(static_cast<const char16_t *>(nullptr), u'a'), nullptr);
    EXPECT_EQ(StrStoreW::findLastChar(text, u'a'), text + 3);
    EXPECT_EQ(StrStoreW::findLastChar(text, u'x'), nullptr);

    EXPECT_TRUE(isCharInString(text, u'b'));
    EXPECT_FALSE(isCharInString(text, 0));
    EXPECT_FALSE(isCharInString(nullptr, u'b'));

    EXPECT_EQ(StrStoreW::countChar(text, u'a'), 2);
    EXPECT_EQ(StrStoreW::countChar(nullptr, u'a'), 0);

    struct Case
    {
        int from;
        int expected;
    };
    // The start index is included, so 1 finds the "b" at 1 and 2 moves on to 4. A negative start
    // counts as 0; a start at or past the length of 6 gives -1.
    const Case indexCases[] = {{0, 1}, {1, 1}, {2, 4}, {5, -1}, {6, -1}, {7, -1}, {-3, 1}};
    for (const Case &c : indexCases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(StrStoreW::indexOfChar(text, u'b', c.from), c.expected);
    }

    const StrStoreW s(text);
    EXPECT_TRUE(s.containsChar(u'c'));
    EXPECT_FALSE(s.containsChar(u'd'));
    EXPECT_EQ(s.lastIndexOfChar(u'b'), 4);
    EXPECT_EQ(StrStoreW().lastIndexOfChar(u'b'), -1);

    // Trailing white space is skipped, including U+3000, but U+00A0 counts as a character and is
    // returned. A text of white space alone gives 0.
    EXPECT_EQ(StrStoreW(u"ab c \t\r\n").lastNonSpaceChar(), u'c');
    EXPECT_EQ(StrStoreW(u" \t").lastNonSpaceChar(), 0);
    EXPECT_EQ(StrStoreW(u"x\u3000").lastNonSpaceChar(), u'x');
    EXPECT_EQ(StrStoreW(u"x\u00a0").lastNonSpaceChar(), u'\u00a0');
}

TEST(StrStoreWSearch, FindWithFlags)
{
    struct Case
    {
        const char16_t *text;
        const char16_t *pattern;
        uint32_t flags;
        int expected;
    };
    // Flag 4 ignores case. Flag 2 accepts a match only at the end of the text, not merely the last
    // one: "bc" is found at 4, but "ab" gives -1 although it occurs at 0 and 3. An empty or null
    // pattern is never found.
    const Case cases[] = {
        {u"abcabc", u"BC", 4, 1},
        {u"abcabc", u"BC", 4 | 2, 4},
        {u"abcabc", u"BC", 0, -1},
        {u"abcabc", u"bc", 2, 4},
        {u"abcabc", u"ab", 2, -1},
        {u"abc", u"abcd", 2, -1},
        {u"abc", u"abcd", 0, -1},
        {u"abc", nullptr, 4, -1},
        {u"abc", u"", 0, -1},
        {u"", u"a", 4, -1},
        {u"stra\u00dfe STRASSE", u"STRA\u1e9e", 4, 0}, // capital sharp s folds to sharp s
        {u"\u00c4rger", u"\u00e4R", 4, 0},
        {u"x_y", u"_Y", 4, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf8(c.text) + " / " + utf8(c.pattern) + " / " + std::to_string(c.flags));
        // The member and the static function must agree, so they share one expected value.
        EXPECT_EQ(StrStoreW(c.text).find(c.pattern, c.flags), c.expected);
        EXPECT_EQ(StrStoreW::findInText(c.text, c.pattern, c.flags), c.expected);
    }
    EXPECT_EQ(StrStoreW::findInText(nullptr, u"a", 0), -1);
}

TEST(StrStoreWSearch, FindFromAnIndex)
{
    struct Case
    {
        const char16_t *pattern;
        int from;
        int n;
        int sensitive;
        int noCase;
    };
    // The fourth argument limits how much of the pattern is used: with 2, "abX" searches for "ab"
    // and is found at 3. Zero means the whole pattern, and 9 for a pattern of three units does no
    // harm. The start is handled as in indexOfChar, so -4 searches from the beginning.
    const Case cases[] = {
        {u"ab", 0, 0, 0, 0},   {u"ab", 1, 0, 3, 3},    {u"AB", 1, 0, -1, 3},
        {u"abX", 1, 2, 3, 3},  {u"abX", 1, 0, -1, -1}, {u"ab", 5, 0, -1, -1},
        {u"ab", 6, 0, -1, -1}, {u"ab", 60, 0, -1, -1}, {u"", 0, 0, -1, -1},
        {u"c", -4, 0, 2, 2},   {u"abc", 0, 9, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf8(c.pattern) + " from " + std::to_string(c.from));
        EXPECT_EQ(StrStoreW::findFrom(u"abcabc", c.pattern, c.from, c.n), c.sensitive);
        EXPECT_EQ(StrStoreW::findNoCaseFrom(u"abcabc", c.pattern, c.from, c.n), c.noCase);
    }
    // Starting at 2 passes over the "bc" at 1 and finds "BC" at 4.
    EXPECT_EQ(StrStoreW::findStoreNoCaseFrom(u"abcABC", StrStoreW(u"Bc"), 2), 4);
    EXPECT_EQ(StrStoreW::findStoreNoCaseFrom(u"abcABC", StrStoreW(), 0), -1);
    EXPECT_EQ(StrStoreW::findNoCase(u"Hello World", u"WORLD"), 6);
    EXPECT_EQ(StrStoreW::findNoCase(u"Hello", u"hello!"), -1);
    EXPECT_EQ(StrStoreW::findNoCase(nullptr, u"a"), -1);
}

TEST(StrStoreWSearch, FindBytesWithoutCase)
{
    struct Case
    {
        const char *text;
        const char *pattern;
        int expected;
    };
    // An empty pattern gives -1 here, not 0, so a result of 0 always means a real match at the
    // first byte.
    const Case cases[] = {
        {"Content-Type: text/html", "content-TYPE", 0},
        {"xx CHARSET=utf-8", "charset=", 3},
        {"abc", "abcd", -1},
        {"abc", "", -1},
        {nullptr, "a", -1},
        {"abc", nullptr, -1},
        // Only ASCII letters fold, whatever the locale says about other bytes.
        {"\xc4rger", "\xe4rger", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(StrStoreW::findNoCaseA(c.text, c.pattern), c.expected);
    }
}

TEST(StrStoreWSearch, FindAtUpperInitial)
{
    // The match ignores case, but its first unit in the text must not be a lower-case letter.
    // "cAt" therefore skips "cat" at 0 and takes "CAT" at 4; the case of the pattern plays no
    // part. A digit is accepted as a first unit.
    EXPECT_EQ(StrStoreW::findNoCaseAtUpperInitial(u"the Cat sat", u"cat"), 4);
    EXPECT_EQ(StrStoreW::findNoCaseAtUpperInitial(u"the cat sat", u"cat"), -1);
    EXPECT_EQ(StrStoreW::findNoCaseAtUpperInitial(u"cat CAT", u"cAt"), 4);
    EXPECT_EQ(StrStoreW::findNoCaseAtUpperInitial(u"9 lives", u"9 LIVES"), 0);
    EXPECT_EQ(StrStoreW::findNoCaseAtUpperInitial(u"cat", u""), -1);
}

TEST(StrStoreWSearch, FindLast)
{
    struct Case
    {
        const char16_t *text;
        const char16_t *pattern;
        uint32_t flags;
        int expected;
    };
    // Without flags the case is ignored, and flag 2 makes it count. Matches may overlap here: "aa"
    // in "aaa" is last found at 1, where replaceAll would step over it.
    const Case cases[] = {
        {u"abcabc", u"ABC", 0, 3}, {u"abcabc", u"ABC", 2, -1}, {u"abcabc", u"abc", 2, 3},
        {u"abcabc", u"c", 0, 5},   {u"aaa", u"aa", 0, 1},      {u"ab", u"abc", 0, -1},
        {u"", u"a", 0, -1},        {u"abc", u"", 0, -1},       {nullptr, u"a", 0, -1},
        {u"abc", nullptr, 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf8(c.text) + " / " + utf8(c.pattern));
        EXPECT_EQ(StrStoreW::findLast(c.text, c.pattern, c.flags), c.expected);
    }
}

TEST(StrStoreWSearch, FindDelimited)
{
    struct Case
    {
        const char16_t *text;
        const char16_t *pattern;
        char16_t delimiter;
        uint32_t flags;
        int expected;
    };
    // A match needs the delimiter or an end of the text on both sides. In "ab,b" the "b" at 1
    // follows an "a", so the one at 3 is reported, and in "bb,bc" none qualifies. With quotes as
    // delimiter, the index is that of the first unit inside them. Flag 1 makes case count.
    const Case cases[] = {
        {u"a,b,c", u"B", u',', 0, 2},
        {u"ab,b", u"b", u',', 0, 3},
        {u"b", u"b", u',', 0, 0},
        {u"bb,bc", u"b", u',', 0, -1},
        {u"x \"Beta\" y", u"beta", u'"', 0, 3},
        {u"x \"beta\" y", u"beta", u'"', 1, -1},
        {u"x \"Beta\" y", u"beta", u'"', 1, 3},
        {u"x,y", u"", u',', 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf8(c.text) + " / " + utf8(c.pattern));
        EXPECT_EQ(StrStoreW::findDelimited(c.text, c.pattern, c.delimiter, c.flags), c.expected);
    }
}

TEST(StrStoreWSearch, ContainsWord)
{
    struct Case
    {
        const char16_t *text;
        const char16_t *word;
        int expected;
    };
    // Spaces, quotes, TAB and line ends bound a word; a hyphen does not. In the last row the first
    // "-quit" at index 7 has "x" before it, so the search must continue to the one at 19.
    const Case cases[] = {
        {u"alpha beta", u"BETA", 1},
        {u"alphabeta", u"beta", 0},
        {u"say \"beta\" now", u"beta", 1},
        {u"beta", u"beta", 1},
        {u"betamax", u"beta", 0},
        {u"a\tbeta\r\n", u"beta", 1},
        {u"alpha beta", u"", 0},
        {u"alpha beta", nullptr, 0},
        {nullptr, u"beta", 0},
        // Regression: an embedded first occurrence must not hide a later whole word.
        {u"/home/x-quit-notes -quit", u"-quit", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf8(c.text) + " / " + utf8(c.word));
        EXPECT_EQ(StrStoreW::containsWord(c.text, c.word), c.expected);
    }
}

TEST(StrStoreWSearch, CommaListContains)
{
    struct Case
    {
        const char16_t *item;
        const char16_t *list;
        uint32_t flags;
        int expected;
    };
    // The string itself is the item and the argument is the list. The result is the position in
    // the list text, not the entry number: "htm" is at 5 behind "html,", whose longer entry must
    // not match. Spaces count, so "b " differs from " b", and an empty item is not found even
    // where the list has an empty entry. The row without flag 1 expects -1 for an item that is
    // present.
    const Case cases[] = {
        {u"b", u"a,b,c", 1, 2},      {u"B", u"a,b,c", 1, 2},  {u"b", u"a,bc", 1, -1},
        {u"a", u"a", 1, 0},          {u"b", u"a,b,c", 0, -1}, {u"", u"a,,b", 1, -1},
        {u"htm", u"html,htm", 1, 5}, {u"b ", u"a, b", 1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf8(c.item) + " in " + utf8(c.list));
        EXPECT_EQ(StrStoreW(c.item).commaListContains(StrStoreW(c.list), c.flags), c.expected);
    }
}

TEST(StrStoreWSearch, EqualityAndEndsWith)
{
    const StrStoreW s(u"Index.HTML");
    EXPECT_TRUE(s.isEqualNoCase(StrStoreW(u"index.html")));
    EXPECT_FALSE(s.isEqualNoCase(StrStoreW(u"index.htm")));
    EXPECT_TRUE(s.equalsNoCase(u"INDEX.html"));
    EXPECT_FALSE(s.equalsNoCase(u"INDEX.html5"));
    // Null equals nothing, whereas an empty text equals an empty string.
    EXPECT_FALSE(s.equalsNoCase(nullptr));
    EXPECT_TRUE(StrStoreW().equalsNoCase(u""));

    struct Case
    {
        const char16_t *text;
        const char16_t *suffix;
        uint32_t flags;
        bool expected;
    };
    // An empty suffix matches, but a null one does not. A suffix longer than the text gives false,
    // so the comparison must not start before the text.
    const Case cases[] = {
        {u"Index.HTML", u".html", 1, true}, {u"Index.HTML", u".html", 0, false},
        {u"Index.HTML", u".HTML", 0, true}, {u"Index.HTML", u"", 0, true},
        {u"ML", u"HTML", 1, false},         {u"Index.HTML", nullptr, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf8(c.text) + " / " + utf8(c.suffix));
        EXPECT_EQ(StrStoreW(c.text).endsWith(c.suffix, c.flags), c.expected);
        EXPECT_EQ(StrStoreW::endsWithRaw(c.text, c.suffix, c.flags), c.expected);
        // The variants named NoCase take no flags and correspond to flag 1, so only those rows
        // apply to them.
        if (c.flags == 1) {
            EXPECT_EQ(StrStoreW(c.text).endsWithNoCase(c.suffix), c.expected);
            EXPECT_EQ(StrStoreW::endsWithNoCaseRaw(c.text, c.suffix), c.expected);
        }
    }
    EXPECT_FALSE(StrStoreW::endsWithRaw(nullptr, u"", 0));
}

TEST(StrStoreWSearch, Tables)
{
    // An empty entry ends the table, as a null does in the second one. "hidden" stands behind the
    // marker to show that the lookup stops there.
    const char16_t *const table[] = {u"!DOCTYPE", u"!--", u"", u"hidden"};
    const char16_t *const nullEnded[] = {u"abc", u"ab", nullptr};

    EXPECT_TRUE(StrStoreW::isInTableNoCase(u"!doctype", table));
    // isInTableNoCase compares whole entries, so a mere beginning of one does not count.
    // startsWithTableEntryNoCase below works the other way: the text must begin with a complete
    // entry, and more may follow.
    EXPECT_FALSE(StrStoreW::isInTableNoCase(u"!doc", table));
    EXPECT_FALSE(StrStoreW::isInTableNoCase(u"hidden", table)); // after the end marker
    EXPECT_FALSE(StrStoreW::isInTableNoCase(nullptr, table));
    EXPECT_FALSE(StrStoreW::isInTableNoCase(u"abc", nullptr));
    EXPECT_TRUE(StrStoreW(u"AB").isInListNoCase(nullEnded));
    EXPECT_FALSE(StrStoreW(u"a").isInListNoCase(nullEnded));

    EXPECT_TRUE(StrStoreW::startsWithTableEntryNoCase(u"!-- comment", table));
    EXPECT_FALSE(StrStoreW::startsWithTableEntryNoCase(u"!-", table));

    struct Case
    {
        const char16_t *text;
        bool found;
        int index;
    };
    // The first matching entry wins, so the longer "abc" stands before "ab": "ABCD" gives 0, and
    // "abx" fails on "abc" and gives 1.
    const Case cases[] = {
        {u"ABCD", true, 0}, {u"abx", true, 1},    {u"a", false, -1},
        {u"", false, -1},   {nullptr, false, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf8(c.text));
        // The odd start value shows that the index is written even when nothing matches; it must
        // become -1.
        int index = 99;
        EXPECT_EQ(StrStoreW::matchPrefixTableNoCase(c.text, nullEnded, &index), c.found);
        EXPECT_EQ(index, c.index);
    }
}

TEST(StrStoreWSearch, MatchesWildcard)
{
    struct Case
    {
        const char16_t *text;
        const char16_t *pattern;
        uint32_t flags;
        bool expected;
    };
    // A star works only at the ends of the pattern; inside, it is an ordinary character, so "a*c"
    // is found in "xa*cx" but not in "abc". A pattern without a star may match anywhere unless
    // flag 2 demands the whole text. Flag 1 makes case count. An empty or null pattern matches
    // only an empty text, while "*" matches that too.
    const Case cases[] = {
        {u"index.HTM", u"*.htm", 0, true},
        {u"index.HTM", u"*.htm", 1, false},
        {u"abcabc", u"abc*", 0, true},
        {u"xabc", u"abc*", 0, false},
        {u"abc", u"*b*", 0, true},
        {u"xyz", u"*b*", 0, false},
        {u"xa*cx", u"a*c", 0, true},
        {u"abc", u"a*c", 0, false},
        {u"xabcx", u"abc", 0, true},
        {u"xabcx", u"abc", 2, false},
        {u"ABC", u"abc", 2, true},
        {u"anything", u"*", 0, true},
        {u"", u"*", 0, true},
        {u"anything", u"**", 0, true},
        {u"", u"", 0, true},
        {u"a", u"", 0, false},
        {u"", nullptr, 0, true},
        {u"a", nullptr, 0, false},
        {u"ab", u"*abc", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf8(c.text) + " / " + utf8(c.pattern) + " / " + std::to_string(c.flags));
        EXPECT_EQ(StrStoreW(c.text).matchesWildcard(c.pattern, c.flags), c.expected);
    }
}

TEST(StrStoreWSearch, SetOrders)
{
    // The comparators take pointers but order by the texts behind them. "_" is 0x5F, between the
    // upper-case and lower-case ASCII letters, so its place before "a" without case shows that
    // letters are compared in lower case.
    const StrStoreW upper(u"B");
    const StrStoreW lower(u"a");
    const StrStoreW underscore(u"_x");
    StrStoreW::StrStoreW_Ptr_Less_Case byCase;
    StrStoreW::StrStoreW_Ptr_Less_NoCase noCase;
    EXPECT_TRUE(byCase(&upper, &lower));      // 'B' < 'a' by unit value
    EXPECT_FALSE(noCase(&upper, &lower));     // b > a without case
    EXPECT_TRUE(noCase(&underscore, &lower)); // '_' sorts before the letters
    EXPECT_FALSE(byCase(&underscore, &upper));

    // With this order "a" and "A" are the same key, so the second insert is refused. The set holds
    // only pointers, and a string must not change while it is in there, or its position would no
    // longer fit.
    std::set<const StrStoreW *, StrStoreW::StrStoreW_Ptr_Less_NoCase> set;
    const StrStoreW same(u"A");
    EXPECT_TRUE(set.insert(&lower).second);
    EXPECT_FALSE(set.insert(&same).second);
}

TEST(StrStoreWSearch, ResultsIgnoreTheProcessLocale)
{
    // Turkish rules would fold I to dotless i.
    std::setlocale(LC_ALL, "tr_TR.UTF-8");
    EXPECT_EQ(StrStoreW::findNoCase(u"FILE", u"file"), 0);
    EXPECT_EQ(StrStoreW::findNoCaseA("FILE", "file"), 0);
    // The locale belongs to the whole process, so it is put back for the tests that follow. The
    // checks above do not end the test on failure, so this line is still reached.
    std::setlocale(LC_ALL, "C");
}

TEST(HashLookup3, PublishedVectors)
{
    // The second argument is the length in bytes, 30 here without the terminator, and the third is
    // the seed: changing it from 0 to 1 gives a different hash. These fixed values pin the
    // algorithm, so an edit that alters any result fails here even if the hash remains consistent
    // with itself.
    const char *four = "Four score and seven years ago";
    EXPECT_EQ(hashLookup3("", 0, 0), 0xdeadbeefu);
    EXPECT_EQ(hashLookup3("", 0, 0xdeadbeef), 0xbd5b7ddeu);
    EXPECT_EQ(hashLookup3(four, 30, 0), 0x17770551u);
    EXPECT_EQ(hashLookup3(four, 30, 1), 0xcd628161u);
}

TEST(HashLookup3, AlignmentAndLengthsAgree)
{
    // The same bytes at every offset hash alike, for each tail length.
    alignas(8) char buffer[64];
    const char *bytes = "0123456789abcdefghijklmnopqrstuvwxyz";
    // Lengths up to 25 pass through more than two of the 12-byte blocks that lookup3 works in, so
    // short tails occur with and without full blocks before them. At offset 3 the copy ends at
    // byte 28, well within the buffer.
    for (uint32_t length = 0; length <= 25; ++length) {
        std::memcpy(buffer, bytes, length);
        // Taken before the inner loop, which overwrites the start of the same buffer.
        const uint32_t aligned = hashLookup3(buffer, length, 7);
        for (int offset = 1; offset < 4; ++offset) {
            SCOPED_TRACE(std::to_string(length) + " at " + std::to_string(offset));
            std::memcpy(buffer + offset, bytes, length);
            EXPECT_EQ(hashLookup3(buffer + offset, length, 7), aligned);
        }
    }
    // A name's UTF-16 bytes: every byte counts.
    const char16_t *name = u"ab";
    // The length is in bytes, so 4 covers both units and 2 only the first.
    EXPECT_NE(hashLookup3(name, 4, 0), hashLookup3(name, 2, 0));
}
