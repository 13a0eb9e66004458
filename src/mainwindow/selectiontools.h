#pragma once

#include <optional>
#include <string>
#include <string_view>

class TextViewPort;

// The Selection menu's tools that rework the selected text.
enum class TextTool {
    AllBlankLines, ExtraBlankLines, DoubleLineBreaks, DuplicateLines, JoinLines, LineEnds,
    Whitespace, Capitalize, Lowercase, Uppercase, InvertCase, Entities, AllReferences,
    NonAsciiReferences, ReferencesToChars, RemoveTags
};

// Runs the tool on the port's selection. When it changes the text, the selection is replaced
// in one undo step and the result stays selected. Returns the status text; nothing without
// a selection.
std::optional<std::u16string> runTextTool(TextViewPort &port, TextTool tool);

// Each selected line in the element (endOnly: followed by the empty element, " />" in
// XHTML), as runTextTool replaces; the status text, nothing without a selection.
std::optional<std::u16string> encloseSelectedLines(TextViewPort &port, std::u16string_view name,
                                                   bool endOnly, bool xhtml);

// Replaces the selection in one undo step and selects the new text.
void replaceSelectionAndSelect(TextViewPort &port, std::u16string_view text);
