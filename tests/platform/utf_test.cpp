/*
 * Checks the UTF-8 and UTF-16 conversions against independent answers: ICU's decoder, fixed byte
 * sequences, and long texts assembled from short conversions. Malformed input matters as much as
 * valid text, since each bad sequence must become the replacement character in the same places as
 * in ICU. The random tests use fixed seeds, so a failure repeats on the next run.
 */
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <iterator>
#include <random>
#include <string>

namespace {

// ICU's own reading, one code point at a time: the fast paths must agree with it.
std::u16string referenceUtf16(std::string_view utf8)
{
    std::u16string out;
    const auto *bytes = reinterpret_cast<const uint8_t *>(utf8.data());
    const int32_t length = static_cast<int32_t>(utf8.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        // Moves i past one character or one malformed sequence, so the loop needs no step of its
        // own, and gives U+FFFD for the malformed ones.
        U8_NEXT_OR_FFFD(bytes, i, length, c);
        if (c <= 0xFFFF) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            // Above U+FFFF a code point needs two units: U+1F600 becomes D83D DE00.
            out.push_back(U16_LEAD(c));
            out.push_back(U16_TRAIL(c));
        }
    }
    return out;
}

} // namespace

TEST(Utf, Utf8ToUtf16AgreesWithIcuOnEdgeSequences)
{
    // Includes overlong forms (C0 80), an encoded surrogate (ED A0 80), a value past U+10FFFF (F4
    // 90 80 80) and sequences cut short. The explicit length keeps the zero byte inside the last
    // string.
    const std::string cases[] = {
        "", "plain ascii text longer than eight", "\xC3\xA9", "\xC2\x80\xDF\xBF",
        "\xC0\x80", "\xC1\xBF", "\xE0\xA0\x80", "\xE0\x80\x80", "\xED\x9F\xBF", "\xED\xA0\x80",
        "\xEF\xBF\xBF", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xE2\x82",
        "a\xE2\x82", "\xC3", "\x80\xBF", "\xFE\xFF", "12345678\xC3\xA9" "12345678",
        std::string("a\0b", 3),
    };
    for (const std::string &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c));
        EXPECT_EQ(utf8ToUtf16(c), referenceUtf16(c));
    }
}

TEST(Utf, Utf8ToUtf16AgreesWithIcuOnRandomBytes)
{
    std::mt19937 generator(20261212);
    // Mostly lead and continuation bytes, so random strings often come close to valid sequences.
    const char alphabet[] = "ab<\x80\xBF\xC2\xC3\xDF\xE0\xE2\xED\xEF\xF0\xF4\xF5\xFF";
    // The array has 16 bytes and a terminator; subtracting 2 makes 15 the last index and leaves
    // the terminator out.
    std::uniform_int_distribution<size_t> pick(0, sizeof(alphabet) - 2);
    std::uniform_int_distribution<int> size(0, 40);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes;
        for (int i = size(generator); i > 0; --i)
            bytes.push_back(alphabet[pick(generator)]);
        ASSERT_EQ(utf8ToUtf16(bytes), referenceUtf16(bytes)) << testing::PrintToString(bytes);
    }
}

TEST(Utf, RoundTripAndBufferForms)
{
    const std::u16string text = u"x\u00e9\u20ac\U0001F600";
    EXPECT_EQ(utf8ToUtf16(utf16ToUtf8(text)), text);
    // Three bytes per UTF-16 unit is the most needed, as a surrogate pair takes four for its two
    // units.
    char bytes[3 * 6];
    EXPECT_EQ(utf16ToUtf8(text, bytes), 1u + 2 + 3 + 4);
    EXPECT_EQ(utf16ToUtf8(u"\xD800"), "\xEF\xBF\xBD");
}

// A long text is measured before it is written: every kind of unit, unpaired surrogates at
// both ends included, converts as the short form does piece by piece.
TEST(Utf, LongTextsConvertAsShortPieces)
{
    // No piece ends in a lead surrogate, so joining two never forms a new pair, and the sum of the
    // separate conversions stays the right answer.
    const std::u16string pieces[] = {
        u"plain", u"\u00e9",  u"\u07ff", u"\u0800\u20ac", u"\U0001F600",
        u"\xD800x", u"x\xDC00", u"\xFFFD", u"1234567",
    };
    std::mt19937 generator(20261213);
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    // Each piece takes a turn just before the unpaired surrogate that ends the text.
    for (const std::u16string &last : pieces) {
        std::u16string text = u"\xDBFFx";
        std::string expected = utf16ToUtf8(text);
        while (text.size() < 40000) {
            const std::u16string &piece = pieces[pick(generator)];
            text += piece;
            expected += utf16ToUtf8(piece);
        }
        text += last + u"\xD83D";
        expected += utf16ToUtf8(last) + "\xEF\xBF\xBD";
        const std::string converted = utf16ToUtf8(text);
        EXPECT_EQ(converted.size(), expected.size());
        // Compared as a bool so that a mismatch does not print both long strings.
        EXPECT_TRUE(converted == expected);
    }
}

TEST(Utf, ValidUtf8LengthStopsAtTheFirstBadSequence)
{
    struct Case
    {
        std::string bytes;
        // Counts bytes, not characters: caf followed by the two bytes of an accented e gives 5.
        size_t valid;
    };
    const Case cases[] = {
        {"", 0},
        {"plain ascii text, longer than eight", 35},
        {std::string("a\0b", 3), 3},
        {"caf\xC3\xA9", 5},
        {"\xF0\x9F\x98\x80!", 5},
        {"abcdefgh\xC3", 8},              // cut short at the end
        {"ab\xE9xy", 2},                  // a windows-1252 byte
        {"\xC0\xAF", 0},                  // an overlong form
        {"ok\xED\xA0\x80", 2},            // an encoded surrogate
        {"\xF4\x90\x80\x80", 0},          // past U+10FFFF
        {"12345678\xE2\x82\xAC\xFF", 11}, // after an ASCII run and a euro sign
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(validUtf8Length(c.bytes), c.valid);
    }
}
