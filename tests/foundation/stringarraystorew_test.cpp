/*
 * Checks the string list in memory: adding with its duplicate rules, lookups, splitting, joining,
 * attached integers, and the text form an entry takes in the registry. Many tests walk a table of
 * inputs and flags, build a fresh list for each row and compare the whole list joined with bars,
 * so that order, count and spelling are checked at once. The tables pass flags as plain numbers,
 * and rows that differ in one bit show what that bit changes. The registry form is checked in both
 * directions, from entry to text and back.
 */
#include "foundation/stringarraystorew.h"

#include "platform/utf.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using List = StringArrayStoreW;

// Appends the texts in order, with no duplicate handling, so lists with repeated entries can be
// built. Without kAllowEmpty an empty text would be refused and the later entries would move up.
void fill(List &list, std::initializer_list<const char16_t *> texts)
{
    for (const char16_t *text : texts)
        list.addStringEx2(text, List::kPtrText, nullptr, List::kAppend | List::kAllowEmpty);
}

// Empty entries show up as adjacent bars, but an empty list and a list of one empty entry both
// give an empty text. Tests that care about the difference check the count.
std::u16string joined(const List &list)
{
    StrStoreW out;
    list.join(out, u'|');
    return std::u16string(out.view());
}

std::string utf8(std::u16string_view text)
{
    return utf16ToUtf8(text);
}

} // namespace

TEST(StringArrayStoreW, MostRecentlyUsedInsertRemovesEquals)
{
    struct Case
    {
        const char16_t *text;
        int flags;
        std::u16string expected;
        int index;
    };
    // Bit 0x01 inserts at the front and 0x20 at the end, 0x02 removes equal entries, 0x04 makes
    // the comparison case-sensitive and 0x400 trims the text first. So "b" with 0x03 removes B and
    // goes to the front, while 0x07 leaves B alone.
    const Case cases[] = {
        {u"b", 0x03, u"b|a|c", 0},   {u"b", 0x07, u"b|a|B|c", 0},
        {u"b", 0x22, u"a|c|b", 2},   // appended; the removed B stood before it
        {u"b", 0x26, u"a|B|c|b", 3}, // case-sensitive: B stays
        {u"B", 0x20, u"a|B|c|B", 3}, {u"  d ", 0x401, u"d|a|B|c", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf8(c.text) + " flags " + std::to_string(c.flags));
        List list;
        fill(list, {u"a", u"B", u"c"});
        // A value the call cannot return, so an index that was never written would be noticed.
        int index = -7;
        EXPECT_EQ(list.addStringEx2(c.text, List::kPtrText, &index, c.flags), 1);
        EXPECT_EQ(joined(list), c.expected);
        // The index is the position after the removal: with 0x22, B leaves index 1 and the new b
        // ends up at 2, not 3.
        EXPECT_EQ(index, c.index);
    }
}

TEST(StringArrayStoreW, FileFilterKeepsTheStoredSpelling)
{
    List list;
    fill(list, {u"HTML Files (*.htm)", u"Text Files (*.txt)"});
    StrStoreW filter(u"Text Files (*.txt;*.log)");
    int index = -1;
    // The second argument tells the call what the pointer refers to, so a StrStoreW needs
    // kPtrStore where a literal takes kPtrText. The two filters differ in their patterns but count
    // as the same entry: the stored one moves to the front and keeps its own text.
    EXPECT_EQ(list.addStringEx2(&filter, List::kPtrStore, &index, 0x1B), 1);
    EXPECT_EQ(joined(list), u"Text Files (*.txt)|HTML Files (*.htm)");
    EXPECT_EQ(index, 0);
}

TEST(StringArrayStoreW, EmptyDuplicateAndRefusedTexts)
{
    struct Case
    {
        const char16_t *text;
        int flags;
        int result;
        std::u16string expected;
    };
    // An empty text is refused with 0, reported as 1 but not added under 0x100, and really added
    // under 0x200. Trimming comes before that check, so three blanks with 0x420 are refused too.
    // Bit 0x80 refuses a text that is already there: "A" equals "a" with 0xA0, but not with the
    // case-sensitive 0xA4.
    const Case cases[] = {
        {u"", 0x103, 1, u"a|b"},    {u"", 0x03, 0, u"a|b"},  {u"", 0x220, 1, u"a|b|"},
        {u"   ", 0x420, 0, u"a|b"}, {u"A", 0xA0, 0, u"a|b"}, {u"A", 0xA4, 1, u"a|b|A"},
        {u"c", 0xA0, 1, u"a|b|c"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf8(c.text) + " flags " + std::to_string(c.flags));
        List list;
        fill(list, {u"a", u"b"});
        EXPECT_EQ(list.addStringEx2(c.text, List::kPtrText, nullptr, c.flags), c.result);
        EXPECT_EQ(joined(list), c.expected);
    }
    List list;
    int index = 5;
    // A null text is refused without an exception, and the index is still written, as -1.
    EXPECT_EQ(list.addStringEx2(nullptr, List::kPtrText, &index, 0), 0);
    EXPECT_EQ(index, -1);
    try {
        list.addStringEx2(u"x", 3, nullptr, 0);
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), u"StringArrayStoreW::addStringEx2(): bad ptrtype");
    }
}

TEST(StringArrayStoreW, MaximumCountCutsTheEnd)
{
    List list;
    list.setMaximumCount(3);
    // Each insert at the front pushes the oldest entry towards the end. With d the list would have
    // four entries, so a is cut off.
    for (const char16_t *text : {u"a", u"b", u"c", u"d"})
        EXPECT_EQ(list.addStringEx2(text, List::kPtrText, nullptr, 0x03), 1);
    EXPECT_EQ(joined(list), u"d|c|b");
    int index = 0;
    list.addStringEx2(u"e", List::kPtrText, &index, 0x20);
    EXPECT_EQ(joined(list), u"d|c|b");
    EXPECT_EQ(index, -1); // cut off again at once
    // Bit 0x40 leaves out the cut, so the list may hold four entries in spite of its maximum of
    // three.
    list.addStringEx2(u"e", List::kPtrText, nullptr, 0x60);
    EXPECT_EQ(joined(list), u"d|c|b|e");

    List none;
    none.setMaximumCount(0);
    // The call returns 1 although the entry is cut off at once, so the result does not prove that
    // the text is in the list.
    EXPECT_EQ(none.addStringEx2(u"a", List::kPtrText, nullptr, 0x03), 1);
    EXPECT_EQ(none.getInArray(), 0u);
}

TEST(StringArrayStoreW, JoinsAsEnglishSentence)
{
    struct Case
    {
        std::vector<const char16_t *> entries;
        int flags;
        std::u16string expected;
    };
    // Bit 0x01 drops the quotes, 0x02 skips the first entry, 0x04 joins the last entry with "and"
    // and 0x10 with "or"; when both are set, "and" wins. With 0x20 an entry that contains a blank
    // is quoted and one without is not. The comma before the last word appears from three entries
    // on.
    const Case cases[] = {
        {{u"a", u"b", u"c"}, 5, u"a, b, and c"},
        {{u"a", u"b"}, 5, u"a and b"},
        {{u"a"}, 5, u"a"},
        {{}, 5, u""},
        {{u"a", u"b", u"c"}, 0, u"\"a\", \"b\", \"c\""},
        {{u"x", u"y"}, 4, u"\"x\" and \"y\""},
        {{u"x", u"y", u"z"}, 0x11, u"x, y, or z"},
        {{u"x", u"y", u"z"}, 0x15, u"x, y, and z"},
        {{u"skip", u"x", u"y"}, 7, u"x and y"},
        {{u"skip", u"x"}, 7, u"x"},
        {{u"a b", u"c"}, 0x24, u"\"a b\" and c"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.flags));
        List list;
        for (const char16_t *e : c.entries)
            list.addStringEx2(e, List::kPtrText, nullptr, List::kAppend);
        // The old text must vanish in the first call, because bit 0x08, which appends, is not set
        // there.
        StrStoreW out(u"old");
        list.joinAsSentence(out, c.flags);
        EXPECT_EQ(out.view(), c.expected);
        out.setString(u"Use ");
        list.joinAsSentence(out, c.flags | 8);
        EXPECT_EQ(out.view(), u"Use " + c.expected);
    }
}

TEST(StringArrayStoreW, JoinKeepsEmptyEntries)
{
    List list;
    fill(list, {u"a", u"", u"c"});
    StrStoreW out;
    list.join(out, u',');
    EXPECT_EQ(out.view(), u"a,,c");
    // A zero separator puts nothing between the entries, so the empty one leaves no trace.
    list.join(out, 0);
    EXPECT_EQ(out.view(), u"ac");
}

TEST(StringArrayStoreW, Lookups)
{
    List list;
    fill(list, {u"Alpha", u"beta", u"ALPHA", u"*.log", u"tmp*"});
    EXPECT_EQ(list.countMatchesNoCase(u"alpha"), 2);
    EXPECT_EQ(list.countMatchesNoCase(nullptr), 0);

    struct Case
    {
        const char16_t *text;
        int flags;
        int result;
    };
    // Without bit 0x04 the result is 1 or 0. With it, the result is the index of the first match
    // or -1, so 0 then means found at the front. Bit 0x01 compares case-sensitively, and 0x02
    // looks for an entry anywhere inside the text instead of comparing the whole.
    const Case cases[] = {
        {u"alpha", 0, 1},        {u"alpha", 1, 0},        {u"ALPHA", 5, 2},
        {u"alpha", 4, 0},        {u"gamma", 4, -1},       {u"my beta text", 2, 1},
        {u"my BETA text", 3, 0}, {u"my BETA text", 6, 1}, {u"alph", 0, 0},
        {nullptr, 4, -1},        {nullptr, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf8(c.text ? c.text : u"null") + " flags " + std::to_string(c.flags));
        EXPECT_EQ(list.contains(c.text, c.flags), c.result);
        // The rows with a null text can only be checked through contains().
        if (c.text) {
            EXPECT_EQ(list.containsStore(StrStoreW(c.text), c.flags), c.result);
        }
    }

    // This search is case-sensitive: it passes over Alpha at index 0 and returns the list's own
    // entry, not a copy.
    EXPECT_EQ(list.findString(u"ALPHA"), list.entry(2));
    EXPECT_EQ(list.findString(u"alpha"), nullptr);

    int index = -1;
    // The entries are the patterns and the argument is the text. "server.LOG" fits "*.log" because
    // case does not count.
    EXPECT_TRUE(list.findWildcardMatch(StrStoreW(u"server.LOG"), &index));
    EXPECT_EQ(index, 3);
    EXPECT_TRUE(list.findWildcardMatch(StrStoreW(u"TMP1"), &index));
    EXPECT_EQ(index, 4);
    EXPECT_TRUE(list.findWildcardMatch(StrStoreW(u"the beta"), &index)); // no star: anywhere
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(list.findWildcardMatch(StrStoreW(u"gamma"), &index));
    EXPECT_FALSE(List().findWildcardMatch(StrStoreW(u"x"), &index));
}

TEST(StringArrayStoreW, AttachedIntegers)
{
    List list;
    fill(list, {u"a", u"b"});
    // A missing integer reads as -1, so a stored -1 and an absent value look the same to the
    // caller.
    EXPECT_EQ(list.getInt(0, 0), -1);
    list.setInt(0, 2, 65001);
    // Setting index 2 first has filled the indexes 0 and 1 with -1.
    EXPECT_EQ(list.getInt(0, 0), -1);
    EXPECT_EQ(list.getInt(0, 2), 65001);
    EXPECT_EQ(list.getInt(0, 3), -1);
    EXPECT_EQ(list.getInt(5, 0), -1);
    list.setInt(5, 0, 1); // no such entry: nothing happens
    EXPECT_EQ(list.getInArray(), 2u);
}

TEST(StringArrayStoreW, Splits)
{
    struct Case
    {
        const char16_t *text;
        int flags;
        std::u16string expected;
    };
    // Bit 0x01 drops empty pieces, 0x02 treats a run of separators as one and 0x04 trims each
    // piece. The first text has an empty piece in the middle and one at the end: 0x02 removes the
    // middle one but keeps the last, 0x01 removes both.
    const Case cases[] = {
        {u"a;;b; c ;", 0, u"a||b| c |"},
        {u"a;;b; c ;", 1, u"a|b| c "},
        {u"a;;b; c ;", 2, u"a|b| c |"},
        {u"a;;b; c ;", 4, u"a||b|c|"},
        {u"a;;b; c ;", 5, u"a|b|c"},
        {u";a", 3, u"a"},
        {u"", 0, u""},
        {u"abc", 1, u"abc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf8(c.text) + " flags " + std::to_string(c.flags));
        List list;
        list.split(c.text, u';', c.flags);
        EXPECT_EQ(joined(list), c.expected);
    }
    List list;
    list.split(nullptr, u';', 0);
    EXPECT_EQ(list.getInArray(), 0u);
    // A mixed run of blanks, tabs and line breaks counts as one separator, and such runs at either
    // end give no empty entries.
    list.splitAtWhitespace(u"  one\ttwo\r\n three  ");
    EXPECT_EQ(joined(list), u"one|two|three");
}

TEST(StringArrayStoreW, TrimsAndRemovesDuplicates)
{
    List list;
    fill(list, {u" a ", u"b", u"A", u"b", u"c", u"a"});
    list.trimAll();
    EXPECT_EQ(joined(list), u"a|b|A|b|c|a");
    // The case-sensitive pass removes the second b and the last a. The first of equal entries
    // stays, and A survives until the pass that ignores case.
    EXPECT_EQ(list.removeDuplicates(true), 2);
    EXPECT_EQ(joined(list), u"a|b|A|c");
    EXPECT_EQ(list.removeDuplicates(false), 1);
    EXPECT_EQ(joined(list), u"a|b|c");
    EXPECT_FALSE(list.isSparse());
    List one;
    fill(one, {u"a"});
    EXPECT_EQ(one.removeDuplicates(false), 0);
}

TEST(StringArrayStoreW, RegistryTextOfAnEntry)
{
    List list;
    fill(list, {u"abc", u"abc", u"abc", u"::odd"});
    list.setInt(0, 0, 3);
    list.setInt(0, 1, -1);
    list.setInt(1, 0, 7);
    list.setInt(2, 1, -1); // all -1: left out
    // Integers that are all -1 are left out, since absent ones read as -1 anyway. The text "::odd"
    // gets an empty prefix, "::0,::", so that its own colons are not read as one.
    const std::u16string expected[] = {u"::2,3,-1::abc", u"::1,7::abc", u"abc", u"::0,::::odd"};
    StrStoreW out;
    for (uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(list.getRegistryText(out, i));
        EXPECT_EQ(out.view(), expected[i]);
    }
    // An index past the last entry also empties the output, which still held the text of the row
    // before.
    EXPECT_FALSE(list.getRegistryText(out, 4));
    EXPECT_TRUE(out.isEmpty());
}

// Regression: a text beginning with "::" came back cut after its last "::".
TEST(StringArrayStoreW, RegistryTextRoundTrips)
{
    List list;
    // The first entry is stored as "::0,::::odd::text". The reader has to end the prefix at its
    // first closing "::" and take the rest whole.
    fill(list, {u"::odd::text", u"plain"});
    list.setInt(1, 0, 1252);
    StrStoreW stored;
    for (uint32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        list.getRegistryText(stored, i);
        StringArrayStoreObject read;
        EXPECT_TRUE(read.setFromRegistryText(stored.getString()));
        EXPECT_TRUE(read.equals(*list.entry(i)));
    }
}

TEST(StringArrayStoreObject, ReadsTheStoredForm)
{
    struct Case
    {
        const char16_t *stored;
        bool ok;
        std::u16string text;
        std::vector<int> integers;
    };
    // A prefix is broken when its count does not match its integers, is negative or is not a
    // number, or when the closing "::" is missing. The call then returns false but still sets a
    // text: what follows the closing "::", or, if there is none, what follows the opening one.
    const Case cases[] = {
        {u"abc", true, u"abc", {}},         {u"::2,3,-1::abc", true, u"abc", {3, -1}},
        {u"::1, 7::", true, u"", {7}},      {u"::0,::x::y", true, u"x::y", {}},
        {u"::2,3::abc", false, u"abc", {}}, {u"::x::y", false, u"y", {}},
        {u"::1,7", false, u"1,7", {}},      {u"::-1,::z", false, u"z", {}},
        {nullptr, true, u"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf8(c.stored ? c.stored : u"null"));
        StringArrayStoreObject entry;
        // An integer from before must not survive the read, whether the read succeeds or fails.
        entry.integers().append(99);
        EXPECT_EQ(entry.setFromRegistryText(c.stored), c.ok);
        EXPECT_EQ(entry.text().view(), c.text);
        std::vector<int> integers;
        // An entry without integers may have no integer object at all, so the pointer is tested
        // first.
        if (entry.getIntegers()) {
            for (uint32_t i = 0; i < entry.getIntegers()->getCount(); ++i)
                integers.push_back((*entry.getIntegers())[i]);
        }
        EXPECT_EQ(integers, c.integers);
    }
}

TEST(StringArrayStoreW, EqualityCopiesAndArrays)
{
    List a;
    fill(a, {u"x", u"", u"y"});
    List b;
    fill(b, {u"x", u"", u"y"});
    EXPECT_TRUE(a.equals(b));
    b.setInt(0, 0, 1);
    EXPECT_FALSE(a.equals(b));
    a.entry(0)->integers(); // empty integers equal absent ones
    EXPECT_FALSE(a.equals(b));
    a.setInt(0, 0, 1);
    EXPECT_TRUE(a.equals(b));
    StringArrayStoreObject copy(*a.entry(0));
    EXPECT_TRUE(copy.equals(*a.entry(0)));
    // Equal content in separate objects: changing the integers of the copy leaves the original
    // alone.
    EXPECT_NE(copy.getIntegers(), a.entry(0)->getIntegers());

    // Appending a list to itself must stop at the entries it had at the start. The empty entry is
    // not appended, so three entries become five.
    a.appendAll(a);
    EXPECT_EQ(joined(a), u"x||y|x|y");

    std::vector<std::u16string> strings{u"old"};
    // Without kClearFirst the five entries go behind the one already there. copyToArray() needs no
    // flag to replace the old content.
    a.copyToStrings(strings, 0);
    EXPECT_EQ(strings.size(), 6u);
    a.copyToStrings(strings, List::kClearFirst);
    EXPECT_EQ(strings.size(), 5u);
    a.copyToArray(strings);
    EXPECT_EQ(strings, (std::vector<std::u16string>{u"x", u"", u"y", u"x", u"y"}));

    List limited;
    limited.setMaximumCount(2);
    // The empty text is dropped without using up one of the two places, so p and q are kept and r
    // is left out.
    limited.setFromArray({u"", u"p", u"q", u"r"});
    EXPECT_EQ(joined(limited), u"p|q");
}
