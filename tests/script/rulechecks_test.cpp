// The rule checks and conversions beyond what functions files can write: texts
// with NULs and lone surrogates, very long texts, and the library's answer.
#include "script/interpreterw.h"
#include "script/rulechecks.h"
#include "script/textconversions.h"

#include "scripttestsupport.h"

#include <gtest/gtest.h>

#include <string>

using scripttest::text;

// The nested searches stop at the text's end: an opening quote, an at sign or a
// "//" at the very end, a backslash as the last unit inside quotes.
TEST(RuleChecks, TextsEndingInsideASearchStayInside)
{
    InterpreterW interpreter;
    struct Case
    {
        int32_t check;
        std::u16string_view text;
        int32_t expected;
    };
    const Case cases[] = {
        {15, u"\"", 1},         {15, u"'a\\", 1},      {15, u"\"a\\\"", 1},
        {15, u"\"\"", 0},       {13, u";@", 0},        {13, u"@;.@", 1},
        {13, u"@;.", 0},        {17, u"/", 0},         {17, u"a/", 0},
        {17, u"http:/", 0},     {17, u"file:", 0},     {17, u"file://///", 0},
        {17, u"x:/", 0},        {44, u"5;", 0},        {44, u"5; URL", 0},
        {12, u"index.htm", 1},  {14, u"1 e", 0},       {37, u"1x", 0},
        {16, u"C:", 0},         {16, u"\\", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(scripttest::ascii(c.text));
        SCOPED_TRACE(c.check);
        // A copy with no room after the text, so reading past it is caught by the sanitizers.
        const std::u16string exact(c.text);
        EXPECT_EQ(checkStringExRP(interpreter, 0, c.check, exact), c.expected);
    }
}

// NULs and lone surrogates are ordinary units: every check and conversion answers.
TEST(RuleChecks, NulsAndLoneSurrogatesAreOrdinaryUnits)
{
    InterpreterW interpreter;
    const std::u16string odd = std::u16string(u"a\0 b", 4) + u"\xD800 \xDC00#,\"" +
                               std::u16string(1, u'\0');
    for (int32_t check = 0; check <= 90; ++check)
        (void)checkStringExRP(interpreter, 1, check, odd);
    for (int bit = 0; bit < 32; ++bit)
        (void)checkStringRP(interpreter, int32_t(uint32_t(1) << bit), odd);
    StrStoreW out;
    convertStringExRP(out, 1, u"a\xD800" u"b");
    EXPECT_EQ(text(out), u"ab");
    EXPECT_EQ(checkStringExRP(interpreter, 0, 7, std::u16string(u"a\0b c", 5)), 2);
    EXPECT_EQ(checkStringExRP(interpreter, 0, 18, std::u16string(u",\0,", 3)), 2);
}

// A megabyte of text goes through in linear time: the repeated words of check 8
// and the duplicates of checkArray 1 are counted by hash, not pair by pair.
TEST(RuleChecks, LongTexts)
{
    InterpreterW interpreter;
    std::u16string list;
    for (int i = 0; i < 100000; ++i)
        list += u"w" + std::u16string(1, char16_t(u'a' + i % 26)) + u", ";
    EXPECT_EQ(checkStringExRP(interpreter, 0, 8, list), 26);
    EXPECT_EQ(checkStringExRP(interpreter, 0, 7, std::u16string(1 << 20, u'x')), 1);
    const std::u16string quotes(1 << 20, u'"');
    EXPECT_EQ(checkStringExRP(interpreter, 0, 15, quotes), 0);
    EXPECT_EQ(checkStringExRP(interpreter, 0, 15, quotes + u"'"), 1);
    VariableStore words;
    words.split(list, u", ");
    EXPECT_EQ(checkArrayRP(interpreter, nullptr, 0, 1, words), 0);
    EXPECT_EQ(interpreter.getGlobals().findSymbol(u"checkarray1duplistnum", 0)->getInt(), 26);
}

// Test 0x40000 is the library's answer through the host; without a host it is 0.
TEST(RuleChecks, LibraryAnswerComesThroughTheHost)
{
    InterpreterW interpreter;
    EXPECT_EQ(checkStringRP(interpreter, 0x40000, u"x"), 0);
    scripttest::FakeHost host;
    host.scriptCheckAnswer = 7;
    interpreter.setHost(&host);
    EXPECT_EQ(checkStringRP(interpreter, 0x40000, u"alert(1)"), 7);
    ASSERT_EQ(host.checkedTexts.size(), 1u);
    EXPECT_EQ(host.checkedTexts[0], u"alert(1)");
    // The tests after it still apply: 0x80000 makes the result 1 for a text with a letter.
    EXPECT_EQ(checkStringRP(interpreter, 0x40000 | 0x80000, u"a"), 1);
    EXPECT_EQ(checkStringRP(interpreter, 0x40000 | 0x80000, u" "), 7);
    // Without the bit the library is not asked.
    EXPECT_EQ(checkStringRP(interpreter, 0x1, u"a"), 0);
    EXPECT_EQ(host.checkedTexts.size(), 3u);
}
