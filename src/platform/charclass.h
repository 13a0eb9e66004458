#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Character services on single UTF-16 code units, independent of the process
// locale. Case mapping and folding never change the number of units.

// Simple case folding of one unit (ICU, no locale, no Turkish special case).
char16_t foldCase(char16_t c);
char16_t toUpperChar(char16_t c);
char16_t toLowerChar(char16_t c);
// Every code point of the text to upper or lower case in place, by ICU's simple
// mapping (no locale); a pair of surrogates maps as one character, and a mapping
// that would change the number of units leaves the character as it is.
void mapCase(char16_t *text, size_t length, bool upper);
bool isUpperChar(char16_t c);
bool isLowerChar(char16_t c);
bool isAlphaChar(char16_t c);
bool isPrintChar(char16_t c);
// '0'-'9' only.
inline bool isDigitChar(char16_t c) { return c >= u'0' && c <= u'9'; }
// The value of a hexadecimal digit; -1 for any other character.
int hexDigitValue(char32_t c);
inline bool isHexDigitChar(char32_t c) { return hexDigitValue(c) >= 0; }
// TAB, LF, VT, FF, CR and SPACE below U+0100; ICU White_Space from U+0100 on.
// U+0085 and U+00A0 are not white space.
bool isSpaceChar(char16_t c);
// TAB, LF, FF, CR and SPACE.
inline bool isAsciiSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Compares with case folded; <0, 0 or >0 like wcsicmp. A count of -1 reads up to the terminator.
int compareNoCase(const char16_t *a, const char16_t *b);
int compareNoCaseN(const char16_t *a, const char16_t *b, size_t count);
// Whether text begins with prefix, or holds it anywhere, with case folded (a NUL is an
// ordinary unit here).
bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix);
bool containsNoCase(std::u16string_view text, std::u16string_view part);
// Length of a NUL-terminated text; 0 for null.
size_t textLength(const char16_t *text);
