#pragma once

#include "app/windows/screendensity.h"

#include <vector>

class QTreeView;
class StrStoreExW;

// The columns of a file list as its integer-list text keeps them: the sort column, two
// reserved values (-1), then the width of each column in order. The sort column is 0 for
// none, column + 1 for ascending and -(column + 1) for descending order.
struct ColumnLayout
{
    int sortColumn = 0;
    std::vector<int> widths; // pixels
};

ColumnLayout columnLayoutOf(const QTreeView *list);
// Applies a stored layout to a list of columnCount columns: the sort column when it is not
// 0 and lies within the columns, and each width strictly between 5 and 1024 pixels at 96
// pixels per inch; other values leave the list as it is. Only the entries that change.
ColumnLayout columnLayoutToApply(const ColumnLayout &stored, int columnCount, int dpi);

void SaveColumnWidths(const QTreeView *list, StrStoreExW &text);
// A text that is not an integer list is emptied, so it is reset once.
void RestoreColumnWidths(QTreeView *list, StrStoreExW &text, int dpi = GetScreenDpi());
