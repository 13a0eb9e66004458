/*
 * Translates the option bits of an export command into the flags of the document's own export
 * methods. The links part runs first and the messages part second; one call may ask for both, but
 * a failure to open the new tab returns before the messages are exported.
 */
#include "results/resultsexport.h"

#include "app/addnewfiletabparmclass.h"
#include "app/windows/windowstate.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "mainwindow/tvyxqeform.h"
#include "model/fileinfoclass.h"

int CopyOrExportMessages(TVYXQEForm &form, uint32_t options)
{
    using namespace ResultsExport;
    fileinfoclass *document = form.GetCurrentFileInfo();
    if (document == nullptr)
        return -1;
    if (options & kLinksToDocument) {
        fileinfoclass *output = nullptr;
        AddNewFileTabParmClass request;
        request.result = &output;
        if (form.AddNewFileTab(request) != 0)
            return -2;
        if (output == nullptr)
            return -3;
        // Links, bad ones only, as CSV gives 3 | 0x20 = 0x23.
        uint32_t flags = (options & kBadLinksOnly) ? 3 : 1;
        if (options & kLinksAsCsv)
            flags |= 0x20;
        document->exportLinksText(output, flags);
        // The caret is moved only if the active view really shows the new document.
        EditorView *view = form.activeEditView;
        if (view != nullptr && view->editDocument() != nullptr &&
            view->editDocument() == output->editDocument.get())
            view->setCursorPosition(0, 0);
    }
    if (options & (kMessagesAsText | kSelectedMessage)) {
        uint32_t flags = (options & kAsXml) ? 3 : 1;
        if (options & kSelectedMessage)
            flags |= 8;
        document->exportMessagesText(flags);
        if (!(options & kSelectedMessage))
            SafeFocusControl(form.editView(0));
    }
    return 0;
}
