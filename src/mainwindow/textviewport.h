#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What the text commands of the main window need of an editor view. Offsets count UTF-16
// units of the document; line breaks are one LF unit each, whatever the file's line ends.
// The editor's own commands (new line, tab, backspace) run as typing would run them, with
// auto-indent, but without the window's typing hooks.
class TextViewPort
{
public:
    virtual ~TextViewPort() = default;

    // The view or its document cannot be changed.
    virtual bool isReadOnly() const = 0;
    virtual int32_t charCount() const = 0;
    // length units from offset, clipped to the text.
    virtual std::u16string textRange(int32_t offset, int32_t length) const = 0;
    // The offset where the offset's line starts.
    virtual int32_t lineStartOfOffset(int32_t offset) const = 0;

    virtual bool hasSelection() const = 0;
    // Start before end, whichever side the caret is on.
    virtual int32_t selectionStart() const = 0;
    virtual int32_t selectionEnd() const = 0;
    virtual int32_t caretOffset() const = 0;
    // Selects from anchor to caret (anchor == caret: no selection); offsets beyond the text
    // are clipped.
    virtual void setSelection(int32_t anchor, int32_t caret) = 0;

    // Replaces the selection (or inserts at the caret); the caret ends behind the text.
    virtual void replaceSelection(std::u16string_view text) = 0;
    virtual void newLine() = 0;
    virtual void tab() = 0;
    virtual void backspaceOrUnindent() = 0;
    // When the selection (or the caret) is replaced by lines that are empty or start with a
    // non-blank, each typed with newLine between them and firstLineEmpty telling whether the
    // first is empty: what every newLine would insert (the break and the auto-indent), if it is
    // the same for all of them and leaves the text after the selection as it was; nullopt
    // otherwise. Lets a long run of lines take the selection's place as one text.
    virtual std::optional<std::u16string> plainLineBreak(bool firstLineEmpty) const
    {
        (void)firstLineEmpty;
        return std::nullopt;
    }

    // Changes between the outermost begin and end undo as one step; calls nest.
    virtual void beginCompoundEdit() = 0;
    virtual void endCompoundEdit() = 0;

    // Helpers over the above.
    std::u16string selectedText() const
    {
        return textRange(selectionStart(), selectionEnd() - selectionStart());
    }
    // Moves the caret; a selection whose end it lands on stays, with the caret on that side.
    void moveCaret(int32_t offset);
};
