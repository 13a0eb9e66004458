#include "mainwindow/textviewport.h"

void TextViewPort::moveCaret(int32_t offset)
{
    if (offset < 0 || offset > charCount())
        return;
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
