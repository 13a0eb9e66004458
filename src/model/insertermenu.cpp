/*
 * Turns an inserter's flat item list into the tree of menus that the window later shows.
 * ConstructMenu2 takes the items in list order, finds or makes the menu and submenu each belongs
 * in, and hands both to addEntry, which adds an entry or describes the submenu itself. Nodes are
 * owned by their parent, while the items they point to are borrowed and have to outlive the tree.
 */
#include "model/insertermenu.h"

#include "foundation/strstorew.h"
#include "model/ticlass.h"
#include "platform/charclass.h"
#include "platform/exception.h"

namespace {

struct ImageSource
{
    int32_t image;
    const char16_t *action;
};

// Image numbers outside this table yield no icon: 21 gives ViewEditorSubmenu, 4 gives null.
constexpr ImageSource kImageSources[] = {
    {1, u"FileExit"},           {2, u"FileNewFromTemplate"}, {3, u"FileReload"},
    {21, u"ViewEditorSubmenu"}, {41, u"TagsComment"},
};

std::u16string_view textOf(const StrStoreW *text)
{
    return text != nullptr ? text->view() : std::u16string_view();
}

bool equalNoCase(std::u16string_view a, std::u16string_view b)
{
    // Equal sizes let one length serve both texts; two empty ones match without handing over data
    // pointers that may be null.
    return a.size() == b.size() && (a.empty() || compareNoCaseN(a.data(), b.data(), a.size()) == 0);
}

void addEntry(InserterMenuNode &parent, ticlass &item)
{
    const char16_t *imageSource = inserterImageSource(item.image);
    if (item.isSeparator()) {
        parent.addChild(InserterMenuNode::Kind::Separator, u"-");
    } else if (item.caption != nullptr && !item.caption->isEmpty()) {
        InserterMenuNode *entry = parent.addChild(InserterMenuNode::Kind::Item, item.menuCaption());
        entry->hint = item.menuHint();
        entry->item = &item;
        entry->imageSource = imageSource;
    } else if (item.hint != nullptr && !item.hint->isEmpty()) {
        // An item without caption describes the submenu that holds it.
        parent.hint = item.menuHint();
        parent.item = &item;
        // A later item without a known image keeps the icon an earlier one gave, though its hint
        // replaces the earlier hint.
        if (imageSource != nullptr)
            parent.imageSource = imageSource;
    }
}

} // namespace

InserterMenuNode::InserterMenuNode(Kind kind, std::u16string_view caption, int level)
    : kind(kind), level(level), caption(caption)
{
}

InserterMenuNode *InserterMenuNode::addChild(Kind kind, std::u16string_view caption)
{
    // Each node sits in its own allocation, so the returned pointer stays good when the vector
    // grows; ConstructMenu2 relies on this for lastParent.
    children.push_back(std::make_unique<InserterMenuNode>(kind, caption, level + 1));
    return children.back().get();
}

InserterMenuNode *InserterMenuNode::findSubmenu(std::u16string_view caption) const
{
    for (const auto &child : children) {
        if (child->kind == Kind::Submenu && child->caption == caption)
            return child.get();
    }
    return nullptr;
}

const char16_t *inserterImageSource(int32_t image)
{
    for (const ImageSource &source : kImageSources) {
        if (source.image == image)
            return source.action;
    }
    return nullptr;
}

void ticlass::ConstructMenu2(InserterMenuNode *menuBar, PointerArrayManagerT<ticlass> *items)
{
    if (items == nullptr)
        throw Exception(u"ticlass::ConstructMenu2(): array is NULL");
    if (menuBar == nullptr)
        throw Exception(u"ticlass::ConstructMenu2(): toolbar is NULL");
    menuBar->children.clear();
    // These view the texts of the items, so the items must not change during the loop.
    std::u16string_view previousMenu;
    std::u16string_view previousSubmenu;
    InserterMenuNode *lastParent = nullptr;
    for (uint32_t i = 0; i < items->getCount(); ++i) {
        ticlass *item = items->getAt(i);
        if (item == nullptr)
            continue;
        const std::u16string_view menu = textOf(item->menu);
        const std::u16string_view path = textOf(item->submenu);
        InserterMenuNode *parent = nullptr;
        // Runs of items in one submenu skip the search; the comparison ignores case.
        if (lastParent != nullptr && !path.empty() && equalNoCase(menu, previousMenu) &&
            equalNoCase(path, previousSubmenu)) {
            parent = lastParent;
        } else {
            parent = menuBar->findSubmenu(menu);
            if (parent == nullptr)
                parent = menuBar->addChild(InserterMenuNode::Kind::Submenu, menu);
            if (!path.empty()) {
                // A refused level ends the whole build: entries made so far stay, later items are
                // not added.
                parent = FindOrCreateSubmenu(parent, path);
                if (parent == nullptr)
                    return;
            }
            lastParent = parent;
            previousMenu = menu;
            previousSubmenu = path;
        }
        addEntry(*parent, *item);
    }
}

InserterMenuNode *ticlass::FindOrCreateSubmenu(InserterMenuNode *parent, std::u16string_view path)
{
    for (std::u16string_view level : submenuLevels(path)) {
        InserterMenuNode *submenu = parent->findSubmenu(level);
        if (submenu == nullptr) {
            // Menus have level 1, so a new submenu under level 10 gets level 11, the deepest;
            // under level 11 it is refused, which leaves ten levels below a menu.
            if (parent->level >= InserterMenuNode::kMaxSubmenuLevels + 1)
                return nullptr;
            submenu = parent->addChild(InserterMenuNode::Kind::Submenu, level);
        }
        parent = submenu;
    }
    return parent;
}
