#pragma once

#include <cstdint>

class EditDocument;
class EditorView;

// The cursor, offsets, lines and named line marks of edit views. Lines, columns and offsets
// count from 0, in UTF-16 units of the document (a line break is one).

// Scintilla keeps a selection's start before its end, whichever end the caret is at, so a
// selection is always in order: nothing is changed.
void NormalizeSelection(EditorView *view);

struct CursorPosition
{
    int32_t column = 0;
    int32_t line = 0;
};
// The cursor's column and line; 0 and 0 without a view.
CursorPosition GetCursorColumnLine(const EditorView *view);
// The cursor's line; -1 without a view.
int32_t GetCursorLine(const EditorView *view);
// The cursor's offset in the document; -1 without a view.
int32_t GetCursorOffset(const EditorView *view);
// -1 for a line outside the document.
int32_t GetLineStartOffset(const EditDocument *document, int32_t line);
// Keeps an offset that lies on its line (from its start to its end, where its break is);
// another becomes one past the line's end, and the result is false.
bool ClampOffsetToLine(const EditDocument *document, int32_t offset, int32_t &clamped);

// GoToLineColumn and GoToOffset flags.
constexpr uint32_t kGoFlash = 0x1;           // flash the line (when the option is on)
constexpr uint32_t kGoNoScroll = 0x2;        // GoToLineColumn: leave the scroll position
constexpr uint32_t kGoCancelSelection = 0x2; // GoToOffset
constexpr uint32_t kGoNoFocus = 0x4;         // GoToLineColumn: leave the focus
// Puts the cursor on the column of the line (its end when the line is shorter; a negative
// line is the cursor's, a negative column the line's start), scrolls to it and focuses the
// view. A line outside the document does nothing.
void GoToLineColumn(EditorView *view, int32_t line, int32_t column, uint32_t flags);
// The same with the arguments in the other order; false when the move failed.
bool TryGoToLineColumn(EditorView *view, int32_t column, int32_t line, uint32_t flags);
// Puts the cursor on the offset (up to the document's character count); false for a view
// without a document or an offset outside the text.
bool GoToOffset(EditorView *view, int32_t offset, uint32_t flags);
// Flashes the offset's line in the colour (0x00BBGGRR) for the preferences' focus time.
bool FlashOffset(EditorView *view, int32_t offset, uint32_t colour);
// Scrolls the document line to the top; false for a null view or a negative line.
bool SetTopLine(EditorView *view, int32_t line);

// A named line mark: "line" followed by the line number, replacing any mark of that name, on
// the line's start, carrying the value.
void SetLineBookmark(EditDocument &document, int list, int32_t line, intptr_t value);
// The value of the valid mark of the list that sits on the line; 0 when there is none.
intptr_t GetLineMarkData(const EditDocument &document, int list, int32_t line);
