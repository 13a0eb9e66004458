/*
 * Implements caret movement and line-wise replacement on top of the view's own selection
 * operations.
 */
#include "mainwindow/textviewport.h"

void TextViewPort::moveCaret(int32_t offset)
{
    if (offset < 0 || offset > charCount())
        return;
    // An offset at either end of the selection keeps it selected and only moves the caret to that
    // end; any other offset drops the selection. setSelection takes the caret's end second.
    if (hasSelection()) {
        const int32_t start = selectionStart();
        const int32_t end = selectionEnd();
        if (offset == start) {
            setSelection(end, start);
            return;
        }
        if (offset == end) {
            setSelection(start, end);
            return;
        }
    }
    setSelection(offset, offset);
}

void TextViewPort::replaceSelectionByLines(const std::vector<std::u16string_view> &lines,
                                           std::u16string_view prepend,
                                           std::u16string_view append,
                                           std::u16string_view lineBreak, bool breakAfterLast)
{
    // Three lines need two breaks, or three with breakAfterLast. The test for no lines keeps the
    // unsigned count from wrapping below zero.
    const size_t breaks = lines.size() - (breakAfterLast || lines.empty() ? 0 : 1);
    size_t size = breaks * lineBreak.size();
    for (const std::u16string_view line : lines) {
        if (!line.empty())
            size += prepend.size() + line.size() + append.size();
    }
    std::u16string text;
    text.reserve(size);
    for (size_t i = 0; i < lines.size(); ++i) {
        // An empty line gets neither prepend nor append, but keeps its break.
        if (!lines[i].empty()) {
            text += prepend;
            text += lines[i];
            text += append;
        }
        if (i + 1 < lines.size() || breakAfterLast)
            text += lineBreak;
    }
    replaceSelection(text);
}
