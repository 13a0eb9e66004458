#pragma once

#include "foundation/strstorew.h"

class QTreeWidget;
class QTreeWidgetItem;

// Searches of a tree view by the text of its items (first column), compared without case.

// The first item in display order whose text matches; null for a null or empty tree.
QTreeWidgetItem *FindTreeNodeByText(QTreeWidget *tree, const char16_t *text);
// Deletes that item with its children; false when none matched.
bool DeleteTreeNodeByText(QTreeWidget *tree, const char16_t *text);
// Expands that item's parents, scrolls it into view and makes it the one selected item.
QTreeWidgetItem *RevealTreeNodeByText(QTreeWidget *tree, const char16_t *text);
// "Root > Group > Item"; empty for a null item. Returns out.
StrStoreW &GetTreeNodePath(StrStoreW &out, const QTreeWidgetItem *item);
