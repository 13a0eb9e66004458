#pragma once

#include "mainwindow/actionid.h"
#include "mainwindow/menutables.h"

#include <optional>
#include <string>
#include <vector>

// The enabled state of one item of a menu as it opens: a command or a submenu.
struct PopupItemState
{
    ActionId action = ActionId::Count; // Count: the item is the submenu
    MenuId menu = MenuId::Count;
    bool enabled = false;

    bool operator==(const PopupItemState &) const = default;
};

// What the editor popup reads from the current editor view as it opens.
struct EditorPopupFacts
{
    bool hasDocument = false;
    bool editable = false; // the document may be edited and saved
    bool readOnly = true;  // also without a document
    bool clipboardHasText = false;
    bool notBlank = false;
};
std::vector<PopupItemState> editorPopupStates(const EditorPopupFacts &facts);

// What the popup of the other text views reads from the focused view.
struct TextViewPopupFacts
{
    bool hasDocument = false;
    bool readOnly = true; // the document or the view; also without a document
    bool clipboardHasText = false;
    bool hasSelection = false;
    bool notBlank = false;
};
std::vector<PopupItemState> textViewPopupStates(const TextViewPopupFacts &facts);

// What the Tools menu reads as it opens, from the focused editor view (else the active one).
struct ToolsMenuFacts
{
    bool notBlank = false;
    bool readOnly = true; // also without a document
};
// The library's text tools rewrite the document: they need text that may be changed.
std::vector<PopupItemState> toolsMenuStates(const ToolsMenuFacts &facts);

// What the Edit menu reads as it opens. The major-change items follow the current document's
// snapshots and are left alone without a document; Fold and Selection follow the view that is
// judged (the focused editor view, else the current one).
struct EditMenuFacts
{
    bool hasDocument = false;
    bool hasUndoSnapshot = false;
    bool hasRedoSnapshot = false;
    std::u16string undoDescription; // of the snapshot; may be empty
    std::u16string redoDescription;
    bool judgedIsCurrent = false; // the judged view is the current editor view
    bool notBlank = false;        // the judged view's document
    bool hasSelection = false;    // in the judged view
};
struct EditMenuState
{
    std::vector<PopupItemState> items;
    std::optional<std::u16string> undoCaption; // absent: left as it is; '&' marks a key
    std::optional<std::u16string> redoCaption;
};
EditMenuState editMenuState(const EditMenuFacts &facts);
