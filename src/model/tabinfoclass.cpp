/*
 * Keeps the tab bars that show a list of documents in step with that list. Each operation takes an
 * array of records, picks those whose documents pointer is the given list and changes one
 * document's tab in each. Adding, updating and replacing go through forEachBoundBar, which stops
 * at the first failure; DeleteTab has its own loop, because it holds back selection reports and
 * reselects after the last bar has lost its tab. Record and bar point at each other through
 * bindTabBar, and the main window does the selecting after a replacement or removal.
 */
#include "model/tabinfoclass.h"

#include "app/services/documenttabbar.h"
#include "app/services/mainwindowservices.h"
#include "app/services/resultsservices.h"
#include "model/editdocument.h"
#include "model/fileinfoclass.h"
#include "platform/exception.h"

#include <vector>

namespace {

// fileinfoclass::getFileName flags of the tab texts.
constexpr uint32_t kCaptionFlags = fileinfoclass::kNameTabCaption;
constexpr uint32_t kHintFlags =
    fileinfoclass::kNamePath | fileinfoclass::kNameUrl | fileinfoclass::kNameShown;
// selectTab mode after a record was replaced; selectTabWithIndex modes after a tab went.
constexpr uint32_t kSelectReplaced = 1;
constexpr uint32_t kSelectAfterDelete = 64;
constexpr uint32_t kSelectAfterDelete68 = 68;
// updateTabCaption: the caption.
constexpr uint32_t kTabCaption = 1;

// Compares the list by address. The operations turn down a null list before they get here, so a
// record that has no list yet matches nothing.
bool isBound(const tabinfoclass *info, const PointerArrayManagerT<fileinfoclass> *documents)
{
    return info != nullptr && info->documents == documents;
}

// Calls visit(record) for each bar bound to the list, in order; stops with kNoTabControl at a
// bound record without a tab bar, or with the first result of visit other than kDone.
template <typename Visit>
int forEachBoundBar(PointerArrayManagerT<tabinfoclass> *bars,
                    const PointerArrayManagerT<fileinfoclass> *documents, Visit visit)
{
    // A stop partway undoes nothing: the bars already visited keep their change and the later ones
    // are not reached.
    for (uint32_t i = 0; i < bars->getCount(); ++i) {
        tabinfoclass *info = bars->getAt(i);
        if (!isBound(info, documents))
            continue;
        if (info->tabBar == nullptr)
            return tabinfoclass::kNoTabControl;
        if (const int result = visit(*info); result != tabinfoclass::kDone)
            return result;
    }
    return tabinfoclass::kDone;
}

} // namespace

tabinfoclass::~tabinfoclass()
{
    // Clears the bar's pointer to this record, which would otherwise dangle.
    bindTabBar(nullptr);
}

void tabinfoclass::bindTabBar(DocumentTabBar *bar)
{
    // The old bar is used here, so it must still exist when another is bound or the record is
    // destroyed. A bar that has since been bound to another record keeps that binding.
    if (tabBar != nullptr && tabBar->tabInfo() == this)
        tabBar->setTabInfo(nullptr);
    tabBar = bar;
    if (bar != nullptr)
        bar->setTabInfo(this);
}

// Goes over the bars twice: the first pass adds the tab, the second selects a tab where none is
// selected. Caption, hint and colour are read once and shared by the bars.
int tabinfoclass::AddTab(PointerArrayManagerT<tabinfoclass> *bars,
                         PointerArrayManagerT<fileinfoclass> *documents, fileinfoclass *document)
{
    if (bars == nullptr || documents == nullptr)
        return kNullArgument;
    if (document == nullptr)
        return kNoDocument;
    StrStoreW caption;
    StrStoreW hint;
    document->getFileName(caption, kCaptionFlags);
    document->getFileName(hint, kHintFlags);
    const uint32_t colour = document->getTabColor();
    bool someBarHadNoSelection = false;
    const int added = forEachBoundBar(bars, documents, [&](tabinfoclass &info) {
        // Noted before the tab goes in, since adding it may already change the selection.
        if (info.tabBar->currentIndex() < 0)
            someBarHadNoSelection = true;
        return info.tabBar->addTab(caption.getString(), hint.getString(), colour, document) < 0
                   ? kTabNotAdded
                   : kDone;
    });
    // After a failed add the selection pass is skipped, though tabs added to earlier bars stay.
    if (added != kDone || !someBarHadNoSelection)
        return added;
    return forEachBoundBar(bars, documents, [](tabinfoclass &info) {
        // Asked again for each bar, so one that has a selection by now keeps it.
        if (info.tabBar->currentIndex() < 0)
            info.tabBar->setCurrentIndex(info.tabBar->count() - 1);
        return kDone;
    });
}

int tabinfoclass::UpdateTab(PointerArrayManagerT<tabinfoclass> *bars, fileinfoclass *document,
                            PointerArrayManagerT<fileinfoclass> *documents, uint32_t flags)
{
    // Checked before the two lists, so with kNullDocumentIsFine a null document gives 1 even when
    // the lists are null too.
    if (document == nullptr)
        return (flags & kNullDocumentIsFine) ? 1 : kNoDocument;
    if (bars == nullptr || documents == nullptr)
        return kNullArgument;
    StrStoreW caption;
    StrStoreW hint;
    document->getFileName(caption, kCaptionFlags);
    document->getFileName(hint, kHintFlags);
    // A document without an editDocument counts as unmodified.
    const bool modified = document->editDocument && document->editDocument->isModified();
    const uint32_t colour = document->getTabColor();
    return forEachBoundBar(bars, documents, [&](tabinfoclass &info) {
        const int tab = findTabOfDocument(info.tabBar, document);
        // A bar without a tab for this document is passed over and is no error.
        if (tab >= 0) {
            info.tabBar->setTabTexts(tab, caption.getString(), hint.getString());
            info.tabBar->setTabModified(tab, modified);
            info.tabBar->setTabColour(tab, colour);
        }
        return kDone;
    });
}

// Replaces in a fixed order: the opened list, the document list, the tabs, then the caption. A
// failure at one step leaves the earlier ones done; the exception below, for example, comes after
// the opened list was changed.
int tabinfoclass::UpdateForFileInfoChange(PointerArrayManagerT<tabinfoclass> *bars,
                                          fileinfoclass *newDocument, fileinfoclass *oldDocument,
                                          PointerArrayManagerT<fileinfoclass> *documents,
                                          uint32_t flags)
{
    if (bars == nullptr || documents == nullptr)
        return kNullArgument;
    if (newDocument == nullptr || oldDocument == nullptr)
        return kNoDocument;
    MainWindowServices *mainWindow = mainWindowServices();
    if ((flags & kReplaceInOpenedList) && mainWindow != nullptr)
        mainWindow->replaceOpenedListDocument(oldDocument, newDocument);
    if (flags & kReplaceInList) {
        const int index = documents->findPointer(oldDocument);
        if (index < 0)
            throw Exception(u"tabinfoclass::UpdateForFileInfoChange(): index is negative, flag 1 "
                            u"set");
        documents->setPointer(newDocument, static_cast<uint32_t>(index), false,
                              PointerArrayManagerT<fileinfoclass>::kKeepSparse);
    }
    const int replaced = forEachBoundBar(bars, documents, [&](tabinfoclass &info) {
        const int tab = findTabOfDocument(info.tabBar, oldDocument);
        if (tab >= 0) {
            // The tab carries the new document before the window is asked to select that document
            // in this bar.
            info.tabBar->setTabDocument(tab, newDocument);
            if (!(flags & kKeepSelection) && mainWindow != nullptr)
                mainWindow->selectTab(&info, newDocument, kSelectReplaced);
        }
        return kDone;
    });
    if (replaced != kDone)
        return replaced;
    if (flags & kRefreshCaption)
        if (ResultsServices *results = resultsServices())
            results->updateTabCaption(newDocument, kTabCaption);
    return kDone;
}

void tabinfoclass::DeleteTab(PointerArrayManagerT<tabinfoclass> *bars, fileinfoclass *document,
                             PointerArrayManagerT<fileinfoclass> *documents, uint32_t flags)
{
    if (bars == nullptr || document == nullptr || documents == nullptr)
        throw Exception(u"tabinfoclass::DeleteTab(PointerArrayManagerW(): a needed parameter is "
                        u"NULL");
    // What is needed to finish a bar after the loop: the position to select and the report state
    // to put back.
    struct Reselect
    {
        tabinfoclass *info;
        // Position after the removal; -1 when the bar is empty or had no selection.
        int index;
        bool wasHeld;
    };
    std::vector<Reselect> reselect;
    // Removing a tab moves the bar's selection; the window must not act on those moves.
    for (uint32_t i = 0; i < bars->getCount(); ++i) {
        tabinfoclass *info = bars->getAt(i);
        // A bound record without a bar is skipped here, whereas forEachBoundBar stops with an
        // error.
        if (!isBound(info, documents) || info->tabBar == nullptr)
            continue;
        DocumentTabBar &bar = *info->tabBar;
        const int selected = bar.currentIndex();
        const int tab = findTabOfDocument(&bar, document);
        if (tab < 0)
            continue;
        const bool wasHeld = bar.holdChangeReports(true);
        bar.removeTab(tab);
        // Tabs behind the removed one move down by one. With tab 2 selected, removing tab 0 gives
        // 1, the same document; removing tab 2 gives 2, the tab that moved into its place.
        int index = tab >= selected ? selected : selected - 1;
        // True when the selected tab was the last one and was removed: of five tabs with 4
        // selected, removing 4 leaves four and index becomes 3. The bar itself goes to 0 while its
        // reports are still held.
        if (index >= bar.count()) {
            index = bar.count() - 1;
            if (bar.count() > 0)
                bar.setCurrentIndex(0);
        }
        // With kNoReselect the reports stay held until the document has been detached.
        if (!(flags & kNoReselect))
            bar.holdChangeReports(wasHeld);
        reselect.push_back({info, index, wasHeld});
    }
    // Taken out of the list before the window selects, but not destroyed yet.
    if (flags & kDeleteDocument)
        documents->detach(document);
    if (!(flags & kNoReselect)) {
        // The flags 0x1004, for example, give 68 with 0x1000 added, which is 4164.
        uint32_t mode = (flags & kReselectMode68) ? kSelectAfterDelete68 : kSelectAfterDelete;
        mode |= flags & kReselect1000;
        if (MainWindowServices *mainWindow = mainWindowServices())
            for (const Reselect &r : reselect)
                if (r.info->tabBar != nullptr && r.info->tabBar->count() > 0)
                    mainWindow->selectTabWithIndex(r.info, r.index, mode);
    } else {
        for (const Reselect &r : reselect)
            if (r.info->tabBar != nullptr)
                r.info->tabBar->holdChangeReports(r.wasHeld);
    }
    // Comes last, so the document still exists during the selection calls and the release of the
    // reports above.
    if (flags & kDeleteDocument)
        delete document;
}
