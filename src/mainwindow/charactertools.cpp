/*
 * Rewrites a text by case or by character references, each tool returning a new string and leaving
 * its input alone. The case tools work unit by unit and keep the length. Encoding joins a
 * surrogate pair into one code point before writing its number. Decoding goes the other way:
 * numericReference and namedReference report how many units they took, so the scan can step past
 * them, and text that does not parse as a reference is copied through.
 */
#include "mainwindow/charactertools.h"

#include "foundation/strstorew.h"
#include "platform/charclass.h"

#include <optional>

namespace {

// Counts on the input, since after mapCase the letters that changed can no longer be told from the
// rest. Lowering "AbC" counts 2.
TextToolResult mappedCase(std::u16string_view text, bool upper)
{
    TextToolResult result;
    result.text.assign(text);
    for (char16_t c : text)
        if (upper ? isLowerChar(c) : isUpperChar(c))
            ++result.count;
    mapCase(result.text.data(), result.text.size(), upper);
    return result;
}

bool isSurrogate(char32_t value)
{
    return value >= 0xD800 && value <= 0xDFFF;
}

// Takes a value up to U+10FFFF, which numericReference ensures. U+1F600 less 0x10000 is 0xF600:
// its upper bits give 0xD83D, its low ten 0xDE00.
void appendCodePoint(std::u16string &out, char32_t value)
{
    if (value < 0x10000) {
        out += char16_t(value);
    } else {
        value -= 0x10000;
        out += char16_t(0xD800 + (value >> 10));
        out += char16_t(0xDC00 + (value & 0x3FF));
    }
}

// The numeric reference after "&#" at text: its value and the units through ";".
std::optional<char32_t> numericReference(std::u16string_view text, size_t &consumed)
{
    size_t i = 0;
    const bool hex = i < text.size() && (text[i] == u'x' || text[i] == u'X');
    if (hex)
        ++i;
    const size_t digitsStart = i;
    char32_t value = 0;
    for (; i < text.size() && text[i] != u';'; ++i) {
        const int digit = hex ? hexDigitValue(text[i]) : (isDigitChar(text[i]) ? text[i] - u'0' : -1);
        if (digit < 0)
            return std::nullopt;
        value = value * (hex ? 16 : 10) + char32_t(digit);
        if (value > 0x10FFFF) // no overflow, and nothing beyond Unicode
            return std::nullopt;
    }
    // Fails on "&#;", on "&#x;" and when the text ends before a semicolon; consumed is then left
    // as it was.
    if (i == digitsStart || i >= text.size() || value == 0 || isSurrogate(value))
        return std::nullopt;
    consumed = i + 1;
    return value;
}

// The named reference at text (just after the "&"): its character and the units through ";".
std::optional<char16_t> namedReference(std::u16string_view text, size_t &consumed)
{
    const size_t semicolon = text.find(u';');
    if (semicolon == std::u16string_view::npos || semicolon == 0 || semicolon > 32)
        return std::nullopt;
    char16_t value = 0;
    if (!StrStoreW::lookupHtmlEntity(text.substr(0, semicolon), &value) || value == 0)
        return std::nullopt;
    consumed = semicolon + 1;
    return value;
}

} // namespace

TextToolResult toLowerCaseCounted(std::u16string_view text)
{
    return mappedCase(text, false);
}

TextToolResult toUpperCaseCounted(std::u16string_view text)
{
    return mappedCase(text, true);
}

TextToolResult invertCase(std::u16string_view text)
{
    TextToolResult result;
    result.text.assign(text);
    for (char16_t &c : result.text) {
        if (isUpperChar(c)) {
            c = toLowerChar(c);
            ++result.count;
        } else if (isLowerChar(c)) {
            c = toUpperChar(c);
            ++result.count;
        }
    }
    return result;
}

std::u16string capitalizeWords(std::u16string_view text)
{
    std::u16string out(text);
    size_t i = 0;
    while (i < out.size()) {
        if (isSpaceChar(out[i])) {
            ++i;
            continue;
        }
        // Settled once by the first unit of the word: "hELLO" becomes "Hello", while "3D" and
        // "(NOTE)" pass unchanged.
        const bool capitalize = isAlphaChar(out[i]);
        for (bool first = true; i < out.size() && !isSpaceChar(out[i]); ++i, first = false) {
            if (capitalize && isAlphaChar(out[i]))
                out[i] = first ? toUpperChar(out[i]) : toLowerChar(out[i]);
        }
    }
    return out;
}

TextToolResult escapeMarkupCharacters(std::u16string_view text)
{
    TextToolResult result;
    result.text.reserve(text.size());
    for (char16_t c : text) {
        // One pass over the input means the ampersand of an inserted entity is not escaped again:
        // "<" gives "&lt;", not "&amp;lt;".
        const char16_t *entity = c == u'&' ? u"&amp;" : c == u'<' ? u"&lt;" : c == u'>' ? u"&gt;" : nullptr;
        if (entity == nullptr) {
            result.text += c;
        } else {
            result.text += entity;
            ++result.count;
        }
    }
    return result;
}

TextToolResult encodeCharacterReferences(std::u16string_view text, bool nonAsciiOnly)
{
    TextToolResult result;
    result.text.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t value = text[i];
        size_t units = 1;
        if (value >= 0xD800 && value <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as "&#128512;". A
            // surrogate without its partner skips this, keeps its own value and counts as one
            // character.
            value = 0x10000 + ((value - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            units = 2;
        }
        if (nonAsciiOnly && value < 128) {
            result.text += text[i];
            continue;
        }
        result.text += u"&#";
        for (char c : std::to_string(uint32_t(value)))
            result.text += char16_t(c);
        result.text += u';';
        ++result.count;
        i += units - 1;
    }
    return result;
}

TextToolResult decodeCharacterReferences(std::u16string_view text)
{
    TextToolResult result;
    result.text.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            result.text += text[i];
            continue;
        }
        size_t consumed = 0;
        const std::u16string_view rest = text.substr(i + 1);
        if (!rest.empty() && rest[0] == u'#') {
            if (const std::optional<char32_t> value = numericReference(rest.substr(1), consumed)) {
                appendCodePoint(result.text, *value);
                ++result.count;
                // consumed starts after the "#", hence the extra one; the loop's own step then
                // passes the semicolon. For "&#65;" at 0, consumed is 3, so i becomes 4 and then
                // 5.
                i += consumed + 1;
                continue;
            }
        } else if (const std::optional<char16_t> value = namedReference(rest, consumed)) {
            result.text += *value;
            ++result.count;
            i += consumed;
            continue;
        }
        // Only the ampersand is copied and the scan goes on right after it, so in "&x&lt;" the
        // second reference is still decoded. Decoded output is not scanned again: "&amp;lt;" ends
        // as "&lt;".
        result.text += u'&';
    }
    return result;
}
