/*
 * Closes one document, the one at a tab index, those of a bar, or all of them. The wider calls end
 * in CloseFileTab, which asks about unsaved changes, saves, deletes the tabs and selects another
 * tab. Its results steer the loop over a bar: 0 goes on, 1 stops because the user or the save did,
 * 3 means that all further changes are to be saved unasked, and negative values are failures.
 */
#include "mainwindow/documenttabscontroller.h"

#include "app/bridge/validatorcalls.h"
#include "app/prgclass.h"
#include "app/settings/interfaceclass.h"
#include "app/ui/qvtdinfo.h"
#include "app/ui/taskmessagebox.h"
#include "app/volatileclass.h"
#include "app/ui/windowcontrol.h"
#include "mainwindow/statustext.h"
#include "mainwindow/tvyxqeform.h"
#include "model/fileinfoclass.h"

#include <QTabBar>
#include <QTabWidget>

namespace {

constexpr int kSaveButton = kFirstCustomButtonResult;
constexpr int kDontSaveButton = kFirstCustomButtonResult + 1;
constexpr int kSaveAllButton = kFirstCustomButtonResult + 2;
constexpr uint32_t kInterfaceOpenDocumentsCaption = 0x10;
// interfaceclass Flags40: the results window is shown.
constexpr uint32_t kResultsWindowShown = 0x400;
constexpr char16_t kAlsoChangedOnDisk[] =
    u"This file has also changed on disk. If you save, then the changes on disk will be lost.";

// A record without an edit document counts as unchanged and is closed without a question.
bool isChanged(const fileinfoclass *document)
{
    return document->editDocument && document->editDocument->isModified();
}

} // namespace

int DocumentTabsController::CloseFileTab(int bar, fileinfoclass *document, uint32_t flags)
{
    if (isShuttingDown())
        return 2;
    bar = resolveBar(bar);
    if (bar < 0)
        return VyxError(-1, u"CloseFileTab", 1);
    if (document == nullptr)
        return ReportFunctionError(-2, u"CloseFileTab", u"ficptr is NULL");
    uint32_t selection = 0;
    if (flags & kCloseNoEditorPage)
        selection |= kSelectNoEditorPage;
    if (flags & kCloseQuiet)
        selection |= kSelectQuiet;
    if (flags & kCloseNoPreview)
        selection |= kSelectNoPreview;
    // Only an open document is closed (and freed): a record of another list is not ours.
    const PointerArrayManagerT<fileinfoclass> *list = documents(false);
    int index = findTab(bar, document);
    // A listed document that has no tab in this bar is closed under the current tab's index. One
    // that is neither in a tab nor in the list ends with -7 before anything is touched.
    if (index < 0 && list != nullptr && list->containsPointer(document))
        index = tabBar(bar)->currentIndex();
    if (index < 0)
        return ReportFunctionError(-7, u"CloseFileTab", u"tabindextoclose<0");
    // Taken before the deletion, which shifts the indexes.
    const bool wasCurrent = index == tabBar(bar)->currentIndex();

    int result = 0;
    if (isChanged(document) && !(flags & kCloseDiscard)) {
        int answer = kSaveButton;
        if (!(flags & kCloseSaveUnasked)) {
            // The tab is brought up before the question, so the user sees which document is meant.
            // When reselection is unwanted, the flag kSelectIfNotCurrent is left out.
            const uint32_t showFlags = (flags & kCloseNoReselection)
                                           ? kSelectCheckReportOnly
                                           : kSelectCheckReportOnly | kSelectIfNotCurrent;
            const int selected = selectTabInBar(bar, document, nullptr, showFlags | selection);
            StrStoreW instruction(u"Save changes to ");
            StrStoreW quoted;
            instruction.append(document->getQuotedName(quoted, 1).view());
            instruction.append(u"?");
            QvTDInfo extras;
            extras.flags |= QvTDInfo::kRemoveOk;
            if (flags & kCloseOfferCancel)
                extras.flags |= QvTDInfo::kAddCancel;
            extras.AddButton(u"&Save");
            extras.AddButton(u"Do&n't Save");
            if (flags & kCloseOfferSaveAll)
                extras.AddButton(u"Save &All");
            extras.defaultButton = kSaveButton;
            // The selection may already have looked at the file time: 1 counts as changed on disk,
            // and only after a 2 is the check made here.
            const bool changedOnDisk =
                selected == 1 ||
                (selected == 2 && CheckForFileTimeChange(document, 0x1, nullptr) == 1);
            if (changedOnDisk) {
                instruction.append(u"\n\n");
                instruction.append(kAlsoChangedOnDisk);
                extras.SetWarningFooter(kAlsoChangedOnDisk, 0);
            } else {
                extras.SetUnsavedChangesFooter(1);
            }
            answer = TaskMessageBox(&m_form, nullptr, u"Tessaline: Save Changes?", MB_ICONQUESTION,
                                    instruction.getString(), &extras);
        }
        if (answer == kSaveButton || answer == kSaveAllButton) {
            // A save that returns 1 or fails ends the close with the document still open, so its
            // changes are not lost. The 3 for Save All is set only after this save went through.
            const int saved = SaveFileTab(bar, document, 0, nullptr);
            if (saved == 1)
                return 1;
            if (saved < 0)
                return -3;
            if (answer == kSaveAllButton)
                result = 3;
        } else if (answer != kDontSaveButton) {
            // Cancel, or leaving the box in another way, keeps the document open.
            return 1;
        }
    }
    // When only asking, the questions and saves are done by now, and no tab is removed.
    if (flags & kCloseAskOnly)
        return result;

    // The text is put together before deleteTabs, since the record and its name may be gone
    // afterwards.
    StrStoreW status(u"Closed \"");
    StrStoreW name;
    status.append(document->getFileName(name, fileinfoclass::kNameFilePart).view());
    status.append(u"\".");
    // Bit 1 deletes the document itself, the others pass the caller's wishes on: no reselection
    // and no preview together give 1 + 2 + 4 = 7.
    uint32_t deleteFlags = 1;
    if (flags & kCloseNoReselection)
        deleteFlags |= 2;
    if (flags & kCloseNoPreview)
        deleteFlags |= 4;
    if (flags & kCloseQuiet)
        deleteFlags |= 0x1000;
    deleteTabs(document, deleteFlags);
    // The index now names the tab that moved up. With tabs A, B and C, closing B at index 1
    // selects C. If the closed tab was not current, the selection stays as it is.
    if (!(flags & kCloseNoReselection) && wasCurrent && tabCount(bar) > 0)
        selectTabWithIndexInBar(bar, index, nullptr, selection | kSelectAsChange);
    if (!(flags & (kCloseQuiet | kCloseNoStatus)))
        m_form.ShowStatusText(status.getString(), StatusFlags::kProgress);
    if (!(flags & kCloseNoRefill))
        UpdateTabControls();
    m_form.UpdateInterface(kInterfaceOpenDocumentsCaption);
    return result;
}

int DocumentTabsController::CloseTabAtIndex(int bar, int index, uint32_t flags)
{
    bar = resolveBar(bar);
    if (bar < 0)
        return VyxError(-1, u"CloseFileTab", 1);
    // A negative index stands for the current tab. An index without a document leads to the null
    // check in CloseFileTab and its -2.
    if (index < 0)
        index = tabBar(bar)->currentIndex();
    return CloseFileTab(bar, tabDocument(bar, index), flags);
}

int DocumentTabsController::CloseAllTabFiles(int bar, uint32_t flags)
{
    if (isShuttingDown())
        return 2;
    bar = resolveBar(bar);
    if (bar < 0)
        return ReportFunctionError(-1, u"CloseAllTabFiles", u"tabinfo is NULL");
    if (documents(false) == nullptr && tabCount(bar) > 0)
        return ReportFunctionError(-2, u"CloseAllTabFiles", u"filearray is NULL");
    // Reselection is left out, as each newly selected tab would be closed in the next round.
    uint32_t close = kCloseOfferSaveAll | kCloseNoReselection | kCloseOfferCancel;
    if (flags & 0x4)
        close |= kCloseDiscard;
    if (flags & 0x1)
        close |= kCloseNoRefill;
    if (flags & 0x10)
        close |= kCloseAskOnly;
    // Save All makes no sense for a single tab.
    if (tabCount(bar) == 1)
        close &= ~kCloseOfferSaveAll;
    // Runs from the last tab to the first, so that a removed tab does not shift the ones still to
    // come.
    for (int index = tabCount(bar) - 1; index >= 0; --index) {
        const int closed = CloseTabAtIndex(bar, index, close);
        if (closed == 1)
            return 1;
        if (closed < 0)
            return -3;
        // If Save All is chosen at index 2, the documents at 1 and 0 are saved without a question.
        if (closed == 3)
            close |= kCloseSaveUnasked;
    }
    if (!(flags & 0x1))
        UpdateTabControls();
    return 0;
}

int DocumentTabsController::CloseALLFiles(uint32_t flags)
{
    if (isShuttingDown())
        return 2;
    WindowControl wait(WindowControl::kScreenCursor, nullptr);
    wait.setBusyCursor();
    if ((prg->interfaceSettings->Flags40 & kResultsWindowShown) &&
        m_form.resultsPageControl() != nullptr)
        m_form.resultsPageControl()->setCurrentIndex(0);
    // The flags are translated, not passed on: 0x2 becomes 0x4 (discard changes), 0x8 becomes 0x1
    // (no refill), and 0x10 (only ask) keeps its value.
    uint32_t closeAll = 0;
    if (flags & 0x2)
        closeAll |= 0x4;
    if (flags & 0x8)
        closeAll |= 0x1;
    if (flags & 0x10)
        closeAll |= 0x10;
    // Walking bar 0 is enough to reach its documents; each deletion is handed the records of both
    // bars.
    const int closed = CloseAllTabFiles(0, closeAll);
    if (closed < 0 || closed == 1)
        return 1;
    if (!(flags & 0x8))
        UpdateTabControls();
    return 0;
}
