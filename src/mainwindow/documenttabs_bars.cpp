/*
 * Leads from a bar number, 0 or 1, to its record, control, tabs and documents, and keeps the tabs
 * in step as documents are added, shown, updated and removed. The lookups answer null, -1 or 0
 * when the runtime or a control is missing, and the operations build on them. Adding, updating and
 * deleting go through static functions of tabinfoclass, which get the records of both bars and the
 * document list. Tabs held back in a bar are shown again before others are removed.
 */
#include "mainwindow/documenttabscontroller.h"

#include "app/prgclass.h"
#include "app/volatileclass.h"
#include "app/services/documenttabbar.h"
#include "app/windows/cachedtabbar.h"
#include "editor/editorinstallation.h"
#include "editor/editorview.h"
#include "editor/editviewsetup.h"
#include "editor/scieditdocument.h"
#include "mainwindow/tvyxqeform.h"
#include "model/fileinfoclass.h"
#include "model/flashlineclass.h"
#include "model/tabinfoclass.h"

#include <QTabBar>

// With make the list is created if it is missing. Without it, null can also mean that no list
// exists yet, so callers must test the result.
PointerArrayManagerT<fileinfoclass> *DocumentTabsController::documents(bool make)
{
    if (prg == nullptr || prg->runtime == nullptr)
        return nullptr;
    if (make)
        return &prg->runtime->documents.make();
    return prg->runtime->documents.get();
}

PointerArrayManagerT<tabinfoclass> *DocumentTabsController::barRecords() const
{
    return (prg != nullptr && prg->runtime != nullptr) ? prg->runtime->tabBars.get() : nullptr;
}

tabinfoclass *DocumentTabsController::record(int bar) const
{
    const PointerArrayManagerT<tabinfoclass> *records = barRecords();
    return (records != nullptr && (bar == 0 || bar == 1))
               ? records->getAt(static_cast<uint32_t>(bar))
               : nullptr;
}

DocumentTabBar *DocumentTabsController::control(int bar) const
{
    tabinfoclass *bound = record(bar);
    return bound != nullptr ? bound->tabBar : nullptr;
}

int DocumentTabsController::barOf(const tabinfoclass *bound) const
{
    for (int bar = 0; bar < 2; ++bar)
        if (bound != nullptr && record(bar) == bound)
            return bar;
    return -1;
}

QTabBar *DocumentTabsController::tabBar(int bar) const
{
    return (bar == 0 || bar == 1) ? m_form.tabControl(bar) : nullptr;
}

int DocumentTabsController::tabCount(int bar) const
{
    const QTabBar *tabs = tabBar(bar);
    return tabs != nullptr ? tabs->count() : 0;
}

fileinfoclass *DocumentTabsController::tabDocument(int bar, int index) const
{
    const DocumentTabBar *bound = control(bar);
    return bound != nullptr ? bound->tabDocument(index) : nullptr;
}

int DocumentTabsController::findTab(int bar, const fileinfoclass *document) const
{
    const DocumentTabBar *bound = control(bar);
    if (bound == nullptr)
        return -1;
    // Without a document the question is for the current tab. Callers that mean one certain
    // document must rule out null first.
    if (document == nullptr)
        return bound->currentIndex();
    // Tabs follow the list's order: the list index is the first guess.
    const PointerArrayManagerT<fileinfoclass> *list =
        prg && prg->runtime ? prg->runtime->documents.get() : nullptr;
    if (list != nullptr) {
        const int guess = list->findPointer(document);
        // The guess counts only if the tab at that place really holds the document; otherwise the
        // tabs themselves are searched.
        if (guess >= 0 && tabDocument(bar, guess) == document)
            return guess;
    }
    return findTabOfDocument(bound, document);
}

int DocumentTabsController::addTabs(fileinfoclass *document)
{
    // The bars select a first tab themselves; the selection that follows is the window's.
    bool held[2] = {false, false};
    for (int bar = 0; bar < 2; ++bar)
        if (DocumentTabBar *bound = control(bar))
            held[bar] = bound->holdChangeReports(true);
    const int added = tabinfoclass::AddTab(barRecords(), documents(true), document);
    for (int bar = 0; bar < 2; ++bar)
        if (DocumentTabBar *bound = control(bar))
            bound->holdChangeReports(held[bar]);
    return added;
}

void DocumentTabsController::holdNewTabs(fileinfoclass *document)
{
    for (int bar = 0; bar < 2; ++bar) {
        auto *tabs = qobject_cast<CachedTabBar *>(tabBar(bar));
        const int last = tabCount(bar) - 1;
        // Only a last tab that shows this document is held, and never the one at index 0.
        if (tabs != nullptr && last > 0 && tabDocument(bar, last) == document)
            tabs->holdTab(last);
    }
}

void DocumentTabsController::showHeldTabs()
{
    for (int bar = 0; bar < 2; ++bar)
        if (auto *tabs = qobject_cast<CachedTabBar *>(tabBar(bar)))
            tabs->showHeldTabs();
}

// The document must not be null. Nothing happens if it has no text document of the expected type
// or the view already shows it.
void DocumentTabsController::showInView(int bar, fileinfoclass *document)
{
    EditorView *view = m_form.editView(bar);
    auto text = std::dynamic_pointer_cast<SciEditDocument>(document->editDocument);
    if (view == nullptr || !text || view->editDocument() == text.get())
        return;
    // Flash lines, selection and highlights belong to the text still in the view, so they go
    // before another document is attached.
    if (prg->runtime->flashes)
        removeFlashLinesOfView(prg->runtime->flashes.get(), view);
    m_form.cancelSelectionAndHighlights(view);
    AttachDocumentToView(view, text, m_form.editorInstallation().context);
}

int DocumentTabsController::updateTabs(fileinfoclass *document)
{
    if (document == nullptr)
        return -4;
    return tabinfoclass::UpdateTab(barRecords(), document, documents(true), 0);
}

void DocumentTabsController::deleteTabs(fileinfoclass *document, uint32_t flags)
{
    const uint8_t focusBefore = m_form.focusEditorAfterOpen;
    // Deleting a tab can make another one current. The focus wish is switched off meanwhile and
    // restored at the end.
    m_form.focusEditorAfterOpen = 0;
    showHeldTabs();
    // Bit 1 means the document itself goes. The watch ends while the record still exists, and the
    // shared pointer in retiredDocuments keeps the text alive beyond the record.
    if (flags & 1) {
        unwatchFile(document);
        if (document->editDocument)
            m_form.retiredDocuments.push_back(document->editDocument);
    }
    tabinfoclass::DeleteTab(barRecords(), document, documents(true), flags);
    m_form.focusEditorAfterOpen = focusBefore;
}

void DocumentTabsController::documentDestroyed(fileinfoclass *document)
{
    // The index must not hand out the record even while it is still listed.
    m_paths.invalidate();
    showHeldTabs();
    for (int bar = 0; bar < 2; ++bar) {
        QTabBar *tabs = tabBar(bar);
        // Repeats until no tab of the bar shows the document. The null test is needed because
        // findTab would answer with the current tab, and the loop would then empty the bar.
        for (int tab = findTab(bar, document); tabs != nullptr && tab >= 0 && document != nullptr;
             tab = findTab(bar, document)) {
            // Removing a tab may change the current one; the blocked signals keep handlers from
            // running while the document is being destroyed.
            const QSignalBlocker quiet(tabs);
            tabs->removeTab(tab);
        }
    }
}
