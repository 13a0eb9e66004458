#pragma once

#include "mainwindow/searchengine.h"

#include <cstddef>
#include <vector>

class EditDocument;

// Up to this many replacements are made one by one, so marks inside the text keep their
// places; more replace the stretch from the first to the last match in one piece.
constexpr size_t kSingleReplacementEditsLimit = 2000;

// Makes the replacements (in order, not overlapping, offsets of the document's text) in the
// document as one undo step. False when the document refuses an edit: what was made of the
// step is undone, and nothing else (an earlier edit of the user's stays).
bool applyReplacements(EditDocument &document, const std::vector<SearchReplacement> &replacements);
