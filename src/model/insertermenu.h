#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ticlass;

// One entry of an inserter's menus: the menu bar itself, a menu or submenu, an item or a
// separator. The model builds the tree from the items (ticlass::ConstructMenu2) without a
// window; the window renders it.
class InserterMenuNode
{
public:
    enum class Kind { MenuBar, Submenu, Item, Separator };

    // Submenu levels allowed below a menu of the menu bar; deeper ones are refused.
    static constexpr int kMaxSubmenuLevels = 10;

    explicit InserterMenuNode(Kind kind, std::u16string_view caption = {}, int level = 0);
    InserterMenuNode(const InserterMenuNode &) = delete;
    InserterMenuNode &operator=(const InserterMenuNode &) = delete;

    InserterMenuNode *addChild(Kind kind, std::u16string_view caption);
    // The direct submenu with exactly this caption; null when there is none.
    InserterMenuNode *findSubmenu(std::u16string_view caption) const;

    Kind kind;
    int level;              // 0 the menu bar, 1 its menus, 2 their submenus ...
    std::u16string caption; // '&' marks the mnemonic
    std::u16string hint;    // shown while the entry is pointed at; empty none
    // Items: the item to insert. Submenus: the item without caption that gave its hint.
    ticlass *item = nullptr; // not owned; the inserter's item list outlives the menus
    // Object name of the main-menu action whose icon the entry shows; null none.
    const char16_t *imageSource = nullptr;
    std::vector<std::unique_ptr<InserterMenuNode>> children;
};

// The main-menu action whose image an item's image number borrows; null for none.
const char16_t *inserterImageSource(int32_t image);
