/*
 * Routes the file and document commands to the document tabs controller, and forwards document
 * events from the rest of the program to the controller, the opened list and the browser preview.
 * Binding takes a copy of the controller pointer, so the controller must exist before
 * bindDocumentCommands runs and must outlive the routes. The forwarding methods check their target
 * on each call and can therefore be used while it does not exist.
 */
#include "mainwindow/tvyxqeform.h"

#include "app/addnewfiletabparmclass.h"
#include "app/prgclass.h"
#include "app/volatileclass.h"
#include "editor/editorview.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/browserpreviewport.h"
#include "mainwindow/documenttabscontroller.h"
#include "model/fileinfoextraclass.h"

#include <QMenu>

#include <functional>

void TVYXQEForm::bindDocumentCommands()
{
    DocumentTabsController *tabs = m_documentTabs;
    using C = DocumentTabsController;
    // Handlers that take an index of -1 or call currentDocument name no fixed document, so the
    // controller settles which one is meant when the command runs.
    const std::pair<ActionId, std::function<void()>> routes[] = {
        {ActionId::FileNew,
         [tabs] {
             AddNewFileTabParmClass request;
             tabs->AddNewFileTab(request);
         }},
        {ActionId::FileOpen, [tabs] { tabs->ShowOpenDialog(false, nullptr, 0, -1, nullptr); }},
        {ActionId::FileOpenWithEncoding,
         [tabs] { tabs->ShowOpenDialog(true, nullptr, 0, -1, nullptr); }},
        {ActionId::FileCloseComplete, [tabs] { tabs->FileCloseCompleteClick(); }},
        {ActionId::FileCopyPathToClipboard,
         [tabs] { tabs->CopyPathToClipboard(tabs->currentDocument(-1)); }},
        {ActionId::FileOpenFileLocation,
         [tabs] { tabs->OpenFileLocation(tabs->currentDocument(-1)); }},
        {ActionId::FileSave, [tabs] { tabs->SaveFileTab(-1, nullptr, 0, nullptr); }},
        {ActionId::FileSaveWithEncoding, [tabs] { tabs->SaveFileTab(-1, nullptr, 0x40, nullptr); }},
        {ActionId::FileSaveAs, [tabs] { tabs->SaveFileTab(-1, nullptr, 0x1, nullptr); }},
        {ActionId::FileSaveCopy, [tabs] { tabs->SaveFileTab(-1, nullptr, 0x10, nullptr); }},
        {ActionId::FileSaveAll, [tabs] { tabs->SaveALLFiles(); }},
        {ActionId::FileClose,
         [this, tabs] {
             // Without an active edit view there is nothing to close, and currentBar is not asked
             // for.
             if (activeEditView != nullptr)
                 tabs->CloseTabAtIndex(currentBar(), -1, C::kCloseOfferCancel);
         }},
        {ActionId::FileCloseAll, [tabs] { tabs->CloseALLFiles(0); }},
        {ActionId::FileReload,
         [tabs] {
             // Each pointer is tested before the next is read, and a reload asked for before
             // startup has completed is ignored.
             if (prg != nullptr && prg->runtime != nullptr && prg->runtime->startupCompleted)
                 tabs->ReloadDocument(tabs->GetCurrentFileInfo(), 0x1);
         }},
        {ActionId::FileReloadAll, [tabs] { tabs->ReloadAllDocuments(0); }},
        {ActionId::ViewNextDocument, [tabs] { tabs->ViewNextDocumentClick(); }},
        {ActionId::ViewPreviousDocument, [tabs] { tabs->ViewPreviousDocumentClick(); }},
        {ActionId::ViewFirstDocument, [tabs] { tabs->FirstTabBtnClick(); }},
        {ActionId::ViewLastDocument, [tabs] { tabs->LastTabBtnClick(); }},
        {ActionId::EditorPopupOpenFile,
         [this, tabs] {
             if (activeEditView != nullptr)
                 tabs->OpenFileFromSelection(activeEditView->selectedText());
         }},
    };
    for (const auto &[id, handler] : routes)
        m_router.route(id, handler);
    // Comes after the loop so that the routes added above are already in the router.
    m_actions->enableRoutedActions();
    // The second argument of the callback is ignored; only the file name reaches the controller.
    openTemplate = [tabs](const QString &file, bool) { tabs->NewFromTemplate(file); };
    templateHelp = [tabs] { tabs->ShowTemplateHelp(); };
    // These menus are refreshed each time they are about to open. The two recent folder menus
    // share one builder, and its argument tells opening (false) from saving (true).
    m_actions->onAboutToShow(MenuId::File, this, [tabs] { tabs->MainFileSubmenuPopup(); });
    m_actions->onAboutToShow(MenuId::FileOpenFromRecentFolder, this,
                             [tabs] { tabs->BuildRecentFoldersMenu(false); });
    m_actions->onAboutToShow(MenuId::FileSaveAsToRecentFolder, this,
                             [tabs] { tabs->BuildRecentFoldersMenu(true); });
}

void TVYXQEForm::OpenDownloadedDocument(fileinfoextraclass *request)
{
    if (m_documentTabs != nullptr)
        m_documentTabs->OpenDownloadedDocument(request);
}

// Returns the controller's result, or -2 when there is no controller.
int TVYXQEForm::OpenWebDocument(fileinfoextraclass *request, const char16_t *fileName,
                                uint32_t flags)
{
    if (m_documentTabs == nullptr) {
        // Without the kWebDocumentCopy bit this call takes over the request, so it must be freed
        // here when no controller can receive it. With the bit set the request stays the caller's,
        // and deleting it would leave the caller with a dangling pointer.
        if (!(flags & DocumentTabsController::kWebDocumentCopy))
            delete request;
        return -2;
    }
    return m_documentTabs->OpenWebDocument(request, fileName, flags);
}

void TVYXQEForm::updateOpenedListDocument(fileinfoclass *document, uint32_t flags)
{
    if (m_tabs)
        m_tabs->updateOpenedListDocument(document, flags);
}

// Exchanges one document for another in the opened list, always passing 1 as the last argument.
void TVYXQEForm::replaceOpenedListDocument(fileinfoclass *oldDocument, fileinfoclass *newDocument)
{
    if (m_tabs)
        m_tabs->replaceOpenedListDocument(oldDocument, newDocument, 1);
}

void TVYXQEForm::CheckForFileTimeChange(int flags)
{
    if (m_documentTabs != nullptr)
        m_documentTabs->CheckForFileTimeChange(nullptr, static_cast<uint32_t>(flags), nullptr);
}

void TVYXQEForm::SaveLastOpenFiles(int flags)
{
    if (m_documentTabs != nullptr)
        m_documentTabs->SaveLastOpenFiles(flags);
}

void TVYXQEForm::deleteWebBrowser()
{
    if (browserPreview != nullptr)
        browserPreview->deleteWebBrowser();
}

// Tells both holders to drop a document that is going away, the preview first and then the tabs.
// The pointer is only handed on and never read here. Each target is checked separately, so a
// missing preview does not keep the controller from being told.
void TVYXQEForm::documentDestroyed(fileinfoclass *document)
{
    if (browserPreview != nullptr)
        browserPreview->forgetDocument(document);
    if (m_documentTabs != nullptr)
        m_documentTabs->documentDestroyed(document);
}
