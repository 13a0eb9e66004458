#pragma once

#include "foundation/strstorew.h"
#include "platform/charclass.h"

#include <cstdint>
#include <string_view>
#include <vector>

class InterpreterW;

// What the rule checks and text conversions share. "Blank space" is TAB, LF, FF,
// CR and SPACE; the white-space class is isSpaceChar.
namespace RuleText {

using View = std::u16string_view;

inline bool isBlankSpace(char16_t c) { return isAsciiSpace(c); }
inline bool isClassSpace(char16_t c) { return isSpaceChar(c); }

// The text without the leading or trailing units that the test accepts.
template <class Test> View trimStart(View text, Test test)
{
    size_t i = 0;
    while (i < text.size() && test(text[i]))
        ++i;
    return text.substr(i);
}
template <class Test> View trimEnd(View text, Test test)
{
    size_t n = text.size();
    while (n > 0 && test(text[n - 1]))
        --n;
    return text.substr(0, n);
}
template <class Test> View trimBoth(View text, Test test)
{
    return trimEnd(trimStart(text, test), test);
}

// Units compared with case folded (startsWithNoCase is charclass.h's).
bool equalsNoCase(View a, View b);
bool endsWithNoCase(View text, View suffix);
// Whether the word is one of the table's, without case.
template <size_t N> bool isOneOf(View word, const View (&table)[N])
{
    for (const View &entry : table) {
        if (equalsNoCase(word, entry))
            return true;
    }
    return false;
}
// The runs of units that the separator test rejects.
template <class Separator> std::vector<View> words(View text, Separator separator)
{
    std::vector<View> result;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && separator(text[i]))
            ++i;
        const size_t start = i;
        while (i < text.size() && !separator(text[i]))
            ++i;
        if (i > start)
            result.push_back(text.substr(start, i - start));
    }
    return result;
}
// Whether every unit passes the test (true for the empty text).
template <class Test> bool allOf(View text, Test test)
{
    for (const char16_t c : text) {
        if (!test(c))
            return false;
    }
    return true;
}

// The English list of the items: each in double quotes, ", " between them,
// "and " before the last of three or more, two joined by " and ".
void appendEnglishList(StrStoreW &out, const std::vector<View> &items);

// The global result variables of the checks, created when missing.
void setResultVariable(InterpreterW &interpreter, View name, int32_t value);
void setResultVariable(InterpreterW &interpreter, View name, View text);

} // namespace RuleText
