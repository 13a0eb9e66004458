/*
 * Checks a string that carries the source locations of its characters, child strings and integers
 * along with its text. Locations are stored at a few indexes, and a lookup works out the others
 * from the nearest stored one, keeping the result after a long walk. Further tests cover reading
 * line by line and searching outside quotes, where each call goes on from the place the last one
 * reached. The rest deal with integer lists written as text, with deep copies, and with what
 * clearing removes.
 */
#include "foundation/strstoreexw.h"

#include "platform/utf.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A text whose lines start at the given indexes, with a location stored at each.
StrStoreExW linesWithLocations(const char16_t *text)
{
    StrStoreExW s;
    s.setString(text);
    int32_t line = 1;
    // The location of index 0 is kept as the start location, apart from the table getLocations()
    // returns.
    s.setLocation(0, SpecificLocationW(-1, line, 1));
    // The bound keeps a break at the very end from getting a location: in "ab\n" the index 3
    // equals the length, and no line starts there.
    for (uint32_t i = 0; i + 1 < s.getLength(); ++i) {
        if (s[i] == u'\n')
            s.setLocation(i + 1, SpecificLocationW(-1, ++line, 1));
    }
    return s;
}

// Takes the string by non-const reference because a lookup may store the location it worked out.
SpecificLocationW locationOf(StrStoreExW &s, uint32_t index, int kind)
{
    SpecificLocationW out;
    s.getLocation(out, index, kind);
    return out;
}

} // namespace

TEST(SpecificLocationW, AppendsLineAndColumn)
{
    StrStoreW out(u"at ");
    appendLocation(out, SpecificLocationW(4, 12, 7));
    EXPECT_EQ(out.view(), u"at 12:7");
    const SpecificLocationW original(1, 2, 3);
    // The clone is a new object that the caller has to delete, hence the unique_ptr.
    std::unique_ptr<SpecificLocationW> copy(SpecificLocationW::clone(&original));
    EXPECT_EQ(*copy, original);
}

TEST(StrStoreExW, PositionsDeriveFromTheNearestStoredLocation)
{
    StrStoreExW s;
    s.setString(std::u16string(400, u'x').c_str());
    // With no location stored, the lookup gives a default one rather than failing.
    EXPECT_EQ(locationOf(s, 10, StrStoreExW::kPosition), SpecificLocationW());

    s.setLocation(0, SpecificLocationW(-1, 3, 5));
    EXPECT_EQ(locationOf(s, 10, StrStoreExW::kPosition), SpecificLocationW(-1, 3, 15));
    EXPECT_EQ(s.getLocations(), nullptr); // a walk of 10 characters is not cached
    // A walk of 300 characters is long enough to be stored, at the index asked for. The lookup of
    // 310 can then start there: column 305 plus 10 is 315.
    EXPECT_EQ(locationOf(s, 300, StrStoreExW::kPosition), SpecificLocationW(-1, 3, 305));
    ASSERT_NE(s.getLocations(), nullptr);
    ASSERT_NE(s.getLocations()->getAt(300), nullptr);
    EXPECT_EQ(*s.getLocations()->getAt(300), SpecificLocationW(-1, 3, 305));
    EXPECT_EQ(locationOf(s, 310, StrStoreExW::kPosition), SpecificLocationW(-1, 3, 315));
    EXPECT_EQ(locationOf(s, 400, StrStoreExW::kPosition).column, 405); // index == length

    StrStoreExW noColumn;
    noColumn.setString(std::u16string(400, u'x').c_str());
    // A column of -1 means unknown. It is not counted up, so index 350 gives -1 too, and even this
    // long walk stores nothing.
    noColumn.setLocation(0, SpecificLocationW(-1, 3, -1));
    EXPECT_EQ(locationOf(noColumn, 350, StrStoreExW::kPosition), SpecificLocationW(-1, 3, -1));
    EXPECT_EQ(noColumn.getLocations(), nullptr);
}

TEST(StrStoreExW, IndexPastTheLengthThrowsNumbered)
{
    StrStoreExW s = linesWithLocations(u"abc");
    try {
        // The length itself, 3, would still be accepted as an index; 4 is the first one refused.
        // The whole message is compared, so its numbers, wording and order are fixed by this test.
        locationOf(s, 4, StrStoreExW::kPosition);
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(utf16ToUtf8(e.message()),
                  "20110411116: Exception: 9806043: StrStoreExW::getLocation(): (index<0) || "
                  "(index>=getLength()), string is abc, index is 4");
    }
}

TEST(StrStoreExW, SpansOfALine)
{
    StrStoreExW s = linesWithLocations(u"ab  \ncd\n  ef");
    struct Case
    {
        uint32_t index;
        int kind;
        SpecificLocationW expected;
    };
    // For these kinds the first field is a length. The breaks are at 4 and 7 and the text has 12
    // characters, so index 9 gives 12 - 9 = 3 at column 2. From index 8, two blanks are skipped,
    // which leaves the two characters of "ef" at column 3.
    const Case cases[] = {
        {0, StrStoreExW::kSpanToLineEnd, {5, 1, 1}}, // "ab  \n"
        {1, StrStoreExW::kSpanToLineEnd, {4, 1, 2}},
        {0, StrStoreExW::kSpanToLastNonBlank, {2, 1, 1}}, // "ab"
        {5, StrStoreExW::kSpanToLineEnd, {3, 2, 1}},      // "cd\n"
        {9, StrStoreExW::kSpanToLineEnd, {3, 3, 2}},      // the last line runs to the end
        {8, StrStoreExW::kFirstNonBlank, {2, 3, 3}},      // from "ef"
        {0, StrStoreExW::kSpanToTextEnd, {5, 1, 1}},      // more than one line: kind 2
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " kind " + std::to_string(c.kind));
        EXPECT_EQ(locationOf(s, c.index, c.kind), c.expected);
    }

    StrStoreExW one = linesWithLocations(u"hello");
    EXPECT_EQ(locationOf(one, 1, StrStoreExW::kSpanToTextEnd), SpecificLocationW(4, 1, 2));
    StrStoreExW single = linesWithLocations(u"h");
    EXPECT_EQ(locationOf(single, 0, StrStoreExW::kSpanToLineEnd), SpecificLocationW(1, 1, 1));
    StrStoreExW blanks = linesWithLocations(u"ab   ");
    // Only blanks follow index 3, so there is nothing to move on to and the column stays that of
    // the index itself, 1 + 3.
    EXPECT_EQ(locationOf(blanks, 3, StrStoreExW::kFirstNonBlank).column, 4);
}

TEST(StrStoreExW, ReadsLinesWithEachBreakKind)
{
    StrStoreExW s;
    s.setString(u"a\r\nb\rc\n");
    StrStoreW line;
    int kind = 0;
    // The kind is 1 for a carriage return, 2 for a line feed and 3 for the pair. The pair has to
    // count as one break, or an empty line would appear between a and b.
    const std::pair<const char16_t *, int> expected[] = {{u"a", 3}, {u"b", 1}, {u"c", 2}};
    for (const auto &[text, breakKind] : expected) {
        ASSERT_EQ(s.getLine(line, kind), 1);
        EXPECT_EQ(line.view(), text);
        EXPECT_EQ(kind, breakKind);
    }
    // The break at the end does not open a fourth, empty line. The call returns 0 and empties the
    // output.
    EXPECT_EQ(s.getLine(line, kind), 0);
    EXPECT_TRUE(line.isEmpty());

    StrStoreExW last;
    last.setString(u"x\ny");
    kind = 0;
    last.getLine(line, kind);
    // The first line has set the kind to 2; a value no break produces shows whether the next call
    // writes it.
    kind = 9;
    EXPECT_EQ(last.getLine(line, kind), 1);
    EXPECT_EQ(line.view(), u"y");
    EXPECT_EQ(kind, 9); // no break: the kind is not written
}

TEST(StrStoreExW, SkipsQuotedCharacters)
{
    StrStoreExW s;
    s.setString(u"a='x=1' b=\"y=2\" c=3");
    int state = 0;
    // The hits are at 1, 9 and 17. The equals signs at 4 and 12 stand inside single and double
    // quotes and are passed over.
    EXPECT_EQ(s.skipToCharOutsideQuotes(u'=', state), 1);
    EXPECT_EQ(s.skipToCharOutsideQuotes(u'=', state), 9);
    EXPECT_EQ(s.skipToCharOutsideQuotes(u'=', state), 17);
    EXPECT_EQ(s.skipToCharOutsideQuotes(u'=', state), -1);
    EXPECT_EQ(state, 0);

    StrStoreExW open;
    open.setString(u"a='b");
    // The state belongs to the caller, who has to set it back to 0 before starting on another
    // text.
    state = 0;
    EXPECT_EQ(open.skipToCharOutsideQuotes(u'=', state), 1);
    EXPECT_EQ(open.skipToCharOutsideQuotes(u'=', state), -1);
    EXPECT_EQ(state, StrStoreExW::kInSingleQuotes); // the open quote is kept for the next call
}

TEST(StrStoreExW, IntegerListText)
{
    IntStoreW values;
    values.append(4);
    values.append(-2);
    StrStoreExW s;
    // Set beforehand to show that setIntList() resets it to 0 along with replacing the text.
    s.setOwnerInteger(0, 7);
    EXPECT_TRUE(s.setIntList(values));
    EXPECT_EQ(s.view(), u"1,2,4,-2,");
    EXPECT_EQ(s.getOwnerInteger(0), 0);

    struct Case
    {
        const char16_t *text;
        int count;
    };
    // The text is a leading 1, the number of values, then the values, each followed by a comma. A
    // different first number, a count that does not match, a missing last comma or anything behind
    // it gives -1. Blanks before a number and a plus sign are accepted.
    const Case cases[] = {
        {u"1,2,4,-2,", 2}, {u"1,0,", 0},        {u"1, 1, +7,", 1},        {u"2,2,4,-2,", -1},
        {u"1,2,4,", -1},   {u"1,2,4,-2,x", -1}, {u"1,2,4,-2", -1},        {u"1,1,,", -1},
        {u"", -1},         {u"1,-1,", -1},      {u"1,1,99999999999,", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.text));
        StrStoreExW text;
        text.setString(c.text);
        IntStoreW out;
        // The old value must be gone afterwards, even when the text is refused.
        out.append(5);
        EXPECT_EQ(text.getIntList(out), c.count);
        EXPECT_EQ(out.getCount(), c.count < 0 ? 0u : uint32_t(c.count));
    }
    StrStoreExW text;
    text.setString(u"1,2,4,-2,");
    IntStoreW out;
    text.getIntList(out);
    EXPECT_TRUE(out.equals(values));
    text.setString(u"1,1,99999999999,");
    text.getIntList(out);
    // A number too large for 32 bits is held at the maximum instead of making the text invalid.
    EXPECT_EQ(out[0], INT32_MAX);
}

TEST(StrStoreExW, CopiesAreDeep)
{
    StrStoreExW source = linesWithLocations(u"ab\ncd");
    source.setChildString(2, StrStoreW(u"child"));
    source.childLocatedStrings().add(new StrStoreExW(linesWithLocations(u"x")));
    source.integers().append(9);
    source.setOwnerInteger(1, 11);
    source.setReadCursor(2);

    StrStoreExW copy(source, StrStoreW::kExactSize);
    EXPECT_EQ(copy.view(), u"ab\ncd");
    // Five characters and the terminator; kExactSize leaves no spare room.
    EXPECT_EQ(copy.getAllocated(), 6u);
    EXPECT_EQ(copy.getChildString(2)->view(), u"child");
    EXPECT_NE(copy.getChildString(2), source.getChildString(2));
    // Setting child 2 alone leaves the places before it empty, and they read as null.
    EXPECT_EQ(copy.getChildString(1), nullptr);
    EXPECT_EQ(copy.getChildLocatedStrings()->getAt(0)->view(), u"x");
    EXPECT_EQ((*copy.getIntegers())[0], 9);
    EXPECT_EQ(copy.getOwnerInteger(1), 11);
    EXPECT_EQ(copy.getReadCursor(), 2);
    EXPECT_EQ(locationOf(copy, 3, StrStoreExW::kSpanToLineEnd), SpecificLocationW(2, 2, 1));
    EXPECT_NE(copy.getStartLocation(), source.getStartLocation());

    StrStoreExW assigned = linesWithLocations(u"old");
    assigned.setChildString(0, StrStoreW(u"gone"));
    assigned = source;
    // Assignment replaces the children instead of merging them: child 0 existed only in the
    // target.
    EXPECT_EQ(assigned.getChildString(0), nullptr);
    EXPECT_EQ(assigned.getChildString(2)->view(), u"child");
    EXPECT_EQ(locationOf(assigned, 4, StrStoreExW::kPosition), SpecificLocationW(-1, 2, 2));

    // Assigning a text without locations drops them.
    StrStoreExW plain;
    plain.setString(u"plain");
    assigned = plain;
    EXPECT_EQ(assigned.getStartLocation(), nullptr);
    EXPECT_EQ(assigned.getLocations(), nullptr);
    EXPECT_EQ(assigned.getIntegers(), nullptr);
    EXPECT_EQ(locationOf(assigned, 1, StrStoreExW::kPosition), SpecificLocationW());
    assigned = source; // the kept start record is reused
    EXPECT_EQ(*assigned.getStartLocation(), *source.getStartLocation());
}

TEST(StrStoreExW, ClearDropsTextAndLocations)
{
    StrStoreExW s = linesWithLocations(u"ab\ncd");
    s.setChildString(0, StrStoreW(u"c"));
    s.integers().append(1);
    s.setReadCursor(3);
    s.clear(false);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(s.getStartLocation(), nullptr);
    EXPECT_EQ(s.getReadCursor(), 0);
    // clear(false) drops the text with its locations and read cursor, but leaves child strings and
    // integers in place.
    EXPECT_EQ(s.getChildString(0)->view(), u"c");
    EXPECT_EQ(s.getIntegers()->getCount(), 1u);
    s.clear(true);
    EXPECT_EQ(s.getChildString(0), nullptr);
    // The integer object itself stays after clear(true) and is only emptied, so the pointer is
    // still valid here.
    EXPECT_EQ(s.getIntegers()->getCount(), 0u);
}
