#pragma once

#include <cstdint>

class QsciScintillaBase;

// Scintilla positions count UTF-8 bytes; the system's offsets count UTF-16 units (a
// character outside the BMP is two). These convert between them on the document a control
// shows, through the document's UTF-16 line index (an SciEditDocument allocates it; the
// conversions allocate it on documents that have none). Every line break is one byte and
// one unit, as the edit documents keep only LF.

// The UTF-16 offset of a position; positions outside the text are clamped to it.
int32_t utf16OffsetOfPosition(const QsciScintillaBase &control, int64_t position);
// The position of a UTF-16 offset; offsets outside the text are clamped to it, and an
// offset inside a surrogate pair gives the position of its character.
int64_t positionOfUtf16Offset(const QsciScintillaBase &control, int32_t offset);
// UTF-16 units from one position to another (from <= to).
int32_t utf16UnitsBetween(const QsciScintillaBase &control, int64_t from, int64_t to);
// The UTF-16 offset where a Scintilla line starts; lines outside the text are clamped.
int32_t utf16LineStart(const QsciScintillaBase &control, int64_t line);
// Makes sure the control's document has its UTF-16 line index.
void ensureUtf16LineIndex(const QsciScintillaBase &control);
