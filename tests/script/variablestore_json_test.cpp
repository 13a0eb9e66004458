/*
 * Checks how VariableStore reads JSON text and writes it back, and where it refuses. Small cases
 * compare the value read with both its JSON form and its dump, since the two show numbers and keys
 * differently. Nesting cases go to the allowed depth and far past it, for the reader and for the
 * functions that walk a finished value. The last test sends a large generated text through
 * fromJson and toJson and expects the identical text back, so what it generates must already be in
 * the writer's form.
 */
#include "script/variablestore.h"

#include "script/scriptguards.h"
#include "scripttestsupport.h"

#include "foundation/errorstorew.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>

using scripttest::text;
using scripttest::underEachLocale;

namespace {

std::u16string jsonOf(const VariableStore &v)
{
    // The old content shows that toJson replaces the text when its second argument is false; if it
    // appended, each comparison made through this helper would fail.
    StrStoreW out(u"old");
    v.toJson(out, false);
    return text(out);
}

std::u16string dumpOf(const VariableStore &v)
{
    StrStoreW out;
    v.dump(out);
    return text(out);
}

// An array nested `levels` deep, built level by level without recursion.
VariableStore nestedArray(int levels)
{
    VariableStore outer;
    outer.setType(VariableStore::kArray);
    VariableStore *current = &outer;
    for (int i = 1; i < levels; ++i) {
        // The new element becomes the next level to fill. An outer array gets no further elements
        // after that, so the pointer into it stays good. Three levels give [[[]]].
        VariableStore &next = current->array().append();
        next.setType(VariableStore::kArray);
        current = &next;
    }
    return outer;
}

} // namespace

TEST(VariableStoreJson, ReadsAndWritesValues)
{
    struct Case
    {
        std::u16string_view json;
        std::u16string_view written; // what the value writes back
        std::u16string_view dump;
    };
    // Reading is lenient and loses some distinctions: an empty object becomes an empty array, true
    // becomes the integer 1, and an unknown escape such as \q keeps its backslash. Integers
    // outside 32 bits are clamped, so 99999999999 gives 2147483647. A repeated key keeps its first
    // place but takes the last value, which is why k comes before j and holds 2.
    const Case cases[] = {
        {u"[1, 2.5, \"s\", [], {}]", u"[1,2.5,\"s\",[],[]]",
         u"array(1, 2.50, \"s\", array(), array())"},
        {u"[7,]", u"[7]", u"array(7)"},
        {u"-", u"0", u"0"},
        {u"1e3", u"1000", u"1000.00"},
        {u"true", u"1", u"1"},
        {u"false ", u"0", u"0"},
        {u"null", u"null", u""},
        {u"  \"a\\/b\\u00e9\\q\"", u"\"a\\/b\u00e9\\\\q\"", u"a/b\u00e9\\q"},
        {u"{\"k\": 1, \"j\": [true], \"k\": 2}", u"{\"k\":2,\"j\":[1]}", u"array(2, array(1))"},
        {u"{\"\": 5, \"x\": 0.1}", u"{\"x\":0.1}", u"array(0.10)"},
        {u"99999999999", u"2147483647", u"2147483647"},
        {u"0.1", u"0.1", u"0.10"},
        {u"-12abc", u"-12", u"-12"},
    };
    // C number functions follow the locale's decimal sign, while JSON needs a point, so reading
    // and writing are both repeated under each locale.
    underEachLocale([&](const char *locale) {
        for (const Case &c : cases) {
            SCOPED_TRACE(scripttest::ascii(c.json) + " under " + locale);
            VariableStore value;
            const char16_t *end = nullptr;
            // The temporary string supplies the terminating NUL that a view does not promise. It
            // dies at the end of this statement, so end points nowhere valid afterwards and is not
            // read.
            ASSERT_TRUE(value.fromJson(std::u16string(c.json).c_str(), &end));
            EXPECT_EQ(jsonOf(value), c.written);
            EXPECT_EQ(dumpOf(value), c.dump);
        }
    });
    const std::u16string source = u"[1, 2]  x";
    VariableStore value;
    const char16_t *end = nullptr;
    ASSERT_TRUE(value.fromJson(source.c_str(), &end));
    // The end pointer stops right after the value: "[1, 2]" has 6 units, and the spaces and the x
    // behind it are left to the caller.
    EXPECT_EQ(end - source.c_str(), 6);
}

TEST(VariableStoreJson, RefusesWhatIsNotJson)
{
    // A comma before the closing bracket is accepted only after an element: "[7,]" reads, "[,]"
    // does not. Keys must be quoted, and a raw tab inside a string is refused.
    const std::u16string_view cases[] = {
        u"",       u"   ",       u"[1 2]",  u"[1,",           u"{\"a\" 1}",
        u"{1: 2}", u"{\"a\":1,", u"\"open", u"\"tab\there\"", u"tru",
        u"nul",    u"x",         u"[,]",    u"{,}",           u"]",
    };
    for (std::u16string_view json : cases) {
        SCOPED_TRACE(scripttest::ascii(json));
        VariableStore value;
        // The end pointer starts at a recognizable text to show that a failed read leaves it as it
        // was.
        const char16_t *end = u"unchanged";
        EXPECT_FALSE(value.fromJson(std::u16string(json).c_str(), &end));
        EXPECT_EQ(std::u16string_view(end), u"unchanged");
    }
    VariableStore value;
    EXPECT_FALSE(value.fromJson(nullptr, nullptr));
}

TEST(VariableStoreJson, WritesTypesAsJson)
{
    // This local hides the helper function text for the rest of the test, so the call further down
    // has to name scripttest::text in full.
    VariableStore text;
    text.setString(u"a\"b/c\\\n\t\u0001");
    EXPECT_EQ(jsonOf(text), u"\"a\\\"b\\/c\\\\\\n\\t\\u0001\"");
    VariableStore set;
    // A string set has no JSON form and is written as null, like an undefined value.
    set.setType(VariableStore::kStringSetCase);
    EXPECT_EQ(jsonOf(set), u"null");
    EXPECT_EQ(jsonOf(VariableStore()), u"null");
    VariableStore withHole;
    withHole.setType(VariableStore::kArray);
    // Creating position 2 in an empty array leaves 0 and 1 without elements. They are written as
    // null so that 3 keeps its position for a reader.
    withHole.array().makeElementAt(2)->setInt(3);
    EXPECT_EQ(jsonOf(withHole), u"[null,null,3]");
    VariableStore real;
    // Reals are written with up to 15 significant digits, so one third ends after fifteen threes.
    real.setDouble(1.0 / 3.0);
    underEachLocale([&](const char *) { EXPECT_EQ(jsonOf(real), u"0.333333333333333"); });
    StrStoreW appended(u"x=");
    real.toJson(appended, true);
    EXPECT_EQ(scripttest::text(appended), u"x=0.333333333333333");
    // JSON has no infinity or NaN: readers take null, also inside an array.
    VariableStore unwritable;
    unwritable.setType(VariableStore::kArray);
    unwritable.array().append().setDouble(std::numeric_limits<double>::infinity());
    unwritable.array().append().setDouble(-std::numeric_limits<double>::infinity());
    unwritable.array().append().setDouble(std::numeric_limits<double>::quiet_NaN());
    unwritable.array().append().setDouble(2.5);
    EXPECT_EQ(jsonOf(unwritable), u"[null,null,null,2.5]");
}

// Regression: deep JSON overflowed the stack.
TEST(VariableStoreJson, DeepNestingIsRefused)
{
    const int levels = 200000;
    const std::u16string deep = std::u16string(levels, u'[') + std::u16string(levels, u']');
    VariableStore value;
    ErrorStoreW errors;
    EXPECT_FALSE(value.fromJson(deep.c_str(), nullptr, &errors));
    EXPECT_EQ(errors.getCode(), ScriptGuards::kValueNestingCode);
    value.setType(VariableStore::kUndefined); // the partial value is freed without recursion

    const std::u16string objects = std::u16string(levels / 2, u'{') + u"\"k\":";
    EXPECT_FALSE(value.fromJson((std::u16string(u"{\"a\":") + objects).c_str(), nullptr));

    // The deepest allowed text must read, and the writer must manage it too; a lower limit in
    // toJson would leave values that can be read but not written.
    const int allowed = VariableStore::kMaxNesting;
    const std::u16string fits =
        std::u16string(size_t(allowed), u'[') + std::u16string(size_t(allowed), u']');
    EXPECT_TRUE(value.fromJson(fits.c_str(), nullptr, &errors));
    StrStoreW written;
    value.toJson(written, false);
    EXPECT_EQ(text(written), fits);
}

// Regression: copying, dumping, writing and trimming a deep value overflowed the stack.
TEST(VariableStoreJson, DeepValuesAreRefusedByEveryWalker)
{
    VariableStore deep = nestedArray(100000);
    StrStoreW out;
    EXPECT_THROW(deep.toJson(out, false), ScriptNestingError);
    EXPECT_THROW(deep.dump(out), ScriptNestingError);
    EXPECT_THROW(deep.trimAll(2), ScriptNestingError);
    VariableStore copy;
    // Assignment and clone throw instead of giving a shortened copy, so code that copies a value
    // built level by level must expect the exception.
    EXPECT_THROW(copy = deep, ScriptNestingError);
    EXPECT_THROW(VariableStore::clone(&deep), ScriptNestingError);
    try {
        deep.dump(out);
    } catch (const ScriptNestingError &error) {
        EXPECT_EQ(error.message(), u"2025060104: value nested too deeply; arrays may nest at "
                                   u"most 1000 levels");
    }
    // Freeing it walks the levels in a loop; a recursive free would overflow the stack.
    deep.setType(VariableStore::kUndefined);
    // Nothing more is done with this value: the test is its destruction at the end of the scope,
    // through a million levels.
    VariableStore deeper = nestedArray(1000000);
}

TEST(VariableStoreJson, LargeTextReadsAndWritesBackEqual)
{
    // A JSON text of 50 MB (5 under the sanitizers) in the writer's own form: objects,
    // arrays, numbers, escapes and non-ASCII text.
    std::mt19937 random(7);
    std::u16string json = u"[";
    // These are already in escaped form, slash included, because they are pasted into the JSON
    // unchanged and compared with what the writer produces.
    const char16_t *const words[] = {u"alpha",   u"b\\\"eta",     u"\u00e9t\u00e9",
                                     u"\u20ac5", u"line\\nbreak", u"a\\/b"};
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers' bookkeeping of each small allocation would make 50 MB take minutes.
    const std::size_t size = 5 * 1024 * 1024;
#else
    const std::size_t size = 50 * 1024 * 1024;
#endif
    int record = 0;
    while (json.size() < size) { // almost all ASCII: as many bytes in UTF-8
        if (record++ > 0)
            json += u',';
        json += u"{\"id\":";
        const std::string id = std::to_string(int(random() % 2000000) - 1000000);
        json.append(id.begin(), id.end());
        json += u",\"name\":\"";
        json += words[random() % 6];
        json += u"\",\"score\":";
        // The digit after the point runs from 1 to 9. A zero there would not survive, since a
        // whole real is written without a fraction, as 1e3 is written as 1000.
        const std::string score =
            std::to_string(random() % 100000) + "." + std::to_string(1 + random() % 9);
        json.append(score.begin(), score.end());
        // Uses 1 instead of true and [] instead of {}, because those are the forms the writer
        // gives back for them.
        json += u",\"tags\":[\"x\",null,1,[]],\"nested\":{\"ok\":1,\"list\":[0.5,-2]}}";
    }
    json += u']';

    VariableStore value;
    const char16_t *end = nullptr;
    ASSERT_TRUE(value.fromJson(json.c_str(), &end));
    EXPECT_EQ(end, json.c_str() + json.size());
    // Elements take positions from 0 upward, so the next free position equals the number of
    // records.
    EXPECT_EQ(value.array().nextIndex, record);
    StrStoreW written;
    value.toJson(written, false);
    ASSERT_EQ(written.getLength(), json.size());
    // Comparing inside EXPECT_TRUE keeps a failure from printing both huge texts. The length check
    // before it reports the simplest kind of mismatch with two numbers.
    EXPECT_TRUE(written.view() == json);
}
