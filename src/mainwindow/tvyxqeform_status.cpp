/*
 * Keeps the status bar, the window title and the saved state of documents in step with each other.
 * An edit arrives in EditDocumentChanged, which passes it to the document tabs and, for the
 * document in the active view, refreshes the status bar and then the title. setFileSaved and
 * setFileChanged set the state of one document and touch the status bar only when that document is
 * the current one. Titles are built in the shared member titleText, while plain status texts and
 * message boxes go straight on to m_status.
 */
#include "mainwindow/tvyxqeform.h"

#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/services/resultsservices.h"
#include "app/volatileclass.h"
#include "editor/editorview.h"
#include "editor/editviewnavigation.h"
#include "editor/scieditdocument.h"
#include "mainwindow/documenttabs.h"
#include "mainwindow/documenttabscontroller.h"
#include "mainwindow/statusoutput.h"
#include "mainwindow/titletext.h"
#include "model/fileinfoclass.h"
#include "platform/exception.h"

namespace {

// A null entry, or one without an edit document, counts as unmodified; isReadOnlyDocument treats
// both as writable in the same way.
bool isModifiedDocument(const fileinfoclass *document)
{
    return document != nullptr && document->editDocument && document->editDocument->isModified();
}

bool isReadOnlyDocument(const fileinfoclass *document)
{
    return document != nullptr && document->editDocument && document->editDocument->isReadOnly();
}

} // namespace

int TVYXQEForm::ShowStatusText(const char16_t *text, uint32_t flags)
{
    return m_status->ShowStatusText(text, flags);
}

void TVYXQEForm::UpdateStatusBar(uint32_t flags, bool unmodified, bool readOnly)
{
    StatusSnapshot snapshot;
    // isProgramRunning() is tested first, so prg->runtime is not read once the program is no
    // longer running. Until FinishStartup sets startupCompleted, every call ends here without
    // output.
    snapshot.started = isProgramRunning() && prg->runtime->startupCompleted;
    if (!snapshot.started)
        return;
    if (EditorView *view = activeEditView) {
        snapshot.hasView = true;
        snapshot.overwrite = view->overwriteMode();
        snapshot.viewHasDocument = view->editDocument() != nullptr;
        const CursorPosition caret = GetCursorColumnLine(view);
        snapshot.line = caret.line;
        snapshot.column = caret.column;
    }
    // The current document is looked up only when the flags ask for its state. Otherwise these
    // snapshot fields keep their initial values, and the caller's unmodified and readOnly are what
    // describe the document.
    if (flags & StatusOutput::kDocumentState) {
        const fileinfoclass *document = GetCurrentFileInfo();
        snapshot.hasDocument = document != nullptr;
        snapshot.documentUnmodified = !isModifiedDocument(document);
        snapshot.documentReadOnly = isReadOnlyDocument(document);
    }
    m_status->UpdateStatusBar(flags, unmodified, readOnly, snapshot);
    // The Line results tab follows the caret (it refills only when the line changed).
    if ((flags & StatusOutput::kLocation) && snapshot.hasView)
        if (ResultsServices *results = resultsServices())
            results->updateResultTabs(GetCurrentFileInfo(), 0x80);
}

// The result points to a static text or to titleText, which the next call overwrites, so use it at
// once and do not keep it. A null result means that the given document is not the one shown in
// that bar, and UpdateTitle then leaves the window title as it is.
const StrStoreW *TVYXQEForm::GetTitleText(int bar, fileinfoclass *document)
{
    static const StrStoreW shuttingDown(kShuttingDownTitle);
    if (!isProgramRunning())
        return &shuttingDown;
    // A negative bar asks for the current one. If that bar has no tab control, bar stays -1, no
    // document is found and the title is built without one.
    if (bar < 0)
        bar = tabControl(currentBar()) != nullptr ? currentBar() : -1;
    fileinfoclass *shown = (bar >= 0 && m_tabs) ? m_tabs->currentDocument(bar) : nullptr;
    if (shown == nullptr) {
        titleText = buildTitleText(nullptr);
        return &titleText;
    }
    if (document != nullptr && document != shown)
        return nullptr;
    // The name has to outlive facts, which is filled from its getString() result and read by
    // buildTitleText.
    StrStoreW name;
    shown->getFileName(name, fileinfoclass::kNamePathOrUrl | fileinfoclass::kNameShown);
    const TitleDocument facts{name.getString(), isModifiedDocument(shown),
                              isReadOnlyDocument(shown)};
    titleText = buildTitleText(&facts);
    return &titleText;
}

void TVYXQEForm::UpdateTitle(int bar, fileinfoclass *document)
{
    if (const StrStoreW *title = GetTitleText(bar, document))
        setWindowTitle(toQString(*title));
}

void TVYXQEForm::RefreshTitleAndView(uint32_t flags)
{
    // Bit 2 suppresses both steps, so flags of 2 or 3 do nothing while 0 or 1 refresh the title
    // and the view.
    if (flags & 2)
        return;
    UpdateTitle(-1, nullptr);
    ApplyViewOptions(0);
}

void TVYXQEForm::setFileSaved(fileinfoclass *document)
{
    // Null stands for the current document; with none open either, the call throws instead of
    // returning quietly.
    if (document == nullptr)
        document = GetCurrentFileInfo();
    if (document == nullptr)
        throw Exception(u"TVYXQEForm::setFileSaved(): file is NULL");
    if (!isModifiedDocument(document))
        return;
    document->setSaved(true);
    if (document == GetCurrentFileInfo())
        UpdateStatusBar(StatusOutput::kChooseState, true, isReadOnlyDocument(document));
}

void TVYXQEForm::setFileChanged(fileinfoclass *document)
{
    if (document == nullptr)
        document = GetCurrentFileInfo();
    if (document == nullptr)
        throw Exception(u"TVYXQEForm::setFileChanged(): file is NULL");
    // isModifiedDocument() would not do here: it also answers false for a missing edit document,
    // and that case has to return as well.
    if (!document->editDocument || document->editDocument->isModified())
        return;
    document->setSaved(false);
    if (document == GetCurrentFileInfo())
        UpdateStatusBar(StatusOutput::kChooseState, false, isReadOnlyDocument(document));
}

int TVYXQEForm::ShowMessageBox(const char16_t *text, const char16_t *caption, QvTDInfo *extras,
                               const char16_t *instruction, uint32_t flags)
{
    return m_status->ShowMessageBox(text, caption, extras, instruction, flags);
}

void TVYXQEForm::EditDocumentChanged(EditDocument &document)
{
    if (m_documentTabs != nullptr && isProgramRunning())
        m_documentTabs->documentModifiedChanged(document);
    // The tabs have heard of the change by now, even for a document in the background. The status
    // bar and title describe only the document in the active view, so other documents stop here.
    if (!isProgramRunning() || activeEditView == nullptr ||
        activeEditView->editDocument() != &document)
        return;
    fileinfoclass *current = GetCurrentFileInfo();
    UpdateStatusBar(StatusOutput::kChooseState, !isModifiedDocument(current),
                    isReadOnlyDocument(current));
    if (current == nullptr)
        return;
    current->refreshModifiedState();
    UpdateTitle(-1, current);
    // The first modification takes the reusable mark off the tab. Undoing back to the unmodified
    // state does not bring it back here.
    if ((current->flags & fileinfoclass::kReusableTab) && isModifiedDocument(current))
        current->flags &= ~fileinfoclass::kReusableTab;
}
