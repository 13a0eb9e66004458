/*
 * Pins down how StrStoreW translates text between its plain form and the notations of HTML, XML,
 * JSON, backslash escapes and URLs, and how charset labels map to code pages. The tests share no
 * state, so they can run in any order; one of them reads data/html/entities.json from the source
 * tree. Most walk a table of cases, name the current row with SCOPED_TRACE, run one conversion on
 * a fresh object, and compare both the resulting text and the returned number. What the number
 * means depends on the flags passed, so a row's flags and result have to be read together. Where a
 * notation can be both written and read, a round trip checks that the two directions agree.
 */
#include "foundation/entitytables.h"
#include "foundation/stringarena.h"
#include "foundation/strstorew.h"
#include "platform/codepage.h"
#include "testpaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Makes a label that SCOPED_TRACE can print. It works per UTF-16 unit, so a character above U+FFFF
// shows as two question marks, and different inputs can share a label.
std::string narrow(std::u16string_view text)
{
    std::string out;
    for (const char16_t c : text)
        out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

// A count of zero or less gives an empty string.
std::u16string repeated(std::u16string_view text, int times)
{
    std::u16string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// The userData pointer must point to a std::u16string. Each call overwrites it, so after a decode
// it holds only the last name asked about. The name is taken by its length, so it need not end in
// a zero. Returning 1 claims the name as known, which only "custom" gets.
int countKnownCallback(void *userData, const char16_t *name, uint32_t length)
{
    auto *seen = static_cast<std::u16string *>(userData);
    seen->assign(name, length);
    return std::u16string_view(name, length) == u"custom" ? 1 : 0;
}

} // namespace

// Tables that are regenerated or edited must keep these counts and positions, since a lost or
// reordered row would otherwise show up only as one name failing to decode.
TEST(EntityTables, HaveTheDocumentedSizes)
{
    EXPECT_EQ(kHtml4EntityCount, 253u);
    EXPECT_EQ(std::u16string_view(kHtml4Entities[5].name), u"nbsp");
    EXPECT_EQ(std::u16string_view(kHtml4Entities[kHtml4EntityCount - 1].name), u"euro");
    EXPECT_EQ(kHtml5EntityCount, 1873u);
    size_t twoPoints = 0;
    size_t astral = 0;
    for (size_t i = 0; i < kHtml5EntityCount; ++i) {
        // The comparison adds 0 or 1. A second value of zero marks a name that stands for one code
        // point.
        twoPoints += kHtml5Entities[i].second != 0;
        // Counts a row once when either of its code points needs a surrogate pair. Together with
        // the rows of two points, these are the names a single char16_t cannot hold.
        astral += kHtml5Entities[i].first > 0xFFFF || kHtml5Entities[i].second > 0xFFFF;
    }
    EXPECT_EQ(twoPoints, 93u);
    EXPECT_EQ(astral, 133u);
    // The first two rows differ only in case, so the order keeps such variants side by side, and a
    // lookup has to tell them apart.
    EXPECT_EQ(std::u16string_view(kHtml5Entities[0].name), u"Abreve");
    EXPECT_EQ(std::u16string_view(kHtml5Entities[1].name), u"abreve");
    EXPECT_EQ(std::u16string_view(kHtml5Entities[kHtml5EntityCount - 1].name), u"zscr");
}

TEST(StrStoreW, LookupHtmlEntityDecodesOnlySingleBmpCodePoints)
{
    // The value is compared only where found is true; what a failed lookup leaves in it is not
    // fixed here.
    struct Case { std::u16string_view name; bool found; char16_t value; };
    const Case cases[] = {
        {u"amp", true, u'&'},       {u"apos", true, u'\''},      {u"eacute", true, 0xE9},
        {u"Eacute", true, 0xC9},    {u"image", true, 0x2111},    {u"euro", true, 0x20AC},
        {u"Abreve", true, 0x102},   {u"abreve", true, 0x103},    {u"ac", true, 0x223E},
        {u"LT", true, u'<'},        {u"zscr", false, 0},         {u"acE", false, 0},
        {u"Afr", false, 0},         {u"AMP", true, u'&'},        {u"EACUTE", false, 0},
        {u"nosuch", false, 0},      {u"", false, 0},
    };
    // Three kinds of failure are covered: "zscr" and "Afr" lie above U+FFFF, "acE" is two code
    // points, and "EACUTE" is no listed spelling although "eacute" and "Eacute" are. "LT" and
    // "AMP" succeed because those capitals are names of their own.
    for (const Case &c : cases) {
        SCOPED_TRACE(narrow(c.name));
        char16_t value = 0;
        EXPECT_EQ(StrStoreW::lookupHtmlEntity(c.name, &value), c.found);
        if (c.found) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(StrStoreW, DecodeEntitiesCountsAndKeepsUnknownReferences)
{
    // One text serves all three flag values: two references any mode decodes, one name that only
    // HTML knows, one unknown name, and a zero reference that is refused.
    const char16_t *text = u"&amp;&#x41;&eacute;&nosuch;&#0;";
    StrStoreW all(text);
    // With 0x10 the result is the number of references decoded: the ampersand, the hexadecimal 'A'
    // and the accented e make 3.
    EXPECT_EQ(all.decodeEntities(nullptr, nullptr, 0x10), 3);
    EXPECT_EQ(all.view(), u"&A\u00e9&nosuch;&#0;");

    StrStoreW xmlOnly(text);
    // Adding 0x20 limits the names to those of XML, so "&eacute;" stays as written and the count
    // falls to 2. Numeric references are still decoded.
    EXPECT_EQ(xmlOnly.decodeEntities(nullptr, nullptr, 0x30), 2);
    EXPECT_EQ(xmlOnly.view(), u"&A&eacute;&nosuch;&#0;");

    StrStoreW unknown(text);
    // With 2 the result counts the references that could not be decoded instead: "&nosuch;" and
    // "&#0;".
    EXPECT_EQ(unknown.decodeEntities(nullptr, nullptr, 2), 2);
}

TEST(StrStoreW, DecodeEntitiesResultsAndSpecialCases)
{
    // The result column changes meaning with the flags. In the rows with 1 it is 1 when nothing
    // was decoded and 0 when something was, while in the rows with 0x10 it is the number of
    // decoded references. Flag 8 turns a no-break space into a plain one.
    struct Case { const char16_t *in; uint32_t flags; int result; std::u16string_view out; };
    const Case cases[] = {
        {u"no references & here", 1, 1, u"no references & here"},
        {u"no references", 0x10, 0, u"no references"},
        {u"a&lt;b", 1, 0, u"a<b"},
        {u"a&nbsp;b", 8, 0, u"a b"},
        {u"a&nbsp;b", 1, 0, u"a\u00a0b"},
        {u"&#65;&#x42;&#X43;", 0x10, 3, u"ABC"},
        {u"&#65536;&#xFFFF;", 0x10, 1, u"&#65536;\uffff"},
        {u"&#4294967361;", 0x10, 0, u"&#4294967361;"},      // must not wrap to 'A'
        {u"&#00000000000000000000000000000000000000000065;", 0x10, 1, u"A"},
        {u"&#x;&#;&#12", 0x10, 0, u"&#x;&#;&#12"},
        {u"&acE;&Afr;", 0x10, 0, u"&acE;&Afr;"},
        {u"&amp;amp;", 0x10, 1, u"&amp;"},
        {u"tail &amp", 0x10, 0, u"tail &amp"},
    };
    // The rows also fix that decoding is a single pass: "&amp;amp;" gives "&amp;" with a count of
    // 1, and the new ampersand does not start another reference. Leading zeros do not count
    // towards overflow, so the long zero-padded 65 is still 'A', whereas 65536 is too large for
    // one unit and stays as text.
    for (const Case &c : cases) {
        SCOPED_TRACE(narrow(c.in));
        StrStoreW text(c.in);
        EXPECT_EQ(text.decodeEntities(nullptr, nullptr, c.flags), c.result);
        EXPECT_EQ(text.view(), c.out);
    }
}

// The text is decoded where it stands unless an arena holds it; either way the result, and
// the memory a large buffer gives back for a short result, are those of an assignment.
TEST(StrStoreW, DecodeEntitiesGivesTheSameTextWhereverTheBufferLies)
{
    // Long enough that the results built from it stay long after decoding, in contrast to the row
    // of thirty "&amp;", which shrinks from 150 units to 30.
    const std::u16string longRun(200, u'x');
    struct Case { const char *what; std::u16string in; std::u16string out; };
    const Case cases[] = {
        {"short", u"&lt;p&gt; & &amp;", u"<p> & &"},
        {"long result", longRun + u"&amp;&bogus;" + longRun, longRun + u"&&bogus;" + longRun},
        {"long input, short result", repeated(u"&amp;", 30), std::u16string(30, u'&')},
        {"nothing decoded", u"&bogus; " + longRun, u"&bogus; " + longRun},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StrStoreW own(std::u16string_view(c.in));
        own.decodeEntities(nullptr, nullptr, 1);
        EXPECT_EQ(own.view(), c.out);

        // The arena is declared before the string that uses it, so it is destroyed after it.
        // Swapping the two lines would leave the string with a dead arena at the end of the scope.
        StringArena arena;
        StrStoreW inArena(std::u16string_view(c.in), arena);
        inArena.decodeEntities(nullptr, nullptr, 1);
        EXPECT_EQ(inArena.view(), c.out);

        // Starts from a large reserved buffer so that giving memory back can be observed through
        // getAllocated.
        StrStoreW large(0, 4000);
        large.setString(std::u16string(c.in).c_str());
        const uint32_t allocated = large.getAllocated();
        // The yardstick for the allocation: an equally large buffer that simply receives the
        // expected text by assignment.
        StrStoreW assigned(0, 4000);
        assigned.setString(c.out.c_str());
        large.decodeEntities(nullptr, nullptr, 1);
        EXPECT_EQ(large.view(), c.out);
        // When nothing was decoded the buffer must keep the size it had before the call. Otherwise
        // it must end up the size an assignment of the result would leave, so the expectation
        // follows the growth and shrink policy without repeating its numbers.
        EXPECT_EQ(large.getAllocated(), c.in == c.out ? allocated : assigned.getAllocated());
    }
}

TEST(StrStoreW, DecodeEntitiesAsksTheCallbackAboutUnknownNames)
{
    std::u16string seen;
    StrStoreW text(u"&custom; &other; &lt;");
    // The result is 1 and not 2 because the callback claimed "custom", so only "other" counts as
    // unknown. A claimed name is still left in the text unchanged.
    EXPECT_EQ(text.decodeEntities(countKnownCallback, &seen, 2), 1);
    // Also shows that "lt" was never passed to the callback: it comes last in the text and would
    // have replaced "other".
    EXPECT_EQ(seen, u"other");
    EXPECT_EQ(text.view(), u"&custom; &other; <");
}

TEST(StrStoreW, DecodeCharacterReferenceReportsConsumed)
{
    int consumed = 0;
    // The input starts after the '&', and consumed counts the units up to and including the ';'.
    // For "eacute;rest" that is six letters plus one, so 7.
    EXPECT_EQ(StrStoreW::decodeCharacterReference(u"eacute;rest", &consumed, false), 0xE9);
    EXPECT_EQ(consumed, 7);
    EXPECT_EQ(StrStoreW::decodeCharacterReference(u"#x20AC;", &consumed, false), 0x20AC);
    EXPECT_EQ(consumed, 7);
    EXPECT_EQ(StrStoreW::decodeCharacterReference(u"apos;", &consumed, true), u'\'');
    EXPECT_EQ(consumed, 5);
    // Without the closing ';' there is no reference here, and the result is 0. Consumed is not
    // checked for this failure.
    EXPECT_EQ(StrStoreW::decodeCharacterReference(u"amp", &consumed, false), 0);
    char16_t value = 0;
    EXPECT_TRUE(StrStoreW::matchReferenceName(u"gt", u'>', u"gt;x", &consumed, &value));
    EXPECT_EQ(consumed, 3);
    EXPECT_EQ(value, u'>');
    // The name must be followed directly by ';', so "gtx;" is no match for "gt" even though it
    // begins with it.
    EXPECT_FALSE(StrStoreW::matchReferenceName(u"gt", u'>', u"gtx;", &consumed, &value));
}

// References past U+FFFF, to two code points or without their ';' were left as written in links:
// "&#128512;" became a fragment. HTML's reading, in an attribute's value and in text.
TEST(StrStoreW, HtmlReadsEachReferenceAsHtmlDoes)
{
    // Each input has two expected readings because HTML is stricter in attribute values. In
    // "&frac12x" the legacy name is followed by a letter, so the attribute keeps it as written,
    // while text takes the longest legacy name, "frac12", and leaves the 'x' behind it.
    struct Case
    {
        std::u16string_view in;
        std::u16string_view attribute;
        std::u16string_view text;
    };
    const Case cases[] = {
        {u"f_&#128512;.html", u"f_\U0001F600.html", u"f_\U0001F600.html"},
        {u"&#x1F600;&#65536;&#x10000;", u"\U0001F600\U00010000\U00010000",
         u"\U0001F600\U00010000\U00010000"},
        {u"&Afr;&nesim;&fjlig;", u"\U0001D504\u2242\u0338fj", u"\U0001D504\u2242\u0338fj"},
        {u"?x=&#128512;&amp;y=1", u"?x=\U0001F600&y=1", u"?x=\U0001F600&y=1"},
        // Without ';': numbers always, the legacy names but not before '=' or an alphanumeric
        // in an attribute; an unknown or longer name stays.
        {u"&#65&#x42x&#67 ", u"ABxC ", u"ABxC "},
        {u"?a=1&amp=2&copy2&copy &AMP", u"?a=1&amp=2&copy2\u00A9 &", u"?a=1&=2\u00A92\u00A9 &"},
        {u"&notit; &notin; &not", u"&notit; \u2209 \u00AC", u"\u00ACit; \u2209 \u00AC"},
        {u"&frac12x&ampx;", u"&frac12x&ampx;", u"\u00BDx&x;"},
        {u"&nosuch; &Amp; &#; &#x; &#xg; a&b", u"&nosuch; &Amp; &#; &#x; &#xg; a&b",
         u"&nosuch; &Amp; &#; &#x; &#xg; a&b"},
        // Zero, surrogates and values past U+10FFFF (even one that wraps a 32-bit number) read
        // as U+FFFD, C1 controls as windows-1252 reads their byte, other controls and
        // noncharacters as themselves.
        {u"&#0;&#xD800;&#xDFFF;&#x110000;&#4294967361;", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD",
         u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {u"&#128;&#x9F;&#x81;&#1;&#xFFFE;", u"\u20AC\u0178\u0081\u0001\uFFFE",
         u"\u20AC\u0178\u0081\u0001\uFFFE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(narrow(c.in));
        StrStoreW attribute(c.in);
        // The return value is ignored here and below, since only the text matters to these rows;
        // the counting is checked separately with 0x10.
        attribute.decodeEntities(nullptr, nullptr, StrStoreW::kDecodeHtmlAttribute);
        EXPECT_EQ(attribute.view(), c.attribute);
        StrStoreW text(c.in);
        text.decodeEntities(nullptr, nullptr, StrStoreW::kDecodeHtmlText);
        EXPECT_EQ(text.view(), c.text);
    }
}

// Every name of the tables reads as its code points, with its ';' and, for the names HTML
// allows it, without; the text decodes where it stands and in an arena alike.
TEST(StrStoreW, HtmlReadsEveryNameOfTheTables)
{
    // Input and expected output grow side by side, so one decode covers the whole of the tables. A
    // failure therefore shows two very long strings rather than the name at fault.
    std::u16string in;
    std::u16string expected;
    const auto add = [&](std::u16string_view name, char32_t first, char32_t second) {
        in += u"&";
        in += name;
        in += u"; ";
        // A second code point of zero means there is none and adds nothing.
        for (const char32_t c : {first, second}) {
            if (c >= 0x10000) {
                // Builds a surrogate pair. 0xD7C0 is 0xD800 less 0x10000 >> 10, which saves
                // subtracting 0x10000 first. For U+1F600 the shift gives 0x7D and so 0xD83D, and
                // the low ten bits, 0x200, give 0xDE00.
                expected.push_back(static_cast<char16_t>(0xD7C0 + (c >> 10)));
                expected.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
            } else if (c != 0) {
                expected.push_back(static_cast<char16_t>(c));
            }
        }
        expected += u" ";
    };
    for (size_t i = 0; i < kHtml4EntityCount; ++i)
        add(kHtml4Entities[i].name, kHtml4Entities[i].value, 0);
    for (size_t i = 0; i < kHtml5EntityCount; ++i)
        add(kHtml5Entities[i].name, kHtml5Entities[i].first, kHtml5Entities[i].second);
    EXPECT_EQ(kHtmlLegacyEntityNameCount, 106u);
    // These are written without ';' and followed by a space. The space matters in attribute mode,
    // where a '=' or an alphanumeric after the name would keep it from being decoded.
    for (size_t i = 0; i < kHtmlLegacyEntityNameCount; ++i) {
        in += u"&";
        in += kHtmlLegacyEntityNames[i];
        in += u" ";
        char16_t value = 0;
        // Asserted rather than expected, because the value goes into the expected text. It also
        // requires every legacy name to stand for a single unit.
        ASSERT_TRUE(StrStoreW::lookupHtmlEntity(kHtmlLegacyEntityNames[i], &value));
        expected += value;
        expected += u" ";
    }
    // The braces are needed: with parentheses this line would declare a function named own with a
    // parameter named in.
    StrStoreW own{std::u16string_view(in)};
    // Adding 0x10 makes the call return the number of decoded references. A name that gives two
    // code points still counts once, so the total is 253 + 1873 + 106 = 2232.
    EXPECT_EQ(own.decodeEntities(nullptr, nullptr, 0x10 | StrStoreW::kDecodeHtmlAttribute),
              static_cast<int>(kHtml4EntityCount + kHtml5EntityCount + 106));
    EXPECT_EQ(own.view(), expected);
    StringArena arena;
    StrStoreW inArena(std::u16string_view(in), arena);
    inArena.decodeEntities(nullptr, nullptr, StrStoreW::kDecodeHtmlText);
    EXPECT_EQ(inArena.view(), expected);
}

namespace {

// HTML's list of names (data/html/entities.json): each name, with its ';' and without where
// HTML reads it so, and the code points it stands for.
struct ListedEntity
{
    // Keeps the ';' when the list has it, so the same name can occur twice, once with it and once
    // without.
    std::string name; // without the '&'
    std::vector<char32_t> points;
};

// Reads the list line by line with a pattern instead of a JSON parser, so it depends on each entry
// standing on one line in exactly this layout. Lines that do not match are skipped, and a file
// that cannot be opened gives an empty list; the caller's check of the size catches both.
std::vector<ListedEntity> htmlEntityList()
{
    std::ifstream in(std::string(TESSALINE_SOURCE_DIR) + "/data/html/entities.json");
    // The first group is the name without '&' but with its ';' if present, the second the decimal
    // code points between the brackets.
    const std::regex row(R"re("&([A-Za-z0-9]+;?)": \{ "codepoints": \[([0-9, ]+)\])re");
    std::vector<ListedEntity> listed;
    for (std::string line; std::getline(in, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, row))
            continue;
        ListedEntity entity{match[1].str(), {}};
        std::istringstream points(match[2].str());
        // Splits at commas. In "8770, 824" the second piece is " 824", and std::stoul skips the
        // leading blank.
        for (std::string point; std::getline(points, point, ',');)
            entity.points.push_back(static_cast<char32_t>(std::stoul(point)));
        listed.push_back(std::move(entity));
    }
    return listed;
}

} // namespace

// "&lang;" and "&rang;" read as HTML 4 read them (U+2329, U+232A), not as HTML does (U+27E8,
// U+27E9): a link to a file whose name holds either was "File not found". Every name of HTML's
// list reads as the characters the list gives it, in an attribute and in text alike.
TEST(StrStoreW, EveryNameOfHtmlsListReadsAsHtmlReadsIt)
{
    const std::vector<ListedEntity> listed = htmlEntityList();
    // Stops the test at once if the file is missing or its layout has changed; with an empty list
    // the loop below would pass without checking anything.
    ASSERT_EQ(listed.size(), 2231u);
    for (const ListedEntity &entity : listed) {
        SCOPED_TRACE(entity.name);
        std::u16string expected;
        for (const char32_t c : entity.points) {
            if (c >= 0x10000) {
                expected.push_back(static_cast<char16_t>(0xD7C0 + (c >> 10)));
                expected.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
            } else {
                expected.push_back(static_cast<char16_t>(c));
            }
        }
        // Copying char to char16_t one by one is enough, as the pattern admits only ASCII letters,
        // digits and ';' in a name.
        const std::u16string written =
            u"&" + std::u16string(entity.name.begin(), entity.name.end());
        for (const uint32_t where : {StrStoreW::kDecodeHtmlAttribute, StrStoreW::kDecodeHtmlText}) {
            // The space after the reference ends a name that has no ';', and in an attribute it is
            // a character that permits decoding.
            StrStoreW text{std::u16string_view(written + u" ")};
            text.decodeEntities(nullptr, nullptr, where);
            EXPECT_EQ(text.view(), expected + u" ");
        }
        char16_t unit = 0;
        // lookupHtmlEntity takes a bare name and returns one unit, so it can be compared only for
        // names that reduce to one. "Afr;" is a surrogate pair and is passed over. The ';' is cut
        // off before the call.
        if (entity.name.ends_with(';') && expected.size() == 1) {
            EXPECT_TRUE(StrStoreW::lookupHtmlEntity(
                std::u16string(entity.name.begin(), entity.name.end() - 1), &unit));
            EXPECT_EQ(unit, expected[0]);
        }
    }
}

TEST(StrStoreW, EscapeHtmlCharsHonoursFlags)
{
    struct Case { uint32_t flags; std::u16string_view out; int count; };
    // Flags combine rather than add up: 2 alone leaves both '<' and '>' as they are, but 10, which
    // is 2 with 8, leaves only '>'. Flag 4 leaves the double quote. The apostrophe stays in every
    // row.
    const Case cases[] = {
        {0, u"&amp;&lt;&gt;&quot;'", 4},
        {10, u"&amp;&lt;>&quot;'", 3},
        {4, u"&amp;&lt;&gt;\"'", 3},
        {2, u"&amp;<>&quot;'", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        StrStoreW out;
        // Starts at a value no count can have, so a call that never writes it fails.
        int count = -1;
        StrStoreW::escapeHtmlChars(out, u"&<>\"'", &count, c.flags);
        EXPECT_EQ(out.view(), c.out);
        EXPECT_EQ(count, c.count);
    }
}

// Regression: "&amp;" used to be decoded first, so "&amp;lt;" came out as '<'.
TEST(StrStoreW, UnescapeHtmlDecodesAmpersandLast)
{
    // A null target asks unescapeHtml to create the string. The caller then owns it, hence the
    // delete at the end of the test.
    StrStoreW *target = nullptr;
    StrStoreW::unescapeHtml(&target, u"&amp;lt; &lt;b&gt; &quot;&amp;quot;", 0x1F);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->view(), u"&lt; <b> \"&quot;");

    StrStoreW existing(u"old");
    StrStoreW *into = &existing;
    // A target that already exists is reused and its old text replaced. With flag 2 only the angle
    // brackets are decoded and "&amp;" stays.
    StrStoreW::unescapeHtml(&into, u"&lt;&amp;&gt;", 2);
    EXPECT_EQ(into, &existing);
    EXPECT_EQ(existing.view(), u"<&amp;&gt;");

    // What escapeHtmlChars writes reads back unchanged.
    StrStoreW escaped;
    StrStoreW::escapeHtmlChars(escaped, u"a &lt; <b> \"q\" &amp;", nullptr, 0);
    StrStoreW::unescapeHtml(&into, escaped.getString(), 0xF);
    EXPECT_EQ(existing.view(), u"a &lt; <b> \"q\" &amp;");
    delete target;
}

TEST(StrStoreW, EncodeNumericReferences)
{
    StrStoreW text;
    int count = 0;
    // The last argument selects what is encoded: with 1 ASCII stays as it is and the rest becomes
    // decimal references, with 0 ASCII is encoded too, as the call on "A0" shows.
    text.encodeNumericReferences(u"a\u00e9\u20ac", 3, &count, 1);
    EXPECT_EQ(text.view(), u"a&#233;&#8364;");
    EXPECT_EQ(count, 2);
    // The length is passed explicitly, so a zero unit does not end the text. It is dropped from
    // the output and not counted.
    const char16_t withZero[] = {u'a', 0, u'b'};
    text.encodeNumericReferences(withZero, 3, &count, 1);
    EXPECT_EQ(text.view(), u"ab");
    EXPECT_EQ(count, 0);
    text.encodeNumericReferences(u"A0", 2, &count, 0);
    EXPECT_EQ(text.view(), u"&#65;&#48;");
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(StrStoreW(u"x\"y").hasMarkupChars());
    EXPECT_FALSE(StrStoreW(u"x'y").hasMarkupChars());
}

TEST(StrStoreW, XmlNameCharacters)
{
    EXPECT_TRUE(StrStoreW::isXmlNameStartCharNonAscii(0xC0));
    // The multiplication sign U+00D7 and the Greek question mark U+037E are gaps inside the ranges
    // that XML allows.
    EXPECT_FALSE(StrStoreW::isXmlNameStartCharNonAscii(0xD7));
    EXPECT_FALSE(StrStoreW::isXmlNameStartCharNonAscii(0x37E));
    EXPECT_TRUE(StrStoreW::isXmlNameStartCharNonAscii(0xFFFD));
    // The function answers only for characters outside ASCII, so a plain letter is false here
    // although it may start a name.
    EXPECT_FALSE(StrStoreW::isXmlNameStartCharNonAscii(u'a'));
    // Includes characters that may continue a name but not start one, such as '-', '.', digits,
    // U+00B7 and the combining U+0300.
    for (const char16_t c : std::u16string_view(u"aZ:_-.9\u00b7\u0300\u203f\u2040\u00e9"))
        EXPECT_TRUE(StrStoreW::isXmlNameChar(c)) << static_cast<int>(c);
    for (const char16_t c : std::u16string_view(u" /=>\u00d7\u2000"))
        EXPECT_FALSE(StrStoreW::isXmlNameChar(c)) << static_cast<int>(c);
}

TEST(StrStoreW, EscapeJsonStringModes)
{
    StrStoreW json(u"a\\b\"c/d\b\f\n\r\t\a\u0001\u007f\u0085\u00e9");
    json.escapeJsonString(0);
    EXPECT_EQ(json.view(),
              u"a\\\\b\\\"c\\/d\\b\\f\\n\\r\\t\\u0007\\u0001\\u007f\\u0085\u00e9");

    StrStoreW appended(u"x");
    // Only the appended part is escaped; the text already there is left alone.
    appended.appendJsonEscaped(u"\"/\u0001", 0);
    EXPECT_EQ(appended.view(), u"x\\\"\\/\\u0001");

    StrStoreW display(u"a\\\"/\a\u0001\t");
    // Mode 1 is not for a JSON reader: the bell becomes \a, U+0001 stays raw and the slash is not
    // escaped.
    display.escapeJsonString(1);
    EXPECT_EQ(display.view(), u"a\\\\\"/\\a\u0001\\t");
}

// Regression: control characters without a short form were written raw, which
// the reader refuses.
TEST(StrStoreW, JsonEscapedTextReadsBack)
{
    const std::u16string original = u"x\u0001\u001f\u007f\u009f\"/\\\b\f\n\r\t\a\u00e9\u20ac";
    // The inner braces keep this from being parsed as a function declaration.
    StrStoreW json(std::u16string_view{original});
    json.escapeJsonString(0);
    // escapeJsonString does not write the surrounding quotes, but parseJsonString requires them.
    const std::u16string quoted = u"\"" + std::u16string(json.view()) + u"\"";
    StrStoreW back;
    const char16_t *end = nullptr;
    int errors = -1;
    ASSERT_TRUE(StrStoreW::parseJsonString(&back, quoted.c_str(), &end, &errors));
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(back.view(), original);
    EXPECT_EQ(end, quoted.c_str() + quoted.size());
}

TEST(StrStoreW, ParseJsonStringResults)
{
    struct Case
    {
        // The end pointer is checked against this very buffer, so the rows hold plain pointers to
        // literals that outlive the call.
        const char16_t *in;
        bool withOutput;
        bool result;
        int errors;
        std::u16string_view out;
        // An offset into the input: just past the closing quote on success, or the place where
        // reading stopped. In the first row the two blanks, the quote, six units of escape and the
        // closing quote give 10.
        int endOffset; // -1: end stays null
    };
    const Case cases[] = {
        {u"  \"\\u00e9\" tail", true, true, 0, u"\u00e9", 10},
        {u"\"a\tb\"", true, false, 1, u"a", 2},
        {u"\"abc", true, false, 1, u"abc", 4},
        {u"abc\"", true, false, 0, u"", -1},
        {u"\"\\u12\"", true, false, 2, u"", 1},
        {u"\"\\q\"", true, true, 0, u"\\q", 4},
        {u"\"\\q\"", false, false, 2, u"", 1},
        {u"\"a\\u0000b\"", true, true, 0, u"ab", 10},
        {u"\"\\\"\\/\\\\\\b\\f\\n\\r\\t\"", true, true, 0, u"\"/\\\b\f\n\r\t", 18},
        {u"\"\u0085\"", true, false, 1, u"", 1},
    };
    // Error 1 goes with a raw control character or a missing closing quote, 2 with a bad escape.
    // An unknown escape such as \q is kept as written when there is an output, but is an error
    // when the text is only being checked. An escaped zero is read and dropped, and a text without
    // an opening quote fails with no error number and no end.
    for (const Case &c : cases) {
        SCOPED_TRACE(narrow(c.in));
        // Starts with old text so that the rows show it is cleared even when parsing fails.
        StrStoreW out(u"old");
        const char16_t *end = nullptr;
        int errors = -1;
        EXPECT_EQ(StrStoreW::parseJsonString(c.withOutput ? &out : nullptr, c.in, &end, &errors),
                  c.result);
        EXPECT_EQ(errors, c.errors);
        if (c.withOutput) {
            EXPECT_EQ(out.view(), c.out);
        }
        EXPECT_EQ(end, c.endOffset < 0 ? nullptr : c.in + c.endOffset);
    }
}

TEST(StrStoreW, UnescapeBackslashes)
{
    // Mode 0 resolves the letter escapes; mode 1 resolves only the two quotes and keeps a doubled
    // backslash as two characters.
    struct Case { std::u16string_view in; int mode; std::u16string_view out; };
    const Case cases[] = {
        {u"a\\nb\\tc\\\\d\\\"e\\'f\\a\\b\\f\\r", 0, u"a\nb\tc\\d\"e'f\a\b\f\r"},
        {u"\\x\\q\\", 0, u"\\x\\q\\"},
        {u"\\n\\'\\\\\\\"", 1, u"\\n'\\\\\""},
        {u"\\\\n", 0, u"\\n"},
    };
    // Unknown escapes and a lone backslash at the end survive untouched. A doubled backslash is
    // consumed as a pair, so in the last row the 'n' after it stays a letter and does not become a
    // line feed.
    for (const Case &c : cases) {
        SCOPED_TRACE(narrow(c.in));
        StrStoreW text(c.in);
        text.unescapeBackslashes(c.mode);
        EXPECT_EQ(text.view(), c.out);
    }
    EXPECT_EQ(StrStoreW::escapeLetterToChar(u'n'), u'\n');
    // Zero means that the letter forms no escape.
    EXPECT_EQ(StrStoreW::escapeLetterToChar(u'x'), 0);
    EXPECT_EQ(StrStoreW::escapeLetterToCharQuoteOnly(u'n'), 0);
    EXPECT_EQ(StrStoreW::escapeLetterToCharQuoteOnly(u'\''), u'\'');
}

TEST(StrStoreW, UrlEncode)
{
    StrStoreW text;
    // The text is encoded as UTF-8 and each byte outside the unreserved set is written as %XX. The
    // last argument decides the space: '+' with 0, "%20" with 1.
    text.urlEncode(u" \u00e9", 0);
    EXPECT_EQ(text.view(), u"+%C3%A9");
    text.urlEncode(u" \u00e9", 1);
    EXPECT_EQ(text.view(), u"%20%C3%A9");
    // The surrogate pair must be joined before encoding: it gives the four bytes F0 9F 98 80, not
    // three for each half.
    text.urlEncode(u"Az09-._~/?&=\U0001F600", 0);
    EXPECT_EQ(text.view(), u"Az09-._~%2F%3F%26%3D%F0%9F%98%80");
    // Null counts as empty text, and the earlier content is replaced.
    text.urlEncode(nullptr, 0);
    EXPECT_EQ(text.view(), u"");
}

TEST(StrStoreW, UrlDecode)
{
    // With flags 0 or 1 the result is 1 when the text did not change and 0 when it did; flag 1
    // also keeps '+'. With 2 the result is the number of escapes decoded, two bytes for the
    // accented e and three for the euro sign. With 4 it is 1 on success, and a malformed escape or
    // a character beyond one byte leaves the whole text as it was and gives 0.
    struct Case { std::u16string_view in; uint32_t flags; int result; std::u16string_view out; };
    const Case cases[] = {
        {u"a%20b", 0, 0, u"a b"},
        {u"plain", 0, 1, u"plain"},
        {u"a+b", 0, 0, u"a b"},
        {u"a+b", 1, 1, u"a+b"},
        {u"a+b%21", 1, 0, u"a+b!"},
        {u"%zz%2", 4, 0, u"%zz%2"},
        {u"%zz%41", 0, 0, u"%zzA"},
        {u"%00%41", 0, 0, u"%00A"},
        {u"%C3%A9%e2%82%ac", 2, 2 + 3, u"\u00e9\u20ac"},
        {u"\u0100%41", 0, 0, u"A"},
        {u"\u0100%41", 4, 0, u"\u0100%41"},
        {u"%41%42", 4, 1, u"AB"},
        {u"%ff", 0, 0, u"\ufffd"},
    };
    // Escapes are gathered as bytes and then read as UTF-8, so "%ff" alone becomes U+FFFD. "%00"
    // is left written out, which keeps a zero from ending up in the string.
    for (const Case &c : cases) {
        SCOPED_TRACE(narrow(c.in));
        StrStoreW text(c.in);
        EXPECT_EQ(text.urlDecode(c.flags), c.result);
        EXPECT_EQ(text.view(), c.out);
    }
    int consumed = -1;
    EXPECT_EQ(StrStoreW::decodePercentPair(u"+", &consumed), u' ');
    // Consumed counts the units after the first one, so a '+' gives 0 and "%7e" gives 2.
    EXPECT_EQ(consumed, 0);
    EXPECT_EQ(StrStoreW::decodePercentPair(u"%7e", &consumed), 0x7E);
    EXPECT_EQ(consumed, 2);
    EXPECT_EQ(StrStoreW::decodePercentPair(u"%7", &consumed), 0);
    // The four are "%4%", "%%z", "%zz" and the final '%'. A '%' that spoils one escape is examined
    // again as the start of the next.
    EXPECT_EQ(StrStoreW(u"%41%4%%zz%").countBadPercentEscapes(), 4);
}

TEST(StrStoreW, CharsetHelpers)
{
    char16_t units[] = {0x1234, 0x00FF, 0x5678};
    // Swaps in place and returns the position after the last unit swapped, so the third unit has
    // to stay as it was.
    EXPECT_EQ(StrStoreW::swapByteOrder(units, 2), units + 2);
    EXPECT_EQ(units[0], 0x3412);
    EXPECT_EQ(units[1], 0xFF00);
    EXPECT_EQ(units[2], 0x5678);

    // -1 stands for both a missing label and an unknown one, and cannot be confused with a code
    // page number.
    EXPECT_EQ(StrStoreW::charsetToCodePage(nullptr), -1);
    EXPECT_EQ(StrStoreW::charsetToCodePage(u"utf-32"), -1);
}

// The server's charset was the run of letters, digits and '-' after the first "charset=": cut
// at its first '_' (Shift_JIS), lost when quoted, and taken from inside another parameter's
// quoted value. It is read as a MIME type's parameter.
TEST(StrStoreW, TheCharsetOfAContentTypeIsItsCharsetParameter)
{
    // The parameter name is matched in any case but must match in full, so "charsets" does not
    // count. The value keeps its own case, loses its quotes, backslashes and trailing blank, and
    // the first parameter that is not empty wins. With none the text is empty.
    const std::pair<const char16_t *, const char16_t *> cases[] = {
        {u"text/html; CHARSET=ISO-8859-1; x", u"ISO-8859-1"},
        {u"text/html; charset=\"utf-8\"", u"utf-8"},
        {u"text/html", u""},
        {u"text/html; charset=Shift_JIS", u"Shift_JIS"},
        {u"text/html;charset=ks_c_5601-1987 ", u"ks_c_5601-1987"},
        {u"text/html; charset=\"ko\\i8-r\"; charset=utf-8", u"koi8-r"},
        {u"text/html; x=\"a;charset=koi8-r\"", u""},
        {u"text/html; x=\"charset=koi8-r\"; charset=ms_kanji", u"ms_kanji"},
        {u"text/html; charset=; charset=euc-jp", u"euc-jp"},
        {u"text/html; charsets=koi8-r", u""},
    };
    for (const auto &[contentType, charset] : cases) {
        StrStoreW parsed;
        parsed.setCharsetFromContentType(contentType);
        EXPECT_EQ(parsed.view(), std::u16string_view(charset));
    }
}

// 136 labels of the Encoding Standard were missing and others named another encoding
// (iso-8859-9 as ISO-8859-9, utf-16 as big-endian, iso-8859-1 as Latin-1). Every label, in any
// case and with white space around it, names the code page of the standard's encoding, one the
// program reads (the replacement encoding, read as nothing, aside).
TEST(StrStoreW, EveryLabelOfTheEncodingStandardNamesItsEncoding)
{
    // The standard's encodings and their labels.
    const std::pair<int, const char16_t *> encodings[] = {
        {65001, u"unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8"},
        {866, u"866 cp866 csibm866 ibm866"},
        {28592, u"csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 "
                u"l2 latin2"},
        {28593, u"csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 "
                u"l3 latin3"},
        {28594, u"csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 "
                u"l4 latin4"},
        {28595, u"csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 iso_8859-5 "
                u"iso_8859-5:1988"},
        {28596, u"arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 "
                u"iso-8859-6-e iso-8859-6-i iso-ir-127 iso8859-6 iso88596 iso_8859-6 "
                u"iso_8859-6:1987"},
        {28597, u"csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 "
                u"iso88597 iso_8859-7 iso_8859-7:1987 sun_eu_greek"},
        {28598, u"csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 "
                u"iso8859-8 iso88598 iso_8859-8 iso_8859-8:1988 visual"},
        {38598, u"csiso88598i iso-8859-8-i logical"},
        {28600, u"csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6"},
        {28603, u"iso-8859-13 iso8859-13 iso885913"},
        {28604, u"iso-8859-14 iso8859-14 iso885914"},
        {28605, u"csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9"},
        {28606, u"iso-8859-16"},
        {20866, u"cskoi8r koi koi8 koi8-r koi8_r"},
        {21866, u"koi8-ru koi8-u"},
        {10000, u"csmacintosh mac macintosh x-mac-roman"},
        {874, u"dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874"},
        {1250, u"cp1250 windows-1250 x-cp1250"},
        {1251, u"cp1251 windows-1251 x-cp1251"},
        {1252, u"ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 "
               u"iso8859-1 iso88591 iso_8859-1 iso_8859-1:1987 l1 latin1 us-ascii windows-1252 "
               u"x-cp1252"},
        {1253, u"cp1253 windows-1253 x-cp1253"},
        {1254, u"cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 "
               u"iso_8859-9:1989 l5 latin5 windows-1254 x-cp1254"},
        {1255, u"cp1255 windows-1255 x-cp1255"},
        {1256, u"cp1256 windows-1256 x-cp1256"},
        {1257, u"cp1257 windows-1257 x-cp1257"},
        {1258, u"cp1258 windows-1258 x-cp1258"},
        {10007, u"x-mac-cyrillic x-mac-ukrainian"},
        {936, u"chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk"},
        {54936, u"gb18030"},
        {951, u"big5 big5-hkscs cn-big5 csbig5 x-x-big5"},
        {51932, u"cseucpkdfmtjapanese euc-jp x-euc-jp"},
        {50220, u"csiso2022jp iso-2022-jp"},
        {932, u"csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis"},
        {949, u"cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 "
              u"ksc5601 ksc_5601 windows-949"},
        {static_cast<int>(kCodePageReplacement),
         u"csiso2022kr hz-gb-2312 iso-2022-cn iso-2022-cn-ext iso-2022-kr replacement"},
        {1201, u"unicodefffe utf-16be"},
        {1200, u"csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le"},
        {50000, u"x-user-defined"},
    };
    // Counts the labels as they are tried, so that one dropped from the list above is noticed at
    // the end.
    int labels = 0;
    for (const auto &[codePage, list] : encodings) {
        const std::u16string_view all(list);
        for (size_t start = 0; start < all.size();) {
            // The last label has no blank after it; find then returns npos and the minimum turns
            // that into the end of the list.
            const size_t end = std::min(all.find(u' ', start), all.size());
            // A copy is needed because charsetToCodePage takes a zero-terminated string, which a
            // piece of the list is not.
            const std::u16string label(all.substr(start, end - start));
            start = end + 1;
            ++labels;
            SCOPED_TRACE(std::string(label.begin(), label.end()));
            EXPECT_EQ(StrStoreW::charsetToCodePage(label.c_str()), codePage);
            // The same label with white space around it and, after the loop, in capitals must give
            // the same code page. Only a to z are shifted; digits and punctuation stay.
            std::u16string shouted = u" \t" + label + u"\n";
            for (char16_t &c : shouted)
                c = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
            EXPECT_EQ(StrStoreW::charsetToCodePage(shouted.c_str()), codePage);
            // A label must not lead to a code page that the decoder then refuses. The replacement
            // encoding is the one exception, and it has to be reported as unsupported.
            EXPECT_EQ(isSupportedCodePage(static_cast<uint32_t>(codePage)),
                      codePage != static_cast<int>(kCodePageReplacement));
        }
    }
    EXPECT_EQ(labels, 228);
}

// Where the code pages the labels named read otherwise than the standard's decoders: GBK's
// A2E3 (gb18030's decoder) and a lone 0x80, Big5's Hong Kong characters and kana,
// windows-1254's 0x80, ISO-8859-16 (no converter of its own), x-user-defined.
TEST(StrStoreW, TheEncodingsLabelsNameReadAsTheStandardReadsThem)
{
    const struct
    {
        const char16_t *label;
        // Digits that follow a hexadecimal escape are written as \x30, since a plain '0' there
        // would be taken into the escape. No row may hold a zero byte, as the string is built from
        // a zero-terminated literal.
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {u"gbk", "\xA2\xE3\x80\xCD\xF8\x81\x30\x81\x30", u"\u20AC\u20AC\u7F51\u0080"},
        {u"big5", "\x9D\xEE\xC7\x61\xA4\x40", u"\u35CE\u307A\u4E00"},
        {u"iso-8859-9", "\x80\xFD", u"\u20AC\u0131"},
        {u"iso-8859-16", "a\xAA\xFE", u"a\u0218\u021B"},
        {u"x-user-defined", "a\x80\xFF", u"a\uF780\uF7FF"},
        {u"x-mac-cyrillic", "\x80\xDF", u"\u0410\u044F"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.label, c.label + std::char_traits<char16_t>::length(c.label)));
        // Goes through the label rather than a fixed number, so the row checks the mapping and the
        // converter together.
        const int codePage = StrStoreW::charsetToCodePage(c.label);
        std::u16string text;
        ASSERT_TRUE(decodeFromCodePage(c.bytes, static_cast<uint32_t>(codePage), text));
        EXPECT_EQ(text, c.text);
        // Encoding the decoded text again has to give back the original bytes. For x-user-defined
        // that means U+F780 to U+F7FF return to 0x80 to 0xFF.
        std::string again;
        ASSERT_TRUE(encodeToCodePage(text, static_cast<uint32_t>(codePage), again));
        // GBK writes the euro sign as its one byte 0x80, as browsers do, and U+0080, which only
        // a four-byte sequence holds, as the bytes it was read from.
        EXPECT_EQ(again, c.label == std::u16string_view(u"gbk") ? "\x80\x80\xCD\xF8\x81\x30\x81\x30"
                                                                : c.bytes);
    }
}
