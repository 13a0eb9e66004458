#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TextViewPort;

// Option bits of an insertion.
constexpr uint32_t kInsertNewLineAfter = 0x01;   // the editor's new line once the texts are in
constexpr uint32_t kInsertKeepCase = 0x02;       // never turned to upper case
constexpr uint32_t kInsertBackspaceAfter = 0x04; // the editor's backspace once the texts are in
constexpr uint32_t kInsertBlankBefore = 0x80; // a blank first when the caret follows a non-blank

// Prepared text for the view: with a selection it is wrapped between the start and the end
// text, without one the caret ends between them. In the start, end and per-line texts a CR
// runs the editor's new line (an LF right after it is skipped), a tab its tab and a
// backspace its backspace; the selected text put back is never read that way.
struct TextInsertRequest
{
    std::u16string startText;
    std::u16string endText;
    uint32_t options = 0;
    // An inserter item's texts around each selected line (trimmed); either one non-empty
    // wraps line by line.
    std::u16string prependEachLine;
    std::u16string appendEachLine;

    bool wrapsEachLine() const { return !prependEachLine.empty() || !appendEachLine.empty(); }
};

// Carries out the insertion as one undo step; upperCase is the preference to insert tags in
// upper case. The caller has checked that the view is writable.
void insertText(TextViewPort &port, TextInsertRequest request, bool upperCase);

// Inserts the text at the caret, control characters run as editor commands; blankBefore puts
// a blank first when the character before the caret on its line is not white space.
void insertWithEditorCommands(TextViewPort &port, std::u16string_view text, bool blankBefore);
