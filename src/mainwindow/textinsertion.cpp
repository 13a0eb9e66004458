#include "mainwindow/textinsertion.h"

#include "mainwindow/textviewport.h"
#include "platform/charclass.h"

#include <optional>
#include <vector>

namespace {

constexpr uint32_t kWrappedEachLine = 0x1; // insertEachLine: the wrapped text is not reselected

std::u16string_view trimmed(std::u16string_view line)
{
    size_t start = 0;
    size_t end = line.size();
    while (start < end && isSpaceChar(line[start]))
        ++start;
    while (end > start && isSpaceChar(line[end - 1]))
        --end;
    return line.substr(start, end - start);
}

// Holds a character that runs an editor command.
bool holdsCommands(std::u16string_view text)
{
    return text.find_first_of(u"\r\t\b") != std::u16string_view::npos;
}

// The selected text, or each of its lines between the item's texts, in the selection's place
// (or at the caret). Returns kWrappedEachLine when it went line by line.
uint32_t insertEachLine(TextViewPort &port, std::u16string_view text,
                        const TextInsertRequest &request)
{
    if (!request.wrapsEachLine() || text.empty()) {
        port.replaceSelection(text);
        return 0;
    }
    const bool endedWithBreak = text.back() == u'\n';
    if (endedWithBreak)
        text.remove_suffix(1);
    std::vector<std::u16string_view> lines;
    for (size_t start = 0;;) {
        const size_t end = text.find(u'\n', start);
        lines.push_back(
            trimmed(text.substr(start, end == std::u16string_view::npos ? end : end - start)));
        if (end == std::u16string_view::npos)
            break;
        start = end + 1;
    }
    if (!holdsCommands(request.prependEachLine) && !holdsCommands(request.appendEachLine) &&
        (request.prependEachLine.empty() || !isSpaceChar(request.prependEachLine[0]))) {
        if (const std::optional<std::u16string> lineBreak = port.plainLineBreak(lines[0].empty())) {
            // Every line break would indent alike: the lines go in as one text, one change.
            const size_t breaks = lines.size() - (endedWithBreak ? 0 : 1);
            size_t size = breaks * lineBreak->size();
            for (const std::u16string_view line : lines) {
                if (!line.empty())
                    size += request.prependEachLine.size() + line.size() +
                            request.appendEachLine.size();
            }
            std::u16string block;
            block.reserve(size);
            for (size_t i = 0; i < lines.size(); ++i) {
                if (!lines[i].empty()) {
                    block += request.prependEachLine;
                    block += lines[i];
                    block += request.appendEachLine;
                }
                if (i + 1 < lines.size() || endedWithBreak)
                    block += *lineBreak;
            }
            port.replaceSelection(block);
            return kWrappedEachLine;
        }
    }
    if (port.hasSelection())
        port.replaceSelection(u"");
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].empty()) {
            insertWithEditorCommands(port, request.prependEachLine, false);
            port.replaceSelection(lines[i]);
            insertWithEditorCommands(port, request.appendEachLine, false);
        }
        // The break after the last line stays when the selection had one.
        if (i + 1 < lines.size() || endedWithBreak)
            port.newLine();
    }
    return kWrappedEachLine;
}

bool holdsCarriageReturn(std::u16string_view text)
{
    return text.find(u'\r') != std::u16string_view::npos;
}

} // namespace

void insertWithEditorCommands(TextViewPort &port, std::u16string_view text, bool blankBefore)
{
    if (text.empty())
        return;
    if (blankBefore) {
        const int32_t caret = port.caretOffset();
        if (caret - port.lineStartOfOffset(caret) >= 1) {
            const std::u16string before = port.textRange(caret - 1, 1);
            if (!before.empty() && !isSpaceChar(before[0]))
                port.replaceSelection(u" ");
        }
    }
    size_t run = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        const char16_t c = i < text.size() ? text[i] : u'\0';
        const bool command = c == u'\r' || c == u'\t' || c == u'\b';
        if (i < text.size() && !command)
            continue;
        if (i > run)
            port.replaceSelection(text.substr(run, i - run));
        run = i + 1;
        if (c == u'\r') {
            port.newLine();
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                run = ++i + 1;
        } else if (c == u'\t') {
            port.tab();
        } else if (c == u'\b') {
            port.backspaceOrUnindent();
        }
    }
}

void insertText(TextViewPort &port, TextInsertRequest request, bool upperCase)
{
    if (upperCase && !(request.options & kInsertKeepCase)) {
        mapCase(request.startText.data(), request.startText.size(), true);
        mapCase(request.endText.data(), request.endText.size(), true);
    }
    port.beginCompoundEdit();
    // With nothing to put after it the start text takes the selection's place, as typing would.
    if (request.endText.empty() && port.hasSelection() && !request.wrapsEachLine())
        port.replaceSelection(u"");

    std::u16string selected;
    bool caretAtStart = false;
    if (port.hasSelection()) {
        int32_t start = port.selectionStart();
        int32_t end = port.selectionEnd();
        caretAtStart = port.caretOffset() == start;
        selected = port.textRange(start, end - start);
        // A last line break stays outside an element that ends on a line of its own.
        if (holdsCarriageReturn(request.endText) && !selected.empty() && selected.back() == u'\n') {
            --end;
            selected.pop_back();
        }
        // So does the indentation in front of an element that starts on a line of its own.
        if (holdsCarriageReturn(request.startText)) {
            size_t blanks = 0;
            while (blanks < selected.size() && isSpaceChar(selected[blanks]))
                ++blanks;
            start += int32_t(blanks);
            selected.erase(0, blanks);
        }
        port.setSelection(caretAtStart ? end : start, caretAtStart ? start : end);
    }

    const bool wrapping = (!selected.empty() && !request.endText.empty()) ||
                          request.wrapsEachLine();
    // A line-by-line wrap with nothing in front of it takes the selection's place itself.
    const bool wrapReplacesSelection =
        wrapping && request.wrapsEachLine() && request.startText.empty() && port.hasSelection();
    if (wrapping && port.hasSelection() && !wrapReplacesSelection)
        port.replaceSelection(u"");
    insertWithEditorCommands(port, request.startText,
                             (request.options & kInsertBlankBefore) && !wrapping);
    const int32_t afterStart = wrapReplacesSelection ? port.selectionStart() : port.caretOffset();
    int32_t finalCaret = -1;
    int32_t wrappedStart = 0;
    int32_t wrappedEnd = 0;
    uint32_t wrapFlags = 0;
    if (wrapping) {
        wrappedStart = afterStart;
        if (caretAtStart)
            finalCaret = wrappedStart;
        wrapFlags = insertEachLine(port, selected, request);
        if (!caretAtStart)
            finalCaret = port.caretOffset();
        wrappedEnd = port.caretOffset();
    }
    insertWithEditorCommands(port, request.endText, false);
    if (wrapping && !(wrapFlags & kWrappedEachLine))
        port.setSelection(wrappedStart, wrappedEnd);
    port.moveCaret(afterStart);

    if (request.options & (kInsertNewLineAfter | kInsertBackspaceAfter)) {
        // The commands act at the caret; a selection made above is not theirs to replace.
        if (port.hasSelection())
            port.setSelection(afterStart, afterStart);
        const int32_t before = port.charCount();
        if (request.options & kInsertNewLineAfter)
            port.newLine();
        if (request.options & kInsertBackspaceAfter)
            port.backspaceOrUnindent();
        if (finalCaret >= afterStart)
            finalCaret += port.charCount() - before;
    }
    if (finalCaret >= 0)
        port.moveCaret(finalCaret);
    port.endCompoundEdit();
}
