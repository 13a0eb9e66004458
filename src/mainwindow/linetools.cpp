/*
 * Reworks selected text as pure functions that return the new text with a count of the changes.
 * The two tools for empty lines share one scan over runs of line breaks and differ only in how
 * many breaks they keep. The others go line by line or character by character, and those that
 * treat a final break specially take it off first and put it back at the end.
 */
#include "mainwindow/linetools.h"

#include "platform/charclass.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

// Runs of line breaks: keep(k) of a run of k breaks stay; the count is the breaks removed.
template <class Keep> TextToolResult shrinkBreakRuns(std::u16string_view text, Keep keep)
{
    TextToolResult result;
    result.text.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] != u'\n') {
            result.text += text[i++];
            continue;
        }
        // The run is at least 1 here. keep must not return more than it was given, or the unsigned
        // count would wrap.
        size_t run = 0;
        while (i + run < text.size() && text[i + run] == u'\n')
            ++run;
        const size_t kept = keep(run);
        result.text.append(kept, u'\n');
        result.count += uint32_t(run - kept);
        i += run;
    }
    return result;
}

bool isBlankOrTab(char16_t c)
{
    return c != u'\n' && isSpaceChar(c);
}

} // namespace

TextToolResult removeBlankLines(std::u16string_view text, bool extraOnly)
{
    return shrinkBreakRuns(text, [extraOnly](size_t run) {
        // Two breaks in a row enclose one empty line. From "a", three breaks and "b", extraOnly
        // keeps two and counts 1; otherwise one stays and the count is 2.
        return extraOnly ? std::min<size_t>(run, 2) : size_t(1);
    });
}

TextToolResult removeDoubleLineBreaks(std::u16string_view text)
{
    // Rounding up leaves an unpaired break in place: 1 stays 1, 3 become 2 and 5 become 3.
    return shrinkBreakRuns(text, [](size_t run) { return (run + 1) / 2; });
}

TextToolResult removeDuplicateLines(std::u16string_view text)
{
    TextToolResult result;
    const bool endedWithBreak = !text.empty() && text.back() == u'\n';
    if (endedWithBreak)
        text.remove_suffix(1);
    // The views point into the caller's text, not into the result, whose buffer may move as it
    // grows.
    std::unordered_set<std::u16string_view> seen;
    bool first = true;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string_view::npos)
            end = text.size();
        const std::u16string_view line = text.substr(start, end - start);
        // Empty lines are let through before the set is asked, so they are never taken for
        // duplicates.
        if (line.empty() || seen.insert(line).second) {
            // The break is written before each kept line but the first, so a dropped line takes
            // its break along: "a", "b", "a" leaves "a" and "b" with one break between.
            if (!first)
                result.text += u'\n';
            result.text += line;
            first = false;
        } else {
            ++result.count;
        }
        // After the last line this is one past the size, which ends the loop.
        start = end + 1;
    }
    if (endedWithBreak)
        result.text += u'\n';
    return result;
}

TextToolResult joinLines(std::u16string_view text)
{
    TextToolResult result;
    const bool endedWithBreak = !text.empty() && text.back() == u'\n';
    if (endedWithBreak)
        text.remove_suffix(1);
    // A break and a blank are one unit each, so the copy is changed in place.
    result.text.assign(text);
    for (char16_t &c : result.text) {
        if (c == u'\n') {
            c = u' ';
            ++result.count;
        }
    }
    if (endedWithBreak)
        result.text += u'\n';
    return result;
}

TextToolResult trimLineEnds(std::u16string_view text)
{
    TextToolResult result;
    result.text.reserve(text.size());
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find(u'\n', start);
        const bool last = end == std::u16string_view::npos;
        if (last)
            end = text.size();
        size_t kept = end;
        // Stops at the line's start, so a line of white space only becomes empty and counts as
        // trimmed.
        while (kept > start && isBlankOrTab(text[kept - 1]))
            --kept;
        if (kept != end)
            ++result.count;
        result.text.append(text.substr(start, kept - start));
        // Only a break that was found is written back, so a text without a final break does not
        // gain one.
        if (last)
            break;
        result.text += u'\n';
        start = end + 1;
    }
    return result;
}

TextToolResult removeWhitespace(std::u16string_view text)
{
    TextToolResult result;
    result.text.reserve(text.size());
    for (char16_t c : text) {
        if (isSpaceChar(c))
            ++result.count;
        else
            result.text += c;
    }
    return result;
}
