#pragma once

#include "mainwindow/linetools.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class EditDocument;

// Each line of the text in the element (or, endOnly, followed by the empty element, written
// " />" in XHTML); empty lines stay empty and a missing final line break stays missing. The
// count is the non-empty lines; lines receives the count of all lines.
TextToolResult encloseLines(std::u16string_view text, std::u16string_view name, bool endOnly,
                            bool xhtml, uint32_t &lines);

// The end tag that completes a start tag just typed: before is the caret's line up to the
// typed ">". None after a "/" (an empty element), a "-" or ">" (a comment's end), an end tag,
// or a name that known does not list.
std::optional<std::u16string> endTagCompletion(std::u16string_view before,
                                               const std::function<bool(std::u16string_view)> &known);

// What Find Matching Tag found; the message is the status text.
struct MatchingTag
{
    bool found = false;
    std::u16string message;
    int32_t line = -1;   // of the found tag's name
    int32_t column = -1; // of the first character of its name
};
// The start or end tag matching the tag at (or nearest before) the caret, by name without
// case, counting the nesting of same-named elements between them.
MatchingTag findMatchingTag(const EditDocument &document, int32_t line, int32_t column);

// What Insert Auto End Tag would insert before the caret: the name of the element left
// open, or the error of the status text.
struct AutoEndTag
{
    bool found = false;
    std::u16string name;    // as written in its start tag
    std::u16string message; // when not found
    bool slashTyped = false; // "</" already stands before the caret
};
// slashTyped: "</" stands before the caret. takesEndTag tells whether an element takes an
// end tag.
AutoEndTag findAutoEndTag(const EditDocument &document, int32_t line, int32_t column,
                          bool slashTyped,
                          const std::function<bool(std::u16string_view)> &takesEndTag);
