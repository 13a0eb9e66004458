#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The selection tools that rework whole lines. They read and write text whose line breaks
// are LF, as the editor keeps them; a file's own line ends come back when it is saved.
struct TextToolResult
{
    std::u16string text;
    uint32_t count = 0; // what the tool counts: breaks, lines or characters
};

// Every run of empty lines goes (all), or shrinks to one empty line (extraOnly); the count
// is the line breaks removed. A line of blanks is not empty.
TextToolResult removeBlankLines(std::u16string_view text, bool extraOnly);
// Double line breaks become single ones, left to right without overlap (four become two).
TextToolResult removeDoubleLineBreaks(std::u16string_view text);
// Each non-empty line after its first occurrence goes (case-sensitive, not trimmed); empty
// lines stay. The count is the lines removed.
TextToolResult removeDuplicateLines(std::u16string_view text);
// Line breaks become blanks, except a final one; the count is the breaks changed.
TextToolResult joinLines(std::u16string_view text);
// Blanks and other white space at the end of each line go; the count is the lines trimmed.
TextToolResult trimLineEnds(std::u16string_view text);
// Every white-space character goes, line breaks included; the count is the characters removed.
TextToolResult removeWhitespace(std::u16string_view text);
