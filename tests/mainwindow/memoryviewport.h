/*
 * Keeps a text with an anchor and a caret in memory behind the TextViewPort interface, so that
 * editing code can run without a widget. Line breaks and tabs go through replaceSelection(), which
 * leaves the caret after the inserted text. parseMarked() reads a text and its selection from one
 * string, and marked() writes a port's state back in the same notation, so a state can be given
 * and compared as a single string.
 */
#pragma once

#include "mainwindow/textviewport.h"

#include <QString>

#include <algorithm>
#include <string>
#include <string_view>

namespace testviews {

// An editor in memory: the text, the anchor and the caret; new lines keep the indentation
// of the nearest line above that is not empty, as the editor's auto-indent does.
class MemoryViewPort : public TextViewPort
{
public:
    std::u16string text;
    // Both ends are offsets in UTF-16 units. Assigning text directly does not move them, so set
    // the selection again afterwards to keep them inside the text.
    int32_t anchor = 0;
    int32_t caret = 0;
    int compoundDepth = 0;

    bool isReadOnly() const override { return false; }
    int32_t charCount() const override { return int32_t(text.size()); }
    std::u16string textRange(int32_t offset, int32_t length) const override
    {
        // The offset is clamped first, so the upper bound for the length below cannot be negative,
        // which std::clamp requires.
        offset = std::clamp(offset, 0, charCount());
        return text.substr(size_t(offset), size_t(std::clamp(length, 0, charCount() - offset)));
    }
    int32_t lineStartOfOffset(int32_t offset) const override
    {
        // The search starts one before the offset, so a line feed belongs to the line it ends: in
        // "ab\ncd" offset 2 gives 0 and offset 3 gives 3. Offset 0 is handled apart because 0 - 1
        // would become a huge index.
        const size_t lf = offset > 0 ? text.rfind(u'\n', size_t(offset - 1)) : std::u16string::npos;
        return lf == std::u16string::npos ? 0 : int32_t(lf + 1);
    }
    bool hasSelection() const override { return anchor != caret; }
    int32_t selectionStart() const override { return std::min(anchor, caret); }
    int32_t selectionEnd() const override { return std::max(anchor, caret); }
    int32_t caretOffset() const override { return caret; }
    void setSelection(int32_t newAnchor, int32_t newCaret) override
    {
        anchor = std::clamp(newAnchor, 0, charCount());
        caret = std::clamp(newCaret, 0, charCount());
    }
    void replaceSelection(std::u16string_view inserted) override
    {
        const int32_t start = selectionStart();
        text.replace(size_t(start), size_t(selectionEnd() - start), inserted);
        anchor = caret = start + int32_t(inserted.size());
    }
    void newLine() override
    {
        std::u16string indentation;
        // Starts with the caret's own line and steps up, start - 1 being the line feed that ends
        // the line above. With "  a\n\n" and the caret at 5, the starts are 5, 4 and 0, and two
        // spaces are kept.
        for (int32_t start = lineStartOfOffset(caret);; start = lineStartOfOffset(start - 1)) {
            const size_t end = std::min(text.find(u'\n', size_t(start)), text.size());
            if (end > size_t(start)) {
                size_t blanks = size_t(start);
                while (blanks < end && (text[blanks] == u' ' || text[blanks] == u'\t'))
                    ++blanks;
                indentation = text.substr(size_t(start), blanks - size_t(start));
                break;
            }
            if (start == 0)
                break;
        }
        replaceSelection(u"\n" + indentation);
    }
    void tab() override { replaceSelection(u"\t"); }
    void backspaceOrUnindent() override
    {
        if (hasSelection()) {
            replaceSelection(u"");
        } else if (caret > 0) {
            text.erase(size_t(caret - 1), 1);
            anchor = --caret;
        }
    }
    void beginCompoundEdit() override { ++compoundDepth; }
    void endCompoundEdit() override { --compoundDepth; }
};

// Text with markers: "[" and "]" around the selection, "|" for the caret (beside one of
// them when there is a selection).
struct MarkedText
{
    std::u16string text;
    int32_t anchor = 0;
    int32_t caret = 0;
};

inline MarkedText parseMarked(std::u16string_view marked)
{
    MarkedText out;
    int32_t open = -1;
    int32_t close = -1;
    for (char16_t c : marked) {
        const int32_t at = int32_t(out.text.size());
        if (c == u'[')
            open = at;
        else if (c == u']')
            close = at;
        else if (c == u'|')
            out.caret = at;
        else
            out.text += c;
    }
    // Without both brackets there is no selection. With them the anchor is the bracket away from
    // the caret: "[|ab]" gives caret 0 and anchor 2.
    out.anchor = out.caret;
    if (open >= 0 && close >= 0)
        out.anchor = out.caret == open ? close : open;
    return out;
}

inline std::string marked(const TextViewPort &port)
{
    std::u16string text = port.textRange(0, port.charCount());
    const int32_t caret = port.caretOffset();
    const int32_t start = port.selectionStart();
    const int32_t end = port.selectionEnd();
    std::u16string out;
    // Runs one step past the last character, so markers at the end of the text are written too.
    for (int32_t i = 0; i <= int32_t(text.size()); ++i) {
        if (port.hasSelection() && i == start)
            out += u'[';
        if (i == caret)
            out += u'|';
        if (port.hasSelection() && i == end)
            out += u']';
        if (i < int32_t(text.size()))
            out += text[size_t(i)];
    }
    // "]|" reads better as "|]" when the caret is at the end.
    const QString shown = QString::fromStdU16String(out).replace(QStringLiteral("]|"),
                                                                 QStringLiteral("|]"));
    return shown.toStdString();
}

} // namespace testviews
