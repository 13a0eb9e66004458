#pragma once

#include "mainwindow/searchengine.h"

#include <cstddef>
#include <vector>

class EditDocument;
class SciEditDocument;

// Up to this many replacements are made one by one, so marks inside the text keep their
// places; more replace the stretch from the first to the last match in one piece.
constexpr size_t kSingleReplacementEditsLimit = 2000;

// Makes the replacements (in order, not overlapping, offsets of the document's text) in the
// document as one undo step. False when the document refuses an edit: what was made of the
// step is undone, and nothing else (an earlier edit of the user's stays).
bool applyReplacements(EditDocument &document, const std::vector<SearchReplacement> &replacements);

// Makes a replace-all found in the editor document's UTF-8 text (SearchEngine::replaceInUtf8
// on its bytes, unchanged since) as one undo step: up to kSingleReplacementEditsLimit
// replacements one by one (found.firstMatches must hold them), more as one change of the
// stretch. False as applyReplacements.
bool applyUtf8Replacements(SciEditDocument &document, const Utf8ReplacedStretch &found);
