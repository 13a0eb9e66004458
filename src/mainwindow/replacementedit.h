#pragma once

#include "mainwindow/searchengine.h"

#include <cstddef>
#include <functional>
#include <string_view>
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

// Above this many bytes (or units) the matching of a replace-all runs beside the window, which
// keeps painting.
constexpr size_t kMatchBesideTheWindow = size_t(1) << 20;

// Runs work on a thread of its own while the window keeps painting; rethrows what it threw.
// The user's input is held back meanwhile, and with onEscape set it is dropped instead, but for
// the Esc key, which calls onEscape (to ask the work to stop).
void runBesideTheWindow(const std::function<void()> &work,
                        const std::function<void()> &onEscape = nullptr);

// How a replace-all in the editor document ended.
enum class ReplaceAllEnd { Replaced, NothingFound, LimitReached, Cancelled, Refused };

// Replace All without questions in the editor document, the matches within its bytes
// from..to: found and the replaced text built in one pass, then made as one undo step (up to
// kSingleReplacementEditsLimit one by one, more as one change of the whole range). Above
// kMatchBesideTheWindow bytes the matching reads a copy beside the window (a document changed
// meanwhile is matched again), telling progress how far it came; its cancelled flag, which the
// Esc key sets meanwhile, stops it with nothing changed. count: the replacements made.
ReplaceAllEnd replaceAllInEditorDocument(SciEditDocument &document, SearchEngine &engine,
                                         size_t from, size_t to, std::u16string_view replacement,
                                         size_t &count, ReplaceAllProgress *progress = nullptr);
