#pragma once

#include <cstdint>

class EditorView;
struct EditViewContext;

// SortSelectedLines flags.
constexpr uint32_t kSortCaseSensitive = 0x1;
constexpr uint32_t kSortDescending = 0x2;
// Sorts the lines of the selection and says "<n> line(s) sorted." in the status bar; a
// selection that ended with a line break keeps it.
void SortSelectedLines(EditorView *view, uint32_t flags);

// Saves the scratch pads that were changed to their files, when the preferences keep scratch
// pads and they were loaded; a failure with one does not stop the other.
void SaveScratchPads(const EditViewContext &context);
