#pragma once

#include "mainwindow/actionid.h"
#include "mainwindow/viewsettingwords.h"

#include <optional>
#include <span>
#include <vector>

// How long lines wrap in the editor views.
enum class EditorWrap : uint8_t {
    None,
    WindowEdge,
    RightMargin,
};

// The settings both editor views take.
struct EditorViewOptions
{
    bool rightMarginLine = false;
    bool backspaceUnindents = false;
    bool cursorBoundToCharacters = true; // else the caret may stand past a line's end
    bool useTabs = false;
    bool autoIndent = false;
    bool caretLineHighlight = false;
    bool keepTrailingBlanks = true;
    bool wrapSymbol = false;
    EditorWrap wrap = EditorWrap::None;
};

// What the window shows, made from the flag words alone.
struct ViewOptionsPlan
{
    EditorViewOptions editor;
    bool mainToolbar = false;
    bool fileToolbar = false;
    bool editorToolbar = false;
    bool messageWindow = false;
    bool structurePanel = false;
    bool shell1 = false;
    bool shell2 = false;
    bool openDocuments = false;
    bool fullScreen = false;
    bool statusBar = false;
    bool resultsPane = false;
    // Left as it is in full-screen mode.
    std::optional<bool> linkInfoPanel;
    bool splitView = false;
    bool horizontalSplit = false; // views above each other
    bool mainPageTabs = false;
    bool webBrowser = false;
    // Flags3 with the forced Message Window's bit carried into the shown bit.
    uint32_t flags3 = 0;
};

ViewOptionsPlan planViewOptions(const ViewSettingWords &words);

// The check and enabled state of a view command; enabled absent: left as it is.
struct ViewCheckState
{
    ActionId id;
    bool checked;
    std::optional<bool> enabled;

    bool operator==(const ViewCheckState &) const = default;
};

// Whose check marks are set: the view buttons after every change, the submenus as they open.
enum class ViewCheckGroup : uint8_t {
    Buttons,
    ViewMenu,
    ViewEditorMenu,
    ViewMenusMenu,
    ViewToolbarsMenu,
};

// Window state the check marks read besides the flag words.
struct ViewWindowState
{
    bool shell1Visible = false;
    bool webBrowserShown = false;
};

std::vector<ViewCheckState> viewCheckStates(ViewCheckGroup group, const ViewSettingWords &words,
                                            const ViewWindowState &window);

// What a view command asks of the window after it flipped its bits.
enum class ViewRefresh : uint8_t {
    EditorViews, // ApplyViewOptions with flag 0x4
    Window,      // ApplyViewOptions with flags 0
    Interface,   // UpdateInterface with the mask
};

struct ViewToggleEffect
{
    bool done = false; // false: nothing changed (not a view command, or too early)
    ViewRefresh refresh = ViewRefresh::EditorViews;
    uint32_t interfaceMask = 0;
    bool updateButtonsFirst = false;
    bool focusEditor = false;             // make the current editor view the active control
    const char16_t *statusText = nullptr; // to show, when not null
};

// Flips the bits of a view command; started: the first idle pass has begun (some commands
// wait for it).
ViewToggleEffect toggleViewOption(ActionId id, ViewSettingWords &words, bool started);
// The commands toggleViewOption carries out.
std::span<const ActionId> viewToggleCommands();

// View > Inserters: TextInserterFlags after the command; nothing for another command.
std::optional<uint32_t> toggleInserterFlags(ActionId id, uint32_t textInserterFlags);
// The commands toggleInserterFlags carries out.
std::span<const ActionId> inserterToggleCommands();
// Check marks of View > Inserters.
std::vector<ViewCheckState> inserterCheckStates(uint32_t textInserterFlags);
