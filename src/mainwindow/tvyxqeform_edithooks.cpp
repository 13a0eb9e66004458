#include "mainwindow/tvyxqeform.h"

#include "app/windows/windowstate.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"

bool TVYXQEForm::CheckWritableView(EditorView *&view, uint32_t flags)
{
    if (view == nullptr)
        return false;
    // A read-only view of its own (a structure view) hands the command to the active editor.
    if (view->isReadOnly() && view != activeEditView) {
        view = activeEditView;
        if (view != nullptr && !(flags & kCheckWritableKeepFocus))
            SafeFocusControl(view);
        return CheckWritableView(view, flags);
    }
    if (!view->isReadOnly() &&
        (view->editDocument() == nullptr || !view->editDocument()->isReadOnly()))
        return true;
    ShowStatusText(u"Cannot do this with a read-only document or view.", 18);
    return false;
}
