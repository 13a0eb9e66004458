#include "platform/codepage.h"
#include "platform/utf.h"
#include "support/encodingindexfile.h"
#include "testpaths.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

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
        // A lone 0x80 is the euro sign in GBK and gb18030 alike (it was U+FFFD in gb18030) and
        // U+0080 in Shift_JIS; as the trail byte of a pair it stays part of that pair.
        {54936,
         "a\x80"
         "b",
         u"a\u20ACb"},
        {936,
         "a\x80"
         "b",
         u"a\u20ACb"},
        {54936, "\x81\x80\x80", u"\u4E90\u20AC"},
        {932,
         "a\x80"
         "b",
         u"a\u0080b"},
        {932, "\x81\x80\x80", u"\u00F7\u0080"},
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

namespace {

std::map<int, char32_t> readIndex(const std::string &name)
{
    std::map<int, char32_t> index;
    for (const auto &[pointer, c] :
         readEncodingIndexFile(std::string(TESSALINE_SOURCE_DIR) + "/data/encoding/" + name))
        index[static_cast<int>(pointer)] = c;
    return index;
}

} // namespace

// ICU's converters read a few bytes of these otherwise than browsers: IBM866 swapped 0x1A, 0x1C
// and 0x7F, KOI8-U read 0xAE and 0xBE as box drawings, windows-1255 had nothing for 0xCA. Each
// byte reads as the index says (ASCII below 0x80, U+FFFD where the index has nothing), and
// every character of the index is written back as its byte.
TEST(CodePage, SingleByteEncodingsReadEveryByteAsTheirIndexSays)
{
    const std::pair<uint32_t, const char *> encodings[] = {
        {866, "index-ibm866.txt"}, {21866, "index-koi8-u.txt"}, {1255, "index-windows-1255.txt"}};
    for (const auto &[codePage, name] : encodings) {
        SCOPED_TRACE(name);
        const std::map<int, char32_t> index = readIndex(name);
        ASSERT_GT(index.size(), 100u);
        for (int b = 0; b < 256; ++b) {
            SCOPED_TRACE(b);
            const auto found = index.find(b - 0x80);
            const char16_t expected = b < 0x80               ? static_cast<char16_t>(b)
                                      : found != index.end() ? static_cast<char16_t>(found->second)
                                                             : u'\uFFFD';
            std::u16string decoded;
            CodecFaults faults;
            ASSERT_TRUE(decodeFromCodePage(std::string(1, static_cast<char>(b)), codePage, decoded,
                                           &faults));
            EXPECT_EQ(decoded, std::u16string(1, expected));
            EXPECT_EQ(faults.count, expected == u'\uFFFD' ? 1u : 0u);
            if (expected == u'\uFFFD')
                continue;
            std::string encoded;
            ASSERT_TRUE(encodeToCodePage(decoded, codePage, encoded));
            EXPECT_EQ(encoded, std::string(1, static_cast<char>(b)));
        }
    }
}

// GB18030-2022 gave 19 two-byte sequences characters of their own where ICU's converter reads
// private-use points; GBK and gb18030 read them so, and write them back as those sequences
// (A3A0's U+3000 has A1A1 of its own).
TEST(CodePage, Gb18030ReadsItsTwoByteSequencesAs2022GivesThem)
{
    const std::pair<const char *, char16_t> sequences[] = {
        {"\xA3\xA0", 0x3000}, {"\xA6\xD9", 0xFE10}, {"\xA6\xDA", 0xFE12}, {"\xA6\xDB", 0xFE11},
        {"\xA6\xDC", 0xFE13}, {"\xA6\xDD", 0xFE14}, {"\xA6\xDE", 0xFE15}, {"\xA6\xDF", 0xFE16},
        {"\xA6\xEC", 0xFE17}, {"\xA6\xED", 0xFE18}, {"\xA6\xF3", 0xFE19}, {"\xFE\x59", 0x9FB4},
        {"\xFE\x61", 0x9FB5}, {"\xFE\x66", 0x9FB6}, {"\xFE\x67", 0x9FB7}, {"\xFE\x6D", 0x9FB8},
        {"\xFE\x7E", 0x9FB9}, {"\xFE\x90", 0x9FBA}, {"\xFE\xA0", 0x9FBB},
    };
    for (const uint32_t codePage : {936u, 54936u}) {
        for (const auto &[bytes, character] : sequences) {
            SCOPED_TRACE(testing::Message() << codePage << " " << std::hex << unsigned{character});
            std::u16string decoded;
            ASSERT_TRUE(decodeFromCodePage(bytes, codePage, decoded));
            EXPECT_EQ(decoded, std::u16string(1, character));
            std::string encoded;
            ASSERT_TRUE(encodeToCodePage(decoded, codePage, encoded));
            EXPECT_EQ(encoded, character == 0x3000 ? std::string("\xA1\xA1") : bytes);
        }
    }
}

namespace {

constexpr int kBig5TrailsPerLead = 157;

std::string big5Bytes(int pointer)
{
    const int trail = pointer % kBig5TrailsPerLead;
    return {static_cast<char>(pointer / kBig5TrailsPerLead + 0x81),
            static_cast<char>(trail + (trail < 0x3F ? 0x40 : 0x62))};
}

std::u16string utf16Of(char32_t c)
{
    if (c < 0x10000)
        return std::u16string(1, static_cast<char16_t>(c));
    return {static_cast<char16_t>(0xD7C0 + (c >> 10)), static_cast<char16_t>(0xDC00 | (c & 0x3FF))};
}

std::string hex(std::string_view bytes)
{
    std::string text;
    for (const char b : bytes) {
        static const char digits[] = "0123456789ABCDEF";
        text += digits[static_cast<uint8_t>(b) >> 4];
        text += digits[static_cast<uint8_t>(b) & 0xF];
    }
    return text;
}

} // namespace

// ICU's Big5-HKSCS converter read 161 pointers of the web's big5 index otherwise: 125 as
// U+FFFD, 36 as private-use points, among them the four read as a letter and a combining mark.
// Every pair reads as the index says (U+FFFD where it has nothing, the pair's second byte read
// again when it is ASCII), and every character read is written as browsers write it: at its
// first pointer from 0xA1 0x40 on (the last for six box drawings and ideographs), '?' when it
// has none there.
TEST(CodePage, Big5ReadsEveryPointerAsItsIndexSaysAndWritesAsBrowsersDo)
{
    constexpr uint32_t kBig5 = 951;
    const std::map<int, char32_t> index = readIndex("index-big5.txt");
    ASSERT_GT(index.size(), 18000u);
    const std::map<int, std::u16string> twoCharacters = {{1133, u"\u00CA\u0304"},
                                                         {1135, u"\u00CA\u030C"},
                                                         {1164, u"\u00EA\u0304"},
                                                         {1166, u"\u00EA\u030C"}};
    const std::set<char32_t> atLastPointer = {0x2550, 0x255E, 0x2561, 0x256A, 0x5341, 0x5345};
    // A character is written at its first pointer from lead 0xA1 on, as browsers write it; one
    // only the Hong Kong rows below hold is written there, so a page read without loss saves.
    std::map<char32_t, int> written;
    for (const auto &[pointer, c] : index) {
        if (atLastPointer.count(c) != 0)
            written[c] = pointer;
        else if (pointer >= (0xA1 - 0x81) * kBig5TrailsPerLead)
            written.emplace(c, pointer);
    }
    for (const auto &[pointer, c] : index)
        written.emplace(c, pointer);
    std::vector<std::string> wrong;
    for (int pointer = 0; pointer < (0xFF - 0x81) * kBig5TrailsPerLead; ++pointer) {
        const std::string bytes = big5Bytes(pointer);
        const auto two = twoCharacters.find(pointer);
        const auto found = index.find(pointer);
        std::u16string expected;
        if (two != twoCharacters.end())
            expected = two->second;
        else if (found != index.end())
            expected = utf16Of(found->second);
        else
            expected = static_cast<uint8_t>(bytes[1]) < 0x80
                           ? u"\uFFFD" + std::u16string(1, static_cast<char16_t>(bytes[1]))
                           : u"\uFFFD";
        std::u16string decoded;
        CodecFaults faults;
        if (!decodeFromCodePage(bytes, kBig5, decoded, &faults) || decoded != expected ||
            faults.count != (expected[0] == u'\uFFFD' ? 1u : 0u)) {
            wrong.push_back("read " + hex(bytes));
            continue;
        }
        if (found == index.end())
            continue;
        const auto to = written.find(found->second);
        const std::string writes = to != written.end() ? big5Bytes(to->second) : "?";
        std::string encoded;
        faults = {};
        if (!encodeToCodePage(decoded, kBig5, encoded, &faults) || encoded != writes ||
            faults.count != (writes == "?" ? 1u : 0u))
            wrong.push_back("wrote " + hex(bytes) + " as " + hex(encoded));
    }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong, first: " << wrong.front();
}

// Bytes that make no pair: a lone 0x80 or 0xFF, a lead byte at the end or before a byte that
// cannot follow it. An ASCII byte after a lead byte is read on its own; another goes with it.
TEST(CodePage, Big5ReadsBytesOutsideItsPairsAsBrowsersDo)
{
    struct Case
    {
        std::string bytes;
        std::u16string text;
        size_t faults;
    };
    const Case cases[] = {
        {"a\x80"
         "b",
         u"a\uFFFDb", 1},
        {"a\xFF"
         "b",
         u"a\uFFFDb", 1},
        {"a\xA4", u"a\uFFFD", 1},
        {"\xA4\x30", u"\uFFFD0", 1},
        {"\x81\x40", u"\uFFFD@", 1},
        {"\x81\xA1"
         "b",
         u"\uFFFDb", 1},
        {"\xA4\x80"
         "b",
         u"\uFFFDb", 1},
        {"\xA4\x40\x87\x40\x88\x62", u"\u4E00\u43F0\u00CA\u0304", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(hex(c.bytes));
        std::u16string decoded;
        CodecFaults faults;
        ASSERT_TRUE(decodeFromCodePage(c.bytes, 951, decoded, &faults));
        EXPECT_EQ(decoded, c.text);
        EXPECT_EQ(faults.count, c.faults);
    }
}

// ICU's Shift_JIS converter had nothing for U+0080 (which 0x80 reads as), the yen sign, the
// overline or the minus sign, and wrote each as '?'; browsers write 0x80, 0x5C, 0x7E and the
// fullwidth hyphen-minus's 81 7C. A save writes only what reads back as the text: 0x80, and
// neither of the three others.
TEST(CodePage, ShiftJisWritesAsBrowsersDo)
{
    struct Case
    {
        std::u16string text;
        std::string browsers;
        std::string saved;
        size_t faults;
        size_t firstFault;
    };
    const Case cases[] = {
        {u"a\u0080b",
         "a\x80"
         "b",
         "a\x80"
         "b",
         0, CodecFaults::npos},
        {u"\u00A5\u203E", "\x5C\x7E", "??", 2, 0},
        {u"\u2212\u3042", "\x81\x7C\x82\xA0", "?\x82\xA0", 1, 0},
        {u"\u3042\u0080\u00E9\u00A5\u00E9", "\x82\xA0\x80&#233;\x5C&#233;", "\x82\xA0\x80???", 3,
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(hex(c.browsers));
        std::string encoded;
        ASSERT_TRUE(encodeWithReferences(c.text, 932, EncoderForm::Browser, encoded));
        EXPECT_EQ(encoded, c.browsers);
        CodecFaults faults;
        ASSERT_TRUE(encodeToCodePage(c.text, 932, encoded, &faults));
        EXPECT_EQ(encoded, c.saved);
        EXPECT_EQ(faults.count, c.faults);
        EXPECT_EQ(faults.firstOffset, c.firstFault);
    }
}
