#pragma once

#include "mainwindow/actionid.h"
#include "mainwindow/menutables.h"

#include <cstdint>
#include <optional>
#include <span>

// What the enabled state of the window's commands depends on, read once per idle pass. The
// judged view is the focused editor view, or the active one when the focus is elsewhere.
struct EnablementState
{
    bool editorFocused = false;    // the focus is in an editor view (it is the judged view)
    bool judgedIsActive = false;   // the judged view is the active editor view
    bool hasSelection = false;     // in the judged view
    bool notBlank = false;         // the judged view's document holds a non-blank character
    bool readOnly = true;          // the judged view's document; true without one
    bool clipboardHasText = false; // only read when it can matter
    int pasteTextChecks = 0;       // paste attempts that found no text since the last success
    bool allUnmodified = true;     // every open document is saved
    bool hasCurrentDocument = false;
    bool currentNotBlank = false;  // the current document's text is not blank
    bool currentHasSource = false; // it can be loaded again (a file or a web address)
    bool currentEditable = false;  // it may be edited and saved
    bool judgedCanUndo = false;
    bool judgedCanRedo = false;
    bool hasUndoSnapshot = false; // of the current document
    bool hasRedoSnapshot = false;
    bool writableViewFound = false; // a writable view stands in for a judged view not active
    bool writableViewCanUndo = false;
    bool writableViewCanRedo = false;
    bool canSpellCheck = false;
    bool browserBusy = false;
};

// The rules of the enabled states; several commands may follow one rule.
enum class EnableRule : uint8_t {
    SaveAll,         // some document is modified
    Paste,           // text to paste into a writable view, or the focus elsewhere
    Cut,             // a selection in a writable view, or the focus elsewhere
    Copy,            // a selection, or the focus elsewhere
    Selection,       // a selection
    Writable,        // the judged view can be written to
    NotBlank,        // the judged view's document is not blank
    SelectAll,       // not blank, or the focus elsewhere
    ExternalViewer,  // not blank; decided only when the judged view is the active one
    Replace,         // not blank and writable
    CurrentNotBlank, // the current document exists and is not blank
    SpellCheck,
    Undo,
    Redo,
    Reload, // the current document has a source; decided only with one
    Save,   // the current document is editable; decided only with one
    BrowserBusy,
};

// The enabled state by the rule; no value: the command keeps the state it has.
std::optional<bool> evaluateRule(EnableRule rule, const EnablementState &state);

struct CommandEnablementRow
{
    ActionId id;
    EnableRule rule;
};
struct MenuEnablementRow
{
    MenuId id;
    EnableRule rule;
};

// The commands and submenus the idle pass enables, with their rules. A command the window has
// no handler for stays disabled whatever its rule says.
std::span<const CommandEnablementRow> commandEnablementRows();
std::span<const MenuEnablementRow> menuEnablementRows();
