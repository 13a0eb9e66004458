/*
 * Decides from one snapshot of the window's state whether a command or submenu is enabled. Two
 * constant tables pair ids with rules, and evaluateRule turns a rule into yes, no or no answer
 * from the snapshot alone, changing nothing itself. A command that fits an existing rule needs
 * just a row; a new rule needs its case in the switch as well.
 */
#include "mainwindow/commandenablement.h"

namespace {

using A = ActionId;
using R = EnableRule;

// Toolbar buttons share the action of their menu command, so one row covers both.
// clang-format off
constexpr CommandEnablementRow kCommandRows[] = {
    {A::FileSaveAll, R::SaveAll},
    {A::EditPaste, R::Paste},
    {A::EditCut, R::Cut},
    {A::EditCopy, R::Copy},
    {A::EditorPopupIndent, R::Writable},
    {A::EditorPopupUnindent, R::Writable},
    {A::FilePrint, R::NotBlank},
    {A::EditSelectAll, R::SelectAll},
    {A::ViewExternalViewer, R::ExternalViewer},
    {A::EditUndo, R::Undo},
    {A::EditRedo, R::Redo},
    {A::FileReload, R::Reload},
    {A::FileSave, R::Save},
    {A::ToolsSpellCheck, R::SpellCheck},
    {A::EditorPopupSpellCheck, R::SpellCheck},
    // The library's text tools; their keys and the toolbar's buttons follow too.
    {A::ToolsTidy, R::Replace},
    {A::ToolsTidyNoDialog, R::Replace},
    {A::ToolsLowercase, R::Replace},
    {A::ToolsUppercase, R::Replace},
    {A::ToolsStrip, R::Replace},
    {A::ToolsTemplate, R::Replace},
    {A::ToolsQuote, R::Replace},
};
constexpr MenuEnablementRow kMenuRows[] = {
    {MenuId::EditorPopupSelection, R::Selection},
};
// clang-format on

} // namespace

std::optional<bool> evaluateRule(EnableRule rule, const EnablementState &s)
{
    const bool writable = !s.readOnly;
    // Selection and blankness in the state describe an editor view, so Cut, Copy, Paste and
    // SelectAll are not held back by them when the focus is in another control.
    const bool focusElsewhere = !s.editorFocused;
    switch (rule) {
    case R::SaveAll:
        return !s.allUnmodified;
    case R::Paste:
        // In a focused editor with no clipboard text, two failed attempts leave Paste enabled and
        // the third disables it.
        return (s.clipboardHasText && writable) || focusElsewhere || s.pasteTextChecks < 3;
    case R::Cut:
        return (s.hasSelection && writable) || focusElsewhere;
    case R::Copy:
        return s.hasSelection || focusElsewhere;
    case R::Selection:
        return s.hasSelection;
    case R::Writable:
        return writable;
    case R::NotBlank:
        return s.notBlank;
    case R::SelectAll:
        return s.notBlank || focusElsewhere;
    case R::ExternalViewer:
        if (!s.judgedIsActive)
            return std::nullopt;
        return s.notBlank;
    case R::Replace:
        return s.notBlank && writable;
    case R::CurrentNotBlank:
        return s.hasCurrentDocument && s.currentNotBlank;
    case R::SpellCheck:
        return s.canSpellCheck;
    case R::Undo:
        if (s.judgedIsActive)
            return s.judgedCanUndo || s.hasUndoSnapshot;
        return s.writableViewFound && s.writableViewCanUndo;
    case R::Redo:
        if (s.judgedIsActive)
            return s.judgedCanRedo || s.hasRedoSnapshot;
        return s.writableViewFound && s.writableViewCanRedo;
    case R::Reload:
        if (!s.hasCurrentDocument)
            return std::nullopt;
        return s.currentHasSource;
    case R::Save:
        if (!s.hasCurrentDocument)
            return std::nullopt;
        return s.currentEditable;
    case R::BrowserBusy:
        return s.browserBusy;
    }
    // Each rule returns inside the switch, so only a value outside the enum gets here, and it
    // yields no decision.
    return std::nullopt;
}

std::span<const CommandEnablementRow> commandEnablementRows()
{
    return kCommandRows;
}

std::span<const MenuEnablementRow> menuEnablementRows()
{
    return kMenuRows;
}
