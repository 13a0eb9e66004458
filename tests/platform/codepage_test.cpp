#include "platform/codepage.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

TEST(CodePage, AnsiIsWindows1252WithEveryByteMapped)
{
    EXPECT_EQ(ansiCodePage(), 1252u);
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    std::u16string decoded;
    ASSERT_TRUE(decodeFromCodePage(all, kCodePageAnsi, decoded));
    ASSERT_EQ(decoded.size(), 256u);
    EXPECT_EQ(decoded[0x80], u'\u20AC');
    EXPECT_EQ(decoded[0x81], u'\u0081');
    EXPECT_EQ(decoded[0xE9], u'\u00E9');
    std::string encoded;
    ASSERT_TRUE(encodeToCodePage(decoded, 1252, encoded));
    EXPECT_EQ(encoded, all);
}

TEST(CodePage, DecodesAndEncodesThroughTheTable)
{
    struct Case
    {
        uint32_t codePage;
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {65001, "\xC3\xA9", u"\u00E9"},
        {65001,
         "a\xFF"
         "b",
         u"a\uFFFD"
         "b"},
        {1200, std::string("A\0\xAC\x20", 4), u"A\u20AC"},
        {1201, std::string("\0A\x20\xAC", 4), u"A\u20AC"},
        {1251, "\xC0", u"\u0410"},
        {28591, "\x80", u"\u0080"},
        {20127, "abc", u"abc"},
        {932, "\x82\xA0", u"\u3042"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.codePage);
        std::u16string decoded;
        ASSERT_TRUE(decodeFromCodePage(c.bytes, c.codePage, decoded));
        EXPECT_EQ(decoded, c.text);
    }
}

TEST(CodePage, UnmappableCharactersBecomeQuestionMarks)
{
    std::string out;
    ASSERT_TRUE(encodeToCodePage(u"a\u0416b", 1252, out));
    EXPECT_EQ(out, "a?b");
    ASSERT_TRUE(encodeToCodePage(u"a\u20ACb", 28591, out));
    EXPECT_EQ(out, "a?b");
}

TEST(CodePage, UnknownCodePagesFail)
{
    std::u16string text;
    std::string bytes;
    EXPECT_FALSE(isSupportedCodePage(4711));
    EXPECT_FALSE(decodeFromCodePage("abc", 4711, text));
    EXPECT_FALSE(encodeToCodePage(u"abc", 4711, bytes));
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(bytes.empty());
}

TEST(Utf, ReplacesBadSequencesBothWays)
{
    struct Case
    {
        std::string_view in;
        std::u16string_view out;
    };
    const Case cases[] = {
        {"", u""},           {"abc", u"abc"},       {"\xc3\xa9", u"\u00e9"},
        {"\xff", u"\ufffd"}, {"a\xc3", u"a\ufffd"}, {"\xF0\x9F\x98\x80", u"\U0001F600"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(utf8ToUtf16(c.in), c.out);
    }
    EXPECT_EQ(utf16ToUtf8(std::u16string{u'a', char16_t(0xD800), u'z'}), "a\xEF\xBF\xBDz");
    EXPECT_EQ(utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
}

// Callers that must not lose text silently learn how many sequences were replaced and where.
TEST(CodePage, CountsWhatCouldNotBeConverted)
{
    struct Case
    {
        uint32_t codePage;
        std::string bytes;
        size_t count;
        size_t first;
    };
    const Case decodeCases[] = {
        {65001, "abc", 0, CodecFaults::npos},
        {65001,
         "a\xFF"
         "b\xC3",
         2, 1},
        {1252, "\x81\x8D", 0, CodecFaults::npos},
        {932, "a\x82", 1, 1},
        {20127, "ab\x80", 1, 2},
    };
    for (const Case &c : decodeCases) {
        SCOPED_TRACE(c.codePage);
        std::u16string text;
        CodecFaults faults;
        ASSERT_TRUE(decodeFromCodePage(c.bytes, c.codePage, text, &faults));
        EXPECT_EQ(faults.count, c.count);
        EXPECT_EQ(faults.firstOffset, c.first);
    }

    struct EncodeCase
    {
        uint32_t codePage;
        std::u16string text;
        size_t count;
        size_t first;
    };
    const EncodeCase encodeCases[] = {
        {65001, u"a\u20AC", 0, CodecFaults::npos},
        {65001, std::u16string{u'a', char16_t(0xDC00)}, 1, 1},
        {1252, u"a?\u20AC\u0416", 1, 3},
        {28591, u"ab\u20ACc\u20AC", 2, 2},
        {932, u"\u3042\u0E01", 1, 1},
    };
    for (const EncodeCase &c : encodeCases) {
        SCOPED_TRACE(c.codePage);
        std::string bytes;
        CodecFaults faults;
        ASSERT_TRUE(encodeToCodePage(c.text, c.codePage, bytes, &faults));
        EXPECT_EQ(faults.count, c.count);
        EXPECT_EQ(faults.firstOffset, c.first);
    }

    // A converter that counted once substitutes silently again.
    std::string bytes;
    ASSERT_TRUE(encodeToCodePage(u"\u20AC", 28591, bytes));
    EXPECT_EQ(bytes, "?");
}
