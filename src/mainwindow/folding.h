#pragma once

class QsciScintilla;

// The folding commands of the Edit menu, on one view. Folds are the control's fold headers.
enum class FoldAction {
    Fold,
    Unfold,
};
enum class FoldDepth {
    TopOnly, // the outermost folds of the range
    EveryLevel,
};

// Folds or unfolds the folds of the whole document.
void foldDocument(QsciScintilla &view, FoldAction action, FoldDepth depth);
// Folds the fold that holds the caret's line; false (nothing changed) outside every fold.
bool foldCurrentTop(QsciScintilla &view);
// Folds or unfolds the folds inside the fold that holds the caret's line; outside any fold,
// those of the whole document.
void foldHere(QsciScintilla &view, FoldAction action, FoldDepth depth);
