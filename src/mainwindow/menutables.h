#pragma once

#include "mainwindow/actionid.h"

#include <cstdint>
#include <span>

// The window's menus, popups and toolbars as data. Each menu is one table of entries; a menu
// that shows in several places (a linked menu) is one menu object placed in each of them.
enum class MenuId : uint16_t {
    MenuBar, // the top level: its entries are the menus of the menu bar
    File,
    FileNewFromTemplate,
    FileOpenRecent,
    FileOpenFromRecentFolder,
    FileSaveAsToRecentFolder,
    FilePrintOptions,
    Edit,
    EditFold,
    EditGotoBookmark,
    EditToggleBookmark,
    EditAdvanced,
    View,
    ViewEditor,
    ViewGutterBars,
    ViewMenus,
    ViewWindows,
    ViewResultsWindowTabs,
    ViewLinksTabColumns,
    ViewToolbars,
    ViewInserters,
    EditorPopup,
    EditorPopupSelection,
    GenericEditViewPopup,
    DockPopup,
    Validate, // the Validate button's drop-down, also the Validate menu
    Search,
    SearchReplaceInAllOptions,
    Tags,
    TagsInsertTimeDate,
    TagsDeclarations,
    TagsEntities,
    TagsForms,
    TagsFrames,
    TagsHeadings,
    TagsLists,
    TagsMedia,
    TagsMeta,
    TagsTables,
    TagsText,
    DragAndDrop,
    Tools,
    ToolsTidyProfiles,
    Options,
    OptionsValidatorEngine,
    OptionsEditConfigFiles,
    OptionsConfigurationEditor,
    OptionsLogging,
    OptionsInserters,
    OptionsCSSInserter,
    OptionsTagInserter,
    OptionsJavaScriptInserter,
    OptionsPHPInserter,
    OptionsUserInserter,
    Help,
    HelpLinks,
    LinksAccessibility,
    LinksSpecs,
    EditorPopupChangeCase,
    EditorPopupEncloseLines,
    EditorPopupRemove,
    EditorPopupSortLines,
    StatusBarPopup,
    // Drop-downs of toolbar buttons
    FileOpenDropDown,
    FileReloadDropDown,
    FilePrintDropDown,
    HelpDropDown,
    TidyDropDown,
    SpellCheckDropDown,
    ResultsPopup,      // the right-click menu of the results lists
    ResultsPopupLinks, // its Links submenu
    ResultsPopupMessageOptions,
    ResultsPopupChangeMessageType,
    ResultsPopupCopyMessages,
    ResultsPopupOptions,

    Count // not a menu
};

constexpr int kMenuCount = static_cast<int>(MenuId::Count);

// Places in menus that builders fill at run time (recent files, templates ...).
enum class DynamicSlot : uint16_t {
    Templates,
    RecentFiles,
    RecentFolders,
    SaveToRecentFolders,
    ValidateModes, // the validation modes of the library
    RecentFilesDropDown, // the recent files again, in the Open button's drop-down
    TidyProfiles,        // the library's pretty-print profiles

    Count
};

struct MenuEntry
{
    enum class Kind : uint8_t {
        Action,    // the command's action
        Separator, // a line between groups
        Submenu,   // the menu's home: it is made here
        Linked,    // a menu made elsewhere, shown here too
        Dynamic,   // items a builder puts here
    };

    Kind kind;
    ActionId action = ActionId::Count; // Action
    MenuId menu = MenuId::Count;       // Submenu, Linked
    DynamicSlot slot = DynamicSlot::Count;
};

constexpr MenuEntry actionEntry(ActionId id)
{
    return {MenuEntry::Kind::Action, id};
}
constexpr MenuEntry separatorEntry()
{
    return {MenuEntry::Kind::Separator};
}
constexpr MenuEntry submenuEntry(MenuId id)
{
    return {MenuEntry::Kind::Submenu, ActionId::Count, id};
}
constexpr MenuEntry linkedEntry(MenuId id)
{
    return {MenuEntry::Kind::Linked, ActionId::Count, id};
}
constexpr MenuEntry dynamicEntry(DynamicSlot slot)
{
    return {MenuEntry::Kind::Dynamic, ActionId::Count, MenuId::Count, slot};
}

struct MenuRow
{
    MenuId id;
    const char *objectName;  // of the menu's own action, as the items are named
    const char16_t *caption; // '&' marks the mnemonic; empty for popups and the menu bar
    std::span<const MenuEntry> entries;
    bool standAlone = false; // a popup or a drop-down: shown by itself, never inside a menu
};

// Every menu, in MenuId order.
std::span<const MenuRow> menuTable();
const MenuRow *findMenu(MenuId id);

// The toolbars of the window: their buttons are the commands' actions; a button with a menu
// shows it as its drop-down.
enum class ToolbarId : uint8_t {
    Main,
    File,
    Editor,

    Count
};

struct ToolbarEntry
{
    ActionId action = ActionId::Count; // Count: a separator
    MenuId dropDown = MenuId::Count;   // Count: none
};

struct ToolbarRow
{
    ToolbarId id;
    const char *objectName; // stable: the stored layout finds the toolbar by it
    const char16_t *title;
    bool newRow; // starts a row of its own
    std::span<const ToolbarEntry> entries;
};

std::span<const ToolbarRow> toolbarTable();
