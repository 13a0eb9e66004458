/*
 * Runs the string's editing operations against tables of input and expected text, followed by
 * short sequences that reuse one object where its earlier state matters. Rows that edit a string
 * build a new one, so a failing row cannot spoil the next. Where an operation reports a count or
 * an index, that result is checked beside the text, and some sequences also check the capacity
 * left behind. Several calls take their source from the string being edited, because the old text
 * must survive until it has been copied.
 */
#include "foundation/strstorew.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The owning copy makes EXPECT_EQ compare contents; two char16_t pointers would only be compared
// by address. The length comes from the view, so a wrong stored length shows up as well.
std::u16string text(const StrStoreW &s)
{
    return std::u16string(s.view());
}

// Makes labels for SCOPED_TRACE. A unit outside ASCII becomes a question mark. The argument must
// not be a null pointer, since a string_view cannot be built from one; ReplaceAll therefore
// substitutes a marker for a null search text.
std::string ascii(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// The unit at index i is the digit i % 10, so an expected slice reveals its own position:
// digits(20).substr(3, 4) is "3456", and an offset that is wrong by one changes the text.
std::u16string digits(size_t n)
{
    std::u16string s(n, u'0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char16_t>(u'0' + i % 10);
    return s;
}

} // namespace

TEST(StrStoreWEdit, ReplaceAll)
{
    struct Case
    {
        const char16_t *in;
        const char16_t *find;
        const char16_t *with;
        bool caseSensitive;
        bool onlyFirst;
        int count;
        const char16_t *out;
    };
    // Matches are taken from the left without overlap: in "aaa" the search text "aa" uses up units
    // 0 and 1, the single "a" left over cannot match, and the result is "xa" with count 1. A null
    // replacement deletes just as an empty one does, while a null or empty search text matches
    // nothing and returns 0.
    const Case cases[] = {
        {u"aaa", u"a", u"b", false, false, 3, u"bbb"},
        {u"aaa", u"a", u"b", false, true, 1, u"baa"},
        {u"aaa", u"aa", u"x", false, false, 1, u"xa"},
        {u"aAa", u"a", u"bb", true, false, 2, u"bbAbb"},
        {u"aAa", u"A", u"", false, false, 3, u""},
        {u"abc", u"b", nullptr, false, false, 1, u"ac"},
        {u"abc", u"x", u"y", false, false, 0, u"abc"},
        {u"abc", u"", u"y", false, false, 0, u"abc"},
        {u"abc", nullptr, u"y", false, false, 0, u"abc"},
        {u"", u"a", u"y", false, false, 0, u""},
        {u"abab", u"ab", u"abab", false, false, 2, u"abababab"}, // replaced text is not rescanned
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(ascii(c.in) + " / " + ascii(c.find ? c.find : u"(null)"));
        StrStoreW s(c.in);
        EXPECT_EQ(s.replaceAll(c.find, c.with, c.caseSensitive, c.onlyFirst), c.count);
        EXPECT_EQ(text(s), c.out);
    }

    // The replacement points into the buffer being rewritten, so both insertions must use the text
    // as it was before the call. Five units lose two and gain twice five, which gives 13.
    StrStoreW s(u"x-y-x");
    EXPECT_EQ(s.replaceAll(u"x", s.getString(), true, false), 2); // replacement from itself
    EXPECT_EQ(text(s), u"x-y-x-y-x-y-x");

    // A replacement that changes the length leaves a buffer fitted to the result: "abXef" has 5
    // units and a terminator, so 6 remain rather than the 32 that a short string starts with.
    StrStoreW capacity(u"abcdef");
    capacity.replaceAll(u"cd", u"X", true, false);
    EXPECT_EQ(capacity.getAllocated(), 6u); // 6 + 1 - 2 + 1
}

TEST(StrStoreWEdit, ReplaceFromAndLast)
{
    struct Case
    {
        int from;
        bool onlyFirst;
        int count;
        const char16_t *out;
    };
    // In "a.a.a" the matches sit at 0, 2 and 4. Starting at 1 skips the first, starting at 5 (the
    // length) or beyond finds nothing, and a negative start counts as 0.
    const Case cases[] = {
        {0, false, 3, u"Z.Z.Z"}, {1, false, 2, u"a.Z.Z"}, {1, true, 1, u"a.Z.a"},
        {5, false, 0, u"a.a.a"}, {9, false, 0, u"a.a.a"}, {-2, false, 3, u"Z.Z.Z"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from);
        StrStoreW s(u"a.a.a");
        // The count of 1 limits the replacement to "Z"; a "q" in the result would mean that the
        // count was ignored. The upper-case search text matches because the case-sensitive
        // argument is false.
        EXPECT_EQ(s.replaceAllFrom(StrStoreW(u"A"), u"Zq", 1, false, c.from, c.onlyFirst), c.count);
        EXPECT_EQ(text(s), c.out);
    }

    // replaceLast ignores case, so "X" hits the "x" at index 3 and leaves the one at 1 alone. The
    // later calls work on the text this one leaves.
    StrStoreW last(u"axbxc");
    EXPECT_EQ(last.replaceLast(u"X", u"[]"), 1);
    EXPECT_EQ(text(last), u"axb[]c");
    EXPECT_EQ(last.replaceLast(u"q", u"z"), 0);
    // An empty or null search text is reported as -1, apart from the 0 for a text that was not
    // found. A null replacement is valid and deletes the match.
    EXPECT_EQ(last.replaceLast(u"", u"z"), -1);
    EXPECT_EQ(last.replaceLast(nullptr, u"z"), -1);
    EXPECT_EQ(last.replaceLast(u"B", nullptr), 1);
    EXPECT_EQ(text(last), u"ax[]c");
    StrStoreW empty;
    EXPECT_EQ(empty.replaceLast(u"a", u"b"), 0);

    StrStoreW chars(u"a-b-c");
    EXPECT_EQ(chars.replaceChar(u'-', u'+'), 2);
    EXPECT_EQ(text(chars), u"a+b+c");
    EXPECT_EQ(chars.replaceChar(u'+', 0), 0); // would cut the text short
    EXPECT_EQ(text(chars), u"a+b+c");
}

// A caller must use the returned pointer and not assume that the result is in the destination.
// Without a quote, or for null, the input pointer itself comes back and the destination is not
// written. Otherwise the doubled text goes into the destination and the pointer refers to its
// buffer.
TEST(StrStoreWEdit, DoubleQuotes)
{
    StrStoreW destination(u"untouched");
    const char16_t *plain = u"no quotes";
    EXPECT_EQ(StrStoreW::doubleQuotes(destination, plain), plain);
    EXPECT_EQ(StrStoreW::doubleQuotes(destination, nullptr), nullptr);
    EXPECT_EQ(text(destination), u"untouched");
    const char16_t *result = StrStoreW::doubleQuotes(destination, u"say \"hi\"");
    EXPECT_EQ(result, destination.getString());
    EXPECT_EQ(text(destination), u"say \"\"hi\"\"");
}

TEST(StrStoreWEdit, Trim)
{
    struct Case
    {
        const char16_t *in;
        const char16_t *both;
        const char16_t *start;
        const char16_t *asciiBoth;
        const char16_t *right;
    };
    // White space inside the text survives. U+3000 is removed at the start by the general trim but
    // not by the ASCII one, and U+00A0 stays in all four variants, so the last row keeps its
    // trailing unit everywhere.
    const Case cases[] = {
        {u"  a b \t", u"a b", u"a b \t", u"a b", u"  a b"},
        {u"   ", u"", u"", u"", u""},
        {u"", u"", u"", u"", u""},
        {u"\va\v", u"a", u"a\v", u"\va\v", u"\va"}, // VT is white space, not ASCII white space
        {u"\u3000x\u00a0", u"x\u00a0", u"x\u00a0", u"\u3000x\u00a0", u"\u3000x\u00a0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(ascii(c.in));
        // Trimming edits in place, so the four variants need their own copies of the input.
        StrStoreW both(c.in), start(c.in), asciiBoth(c.in), right(c.in);
        both.trim(StrStoreW::kTrimBoth);
        start.trim(StrStoreW::kTrimStart);
        asciiBoth.trimAsciiWhitespace(StrStoreW::kTrimBoth);
        right.trimRight();
        EXPECT_EQ(text(both), c.both);
        EXPECT_EQ(text(start), c.start);
        EXPECT_EQ(text(asciiBoth), c.asciiBoth);
        EXPECT_EQ(text(right), c.right);
    }

    StrStoreW moved(u"  abc");
    moved.trim(0);
    EXPECT_EQ(moved.getAllocated(), 4u); // removing at the start gives an exact buffer
    // With white space only at the end, the 32-unit buffer is kept, in contrast to the case above.
    StrStoreW kept(u"abc  ");
    kept.trim(0);
    EXPECT_EQ(kept.getAllocated(), 32u);
    // The final VT is not ASCII white space and stops the trim at once, which protects the CR LF
    // before it. Without the VT, the same call removes the line break and the space.
    StrStoreW asciiRight(u"a \r\n\v");
    asciiRight.trimRightAsciiWhitespace();
    EXPECT_EQ(text(asciiRight), u"a \r\n\v");
    asciiRight.setString(u"a \r\n");
    asciiRight.trimRightAsciiWhitespace();
    EXPECT_EQ(text(asciiRight), u"a");
}

TEST(StrStoreWEdit, Unquote)
{
    struct Case
    {
        const char16_t *in;
        bool changed;
        const char16_t *out;
    };
    // The text must begin with a quote and have a second one. What lies between them is kept and
    // the remainder is dropped, so `"abc" rest` becomes "abc". If either quote is missing, nothing
    // changes and the result is false.
    const Case cases[] = {
        {u"\"abc\" rest", true, u"abc"}, {u"\"\"", true, u""}, {u"\"open", false, u"\"open"},
        {u"a\"b\"", false, u"a\"b\""},   {u"", false, u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(ascii(c.in));
        StrStoreW s(c.in);
        EXPECT_EQ(s.unquote(), c.changed);
        EXPECT_EQ(text(s), c.out);
    }
}

TEST(StrStoreWEdit, Filters)
{
    // TAB, CR, LF and the soft hyphen U+00AD go, while the plain space counts as printable.
    StrStoreW printable(u"a\tb\r\nc d\u00ad");
    printable.removeNonPrintable();
    EXPECT_EQ(text(printable), u"abc d");

    // Letters beyond ASCII are kept, both Latin and Cyrillic; spaces, digits and punctuation are
    // dropped.
    StrStoreW letters(u"Gr\u00fc\u00df 42 \u0161-\u0416!");
    letters.keepLetters();
    EXPECT_EQ(text(letters), u"Gr\u00fc\u00df\u0161\u0416");
    StrStoreW lettersAndDigits(u"a1-\u00d72_");
    lettersAndDigits.keepLettersAndDigits();
    EXPECT_EQ(text(lettersAndDigits), u"a1\u00d72"); // U+00D7 lies in the kept block
}

TEST(StrStoreWEdit, StripTags)
{
    struct Case
    {
        const char16_t *in;
        int tags;
        const char16_t *out;
    };
    // A ">" inside a quoted attribute value does not close the tag. A "<" that is never closed
    // swallows the remainder and still counts as one tag, so "a < b" becomes "a ". A lone ">" is
    // ordinary text. Opening and closing tags count separately.
    const Case cases[] = {
        {u"<p class=\"a>b\">text</p>", 2, u"text"},
        {u"a<b title='x>y'>c", 1, u"ac"},
        {u"a < b", 1, u"a "},
        {u"x > y", 0, u"x > y"},
        {u"<br><br/>", 2, u""},
        {u"plain", 0, u"plain"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(ascii(c.in));
        StrStoreW s(c.in);
        EXPECT_EQ(s.stripTags(), c.tags);
        EXPECT_EQ(text(s), c.out);
    }
}

TEST(StrStoreWEdit, CollapseWhitespace)
{
    struct Case
    {
        const char16_t *in;
        uint32_t flags;
        const char16_t *out;
    };
    // Flag 1 leaves white space between quotes alone, and an unclosed quote protects everything up
    // to the end. Flag 2 removes white space instead of reducing a run to one space. With both, "a
    // 'b  c' d" loses its outer spaces only. With 0 the ends are not trimmed: one space remains on
    // either side.
    const Case cases[] = {
        {u"  a \t\r\n b  ", 0, u" a b "},
        {u"  a \t b  ", 2, u"ab"},
        {u"a  'x   y'  \"p  q\"", 1, u"a 'x   y' \"p  q\""},
        {u"a  'x   y", 1, u"a 'x   y"},
        {u"a  'x   y'", 0, u"a 'x y'"},
        {u"a 'b  c' d", 3, u"a'b  c'd"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(ascii(c.in) + " / " + std::to_string(c.flags));
        StrStoreW s(c.in);
        s.collapseWhitespace(c.flags);
        EXPECT_EQ(text(s), c.out);
    }
}

TEST(StrStoreWEdit, Case)
{
    std::u16string lower = u"Hello \u00c4BC 1";
    EXPECT_EQ(StrStoreW::toLower(lower.data()), 4);
    EXPECT_EQ(lower, u"hello \u00e4bc 1");
    std::u16string upper = u"Hello stra\u00dfe";
    // The 10 matches the lower-case letters, four in the first word and six in the second, so the
    // sharp s is counted although it stays as it is.
    EXPECT_EQ(StrStoreW::toUpper(upper.data()), 10);
    EXPECT_EQ(upper, u"HELLO STRA\u00dfE"); // sharp s has no one-unit upper case
    EXPECT_EQ(StrStoreW::toLower(nullptr), 0);

    StrStoreW swapped(u"aB1\u00e4");
    EXPECT_EQ(swapped.swapCase(), 3);
    EXPECT_EQ(text(swapped), u"Ab1\u00c4");

    // A word starts after a space or TAB but not after a hyphen, and the remainder of it is
    // lowered. "3rd" starts with a digit, so its letters stay small.
    std::u16string words = u"hELLO wORLD\t3rd mIX-up";
    StrStoreW::capitalizeWords(words.data());
    EXPECT_EQ(words, u"Hello World\t3rd Mix-up");
    StrStoreW::capitalizeWords(nullptr);
}

TEST(StrStoreWEdit, CutAndRemove)
{
    // The returned index is also the new length: the first "=" is at 3, so "key" remains. When the
    // character is absent, -1 comes back and the text is kept.
    StrStoreW cut(u"key=value=x");
    EXPECT_EQ(cut.cutAtChar(u'='), 3);
    EXPECT_EQ(text(cut), u"key");
    EXPECT_EQ(cut.cutAtChar(u'='), -1);
    EXPECT_EQ(text(cut), u"key");

    StrStoreW slash(u"dir/");
    EXPECT_EQ(slash.removeLastCharIf(u'/'), 1);
    EXPECT_EQ(slash.removeLastCharIf(u'/'), 0);
    EXPECT_EQ(text(slash), u"dir");
    EXPECT_EQ(StrStoreW().removeLastCharIf(u'/'), 0);

    struct Case
    {
        const char16_t *in;
        int n;
        uint32_t flags;
        int result;
        const char16_t *out;
    };
    // Flag 1 removes n units at the end and flag 4 at the start; the result is the number removed,
    // so n = 9 on six units gives 6, and zero or negative n gives 0. Flag 2 ignores n and strips a
    // leading run of spaces and bars, but leaves a text made only of those. In the last row flag 2
    // is set beside flag 1, and nothing is cut from the end.
    const Case cases[] = {
        {u"abcdef", 2, 1, 2, u"abcd"},   {u"abcdef", 2, 4, 2, u"cdef"},
        {u"abcdef", 6, 4, 6, u""},       {u"abcdef", 9, 1, 6, u""},
        {u"abcdef", 0, 1, 0, u"abcdef"}, {u"abcdef", -1, 4, 0, u"abcdef"},
        {u"abcdef", 2, 0, 0, u"abcdef"}, {u" | |x y", 0, 2, 4, u"x y"},
        {u" || ", 0, 2, 0, u" || "},     {u"x |", 3, 2 | 1, 0, u"x |"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(ascii(c.in) + " " + std::to_string(c.n) + " " + std::to_string(c.flags));
        StrStoreW s(c.in);
        EXPECT_EQ(s.removeFromEnds(c.n, c.flags), c.result);
        EXPECT_EQ(text(s), c.out);
    }

    StrStoreW name(u"index.HTML");
    EXPECT_EQ(name.removeSuffixNoCaseN(u".html", 4), 0); // the suffix is longer than n
    // ".htm" occurs in the name but not at its very end, so nothing is removed.
    EXPECT_EQ(name.removeSuffixNoCase(u".htm"), 0);
    EXPECT_EQ(name.removeSuffixNoCase(u".html"), 5);
    EXPECT_EQ(text(name), u"index");
    EXPECT_EQ(name.removeSuffixStoreNoCase(StrStoreW(u"INDEX")), 5);
    EXPECT_EQ(text(name), u"");
    EXPECT_EQ(name.removeSuffixNoCase(nullptr), 0);
}

TEST(StrStoreWEdit, Ranges)
{
    const char16_t *source = u"0123456789";
    struct Case
    {
        int start;
        int end;
        const char16_t *out;
    };
    // The end is inclusive: 2 to 4 gives three units, 4 to 4 gives one, and an end before the
    // start gives an empty text.
    const Case cases[] = {{2, 4, u"234"}, {4, 4, u"4"}, {4, 3, u""}, {8, 20, u"89"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
        StrStoreW s(u"old");
        // setRange takes raw pointers and the source has ten digits, so the row ending at 20 would
        // form a pointer outside the array. setFromRange takes indexes and cuts the end to the
        // length, giving "89".
        if (c.end < 10) {
            s.setRange(source + c.start, source + c.end);
            EXPECT_EQ(text(s), c.out);
        }
        StrStoreW fromStore(u"old");
        fromStore.setFromRange(StrStoreW(source), c.start, c.end);
        EXPECT_EQ(text(fromStore), c.out);
    }
    StrStoreW s(u"old");
    s.setRange(nullptr, source);
    EXPECT_EQ(text(s), u"");
    // A zero inside the range ends the text early, so the "c" after it is not taken.
    const char16_t withZero[] = {u'a', u'b', 0, u'c', 0};
    s.setRange(withZero, withZero + 3);
    EXPECT_EQ(text(s), u"ab");

    // Source and destination are the same object, and an end of -1 means up to the end of the
    // text. The next call takes its pointers from the shortened text, where units 1 and 2 are
    // "or".
    StrStoreW self(u"hello world");
    self.setFromRange(self, 6, -1);
    EXPECT_EQ(text(self), u"world");
    self.setRange(self.getString() + 1, self.getString() + 2);
    EXPECT_EQ(text(self), u"or");

    StrStoreW big(0, size_t(4000));
    big.setRange(source, source + 9);
    EXPECT_EQ(big.getAllocated(), 1024u); // a short range gives a large buffer back
    StrStoreW bigSelf(0, size_t(4000));
    bigSelf.setString(u"abcdef");
    bigSelf.setRange(bigSelf.getString() + 1, bigSelf.getString() + 3);
    EXPECT_EQ(text(bigSelf), u"bcd");

    StrStoreW bytes;
    // The byte 0xE9 at index 3 becomes U+00E9 and is included as the range end. A null end further
    // down means up to the terminator, and a null start empties the string.
    const char *ansi = "caf\xe9 au lait";
    bytes.setRangeA(ansi, ansi + 3);
    EXPECT_EQ(text(bytes), u"caf\u00e9");
    bytes.setRangeA(ansi + 5, nullptr);
    EXPECT_EQ(text(bytes), u"au lait");
    bytes.setRangeA(nullptr, nullptr);
    EXPECT_EQ(text(bytes), u"");
}

TEST(StrStoreWEdit, Mid)
{
    const std::u16string twenty = digits(20);
    struct Case
    {
        int start;
        int count;
        std::u16string out;
    };
    // A negative start uses up part of the count: -5 with 10 covers -5 to 4, which leaves the
    // first five units, and -15 with 10 ends before the text begins. A negative count means
    // everything to the end.
    const Case cases[] = {
        {-5, 10, twenty.substr(0, 5)},
        {-15, 10, u""},
        {-5, -1, twenty},
        {3, 4, u"3456"},
        {18, 10, u"89"},
        {20, 1, u""},
        {25, 1, u""},
        {5, 0, u""},
        {17, -7, u"789"},
    };
    const StrStoreW s(twenty.c_str());
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.count));
        // The old content proves that an empty result really clears the destination.
        StrStoreW out(u"old");
        s.mid(out, c.start, c.count, StrStoreW::kMidAsIs);
        EXPECT_EQ(text(out), c.out);
    }

    const StrStoreW lines(u"a\r\nb\rc\nd\n\re");
    StrStoreW out;
    lines.mid(out, 0, -1, StrStoreW::kMidDropLineBreaks);
    EXPECT_EQ(text(out), u"abcde");
    // CR LF becomes one space, but LF CR is two separate breaks and becomes two.
    lines.mid(out, 0, -1, StrStoreW::kMidLineBreaksToSpace);
    EXPECT_EQ(text(out), u"a b c d  e");
    StrStoreW self(u"abcdef");
    self.mid(self, 2, 3, 0);
    EXPECT_EQ(text(self), u"cde");

    StrStoreW printable;
    StrStoreW(u"ab\tc\nd").copyRangePrintable(printable, 1, 4);
    EXPECT_EQ(text(printable), u"bc");
}

TEST(StrStoreWEdit, ContextExcerpt)
{
    const std::u16string hundred = digits(100);
    StrStoreW out;
    // Position 50 with length 3 marks "012". Up to 40 units of context are taken on either side,
    // here 10 to 49 and 53 to 92.
    StrStoreW(hundred.c_str()).getContextExcerpt(out, 50, 3);
    EXPECT_EQ(text(out), hundred.substr(10, 40) + u" [[[ 012 ]]] " + hundred.substr(53, 40));
    // The span starts at index 3, so it holds the LF and "c" while the CR falls into the context
    // before it. Less than 40 units exist on both sides, so the context is simply shorter.
    StrStoreW(u"ab\r\ncd\tef").getContextExcerpt(out, 3, 2);
    // A CR LF split by the span turns into two spaces; the TAB is dropped.
    EXPECT_EQ(text(out), u"ab  [[[  c ]]] def");
}

TEST(StrStoreWEdit, ShortenWithEllipsis)
{
    const std::u16string hundred = digits(100);
    struct Case
    {
        int n;
        std::u16string out;
    };
    // The sign picks the side that is kept and the magnitude is the total length including the
    // dots: 80 is 77 digits plus 3, -60 is 3 plus the last 57. Up to a magnitude of 3 there is no
    // room for dots, so plain digits remain. The last value is the smallest int, whose negation
    // does not fit in an int.
    const Case cases[] = {
        {80, hundred.substr(0, 77) + u"..."},
        {-60, u"..." + hundred.substr(43)},
        {3, u"012"},
        {0, u""},
        {-3, u"789"},
        {-4, u"...9"},
        {100, hundred},
        {-100, hundred},
        {-2147483647 - 1, hundred},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.n);
        StrStoreW s(hundred.c_str());
        s.shortenWithEllipsis(c.n);
        EXPECT_EQ(text(s), c.out);
    }
}

TEST(StrStoreWEdit, CountWords)
{
    // Words are runs between white space, so leading and trailing blanks add nothing.
    EXPECT_EQ(StrStoreW::countWords(u"  one two\tthree\r\n"), 3);
    EXPECT_EQ(StrStoreW::countWords(u"one"), 1);
    EXPECT_EQ(StrStoreW::countWords(u"   "), 0);
    EXPECT_EQ(StrStoreW::countWords(nullptr), 0);
}

TEST(StrStoreWEdit, NextToken)
{
    struct Case
    {
        const char16_t *in;
        int result;
        int start; // index of *position afterwards
        int end;   // index of *end, -1 for null
        int next;  // index of *next, -1 for null
    };
    // The result is 0 for a plain word, 1 for a quoted one, 2 for a quote left open and -1 when no
    // token is left. For a quoted token the start is past the opening quote, the end is its last
    // unit and next is behind the closing quote: 2, 10 and 12 in the third row. For empty quotes,
    // start and end both sit on the closing quote.
    const Case cases[] = {
        {u"  word rest", 0, 2, 5, 6}, {u"word", 0, 0, 3, 4}, {u" \"two words\" x", 1, 2, 10, 12},
        {u"'single'", 1, 1, 6, 8},    {u"\"ab", 2, 1, 2, 3}, {u"\"\" x", 1, 1, 1, 1},
        {u"   ", -1, 3, -1, -1},      {u"", -1, 0, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(ascii(c.in));
        const char16_t *position = c.in;
        // Both outputs begin non-null, so a null afterwards must have been written by the call.
        const char16_t *end = c.in;
        const char16_t *next = c.in;
        EXPECT_EQ(StrStoreW::nextToken(&position, &end, &next), c.result);
        EXPECT_EQ(position - c.in, c.start);
        EXPECT_EQ(end ? end - c.in : -1, c.end);
        EXPECT_EQ(next ? next - c.in : -1, c.next);
    }
    const char16_t *nothing = nullptr;
    EXPECT_EQ(StrStoreW::nextToken(&nothing, nullptr, nullptr), -1);
}

TEST(StrStoreWEdit, TakeFirstToken)
{
    struct Case
    {
        const char16_t *in;
        uint32_t flags;
        const char16_t *token;
        const char16_t *rest;
    };
    // Flag 1 removes the token from the source, flag 2 lets a quoted part contain spaces and flag
    // 4 drops the quotes. A closing quote ends the token even with text right behind it, and a TAB
    // ends it even between quotes. The rest keeps the space before it but loses trailing ones.
    const Case cases[] = {
        {u"  first second  ", 1, u"first", u" second"},
        {u"first second", 0, u"first", u"first second"},
        {u"\"a b\" c", 1, u"\"a", u" b\" c"},
        {u"\"a b\" c", 1 | 2, u"\"a b\"", u" c"},
        {u"\"a b\" c", 1 | 2 | 4, u"a b", u" c"},
        {u"x\"a b\"y z", 1 | 2, u"x\"a b\"", u"y z"},
        {u"\"a\tb\" c", 1 | 2, u"\"a", u"\tb\" c"},
        {u"only", 1, u"only", u""},
        {u"   ", 1, u"", u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(ascii(c.in) + " / " + std::to_string(c.flags));
        StrStoreW destination(u"old");
        StrStoreW source(c.in);
        StrStoreW::takeFirstToken(destination, source, c.flags);
        EXPECT_EQ(text(destination), c.token);
        EXPECT_EQ(text(source), c.rest);
    }
}
