/*
 * Pins down how VariableStore, a value whose type can change at run time, converts, divides,
 * compares, copies, moves and handles its arrays, keys and string sets. Small helpers build
 * values, and arrayOf copies them into arrays that may have empty positions. Many checks compare
 * the dump text, because it shows nested content and empty positions, while equals does not match
 * arrays. Conversions, moves, splitting and trimming change the object they are called on, so the
 * tests work on copies where the original is needed again.
 */
#include "script/variablestore.h"

#include "script/scriptguards.h"
#include "scripttestsupport.h"

#include "foundation/errorstorew.h"

#include <gtest/gtest.h>

#include <cmath>

using scripttest::text;
using scripttest::underEachLocale;

namespace {

VariableStore stringValue(std::u16string_view s)
{
    VariableStore v;
    v.setString(s);
    return v;
}

VariableStore intValue(int32_t n)
{
    VariableStore v;
    v.setInt(n);
    return v;
}

VariableStore doubleValue(double d)
{
    VariableStore v;
    v.setDouble(d);
    return v;
}

// An array of the given values at positions 0, 1, ...; a null entry leaves its position empty.
VariableStore arrayOf(std::initializer_list<const VariableStore *> elements)
{
    VariableStore v;
    v.setType(VariableStore::kArray);
    int32_t position = 0;
    // Elements are copied in, so the caller may list one value twice or change it later without
    // affecting the array.
    for (const VariableStore *element : elements) {
        if (element != nullptr)
            *v.array().makeElementAt(position) = *element;
        ++position;
    }
    // A null entry creates nothing, so a trailing one would not be counted without this line. With
    // {&inner, nullptr} the next free position must be 2.
    v.array().nextIndex = position;
    return v;
}

std::u16string dumpOf(const VariableStore &v)
{
    StrStoreW out;
    v.dump(out);
    return text(out);
}

} // namespace

TEST(VariableStore, ConversionsOfEveryType)
{
    struct Case
    {
        const char *name;
        VariableStore value;
        int32_t integer;
        double real;
        std::u16string_view string; // toString / getText
        std::u16string_view dump;
        std::u16string_view debug;
    };
    VariableStore one = intValue(1);
    VariableStore set;
    set.setType(VariableStore::kStringSetNoCase);
    VariableStore location;
    location.setType(VariableStore::kLocation);
    location.location() = SpecificLocationW(3, 12, 7);
    // Reals lose their fraction toward zero, so -2.75 gives -2, and clamp at the 32-bit limits, so
    // 1e12 gives 2147483647. Text is read as far as it fits the wanted type: "2.5e1x" is 2 as an
    // integer, stopping at the point, but 25 as a real. Real numbers show six decimals as a string
    // and two in a dump.
    const Case cases[] = {
        {"undefined", VariableStore(), 0, 0.0, u"", u"", u"(undefined)"},
        {"integer", intValue(-42), -42, -42.0, u"-42", u"-42", u"-42"},
        {"double", doubleValue(1.5), 1, 1.5, u"1.500000", u"1.50", u"1.50"},
        {"negative double", doubleValue(-2.75), -2, -2.75, u"-2.750000", u"-2.75", u"-2.75"},
        {"huge double", doubleValue(1e12), 2147483647, 1e12, u"1000000000000.000000",
         u"1000000000000.00", u"1000000000000.00"},
        {"number text", stringValue(u"  12abc"), 12, 12.0, u"  12abc", u"  12abc", u"'  12abc'"},
        {"double text", stringValue(u"2.5e1x"), 2, 25.0, u"2.5e1x", u"2.5e1x", u"'2.5e1x'"},
        {"plain text", stringValue(u"abc"), 0, 0.0, u"abc", u"abc", u"'abc'"},
        {"long number text", stringValue(u"99999999999"), 2147483647, 99999999999.0, u"99999999999",
         u"99999999999", u"'99999999999'"},
        {"array", arrayOf({&one}), 0, 0.0, u"", u"array(1)", u"(array)"},
        {"set", set, 0, 0.0, u"", u"", u"(undefined)"},
        {"location", location, 0, 0.0, u"", u"12:7", u"(location)"},
    };
    underEachLocale([&](const char *locale) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " under " + locale);
            EXPECT_EQ(c.value.integerForm(), c.integer);
            EXPECT_EQ(c.value.doubleForm(), c.real);
            EXPECT_EQ(dumpOf(c.value), c.dump);
            StrStoreW debug;
            c.value.toDebugText(debug);
            EXPECT_EQ(text(debug), c.debug);

            // The table entry is const and shared by the runs under each locale, so the
            // conversions, which change the value in place, get their own copy.
            VariableStore reading = c.value;
            EXPECT_EQ(text(reading.getText()), c.string);
            EXPECT_EQ(reading.getType(), c.value.getType()); // getText keeps the type
            reading.toString();
            EXPECT_EQ(reading.getType(), VariableStore::kString);
            EXPECT_EQ(text(reading.getText()), c.string);

            VariableStore integer = c.value;
            integer.toInt();
            EXPECT_EQ(integer.getType(), VariableStore::kInteger);
            EXPECT_EQ(integer.getInt(), c.integer);
            // Starts from the original again. Converting the integer copy instead would have lost
            // what toInt dropped: "2.5e1x" would give 2 rather than 25.
            VariableStore real = c.value;
            real.toDouble();
            EXPECT_EQ(real.getType(), VariableStore::kDouble);
            EXPECT_EQ(real.getDouble(), c.real);
        }
    });
}

TEST(VariableStore, NumberTextLeavesOldStringAlone)
{
    // The old text object stays as scratch; the number's text replaces its content.
    VariableStore v = stringValue(u"old text");
    v.setInt(7);
    // getNumberText gives a text only for a number. For a string it returns null, as checked
    // below, so callers must test the pointer before they use it.
    ASSERT_NE(v.getNumberText(), nullptr);
    EXPECT_EQ(text(*v.getNumberText()), u"7");
    EXPECT_EQ(text(v.getText()), u"7");
    VariableStore s = stringValue(u"5");
    EXPECT_EQ(s.getNumberText(), nullptr);
    // resetString turns the number into an empty string; the text "7" left from the earlier call
    // must not show through.
    EXPECT_EQ(text(v.resetString()), u"");
    EXPECT_EQ(v.getType(), VariableStore::kString);
}

TEST(VariableStore, DivisionByType)
{
    struct Case
    {
        const char *name;
        VariableStore dividend;
        VariableStore divisor;
        uint8_t type;
        double quotient;
        int32_t errorCode;
    };
    // Two integers, or texts that read as integers, divide as integers and round toward zero: -7 /
    // 2 is -3. A real on either side makes the result real. Text without a number counts as 0 and
    // so as a zero divisor. On an error the dividend is kept, and INT32_MIN / -1 is one because
    // 2147483648 does not fit in 32 bits.
    const Case cases[] = {
        {"7 / 2", intValue(7), intValue(2), VariableStore::kInteger, 3, 0},
        {"-7 / 2", intValue(-7), intValue(2), VariableStore::kInteger, -3, 0},
        {"7 / 2.0", intValue(7), doubleValue(2.0), VariableStore::kDouble, 3.5, 0},
        {"'9' / '3'", stringValue(u"9"), stringValue(u"3"), VariableStore::kInteger, 3, 0},
        {"1 / 'abc'", intValue(1), stringValue(u"abc"), VariableStore::kInteger, 1, 2012051803},
        {"1.0 / '0.0'", doubleValue(1.0), stringValue(u"0.0"), VariableStore::kDouble, 1.0,
         2013020400},
        {"undefined / 2", VariableStore(), intValue(2), VariableStore::kInteger, 0, 0},
        // Regression: the one overflowing quotient trapped the processor.
        {"min / -1", intValue(INT32_MIN), intValue(-1), VariableStore::kInteger, INT32_MIN,
         ScriptGuards::kDivisionOverflowCode},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VariableStore value = c.dividend;
        ErrorStoreW errors;
        value.divide(c.divisor, &errors);
        EXPECT_EQ(value.getType(), c.type);
        // doubleForm reads integer and real results alike, so one column serves both. Exact
        // comparison works because the listed quotients have exact binary forms.
        EXPECT_EQ(value.doubleForm(), c.quotient);
        EXPECT_EQ(errors.getCode(), c.errorCode);
        // Integer and real division by zero report different codes but share one message. The
        // overflow case has its own code and is left out here.
        if (c.errorCode == 2012051803 || c.errorCode == 2013020400) {
            EXPECT_EQ(text(*errors.getMessage()), u"division by 0 (zero)");
        }
    }
    VariableStore value = intValue(1);
    value.divide(intValue(0), nullptr); // no record to write: only the value is kept
    EXPECT_EQ(value.getInt(), 1);
}

TEST(VariableStore, EqualsBySameType)
{
    VariableStore nan = doubleValue(std::nan(""));
    VariableStore one = intValue(1);
    VariableStore a = arrayOf({&one});
    VariableStore b = arrayOf({&one});
    VariableStore here;
    here.setType(VariableStore::kLocation);
    VariableStore there = here;
    EXPECT_TRUE(VariableStore().equals(VariableStore()));
    EXPECT_TRUE(stringValue(u"abc").equals(stringValue(u"abc")));
    EXPECT_FALSE(stringValue(u"abc").equals(stringValue(u"ABC")));
    EXPECT_TRUE(intValue(3).equals(intValue(3)));
    // NaN differs from itself under the floating-point rules, so equals is not a test for being
    // the same object.
    EXPECT_FALSE(nan.equals(nan));
    EXPECT_TRUE(here.equals(there));
    // Arrays do not compare equal, not even an array with itself. To compare contents, use the
    // dump or look at the elements.
    EXPECT_FALSE(a.equals(b));
    EXPECT_FALSE(a.equals(a));
}

TEST(VariableStore, CopyIsDeepAndMoveHandsOver)
{
    VariableStore one = intValue(1);
    VariableStore inner = arrayOf({&one});
    VariableStore outer = arrayOf({&inner, nullptr});
    // The key takes the next free position. Position 0 holds inner and 1 is empty but counted, so
    // "k" gets 2 and the next free position becomes 3.
    outer.array().getKeyIndex(u"k", 0);

    VariableStore copy = outer;
    // Changes a number two levels down in the copy. If the inner array were shared, the original
    // would show 9 as well.
    copy.array().elementAt(0)->array().elementAt(0)->setInt(9);
    EXPECT_EQ(outer.array().elementAt(0)->array().elementAt(0)->getInt(), 1);
    EXPECT_EQ(copy.array().nextIndex, 3);
    // The empty position stays empty in the copy; it is not filled with an undefined element.
    EXPECT_EQ(copy.array().elementAt(1), nullptr);
    int32_t position = -1;
    EXPECT_TRUE(copy.array().findKey(u"k", 0, position));
    EXPECT_EQ(position, 2);

    VariableStore moved;
    moved.moveFrom(copy);
    EXPECT_TRUE(copy.isUndefined());
    EXPECT_EQ(moved.array().elementAt(0)->array().elementAt(0)->getInt(), 9);

    VariableStore s = stringValue(u"text");
    VariableStore target = intValue(5);
    // The text object itself passes to the target, which held a number before. The source ends up
    // undefined and without a text object, so it must not be read as a string afterwards.
    target.moveFrom(s);
    EXPECT_TRUE(s.isUndefined());
    EXPECT_EQ(s.getTextObject(), nullptr);
    EXPECT_EQ(text(target.getText()), u"text");

    VariableStore number = doubleValue(2.5);
    target.moveFrom(number);
    EXPECT_EQ(number.getDouble(), 2.5); // numbers stay in the source
    EXPECT_EQ(target.getDouble(), 2.5);
}

// Regression: copying a string set took none of its members.
TEST(VariableStore, CopyOfStringSetKeepsMembers)
{
    VariableStore set;
    set.setType(VariableStore::kStringSetNoCase);
    set.stringSet().insert(u"Alpha");
    set.stringSet().insert(u"beta");
    // Insert returns false when the member is already there, and this set ignores case, so ALPHA
    // counts as Alpha.
    EXPECT_FALSE(set.stringSet().insert(u"ALPHA"));

    VariableStore target;
    target.setType(VariableStore::kStringSetNoCase);
    // A member present before the assignment shows that copying replaces the old content and does
    // not merge the two sets.
    target.stringSet().insert(u"gone");
    target = set;
    EXPECT_EQ(target.stringSet().size(), 2u);
    EXPECT_TRUE(target.setContains(u"alpha"));
    EXPECT_FALSE(target.setContains(u"gone"));
    EXPECT_TRUE(target.stringSet().isNoCase());

    VariableStore caseSet;
    caseSet.setType(VariableStore::kStringSetCase);
    caseSet.stringSet().insert(u"Alpha");
    EXPECT_TRUE(caseSet.setContains(u"Alpha"));
    EXPECT_FALSE(caseSet.setContains(u"alpha"));
    // A null text and a value that is not a set both answer false, so callers need not check for
    // them first.
    EXPECT_FALSE(caseSet.setContains(nullptr));
    EXPECT_FALSE(intValue(1).setContains(u"1"));
}

TEST(VariableStore, CopyIntoOwnElementCopiesTheArrayAsItWas)
{
    VariableStore one = intValue(1);
    VariableStore array = arrayOf({&one});
    *array.array().elementAt(0) = array;
    // The source of the assignment owns its destination. The inner array still holds 1, which
    // shows that the copy was finished before the element was overwritten.
    EXPECT_EQ(dumpOf(array), u"array(array(1))");
}

TEST(VariableStore, ArrayKeysShareThePositions)
{
    VariableStore v;
    v.setType(VariableStore::kArray);
    VariableStore::ArrayData &data = v.array();
    data.append().setInt(1);
    // Asking for an unknown key reserves a position but creates no element: append took 0, so "k"
    // gets 1. The makeElementAt call that follows fills that position, and the next free one stays
    // 2.
    EXPECT_EQ(data.getKeyIndex(u"k", 0), 1);
    data.makeElementAt(1)->setInt(2);
    EXPECT_EQ(data.nextIndex, 2);
    EXPECT_EQ(data.getKeyIndex(u"k", 0), 1);
    data.append().setInt(3);
    EXPECT_EQ(data.getKeyIndex(u"K", 0), 3); // keys are case-sensitive

    int32_t position = -1;
    EXPECT_FALSE(data.findKey(u"missing", 0, position));
    EXPECT_TRUE(data.findKey(u"kx", 1, position)); // a length limits the text
    EXPECT_EQ(position, 1);
    // A length of 0 means the text runs to its NUL, which a null pointer cannot supply, so adding
    // such a key throws.
    EXPECT_THROW(data.getKeyIndex(nullptr, 0), Exception);

    StrStoreW json;
    v.toJson(json, false);
    // With keys present, the JSON form is an object that lists keyed positions only. The values 1
    // and 3 have no key and are left out, and "K" has no element yet and becomes null. The dump
    // below shows all four positions.
    EXPECT_EQ(text(json), u"{\"k\":2,\"K\":null}");
    EXPECT_EQ(dumpOf(v), u"array(1, 2, 3, )");
}

TEST(VariableStore, ManyKeysAreFoundInOrder)
{
    VariableStore v;
    v.setType(VariableStore::kArray);
    for (int i = 0; i < 1000; ++i) {
        // The letter cycles every 26 keys and the run of x grows by one each time, so no two keys
        // are equal: 0 gives "keyAx" and 27 gives "keyBxx". The shared beginnings make a lookup
        // compare whole keys.
        const std::u16string key = u"key" + std::u16string(1, char16_t(u'A' + i % 26)) +
                                   std::u16string(size_t(i / 26 + 1), u'x');
        EXPECT_EQ(v.array().getKeyIndex(key.c_str(), 0), i);
    }
    for (int i = 999; i >= 0; --i) {
        const std::u16string key = u"key" + std::u16string(1, char16_t(u'A' + i % 26)) +
                                   std::u16string(size_t(i / 26 + 1), u'x');
        int32_t position = -1;
        ASSERT_TRUE(v.array().findKey(key.c_str(), 0, position));
        EXPECT_EQ(position, i);
    }
    // The copy must answer lookups by key too, not just hold the same elements.
    VariableStore copy = v;
    int32_t position = -1;
    EXPECT_TRUE(copy.array().findKey(u"keyAx", 0, position));
    EXPECT_EQ(position, 0);
}

// The key index grows while keys are added between lookups: each lookup sees
// every key added before it, and no other.
TEST(VariableStore, KeysAddedBetweenLookupsAreFound)
{
    VariableStore v;
    v.setType(VariableStore::kArray);
    VariableStore::ArrayData &data = v.array();
    const auto keyOf = [](int i) {
        // Adds i % 7 dashes to vary the key lengths: 14 gives "k14" and 15 gives "k-15". The
        // number at the end keeps the keys distinct.
        return u"k" + std::u16string(size_t(i % 7), u'-') + text(StrStoreW(int32_t(i)));
    };
    int32_t position = -1;
    for (int i = 0; i < 300; ++i) {
        const std::u16string key = keyOf(i);
        // Each round looks for the key before adding it and then looks up an older one, so misses,
        // additions and hits alternate while the index grows. Testing after all additions would
        // not catch an index that is stale in between.
        EXPECT_FALSE(data.findKey(key.c_str(), 0, position)) << i;
        EXPECT_EQ(data.getKeyIndex(key.c_str(), 0), i);
        ASSERT_TRUE(data.findKey(keyOf(i / 2).c_str(), 0, position));
        EXPECT_EQ(position, i / 2);
    }
    EXPECT_EQ(data.getKeyIndex(u"", 0), 300);
    EXPECT_TRUE(data.findKey(u"", 0, position));
    EXPECT_EQ(position, 300);
    EXPECT_FALSE(data.findKey(u"k", 0, position)); // a prefix of keys, not a key
    EXPECT_TRUE(data.findKey(u"k14x", 3, position)); // a length limits the text
    EXPECT_EQ(position, 14);
}

// A value has no text object until a string or a number's text form needs one;
// a copied string gets a buffer of its own size.
TEST(VariableStore, TextObjectOnlyWhenNeeded)
{
    VariableStore v;
    EXPECT_EQ(v.getTextObject(), nullptr);
    v.setInt(12);
    EXPECT_EQ(v.getTextObject(), nullptr);
    // Reading a number as text needs somewhere to keep the characters, so this call creates the
    // text object that setInt did without.
    EXPECT_EQ(text(v.getText()), u"12");
    ASSERT_NE(v.getTextObject(), nullptr);

    VariableStore source = stringValue(u"some text");
    VariableStore copy;
    copy = source;
    ASSERT_NE(copy.getTextObject(), nullptr);
    // "some text" has 9 units and the terminator makes 10, so the copy allocates exactly what it
    // needs.
    EXPECT_EQ(copy.getTextObject()->getAllocated(), 10u);
    EXPECT_TRUE(copy.equals(source));
    VariableStore empty = stringValue(u"");
    // Copying an empty string must clear the earlier text and still leave a string, not an
    // undefined value.
    copy = empty;
    EXPECT_TRUE(copy.isString());
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_EQ(copy.integerForm(), 0);

    VariableStore moved;
    moved.moveFrom(source);
    EXPECT_EQ(source.getTextObject(), nullptr);
    EXPECT_TRUE(source.isEmpty());
    EXPECT_EQ(text(moved.getText()), u"some text");
    VariableStore fresh(source); // a copy of an undefined value
    EXPECT_TRUE(fresh.isUndefined());
    EXPECT_EQ(fresh.getTextObject(), nullptr);
}

TEST(VariableStore, PositionsPastTheLimitAreRefused)
{
    VariableStore v;
    v.setType(VariableStore::kArray);
    // Positions count from 0, so kMaxPositions is itself the first one refused.
    EXPECT_THROW(v.array().makeElementAt(VariableStore::ArrayData::kMaxPositions),
                 EOutOfMemoryError);
    // The refused call must leave the array as it was; a raised next position would make a later
    // append start far out.
    EXPECT_EQ(v.array().nextIndex, 0);
}

TEST(VariableStore, SplitAtSeparators)
{
    struct Case
    {
        std::u16string_view text;
        std::u16string_view separator;
        std::u16string_view dump;
    };
    // A separator at the end yields a last empty piece, and empty text yields one empty piece. A
    // longer separator must match as a whole, so the single colon in "b:c" does not split. An
    // empty separator gives an array without elements.
    const Case cases[] = {
        {u"a;b;", u";", u"array(\"a\", \"b\", \"\")"},
        {u"", u";", u"array(\"\")"},
        {u"a;;b", u";", u"array(\"a\", \"\", \"b\")"},
        {u"a::b:c", u"::", u"array(\"a\", \"b:c\")"},
        {u"abc", u"", u"array()"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(scripttest::ascii(c.text));
        // Starting from an integer shows that split discards the old value and makes the array
        // itself.
        VariableStore v = intValue(3);
        v.split(c.text, c.separator);
        EXPECT_EQ(dumpOf(v), c.dump);
    }
}

TEST(VariableStore, DumpEscapesStringElements)
{
    VariableStore one = intValue(1);
    VariableStore quoted = stringValue(u"say \"hi\"\t\\");
    VariableStore half = doubleValue(0.5);
    VariableStore array = arrayOf({&one, nullptr, &quoted, &half});
    // Strings are quoted and escaped inside an array, whereas a string dumped on its own appears
    // bare. The empty position shows as nothing between two commas.
    EXPECT_EQ(dumpOf(array), u"array(1, , \"say \\\"hi\\\"\\t\\\\\", 0.50)");
}

TEST(VariableStore, ListTexts)
{
    struct Case
    {
        std::vector<std::u16string_view> strings; // empty view: an integer element
        uint32_t flags;
        std::u16string_view text;
    };
    // Elements that are not strings are skipped, yet they still count for the punctuation: "a", 5,
    // "c" keeps the comma before "and", which a list of two strings does not have. A first element
    // left out by kListSkipFirst does not count.
    const Case cases[] = {
        {{u"a"}, VariableStore::kListAnd, u"\"a\""},
        {{u"a", u"b"}, VariableStore::kListAnd, u"\"a\" and \"b\""},
        {{u"a", u"b", u"c"}, VariableStore::kListAnd, u"\"a\", \"b\", and \"c\""},
        {{u"a", u"b", u"c"}, VariableStore::kListOr | VariableStore::kListNoQuotes, u"a, b, or c"},
        {{u"a", u"b", u"c"},
         VariableStore::kListSkipFirst | VariableStore::kListAnd,
         u"\"b\" and \"c\""},
        {{u"a", u"b"}, 0, u"\"a\", \"b\""},
        {{u"a", u"", u"c"}, VariableStore::kListAnd, u"\"a\", and \"c\""},
    };
    for (const Case &c : cases) {
        VariableStore array;
        array.setType(VariableStore::kArray);
        for (std::u16string_view s : c.strings) {
            if (s.empty())
                array.array().append().setInt(5);
            else
                array.array().append().setString(s);
        }
        // Without kListAppend the earlier content is replaced. The last check passes that flag and
        // keeps its prefix.
        StrStoreW out(u"old");
        array.toListText(out, c.flags);
        EXPECT_EQ(text(out), c.text);
    }
    StrStoreW out(u"x: ");
    VariableStore one = stringValue(u"y");
    arrayOf({&one}).toListText(out, VariableStore::kListAppend);
    EXPECT_EQ(text(out), u"x: \"y\"");
}

TEST(VariableStore, FindValueIndexComparesTexts)
{
    VariableStore word = stringValue(u"Apple");
    VariableStore number = intValue(12);
    VariableStore real = doubleValue(1.5);
    // "Apple" stands at 0 and again at 4, so a search that starts at 1 shows whether the start
    // position is respected. The empty position between them must be passed over.
    VariableStore array = arrayOf({&word, nullptr, &number, &real, &word});
    EXPECT_EQ(array.findValueIndex(u"Apple", 0, true), 0);
    EXPECT_EQ(array.findValueIndex(u"apple", 0, true), -1);
    EXPECT_EQ(array.findValueIndex(u"APPLE", 1, false), 4);
    EXPECT_EQ(array.findValueIndex(u"12", 0, true), 2);
    // A real is matched by its six-decimal string form, not by the two-decimal form of the dump,
    // so searching for "1.50" would not find it.
    EXPECT_EQ(array.findValueIndex(u"1.500000", 0, true), 3);
    // The whole text has to match; a prefix is not enough. A null text, or a value that is not an
    // array, also gives -1.
    EXPECT_EQ(array.findValueIndex(StrStoreW(u"App"), 0, false), -1);
    EXPECT_EQ(array.findValueIndex(nullptr, 0, true), -1);
    EXPECT_EQ(word.findValueIndex(u"Apple", 0, true), -1);
}

TEST(VariableStore, TrimAllModes)
{
    // Begins with U+3000, a wide space outside ASCII. Mode 2 removes only the tab and line break
    // at the end: the wide space stops it at the front, so the plain space behind that stays as
    // well. Mode 1 removes them all.
    VariableStore padded = stringValue(u"\u3000 a\t\n");
    VariableStore inner = arrayOf({&padded});
    VariableStore outer = arrayOf({&padded, &inner});
    // trimAll changes the value in place and goes down into nested arrays, so each mode gets its
    // own deep copy of the padded original.
    VariableStore ascii = outer;
    ascii.trimAll(2);
    EXPECT_EQ(dumpOf(ascii), u"array(\"\u3000 a\", array(\"\u3000 a\"))");
    VariableStore wide = outer;
    wide.trimAll(1);
    EXPECT_EQ(dumpOf(wide), u"array(\"a\", array(\"a\"))");
}
