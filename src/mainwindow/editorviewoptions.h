#pragma once

#include "mainwindow/viewoptionsplan.h"

class EditorView;

// Gives a main editor view the view options: margin line, wrapping, indenting and caret
// settings. The caret, the selection and the first line shown stay where they were.
void applyEditorViewOptions(EditorView &view, const EditorViewOptions &options, int rightMargin);
// The column of the right margin line (and of wrapping at it).
void setRightMarginColumn(EditorView &view, int column);
