/*
 * Measures and decodes CSS escapes. The length function and the decoder share the helpers that
 * count hex digits and trailing white space, so the decoder steps over exactly the length reported
 * for a hex escape. They differ at an escaped line break, which has length 0 as an escape but is
 * consumed by the decoder.
 */
#include "validator/cssescape.h"

namespace validator {

namespace {

constexpr size_t kMaxHexDigits = 6;
constexpr char32_t kReplacement = 0xFFFD;

int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

bool isLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\f';
}

// The length of the white space at `pos` that ends a hex escape: CR LF is one.
size_t escapeSpaceLength(std::u16string_view text, size_t pos)
{
    if (pos >= text.size())
        return 0;
    if (text[pos] == u'\r' && pos + 1 < text.size() && text[pos + 1] == u'\n')
        return 2;
    return text[pos] == u' ' || text[pos] == u'\t' || isLineBreak(text[pos]) ? 1 : 0;
}

// Stopping at six digits also keeps the decoded value at 0xFFFFFF or below, so it cannot overflow
// char32_t.
size_t hexDigitCount(std::u16string_view text, size_t from)
{
    size_t count = 0;
    while (count < kMaxHexDigits && from + count < text.size() && hexValue(text[from + count]) >= 0)
        ++count;
    return count;
}

void appendCodePoint(std::u16string &out, char32_t c)
{
    if (c == 0 || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = kReplacement;
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
        return;
    }
    // Splits the code point into a surrogate pair: U+1F600 leaves 0xF600 here, which gives 0xD83D
    // and 0xDE00.
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

} // namespace

size_t cssEscapeLength(std::u16string_view text, size_t pos)
{
    if (pos + 1 >= text.size() || text[pos] != u'\\' || isLineBreak(text[pos + 1]))
        return 0;
    const size_t digits = hexDigitCount(text, pos + 1);
    if (digits == 0)
        return 2;
    return 1 + digits + escapeSpaceLength(text, pos + 1 + digits);
}

std::u16string decodedCssEscapes(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const char16_t c = text[pos];
        if (c != u'\\') {
            out.push_back(c);
            ++pos;
            continue;
        }
        if (pos + 1 >= text.size())
            break;
        if (isLineBreak(text[pos + 1])) {
            pos += 1 + escapeSpaceLength(text, pos + 1);
            continue;
        }
        const size_t digits = hexDigitCount(text, pos + 1);
        // Of a surrogate pair only the first half is taken here; the second is copied as plain
        // text on the next round.
        if (digits == 0) {
            out.push_back(text[pos + 1]);
            pos += 2;
            continue;
        }
        char32_t value = 0;
        for (size_t i = 0; i < digits; ++i)
            value = value * 16 + static_cast<char32_t>(hexValue(text[pos + 1 + i]));
        appendCodePoint(out, value);
        // At least one digit was found, so the length is not 0 and the loop advances: "\41 B"
        // skips 4 units and yields "AB".
        pos = pos + cssEscapeLength(text, pos);
    }
    return out;
}

} // namespace validator
