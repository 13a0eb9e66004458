/*
 * Translates between the document's UTF-16 offsets, lines and columns and the positions and lines
 * the Scintilla control counts, and moves the cursor through that translation. Reads start from
 * the control's caret position and go through the view's document. Moves go the other way: a line
 * and column become an offset, and GoToOffset turns that into a control position, reveals its line
 * and may flash it. Line marks are kept in the document and placed by offset. The functions hold
 * no state of their own; the length of a flash comes from the global preferences.
 */
#include "editor/editviewnavigation.h"

#include "app/prgclass.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/prgconfigclass.h"
#include "app/windows/windowstate.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "editor/utf16positions.h"
#include "foundation/strstorew.h"

#include <algorithm>
#include <string>

namespace {

using Sci = QsciScintillaBase;

// The text colour of a flashed line.
constexpr uint32_t kFlashTextColour = 0xFFFFFF;

// Scintilla positions count bytes, so they cannot serve as document offsets: in UTF-8, a caret
// just after a leading "é" is at position 2 but offset 1.
int32_t cursorOffset(const EditorView &view)
{
    const long position = view.SendScintilla(Sci::SCI_GETCURRENTPOS);
    if (const SciEditDocument *document = view.editDocument())
        return document->offsetOfViewPosition(position);
    return utf16OffsetOfPosition(view, position);
}

std::u16string lineMarkName(int32_t line)
{
    StrStoreW name(u"line");
    name.appendInt(line);
    return std::u16string(name.view());
}

void flash(EditorView &view, int32_t offset, uint32_t colour)
{
    // A flash can be asked for before the preferences exist; it then lasts 500 milliseconds.
    const int milliseconds =
        prg != nullptr && prg->preferences != nullptr ? prg->preferences->EditorFocusTime : 500;
    view.flashFor(offset, colour, kFlashTextColour, milliseconds);
}

} // namespace

void NormalizeSelection(EditorView *)
{
}

CursorPosition GetCursorColumnLine(const EditorView *view)
{
    CursorPosition cursor;
    if (view == nullptr || view->editDocument() == nullptr)
        return cursor;
    const EditDocument &document = *view->editDocument();
    const int32_t offset = cursorOffset(*view);
    cursor.line = std::max(document.lineOfOffset(offset), 0);
    cursor.column = offset - std::max(document.lineStart(cursor.line), 0);
    return cursor;
}

int32_t GetCursorLine(const EditorView *view)
{
    return view == nullptr ? -1 : GetCursorColumnLine(view).line;
}

int32_t GetCursorOffset(const EditorView *view)
{
    return view == nullptr ? -1 : cursorOffset(*view);
}

int32_t GetLineStartOffset(const EditDocument *document, int32_t line)
{
    if (document == nullptr || line < 0 || line >= std::max(document->lineCount(), 1))
        return -1;
    return document->lineStart(line);
}

bool ClampOffsetToLine(const EditDocument *document, int32_t offset, int32_t &clamped)
{
    clamped = offset;
    if (document == nullptr)
        return false;
    const int32_t line =
        std::max(document->lineOfOffset(std::clamp(offset, 0, document->charCount())), 0);
    const int32_t start = std::max(document->lineStart(line), 0);
    const int32_t end = start + document->lineLength(line);
    if (offset >= start && offset <= end)
        return true;
    clamped = std::min(end + 1, document->charCount());
    return false;
}

void GoToLineColumn(EditorView *view, int32_t line, int32_t column, uint32_t flags)
{
    if (view == nullptr || view->editDocument() == nullptr)
        return;
    const EditDocument &document = *view->editDocument();
    if (line < 0)
        line = GetCursorLine(view);
    if (line >= std::max(document.lineCount(), 1))
        return;
    const int32_t start = std::max(document.lineStart(line), 0);
    const int32_t target = start + std::clamp(column, 0, document.lineLength(line));
    // Only the flash bit is passed on: 0x2 is kGoNoScroll here but kGoCancelSelection in
    // GoToOffset, so handing over all flags would make a no-scroll request drop the selection.
    GoToOffset(view, target, flags & kGoFlash);
    if (!(flags & kGoNoScroll))
        view->SendScintilla(Sci::SCI_SCROLLCARET);
    if (!(flags & kGoNoFocus))
        SafeFocusControl(view);
}

bool TryGoToLineColumn(EditorView *view, int32_t column, int32_t line, uint32_t flags)
{
    GoToLineColumn(view, line, column, flags);
    return true;
}

bool GoToOffset(EditorView *view, int32_t offset, uint32_t flags)
{
    if (view == nullptr || view->editDocument() == nullptr)
        return false;
    SciEditDocument &document = *view->editDocument();
    if (offset < 0 || offset > document.charCount())
        return false;
    ClampOffsetToLine(&document, offset, offset);
    const int64_t position = document.viewPositionOfOffset(offset);
    const long line = view->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<long>(position));
    view->ensureLinesVisible(line, line, false);
    // SCI_SETEMPTYSELECTION moves the anchor along with the caret. SCI_SETCURRENTPOS leaves the
    // anchor, so the text between the two becomes the selection. Neither scrolls, which is why
    // GoToLineColumn scrolls itself.
    if (flags & kGoCancelSelection)
        view->SendScintilla(Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(position));
    else
        view->SendScintilla(Sci::SCI_SETCURRENTPOS, static_cast<unsigned long>(position));
    if ((flags & kGoFlash) && prg != nullptr && prg->interfaceSettings != nullptr &&
        prg->preferences != nullptr && (prg->interfaceSettings->Flags4 & 0x400000))
        flash(*view, offset, prg->preferences->EditorFocusLineBgColor);
    return true;
}

bool FlashOffset(EditorView *view, int32_t offset, uint32_t colour)
{
    if (view == nullptr)
        return false;
    flash(*view, offset, colour);
    return true;
}

bool SetTopLine(EditorView *view, int32_t line)
{
    if (view == nullptr || line < 0)
        return false;
    long viewLine = line;
    if (const SciEditDocument *document = view->editDocument()) {
        // A line past the end falls back to the last one.
        const int32_t start = document->lineStart(std::min(line, document->lineCount() - 1));
        viewLine = view->SendScintilla(
            Sci::SCI_LINEFROMPOSITION,
            static_cast<long>(document->viewPositionOfOffset(std::max(start, 0))));
    }
    view->SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE,
                        view->SendScintilla(Sci::SCI_VISIBLEFROMDOCLINE, viewLine));
    return true;
}

void SetLineBookmark(EditDocument &document, int list, int32_t line, intptr_t value)
{
    const std::u16string name = lineMarkName(line);
    // The old mark goes before the line is checked, so a line outside the document loses its mark
    // and gets no new one.
    document.removeMark(list, name);
    const int32_t start = GetLineStartOffset(&document, line);
    if (start >= 0)
        document.addMark(list, name, start, value);
}

intptr_t GetLineMarkData(const EditDocument &document, int list, int32_t line)
{
    for (const EditMark &mark : document.marks(list)) {
        // Matched by where the mark sits, not by the number in its name. The first match wins, and
        // a stored value of 0 looks the same as no mark.
        if (mark.valid && document.lineOfOffset(mark.offset) == line)
            return mark.data;
    }
    return 0;
}
