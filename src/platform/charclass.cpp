/*
 * Classifies, case-maps and compares UTF-16 text with ICU's locale-free character data, answering
 * for ASCII by plain arithmetic in the mapping functions. The comparisons and searches fold both
 * sides one unit at a time through foldCase, so they need no buffer, and surrogates match only
 * when identical.
 */
#include "platform/charclass.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

char16_t foldCase(char16_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    const UChar32 folded = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    // A folding beyond U+FFFF would not fit the one unit returned, so c is kept.
    return folded <= 0xFFFF ? static_cast<char16_t>(folded) : c;
}

char16_t toUpperChar(char16_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    const UChar32 upper = u_toupper(c);
    return upper <= 0xFFFF ? static_cast<char16_t>(upper) : c;
}

char16_t toLowerChar(char16_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    const UChar32 lower = u_tolower(c);
    return lower <= 0xFFFF ? static_cast<char16_t>(lower) : c;
}

void mapCase(char16_t *text, size_t length, bool upper)
{
    for (size_t i = 0; i < length; ++i) {
        const char16_t c = text[i];
        if (c < 0x80) {
            text[i] = upper ? toUpperChar(c) : toLowerChar(c);
            continue;
        }
        // U+10428, stored as D801 DC28, becomes D801 DC00 in upper case. A surrogate without its
        // partner goes to the single-unit functions, which leave it unchanged.
        if (U16_IS_LEAD(c) && i + 1 < length && U16_IS_TRAIL(text[i + 1])) {
            const UChar32 mapped =
                upper ? u_toupper(U16_GET_SUPPLEMENTARY(c, text[i + 1]))
                      : u_tolower(U16_GET_SUPPLEMENTARY(c, text[i + 1]));
            if (mapped > 0xFFFF) {
                text[i] = U16_LEAD(mapped);
                text[i + 1] = U16_TRAIL(mapped);
            }
            ++i;
            continue;
        }
        text[i] = upper ? toUpperChar(c) : toLowerChar(c);
    }
}

bool isUpperChar(char16_t c)
{
    return u_isupper(c);
}

bool isLowerChar(char16_t c)
{
    return u_islower(c);
}

bool isAlphaChar(char16_t c)
{
    return u_isalpha(c);
}

bool isPrintChar(char16_t c)
{
    return u_isprint(c);
}

int hexDigitValue(char32_t c)
{
    if (c >= U'0' && c <= U'9')
        return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f')
        return static_cast<int>(c - U'a' + 10);
    if (c >= U'A' && c <= U'F')
        return static_cast<int>(c - U'A' + 10);
    return -1;
}

bool isSpaceChar(char16_t c)
{
    // ICU counts U+0085 and U+00A0 as white space, so this range is settled before ICU is asked.
    if (c < 0x100)
        return c == u' ' || (c >= 0x09 && c <= 0x0D);
    return u_isUWhiteSpace(c);
}

int compareNoCase(const char16_t *a, const char16_t *b)
{
    if (a == nullptr)
        a = u"";
    if (b == nullptr)
        b = u"";
    for (;; ++a, ++b) {
        const char16_t fa = foldCase(*a);
        const char16_t fb = foldCase(*b);
        // Testing for a difference before the end makes the shorter text sort first: "AB" against
        // "abc" compares 0 with 'c' and gives -1, and neither pointer passes its terminator.
        if (fa != fb)
            return fa < fb ? -1 : 1;
        if (fa == 0)
            return 0;
    }
}

int compareNoCaseN(const char16_t *a, const char16_t *b, size_t count)
{
    if (a == nullptr)
        a = u"";
    if (b == nullptr)
        b = u"";
    for (size_t i = 0; i < count; ++i) {
        const char16_t fa = foldCase(a[i]);
        const char16_t fb = foldCase(b[i]);
        if (fa != fb)
            return fa < fb ? -1 : 1;
        // A shared terminator ends the loop, so a count larger than both texts reads nothing
        // beyond them.
        if (fa == 0)
            return 0;
    }
    return 0;
}

bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (foldCase(text[i]) != foldCase(prefix[i]))
            return false;
    return true;
}

bool containsNoCase(std::u16string_view text, std::u16string_view part)
{
    // Adding on the left avoids the unsigned wrap of text.size() - part.size() when part is
    // longer. An empty part is found even in an empty text.
    for (size_t i = 0; i + part.size() <= text.size(); ++i)
        if (startsWithNoCase(text.substr(i), part))
            return true;
    return false;
}

size_t textLength(const char16_t *text)
{
    if (text == nullptr)
        return 0;
    const char16_t *end = text;
    while (*end != 0)
        ++end;
    return static_cast<size_t>(end - text);
}
