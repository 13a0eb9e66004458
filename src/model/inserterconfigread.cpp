/*
 * Reads an inserter configuration file into an InserterConfigurationRead: the items, a result code
 * and two error lists. readInserterConfiguration first parses the whole file as a tree; if that
 * fails, readDamagedRoot parses it again to save what precedes the damage. Either way loadItems
 * turns the root's child elements into items, within the limits on number and depth. Nothing but
 * the caller's record is filled, and the inserter takes over its contents later.
 */
#include "model/inserterconfigread.h"

#include "foundation/filestorew.h"
#include "foundation/qvnodeclassw.h"
#include "foundation/qvnodereadcursor.h"
#include "model/inserterclass.h"
#include "model/insertermenu.h"

#include <memory>

namespace {

constexpr const char16_t *kRootElement = u"vyxtaginserterconfiguration";

// A file the reader gave up on is read again node by node up to its root element, which
// then holds the items read before the damage. Null when the root was not reached.
std::unique_ptr<QvNodeClassW> readDamagedRoot(const StrStoreW &path)
{
    FileStoreW file;
    if (file.loadFileEx(path.getString(), u"rb", -1, FileStoreW::kLoadDetectCharset) != 1)
        return nullptr;
    QvNodeReadCursor cursor(file);
    int flags = QvNodeClassW::kReadDocumentStart;
    while (true) {
        auto node = std::make_unique<QvNodeClassW>();
        const int result = node->loadNodeTree(cursor, flags);
        flags = 0;
        // The root is recognised before the result is looked at, because a root cut short by
        // damage may report a failure and still hold usable items. A failure on any node before it
        // ends the search.
        if (node->type() == QvNodeClassW::NodeType::Tag && node->tagName()->view() == kRootElement)
            return node;
        if (result != 0)
            return nullptr;
    }
}

bool isItemElement(const QvNodeClassW *node)
{
    return node != nullptr && node->type() == QvNodeClassW::NodeType::Tag &&
           node->tagName()->view() == u"tag";
}

// Drops the last item when it nests deeper than the menus allow; returns whether it did.
bool dropTooDeep(PointerArrayManagerT<ticlass> &items, StrStoreW &firstDropped)
{
    const uint32_t last = items.getInArray() - 1;
    const ticlass *item = items.getAt(last);
    // The item just loaded is the last in the list. A submenu path with exactly kMaxSubmenuLevels
    // levels is still accepted; an item without a submenu always is.
    if (item->submenu == nullptr || submenuLevels(item->submenu->view()).size() <=
                                        static_cast<size_t>(InserterMenuNode::kMaxSubmenuLevels))
        return false;
    // The caption is copied before the item is removed, for the message in loadItems.
    if (firstDropped.isEmpty())
        firstDropped.assignFrom(*item->caption);
    return items.remove(last);
}

void loadItems(PointerArrayManagerT<ticlass> &items, QvNodeClassW &root, ErrorStoreW *error)
{
    uint32_t elements = 0;
    uint32_t tooDeep = 0;
    StrStoreW firstTooDeep;
    for (uint32_t i = 0; i < root.childCount(); ++i) {
        QvNodeClassW *child = root.child(i);
        if (!isItemElement(child))
            continue;
        // Counting goes on past the limit so that the message can give the true total: with 10003
        // elements, 10000 are read and the text names both numbers. Items dropped for their depth
        // use up places within the limit as well.
        if (++elements > inserterclass::kMaxItems)
            continue;
        ticlass::LoadFromTag(items, *child);
        if (dropTooDeep(items, firstTooDeep))
            ++tooDeep;
    }
    if (error == nullptr)
        return;
    if (elements > inserterclass::kMaxItems) {
        StrStoreW message(u"the file holds ");
        message.appendUnsigned(elements);
        message.append(u" items; only the first ");
        message.appendUnsigned(inserterclass::kMaxItems);
        message.append(u" were loaded");
        error->appendError(2026121301, message.getString());
    }
    if (tooDeep > 0) {
        StrStoreW message(StrStoreW::plural(u"left out item", static_cast<int>(tooDeep)));
        message.append(u" nested deeper than ");
        message.appendInt(InserterMenuNode::kMaxSubmenuLevels);
        message.append(u" submenu levels: ");
        message.appendUnsigned(tooDeep);
        message.append(u", the first \"");
        message.append(firstTooDeep);
        message.append(u"\"");
        error->appendError(2026121302, message.getString());
    }
}
} // namespace

void readInserterConfiguration(const StrStoreW &path, InserterConfigurationRead &read)
{
    QvNodeClassW tree;
    std::unique_ptr<QvNodeClassW> damagedRoot;
    const int loaded = tree.loadNodeTreeFromFile(path, QvNodeClassW::kReadDocumentStart |
                                                           QvNodeClassW::kReadToEnd);
    if (loaded < 0) {
        damagedRoot = readDamagedRoot(path);
        // The errors reported are those of the first, full parse; they are passed on even when the
        // second attempt rescues the root.
        if (tree.errors() != nullptr && tree.errors()->hasError())
            read.readErrors.appendErrorStore(*tree.errors());
        if (damagedRoot == nullptr) {
            read.result = inserterclass::kLoadUnreadable;
            return;
        }
    }
    // The root belongs to tree or to damagedRoot, so both are declared at function level and
    // outlive the loading of the items.
    QvNodeClassW *root = damagedRoot ? damagedRoot.get() : tree.findChildTag(kRootElement, 1);
    if (root == nullptr) {
        read.itemErrors.appendError(2004120701, u"can't find \"vyxtaginserterconfiguration\" tag");
        read.result = inserterclass::kLoadNoRoot;
        return;
    }
    loadItems(read.items, *root, &read.itemErrors);
    // A rescued file still ends with result 0; this entry is how the caller learns that items
    // after the damage may be absent.
    if (damagedRoot)
        read.itemErrors.appendError(2026121303, u"the items before the damage were loaded");
    read.result = 0;
}
