#include "mainwindow/popupenablement.h"

#include "mainwindow/actiontable.h"

namespace {

using A = ActionId;
using M = MenuId;

PopupItemState command(ActionId id, bool enabled)
{
    return {id, MenuId::Count, enabled};
}
PopupItemState submenu(MenuId id, bool enabled)
{
    return {ActionId::Count, id, enabled};
}

std::u16string majorChangeCaption(const char16_t *verb, const std::u16string &description)
{
    if (description.empty())
        return std::u16string(verb) + u" Major Change Or Tool";
    // The description is plain text: its '&' must not mark a key.
    std::u16string caption = std::u16string(verb) + u' ';
    for (char16_t c : description) {
        caption += c;
        if (c == u'&')
            caption += u'&';
    }
    return caption;
}

} // namespace

std::vector<PopupItemState> editorPopupStates(const EditorPopupFacts &f)
{
    const bool writable = !f.readOnly;
    return {
        command(A::FileSave, f.hasDocument && f.editable),
        command(A::EditPaste, f.clipboardHasText && writable),
        submenu(M::Tags, writable),
        command(A::EditSelectAll, f.notBlank),
        submenu(M::EditToggleBookmark, f.notBlank),
        submenu(M::EditGotoBookmark, f.notBlank),
        submenu(M::Validate, f.notBlank),
        command(A::EditorPopupValidateWithWizard, f.notBlank),
        submenu(M::EditFold, f.notBlank),
    };
}

std::vector<PopupItemState> textViewPopupStates(const TextViewPopupFacts &f)
{
    const bool writable = !f.readOnly;
    const bool printable = f.hasDocument && f.notBlank;
    return {
        command(A::EditPaste, f.clipboardHasText && writable),
        command(A::EditCut, f.hasSelection && writable),
        command(A::EditCopy, f.hasSelection),
        command(A::EditSelectAll, printable),
        command(A::GenericEditViewPrint, printable),
    };
}

std::vector<PopupItemState> toolsMenuStates(const ToolsMenuFacts &f)
{
    const bool rewritable = f.notBlank && !f.readOnly;
    std::vector<PopupItemState> states;
    for (ActionId id : {A::ToolsTidy, A::ToolsTidyNoDialog, A::ToolsLowercase, A::ToolsUppercase,
                        A::ToolsStrip, A::ToolsTemplate, A::ToolsQuote})
        states.push_back(command(id, rewritable));
    return states;
}

EditMenuState editMenuState(const EditMenuFacts &f)
{
    EditMenuState state;
    if (f.hasDocument) {
        state.items.push_back(command(A::EditUndoLastMajorChange, f.hasUndoSnapshot));
        state.items.push_back(command(A::EditRedoLastMajorChange, f.hasRedoSnapshot));
        // Without a snapshot the item keeps its general caption.
        state.undoCaption = f.hasUndoSnapshot ? majorChangeCaption(u"Undo", f.undoDescription)
                                              : findAction(A::EditUndoLastMajorChange)->caption;
        state.redoCaption = f.hasRedoSnapshot ? majorChangeCaption(u"Redo", f.redoDescription)
                                              : findAction(A::EditRedoLastMajorChange)->caption;
    }
    state.items.push_back(submenu(M::EditFold, f.judgedIsCurrent && f.notBlank));
    state.items.push_back(submenu(M::EditorPopupSelection, f.hasSelection));
    return state;
}
