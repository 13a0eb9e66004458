/*
 * Finds, deletes or reveals a tree item by its first-column text, and writes out an item's path.
 * Deleting and revealing both go through FindTreeNodeByText, so among items with the same text
 * they act on the first.
 */
#include "app/windows/treehelpers.h"

#include "app/qstringadapter.h"
#include "platform/charclass.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QTreeWidgetItemIterator>

#include <vector>

namespace {

bool sameTextUpperCased(const QString &itemText, std::u16string_view text)
{
    // Letters are compared unit by unit, so differing lengths cannot match; the check also keeps
    // the index inside both texts.
    if (static_cast<size_t>(itemText.size()) != text.size())
        return false;
    const auto *units = reinterpret_cast<const char16_t *>(itemText.utf16());
    for (size_t i = 0; i < text.size(); ++i) {
        if (toUpperChar(units[i]) != toUpperChar(text[i]))
            return false;
    }
    return true;
}

} // namespace

QTreeWidgetItem *FindTreeNodeByText(QTreeWidget *tree, const char16_t *text)
{
    if (!tree || tree->topLevelItemCount() == 0)
        return nullptr;
    // A null text is searched for as an empty one and finds an item without text.
    const std::u16string_view wanted = text ? std::u16string_view(text) : std::u16string_view();
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (sameTextUpperCased((*it)->text(0), wanted))
            return *it;
    }
    return nullptr;
}

bool DeleteTreeNodeByText(QTreeWidget *tree, const char16_t *text)
{
    QTreeWidgetItem *item = FindTreeNodeByText(tree, text);
    // Deleting null does nothing, so the case without a match needs no branch. Pointers callers
    // hold to the item or its children dangle afterwards.
    delete item; // a QTreeWidgetItem takes itself and its children out of the tree
    return item != nullptr;
}

QTreeWidgetItem *RevealTreeNodeByText(QTreeWidget *tree, const char16_t *text)
{
    QTreeWidgetItem *item = FindTreeNodeByText(tree, text);
    if (!item)
        return nullptr;
    // Starts at the parent: the item's own expansion stays as it was.
    for (QTreeWidgetItem *parent = item->parent(); parent; parent = parent->parent())
        parent->setExpanded(true);
    tree->clearSelection();
    tree->setCurrentItem(item);
    item->setSelected(true);
    tree->scrollToItem(item);
    return item;
}

StrStoreW &GetTreeNodePath(StrStoreW &out, const QTreeWidgetItem *item)
{
    // Climbing collects the item first and its root last, hence the reverse walk below.
    std::vector<const QTreeWidgetItem *> chain;
    for (; item; item = item->parent())
        chain.push_back(item);
    out.setString(u"");
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it != chain.rbegin())
            out.append(u" > ");
        out.append(toStrStoreW((*it)->text(0)));
    }
    return out;
}
