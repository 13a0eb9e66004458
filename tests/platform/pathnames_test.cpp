#include "platform/pathnames.h"

#include "platform/utf.h"

#include <gtest/gtest.h>

#include <string>

// A file name that is not UTF-8 used to turn into U+FFFD and name no file at all.
TEST(PathNames, EveryByteOfANameSurvivesTheRoundTrip)
{
    struct Case
    {
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"", u""},
        {"plain.html", u"plain.html"},
        {"caf\xc3\xa9.html", u"caf\u00e9.html"},
        {"caf\xe9.html", u"caf\xdce9.html"},                  // Latin-1
        {"\xff\xfe", u"\xdcff\xdcfe"},
        {"a\xe2\x82.html", u"a\xdce2\xdc82.html"},            // a sequence cut short
        {"\xed\xa0\x80", u"\xdced\xdca0\xdc80"},              // an encoded surrogate is no UTF-8
        {"\xf0\x9f\x98\x80\x80", u"\U0001F600\xdc80"},        // a pair, then a stray byte
        {"\xf0\x90\x82\x80", u"\U00010080"}, // a pair whose second half lies among the bytes
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(pathToUtf16(c.bytes), c.text);
        EXPECT_EQ(pathToBytes(c.text), c.bytes);
    }
    // Lone surrogates that stand for no byte still become U+FFFD, as in any other text.
    EXPECT_EQ(pathToBytes(u"a\xd800z"), utf16ToUtf8(u"a\xd800z"));
}

// A newline in a name split the log line, so a name could forge one. A name that holds a
// control character is one an output may not take (a raw byte is none).
TEST(PathNames, PrintableNamesHoldNoLineBreakOrRawByte)
{
    struct Case
    {
        std::u16string name;
        std::u16string shown;
        bool control;
    };
    const Case cases[] = {
        {u"/site/a.html", u"/site/a.html", false},
        {u"caf\u00e9 \u65e5.html", u"caf\u00e9 \u65e5.html", false},
        {u"two\nlines.html", u"two\\nlines.html", true},
        {u"a\r\tb", u"a\\r\\tb", true},
        {u"bell\x07" u"del\x7f", u"bell\\x07del\\x7f", true},
        {u"next\u0085line\u2028", u"next\\u0085line\\u2028", true},
        {pathToUtf16("caf\xe9.html"), u"caf\\xe9.html", false},
        {u"\U0001F600", u"\U0001F600", false},
        {u"\U00010080\xdc80", u"\U00010080\\x80", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.shown));
        EXPECT_EQ(printableName(c.name), c.shown);
        EXPECT_EQ(holdsControlCharacter(c.name), c.control);
    }
}
