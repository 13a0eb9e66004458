#include "foundation/chartables.h"
#include "foundation/errorstorew.h"
#include "foundation/strstorew.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::u16string letters(size_t n)
{
    return std::u16string(n, u'a');
}

struct DomainResult
{
    bool ok;
    std::u16string value;
    std::u16string message; // empty when nothing was reported
};

DomainResult toAscii(std::u16string_view domain, bool std3, bool verify)
{
    StrStoreW out(u"previous");
    ErrorStoreW *errors = nullptr;
    const std::u16string text(domain);
    DomainResult result;
    result.ok = out.domainToAscii(text.c_str(), std3, verify, &errors);
    result.value = out.view();
    if (errors != nullptr) {
        StrStoreW rendered;
        result.message = errors->getErrorText(rendered).view();
        delete errors;
    }
    return result;
}

} // namespace

TEST(CharacterTables, RangeListHasTheDocumentedShape)
{
    size_t ranges = 0;
    uint64_t codePoints = 0;
    uint32_t previousLast = 0;
    for (const CodePointRange *r = kAllowedCodePointRanges; r->first != 0 || r->last != 0; ++r) {
        ASSERT_LE(r->first, r->last);
        if (ranges > 0) {
            ASSERT_GT(r->first, previousLast + 1) << "ranges must be sorted and apart";
        }
        previousLast = r->last;
        codePoints += r->last - r->first + 1;
        ++ranges;
    }
    EXPECT_EQ(ranges, 601u);
    EXPECT_EQ(codePoints, 121407u);
}

TEST(CharacterTables, IsAllowedCodePoint)
{
    struct Case { uint32_t cp; bool allowed; };
    const Case cases[] = {
        {0x0000, false}, {0x0009, true},   {0x000B, false},  {0x000D, true},
        {0x0378, false}, {0x037F, true},   {0x08B3, false},  {0x1F600, true},
        {0x1F910, false}, {0xF0000, false}, {0xE01EF, true}, {0xE01F0, false},
        {0xD800, true},  {0xF8FF, true},   {0xFFFE, false},  {0x10FFFF, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cp);
        EXPECT_EQ(isAllowedCodePoint(c.cp), c.allowed);
    }
}

TEST(CharacterTables, SmallTables)
{
    initCharacterTables();
    initCharacterTables();
    const uint8_t *allowed = allowedCharacterTable();
    EXPECT_EQ(allowed[0x0B], 0);
    EXPECT_EQ(allowed[0x7F], 0);
    EXPECT_EQ(allowed[0x85], 0);
    EXPECT_EQ(allowed[0xA0], 1);
    EXPECT_EQ(allowed[0x0A], 1);
    EXPECT_EQ(allowed[0x7FA], 1);
    EXPECT_EQ(allowed[0x7FF], 0);
    const uint8_t *control = controlCharacterTable();
    std::string marked;
    for (size_t i = 0; i < kControlTableSize; ++i)
        marked += control[i] ? '1' : '0';
    EXPECT_EQ(marked, "1111111110010111" "1111111111111111" + std::string(95, '0') + "1");
}

TEST(StrStoreW, ReplaceInvalidCharacters)
{
    struct Case { std::u16string_view in; std::u16string_view out; int count; };
    const Case cases[] = {
        {u"\u0001a\xDC00\uFFFE\xD83D\xDE00", u"?a??\xD83D\xDE00", 3},
        {u"\xD83Dx", u"?x", 1},
        {u"x\xD83D", u"x?", 1},
        {u"\xDE00\xD83D", u"??", 2},
        {u"\uFDD0\uFDEF\uFDF0\u0085\u00A0\t\r\n", u"??\uFDF0?\u00A0\t\r\n", 3},
        {u"\u0378\u037F\uE000", u"?\u037F\uE000", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        StrStoreW text(c.in);
        int count = -1;
        text.replaceInvalidCharacters(&count);
        EXPECT_EQ(text.view(), c.out);
        EXPECT_EQ(count, c.count);
    }
    StrStoreW noCount(u"\u0001");
    noCount.replaceInvalidCharacters(nullptr);
    EXPECT_EQ(noCount.view(), u"?");
}

TEST(StrStoreW, ConvertUnicodeToUtf8ReusesItsBuffer)
{
    char *buffer = nullptr;
    int size = -1;
    EXPECT_EQ(StrStoreW::convertUnicodeToUtf8(nullptr, &buffer, &size, -1, 0), -1);
    EXPECT_EQ(buffer, nullptr);

    EXPECT_EQ(StrStoreW::convertUnicodeToUtf8(u"a\u00e9\U0001F600", &buffer, &size, -1, 0), 7);
    EXPECT_STREQ(buffer, "a\xc3\xa9\xf0\x9f\x98\x80");
    EXPECT_EQ(size, 4 * 4 + 1025);
    char *first = buffer;
    EXPECT_EQ(StrStoreW::convertUnicodeToUtf8(u"abcdef", &buffer, &size, 2, 0), 2);
    EXPECT_EQ(buffer, first);
    EXPECT_STREQ(buffer, "ab");
    delete[] buffer;

    char *exact = nullptr;
    int exactSize = 0;
    EXPECT_EQ(StrStoreW::convertUnicodeToUtf8(u"\xD800x", &exact, &exactSize, -1, 1), 4);
    EXPECT_STREQ(exact, "\xef\xbf\xbdx");
    EXPECT_EQ(exactSize, 2 * 4 + 1);
    delete[] exact;
}

TEST(StrStoreW, ConvertWideCharToMultiByte)
{
    char *buffer = nullptr;
    int size = 0;
    EXPECT_EQ(StrStoreW::convertWideCharToMultiByte(u"x", &buffer, -1, &size, -1, 0), -4);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(StrStoreW::convertWideCharToMultiByte(nullptr, &buffer, 1252, &size, -1, 0), -1);

    EXPECT_EQ(StrStoreW::convertWideCharToMultiByte(u"\u20ac\u00e9\u4e00", &buffer, 1252, &size,
                                                    -1, 1),
              3);
    EXPECT_EQ(std::string(buffer, 3), "\x80\xe9?");
    EXPECT_EQ(size, 5);
    EXPECT_EQ(StrStoreW::convertWideCharToMultiByte(u"\u00e9", &buffer, 65001, &size, -1, 0), 2);
    EXPECT_EQ(std::string(buffer, 2), "\xc3\xa9");
    EXPECT_EQ(StrStoreW::convertWideCharToMultiByte(u"ab", &buffer, 1201, &size, -1, 0), 4);
    EXPECT_EQ(std::string(buffer, 4), std::string("\0a\0b", 4));
    EXPECT_EQ(StrStoreW::convertWideCharToMultiByte(u"ab", &buffer, 12345, &size, -1, 0), 0);
    delete[] buffer;
}

TEST(StrStoreW, IdnToAscii)
{
    StrStoreW name(u"b\u00fccher.example");
    EXPECT_TRUE(name.idnToAscii(false));
    EXPECT_EQ(name.view(), u"xn--bcher-kva.example");

    StrStoreW label(u"\u00e4" + letters(70));
    EXPECT_TRUE(label.idnToAscii(false)) << "label lengths are left to the caller";

    StrStoreW bad(u"a_\u00e4");
    EXPECT_TRUE(bad.idnToAscii(false));
    StrStoreW std3(u"a_\u00e4");
    EXPECT_FALSE(std3.idnToAscii(true));
    EXPECT_EQ(std3.view(), u"a_\u00e4");
}

TEST(StrStoreW, DomainToAscii)
{
    const std::u16string label63 = letters(63);
    const std::u16string four63 = label63 + u"." + label63 + u"." + label63 + u"." + label63;
    const std::u16string fits253 = label63 + u"." + label63 + u"." + label63 + u"." + letters(61);
    const std::u16string long64 = u"www." + letters(64) + u".com";
    struct Case
    {
        std::u16string domain;
        bool std3;
        bool verify;
        bool ok;
        std::u16string value;
        std::u16string message;
    };
    const Case cases[] = {
        {u"www.b\u00fccher.de", false, true, true, u"www.xn--bcher-kva.de", u""},
        {u"WWW.Example.COM", false, true, true, u"www.example.com", u""},
        {long64, false, true, false, u"",
         u"domain contains a label greater than 63 characters"},
        {long64, false, false, true, long64, u""},
        {u"example.com.", false, true, false, u"",
         u"domain contains a label of 0 length (perhaps an invalid '..' sequence)"},
        {u"a..b", false, false, true, u"a..b", u""},
        {four63, false, true, false, u"",
         u"domain length (excluding root label and its dot) exceeds 253 characters"},
        {fits253, false, true, true, fits253, u""},
        {u"a_b.com", false, true, true, u"a_b.com", u""},
        {u"a_b.com", true, true, false, u"", u"error in domain name"},
        {u"-a.com", true, true, false, u"", u"error in domain name"},
        {u"x\uFFFF.com", false, true, false, u"", u"error in domain name"},
        // Too long for the prepared-name buffer: refused whether or not a letter needed
        // lower-casing (the plain lower-case form once skipped the limit).
        {letters(1100), false, false, false, u"", u"error in domain name"},
        {u"A" + letters(1099), false, false, false, u"", u"error in domain name"},
        {letters(1024), false, false, false, u"", u"error in domain name"},
        {u"A" + letters(1023), false, false, false, u"", u"error in domain name"},
        {letters(1023), false, false, true, letters(1023), u""},
        {u"A" + letters(1022), false, false, true, letters(1023), u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.domain.begin(), c.domain.end()));
        const DomainResult result = toAscii(c.domain, c.std3, c.verify);
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(result.value, c.value);
        EXPECT_EQ(result.message, c.message);
    }
}

TEST(StrStoreW, DomainToAsciiAppendsToExistingErrors)
{
    ErrorStoreW *errors = new ErrorStoreW(0);
    errors->setError(-1, u"first");
    StrStoreW out;
    EXPECT_FALSE(out.domainToAscii(u"a..b", false, true, &errors));
    StrStoreW text;
    EXPECT_EQ(errors->getErrorText(text).view(),
              u"first; domain contains a label of 0 length (perhaps an invalid '..' sequence)");
    delete errors;
    EXPECT_FALSE(out.domainToAscii(u"a..b", false, true, nullptr));
}
