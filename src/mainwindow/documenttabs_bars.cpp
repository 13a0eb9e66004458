#include "mainwindow/documenttabscontroller.h"

#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/volatileclass.h"
#include "editor/editorinstallation.h"
#include "editor/editorview.h"
#include "editor/editviewsetup.h"
#include "editor/scieditdocument.h"
#include "mainwindow/tvyxqeform.h"
#include "model/flashlineclass.h"
#include "model/fileinfoclass.h"

#include <QColor>
#include <QSignalBlocker>
#include <QTabBar>

namespace {

// The tab's text colour from a TColor (0x00BBGGRR); the button-face colour keeps the style's.
QColor tabTextColour(uint32_t colour)
{
    if (colour == fileinfoclass::kButtonFaceColour)
        return QColor();
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

void setTabLooks(QTabBar *tabs, int index, const fileinfoclass &document)
{
    StrStoreW caption;
    StrStoreW hint;
    document.getFileName(caption, fileinfoclass::kNameTabCaption);
    document.getFileName(hint, fileinfoclass::kNamePathOrUrl);
    // Each change of a caption or colour lays the whole bar out again: only real changes.
    if (const QString text = toQString(caption); tabs->tabText(index) != text)
        tabs->setTabText(index, text);
    tabs->setTabToolTip(index, toQString(hint));
    // Result colours are pale backgrounds; as text they are darkened to stay readable.
    tabs->setTabData(index, QVariant::fromValue(reinterpret_cast<quintptr>(&document)));
    QColor colour = tabTextColour(document.getTabColor());
    if (colour.isValid())
        colour = colour.darker(250);
    if (tabs->tabTextColor(index) != colour)
        tabs->setTabTextColor(index, colour);
}

} // namespace

PointerArrayManagerT<fileinfoclass> *DocumentTabsController::documents(bool make)
{
    if (prg == nullptr || prg->runtime == nullptr)
        return nullptr;
    if (make)
        return &prg->runtime->documents.make();
    return prg->runtime->documents.get();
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
    const QTabBar *tabs = tabBar(bar);
    if (tabs == nullptr || index < 0 || index >= tabs->count())
        return nullptr;
    return reinterpret_cast<fileinfoclass *>(tabs->tabData(index).value<quintptr>());
}

int DocumentTabsController::findTab(int bar, const fileinfoclass *document) const
{
    const QTabBar *tabs = tabBar(bar);
    if (tabs == nullptr)
        return -1;
    if (document == nullptr)
        return tabs->currentIndex();
    // Tabs follow the list's order: the list index is the first guess.
    const PointerArrayManagerT<fileinfoclass> *list =
        prg && prg->runtime ? prg->runtime->documents.get() : nullptr;
    if (list != nullptr) {
        const int guess = list->findPointer(document);
        if (guess >= 0 && tabDocument(bar, guess) == document)
            return guess;
    }
    for (int index = 0; index < tabs->count(); ++index)
        if (tabDocument(bar, index) == document)
            return index;
    return -1;
}

int DocumentTabsController::addTabs(fileinfoclass *document)
{
    for (int bar = 0; bar < 2; ++bar) {
        QTabBar *tabs = tabBar(bar);
        if (tabs == nullptr)
            return -3;
        const QSignalBlocker quiet(tabs);
        const bool hadCurrent = tabs->currentIndex() >= 0;
        StrStoreW caption;
        const int index =
            tabs->addTab(toQString(document->getFileName(caption, fileinfoclass::kNameTabCaption)));
        setTabLooks(tabs, index, *document);
        if (!hadCurrent)
            tabs->setCurrentIndex(tabs->count() - 1);
        // A hidden bar does not ask its layout again when it gets its first tab.
        tabs->updateGeometry();
    }
    return 0;
}

void DocumentTabsController::showInView(int bar, fileinfoclass *document)
{
    EditorView *view = m_form.editView(bar);
    auto text = std::dynamic_pointer_cast<SciEditDocument>(document->editDocument);
    if (view == nullptr || !text || view->editDocument() == text.get())
        return;
    if (prg->runtime->flashes)
        removeFlashLinesOfView(prg->runtime->flashes.get(), view);
    m_form.cancelSelectionAndHighlights(view);
    AttachDocumentToView(view, text, m_form.editorInstallation().context);
}

int DocumentTabsController::updateTabs(fileinfoclass *document)
{
    if (document == nullptr)
        return -4;
    for (int bar = 0; bar < 2; ++bar) {
        QTabBar *tabs = tabBar(bar);
        if (tabs == nullptr)
            return -3;
        const int index = findTab(bar, document);
        if (index >= 0)
            setTabLooks(tabs, index, *document);
    }
    return 0;
}

void DocumentTabsController::deleteTabs(fileinfoclass *document, uint32_t flags)
{
    const uint8_t focusBefore = m_form.focusEditorAfterOpen;
    const uint8_t selectionBefore = m_form.tabSelectionEnabled;
    m_form.focusEditorAfterOpen = 0;
    m_form.tabSelectionEnabled = 0;
    int reselect[2] = {-1, -1};
    for (int bar = 0; bar < 2; ++bar) {
        QTabBar *tabs = tabBar(bar);
        const int tab = findTab(bar, document);
        if (tabs == nullptr || tab < 0)
            continue;
        const QSignalBlocker quiet(tabs);
        const int selected = tabs->currentIndex();
        tabs->removeTab(tab);
        int index = tab >= selected ? selected : selected - 1;
        if (index >= tabs->count())
            index = tabs->count() - 1;
        reselect[bar] = index;
    }
    if (!(flags & 2))
        m_form.tabSelectionEnabled = selectionBefore;
    PointerArrayManagerT<fileinfoclass> *list = documents(false);
    if ((flags & 1) && list != nullptr)
        list->detach(document);
    m_identities.remove(document);
    if (flags & 1)
        unwatchFile(document);
    if (!(flags & 2)) {
        const uint32_t mode = kSelectNoEditorPage | ((flags & 4) ? kSelectNoPreview : 0) |
                              ((flags & 0x1000) ? kSelectQuiet : 0);
        for (int bar = 0; bar < 2; ++bar)
            if (reselect[bar] >= 0 && tabCount(bar) > 0)
                selectTabWithIndexInBar(bar, reselect[bar], nullptr, mode);
    }
    m_form.tabSelectionEnabled = selectionBefore;
    m_form.focusEditorAfterOpen = focusBefore;
    if (flags & 1) {
        if (document->editDocument)
            m_form.retiredDocuments.push_back(document->editDocument);
        delete document;
    }
}

void DocumentTabsController::documentDestroyed(fileinfoclass *document)
{
    m_identities.remove(document);
    for (int bar = 0; bar < 2; ++bar) {
        QTabBar *tabs = tabBar(bar);
        for (int tab = findTab(bar, document); tabs != nullptr && tab >= 0 && document != nullptr;
             tab = findTab(bar, document)) {
            const QSignalBlocker quiet(tabs);
            tabs->removeTab(tab);
        }
    }
}
