#pragma once

#include "foundation/pointerarraymanagert.h"
#include "foundation/strstorew.h"

#include <cstdint>
#include <string_view>
#include <vector>

class InserterMenuNode;
class QvNodeClassW;

// One inserter item: a menu entry that inserts a ready-made text or starts an outside
// program, read from one "tag" element of an inserter configuration file. Every text is
// owned by the item and null when the file gave none.
class ticlass
{
public:
    // The item's outside program and per-line texts; made by the first attribute that needs it.
    class tiextraclass
    {
    public:
        static constexpr int32_t kPathsMustExist = 0x1; // shellflags

        tiextraclass() = default;
        tiextraclass(const tiextraclass &) = delete;
        tiextraclass &operator=(const tiextraclass &) = delete;
        ~tiextraclass();

        StrStoreW prependeachline;
        StrStoreW appendeachline;
        StrStoreW *shellexecute = nullptr; // owned; the program, document or address to open
        StrStoreW *shellparams = nullptr;  // owned; its parameters, with %1 and %2 placeholders
        int32_t shellflags = 0;
    };

    // flags bits; the others are insertion options of the main window.
    static constexpr uint32_t kKeepCase = 0x2;
    static constexpr uint32_t kSeparator = 0x4;
    static constexpr uint32_t kAlwaysKeepCase = 0x10; // brings kKeepCase with it

    // command values.
    static constexpr int32_t kEditConfiguration = 1;
    static constexpr int32_t kReloadConfiguration = 2;

    ticlass() = default;
    ticlass(const ticlass &) = delete;
    ticlass &operator=(const ticlass &) = delete;
    ~ticlass();

    // Reads the item of one "tag" element, completes it and appends it to the list.
    static ticlass *LoadFromTag(PointerArrayManagerT<ticlass> &items, QvNodeClassW &element);
    // Derives caption and hint and decodes the escapes, once the attributes are read.
    void FinishItem();
    // Replaces "\\", "\b", "\r" and "\t" in place; any other backslash stays as it stands.
    static void DecodeEscapes(StrStoreW &text);

    // Rebuilds a menu bar's menus from the items in list order (null entries are skipped).
    // Throws without a menu bar or a list.
    static void ConstructMenu2(InserterMenuNode *menuBar, PointerArrayManagerT<ticlass> *items);
    // The deepest submenu of the path below parent, made where missing; null when it would
    // nest deeper than the menus allow.
    static InserterMenuNode *FindOrCreateSubmenu(InserterMenuNode *parent,
                                                 std::u16string_view path);

    bool isSeparator() const { return (flags & kSeparator) != 0; }
    // The caption the menu shows: marked with a double quotation mark and two blanks when
    // Shift prepends a text.
    std::u16string menuCaption() const;
    // The hint the menu shows, telling what Shift prepends.
    std::u16string menuHint() const;

    StrStoreW *caption = nullptr;          // owned; "-" for a separator
    StrStoreW *shiftprependtext = nullptr; // owned; never empty: an empty value removes it
    StrStoreW *submenu = nullptr;          // owned; levels below the menu, separated by "->"
    StrStoreW *menu = nullptr;             // owned; the top-level menu holding the item
    StrStoreW *inserttext = nullptr;       // owned; "|" marks the caret or the wrapped selection
    StrStoreW *hint = nullptr;             // owned
    tiextraclass *extra = nullptr;         // owned
    uint32_t flags = 0;
    int32_t image = 0;   // which main-menu item's image the entry borrows; 0 none
    int32_t command = 0; // kEditConfiguration, kReloadConfiguration; 0 inserts text
};

// The levels of a submenu path: the texts between "->" separators, empty ones left out,
// not trimmed.
std::vector<std::u16string_view> submenuLevels(std::u16string_view path);
