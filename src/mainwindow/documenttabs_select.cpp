/*
 * Brings a document to the front in one of the two tab bars and makes the editor view, status bar,
 * title, results pane, opened list and browser preview agree with it. Requests by index are
 * clamped and turned into a document, requests by document enter selectTabInBar, which guards
 * against nesting, and selectTabWork then does the steps in order. The check for a change on disk
 * comes after the window shows the document. Bit 1 of the form's tabSwitchFlags is shared state:
 * callers set it around a switch, and selectTabWork then brings the editor page forward. The
 * remaining code finds current and open documents, gives empty bars a placeholder and works out
 * the first and last visible tabs.
 */
#include "mainwindow/documenttabscontroller.h"

#include "app/addnewfiletabparmclass.h"
#include "app/bridge/validatorcalls.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/services/resultsservices.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/interfaceflags40.h"
#include "app/volatileclass.h"
#include "app/windows/windowstate.h"
#include "editor/editorinstallation.h"
#include "editor/editorview.h"
#include "editor/editviewsetup.h"
#include "editor/scieditdocument.h"
#include "mainwindow/actionid.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/browserpreviewport.h"
#include "mainwindow/filedialogs.h"
#include "mainwindow/openeddocuments.h"
#include "mainwindow/statusoutput.h"
#include "mainwindow/tvyxqeform.h"
#include "model/fileinfoclass.h"
#include "model/flashlineclass.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QTabBar>

namespace {

// The change-on-disk check's flags that selection flags carry.
constexpr uint32_t kSelectionCheckFlags[][2] = {{0x1, 0x1},       {0x40000, 0x2},
                                                {0x80000, 0x4},   {0x100000, 0x8},
                                                {0x200000, 0x10}, {0x400000, 0x20}};
// Answer-word bits a selection hands back.
constexpr uint32_t kAnswerReloadAll = 0x1;
// Interface bits the selection reads for the browser.
constexpr uint32_t kHideSourceTabWhenUnused = 0x20; // Flags4
constexpr uint32_t kBrowserPreviewMode = 0x40000;   // Flags2V45
constexpr uint32_t kAnswerCancelled = 0x4;
constexpr uint32_t kAnswerReloaded = 0x8;
constexpr uint32_t kAnswerNoPrompts = 0x10;
// UpdateStatusBar: the state of the document, the insert mode and the caret.
constexpr uint32_t kSelectionStatus =
    StatusOutput::kChooseState | StatusOutput::kInsertMode | StatusOutput::kLocation;
// TabControlChange's selection: a change of the bar itself, with the reload choices.
constexpr uint32_t kTabChangeSelection = 0x492000;
// interfaceclass Flags2V45: jump to the first message after validating.
constexpr uint32_t kJumpToFirstMessage = 0x2000000;
// RefreshResults: the flags passed on to the results tabs.
constexpr uint32_t kResultTabFlags = 0x27;

} // namespace

// The dock is looked up by object name, so it must exist in the form before this runs. Without it
// m_openedList stays null, and the code here that uses the list tests for that.
DocumentTabsController::DocumentTabsController(TVYXQEForm &form)
    : m_form(form), m_paths([this](const QString &path) { return pathIdentity(path); })
{
    if (auto *dock = form.findChild<QDockWidget *>(QStringLiteral("OpenDockablePanelSPX"))) {
        OpenedDocumentsPanel::Handlers handlers;
        // The bit makes selectTabWork show the editor page. It is cleared here as well because a
        // selection that returns early, for instance because the tab is already current, never
        // reaches the code that clears it.
        handlers.select = [this](fileinfoclass *document) {
            m_form.tabSwitchFlags |= 1;
            selectTabInBar(-1, document, nullptr, kSelectIfNotCurrent);
            focusActiveView();
            m_form.tabSwitchFlags &= ~1;
        };
        handlers.close = [this](fileinfoclass *document) { CloseFileTab(-1, document, 0); };
        handlers.save = [this](fileinfoclass *document) { SaveFileTab(-1, document, 0, nullptr); };
        handlers.copyPath = [this](fileinfoclass *document) { CopyPathToClipboard(document); };
        handlers.isEditable = [](fileinfoclass *document) { return document->isEditable(); };
        handlers.focusEditor = [this] { focusActiveView(); };
        m_openedList = new OpenedDocumentsPanel(dock, std::move(handlers));
    }
}

DocumentTabsController::~DocumentTabsController() = default;

bool DocumentTabsController::isShuttingDown() const
{
    return !isProgramRunning();
}

bool DocumentTabsController::hasStarted() const
{
    // The order matters: prg->runtime is read only once isProgramRunning() has said yes.
    return isProgramRunning() && prg->runtime->startupCompleted;
}

void DocumentTabsController::focusActiveView()
{
    if (m_form.activeEditView != nullptr)
        SafeFocusControl(m_form.activeEditView);
}

void DocumentTabsController::showLastEditorSheet()
{
    if (!m_form.isEditorSheetShown())
        m_form.showEditorSheet();
}

// Any value but 0 and 1, not just -1, stands for the current bar. 0 and 1 come back without a test
// that the bar exists.
int DocumentTabsController::resolveBar(int bar)
{
    if (bar == 0 || bar == 1)
        return bar;
    return m_form.getCurrentTabControl() != nullptr ? m_form.currentBar() : -1;
}

// Only reads: unlike GetCurrentFileInfo it does not give a bar without a current tab one. The
// index is then -1, for which tabDocument returns null.
fileinfoclass *DocumentTabsController::currentDocument(int bar)
{
    if (bar < 0)
        bar = m_form.currentBar();
    const QTabBar *tabs = tabBar(bar);
    return tabs != nullptr ? tabDocument(bar, tabs->currentIndex()) : nullptr;
}

fileinfoclass *DocumentTabsController::GetCurrentFileInfo()
{
    const int bar = resolveBar(-1);
    QTabBar *tabs = tabBar(bar);
    if (tabs == nullptr)
        return nullptr;
    if (tabs->currentIndex() < 0 && tabs->count() > 0) {
        // Without the blocker this repair of the index would be reported like a tab change of the
        // user's and start a selection from inside a plain query.
        const QSignalBlocker quiet(tabs);
        tabs->setCurrentIndex(0);
    }
    return tabDocument(bar, tabs->currentIndex());
}

QString DocumentTabsController::pathIdentity(const QString &cleanPath) const
{
    // The canonical path resolves symbolic links; a file that does not exist keeps its name.
    const QString canonical = QFileInfo(cleanPath).canonicalFilePath();
    return canonical.isEmpty() ? cleanPath : canonical;
}

fileinfoclass *DocumentTabsController::FindOpenDocument(const StrStoreW &name, int *bar)
{
    if (isShuttingDown())
        return nullptr;
    if (bar != nullptr)
        *bar = -1;
    const PointerArrayManagerT<fileinfoclass> *list = documents(false);
    if (name.isEmpty() || list == nullptr)
        return nullptr;
    // Paths differ in case on Linux: compared exactly, once cleaned and made absolute. A
    // document open under the very name wins; else one whose file is the same (through
    // symbolic links).
    const QString wanted = QDir::cleanPath(QFileInfo(toQString(name)).absoluteFilePath());
    // The lookup needs the cleaned absolute form: with the working directory /w, the name
    // a/../b.html is searched as /w/b.html.
    fileinfoclass *found = m_paths.find(*list, wanted);
    // Each open document has a tab in both bars, so the current bar is a valid answer for
    // whichever document was found.
    if (found != nullptr && bar != nullptr)
        *bar = m_form.currentBar();
    return found;
}

// Keeps selections from running inside one another: one that arrives while another is at work is
// dropped with 5 unless it carries kSelectNested. The depth is raised only after both tests, so a
// refused call leaves it unchanged.
int DocumentTabsController::selectTabInBar(int bar, fileinfoclass *document, uint32_t *reloadState,
                                           uint32_t flags)
{
    if (!m_form.tabSelectionEnabled)
        return 6;
    if (selectionDepth > 0 && !(flags & kSelectNested))
        return 5;
    ++selectionDepth;
    const int result = selectTabWork(bar, document, reloadState, flags);
    --selectionDepth;
    return result;
}

// Clamps the index before looking up its document. With 3 tabs, index 7 becomes 2, and -1 becomes
// the current tab, or tab 0 when none is current.
int DocumentTabsController::selectTabWithIndexInBar(int bar, int index, uint32_t *reloadState,
                                                    uint32_t flags)
{
    if (!m_form.tabSelectionEnabled)
        return 6;
    bar = resolveBar(bar);
    if (bar < 0)
        return VyxError(-5, u"selectTabWithIndex", 1);
    // An empty bar has to leave here: clamping would end at index 0, whose document is null, and
    // the call would be reported as a fault (-2) instead of the ordinary answer 4.
    const int count = tabCount(bar);
    if (count == 0)
        return 4;
    if (index >= count)
        index = count - 1;
    if (index < 0)
        index = std::max(tabBar(bar)->currentIndex(), 0);
    return selectTabInBar(bar, tabDocument(bar, index), reloadState, flags);
}

// barOf gives -1 for a record it does not know, so such a call selects in the current bar. The
// result code is dropped.
void DocumentTabsController::selectTab(tabinfoclass *tabBar, fileinfoclass *document, uint32_t mode)
{
    selectTabInBar(barOf(tabBar), document, nullptr, mode);
}

void DocumentTabsController::selectTabWithIndex(tabinfoclass *tabBar, int index, uint32_t mode)
{
    selectTabWithIndexInBar(barOf(tabBar), index, nullptr, mode);
}

// Returns 0 when done, 1 when the file was found changed on disk, 2 when the tab was already
// current, 3 while shutting down, 4 for an empty bar and 6 while selection is disabled; faults are
// negative. A caller that comes through selectTabInBar can also get 5.
int DocumentTabsController::selectTabWork(int bar, fileinfoclass *document, uint32_t *reloadState,
                                          uint32_t flags)
{
    if (isShuttingDown())
        return 3;
    if (!m_form.tabSelectionEnabled)
        return 6;
    if (document == nullptr)
        return ReportFunctionError(-2, u"selectTabWork", u"ficptr is NULL");
    // Hiding a tab must not bring the editor page forward, so the hide flag implies the other one
    // and the tests below need to look at only one.
    if (flags & kSelectHide)
        flags |= kSelectNoEditorPage;
    // Tabs still held back are hidden. They are shown before the steps below read or change the
    // visibility of any tab.
    showHeldTabs();
    bar = resolveBar(bar);
    if (bar < 0)
        return VyxError(-5, u"selectTabWork", 1);
    QTabBar *tabs = tabBar(bar);
    if (tabs->count() == 0)
        return 4;
    const bool onCurrentBar = bar == m_form.currentBar();
    // The result is forced into the bar's range: too large becomes the last tab, negative becomes
    // the current tab, or tab 0 when there is none.
    int target = findTab(bar, document);
    if (target >= tabs->count())
        target = tabs->count() - 1;
    if (target < 0)
        target = std::max(tabs->currentIndex(), 0);
    if (documents(false) == nullptr)
        return ReportFunctionError(-4, u"selectTabWork", u"filearray is NULL");

    // This way out skips the view, the title, the results and the check on disk. It also leaves
    // the tabSwitchFlags bit set, which is why the callers that set it clear it themselves.
    if ((flags & kSelectIfNotCurrent) && tabs->currentIndex() == target) {
        if (!(flags & kSelectNoEditorPage))
            showLastEditorSheet();
        return 2;
    }

    bool changed = false;
    // The text in the view is compared, not the tab index: after a click the bar has already
    // moved, so the index would suggest that nothing is left to do.
    EditorView *view = m_form.editView(bar);
    if (!(flags & kSelectHide) && view != nullptr &&
        view->editDocument() != document->editDocument.get()) {
        showInView(bar, document);
        // The bar now shows another document, whether or not its index moved.
        changed = true;
    }
    // The other bar's view on the same tab shows a new text of it at once (a tool, an undo or a
    // redo put another record in the tab), not only once it is clicked.
    if (!(flags & kSelectHide))
        for (int other = 0; other < 2; ++other)
            if (other != bar && currentDocument(other) == document)
                showInView(other, document);

    // With kSelectBarChanged the bar has made its own move already, so its index and the
    // visibility of its tabs are left alone.
    if (!(flags & kSelectBarChanged)) {
        if (!(flags & kSelectHide)) {
            // An earlier selection with kSelectHide may have hidden this tab, so it is made
            // visible before it becomes the current one.
            tabs->setTabVisible(target, true);
            if (tabs->currentIndex() != target) {
                // The bar reports only the user's changes; this one is the window's own.
                const QSignalBlocker quiet(tabs);
                // The detour through tab 0 lies under the same blocker, so it is not reported as a
                // selection of that tab.
                if ((flags & kSelectScroll) && !tabs->usesScrollButtons())
                    tabs->setCurrentIndex(0);
                tabs->setCurrentIndex(target);
                changed = true;
            }
        } else if (tabs->isTabVisible(target)) {
            tabs->setTabVisible(target, false);
        }
        if (onCurrentBar)
            UpdateFirstLastTabButtons(bar);
    }
    // Lets a caller force the updates below when neither the view nor the index had to move, as
    // TabControlChange does.
    if (flags & kSelectAsChange)
        changed = true;

    if (changed && !(flags & kSelectQuiet)) {
        // A document without a text counts as unmodified and not read-only.
        const bool unmodified = !(document->editDocument && document->editDocument->isModified());
        const bool readOnly = document->editDocument && document->editDocument->isReadOnly();
        m_form.UpdateStatusBar(kSelectionStatus, unmodified, readOnly);
    }
    document->refreshModifiedState();

    // The request is used up here: after one switch the bit is cleared, so a later selection does
    // not pull the editor page forward unless it is asked for again.
    if (!(flags & kSelectNoEditorPage) && (m_form.tabSwitchFlags & 1)) {
        showLastEditorSheet();
        if (m_form.activeEditView != nullptr)
            SafeSetActiveControl(&m_form, m_form.activeEditView);
        m_form.tabSwitchFlags &= ~1;
    }

    // Title, results pane and opened list describe the document of the active bar, so a selection
    // in the other bar leaves them as they are.
    if (onCurrentBar && changed) {
        if (m_openedList != nullptr)
            m_openedList->selectRowOf(document);
        m_form.UpdateTitle(bar, nullptr);
        // The Message Window's text was about the document shown before.
        if (ResultsServices *results = resultsServices())
            results->setMessagePaneText(nullptr, 0);
        RefreshResults(document, 0, 0);
        if (!(flags & kSelectQuiet))
            if (ResultsServices *results = resultsServices())
                results->ShowValidationSummary();
    }

    int result = 0;
    if (!(flags & kSelectHide)) {
        // Selection flags and check flags use different bits, so they are translated through the
        // table. From 0x492000 the bits 0x80000 and 0x400000 match, which gives 0x4 | 0x20 = 0x24.
        uint32_t checkFlags = 0;
        for (const auto &[selection, check] : kSelectionCheckFlags)
            if (flags & selection)
                checkFlags |= check;
        // Only the reload-all answer is handed to the check. A cancel or reload left in the word
        // by an earlier selection must not count for this document.
        uint32_t answers = (reloadState != nullptr) ? (*reloadState & kAnswerReloadAll) : 0;
        // Only the check's answer 1 shows in the result. After a reload the result is still 0, and
        // the caller learns of it from the answer word.
        if (CheckForFileTimeChange(document, checkFlags, &answers) == 1)
            result = 1;
        // The reload-all, cancelled and reloaded bits are replaced by this selection's answers,
        // while the no-prompts bit stays once it is set. With 0x15 in the word and answers of 0x9,
        // the word becomes 0x10 | 0x9 = 0x19.
        if (reloadState != nullptr) {
            *reloadState &= ~(kAnswerReloadAll | kAnswerCancelled | kAnswerReloaded);
            *reloadState |= answers & (kAnswerReloadAll | kAnswerCancelled | kAnswerReloaded |
                                       kAnswerNoPrompts);
        }
    }
    followWithBrowser(bar, document, changed, flags);
    return result;
}

// Loading the preview does not depend on changed: a selection that moved nothing still loads the
// document when the browser shows a different one. Without a browser port or settings nothing
// happens.
void DocumentTabsController::followWithBrowser(int bar, fileinfoclass *document, bool changed,
                                               uint32_t flags)
{
    BrowserPreviewPort *browser = m_form.browserPreview;
    const interfaceclass *settings = prg->interfaceSettings;
    if (browser == nullptr || settings == nullptr)
        return;
    // The WB Source tab is hidden again once another document is chosen.
    if (changed && (settings->Flags4 & kHideSourceTabWhenUnused) &&
        !(document->flags & fileinfoclass::kBrowserSource))
        browser->GoToWBSourceDocument(0x43);
    // Both settings bits must be set; either one alone leaves the preview as it is.
    const bool previewOn = (settings->Flags40 & InterfaceFlags40::kWebBrowser) &&
                           (settings->Flags2V45 & kBrowserPreviewMode);
    // The comparison with previewedDocument() keeps a page that is already showing from being
    // loaded again on each selection of its tab.
    if (bar == m_form.currentBar() && !(flags & kSelectNoPreview) && previewOn &&
        browser->hasBrowser() && browser->previewedDocument() != document &&
        browser->IsWebBrowserShowing() &&
        browser->CanPreviewInBrowser(document, nullptr,
                                     BrowserPreviewPort::kCanDocument |
                                         BrowserPreviewPort::kCanNeedsText))
        browser->NavigateWebBrowser(nullptr, 143);
}

// Entry point for a change the bar has already made. The bit is set before the selection so that
// the editor page comes forward, and cleared afterwards in case the selection was refused.
void DocumentTabsController::TabControlChange(int bar)
{
    QTabBar *tabs = tabBar(bar);
    if (tabs == nullptr || !isProgramRunning())
        return;
    m_form.tabSwitchFlags |= 1;
    // 0x492000 consists of kSelectBarChanged (0x2000), kSelectAsChange (0x10000) and the two check
    // flags 0x80000 and 0x400000. The bar is therefore not moved again, yet the dependent parts of
    // the window are refreshed.
    selectTabWithIndexInBar(bar, tabs->currentIndex(), nullptr, kTabChangeSelection);
    if (m_form.focusEditorAfterOpen && m_form.editView(bar) != nullptr)
        SafeFocusControl(m_form.editView(bar));
    m_form.tabSwitchFlags &= ~1;
}

int DocumentTabsController::UpdateTabControls()
{
    if (isShuttingDown())
        return 1;
    bool created = false;
    // The tab count is read anew for each bar. A document gets a tab in both bars, so the
    // placeholder made for bar 0 normally fills bar 1 too and the second pass skips it.
    for (int bar = 0; bar < 2; ++bar) {
        if (tabBar(bar) == nullptr || tabCount(bar) > 0 || isShuttingDown())
            continue;
        AddNewFileTabParmClass request;
        request.tabBar = bar;
        request.openFlags = kOpenNoPreview | kOpenPlaceholder;
        const int result = AddNewFileTab(request);
        if (result < 0)
            return result;
        created = true;
        // During startup the focus is left alone; only a placeholder made later moves it to the
        // editor.
        if (hasStarted())
            focusActiveView();
    }
    if (created)
        m_form.UpdateTitle(-1, nullptr);
    return 0;
}

// The bar argument is ignored because updateTabs handles the document's tabs in every bar.
int DocumentTabsController::UpdateTab(int, fileinfoclass *document)
{
    if (updateTabs(document) < 0)
        return ReportFunctionError(-2, u"UpdateTab", u"UpdateTabName() failed");
    return 0;
}

void DocumentTabsController::documentModifiedChanged(EditDocument &text)
{
    // The notice comes from the text, so its record has to be looked up first. A text that no open
    // document owns is ignored.
    fileinfoclass *document = findDocumentByEditDocument(documents(false), &text, 1);
    if (document == nullptr)
        return;
    updateTabs(document);
    document->refreshModifiedState();
}

void DocumentTabsController::RefreshResults(fileinfoclass *document, uint32_t flags, int arg)
{
    if (isShuttingDown())
        return;
    if (document == nullptr)
        document = GetCurrentFileInfo();
    // While the pane is hidden nothing is refilled, so the tabs keep their old content until this
    // is called again with the pane showing.
    if (document == nullptr || m_form.resultsPanel() == nullptr ||
        !m_form.resultsPanel()->isVisible())
        return;
    if (ResultsServices *results = resultsServices())
        results->updateResultTabs(document, flags & kResultTabFlags);
    // The jump needs both the user's setting and the document's mark that its results changed, so
    // refreshing unchanged results does not move the selection.
    if ((prg->interfaceSettings->Flags2V45 & kJumpToFirstMessage) &&
        (document->flags & fileinfoclass::kResultsChanged))
        document->selectResultsTab(static_cast<uint32_t>(arg));
}

// The last tab is returned without a test, so a bar whose tabs are all hidden gives its last
// index. With 4 tabs and tabs 0 and 1 hidden the answer is 2. An empty bar gives 0, so callers
// check the count themselves.
int DocumentTabsController::FirstVisibleTabIndex(int bar)
{
    showHeldTabs();
    const QTabBar *tabs = tabBar(bar);
    if (tabs == nullptr || tabs->count() == 0)
        return 0;
    for (int index = 0; index < tabs->count() - 1; ++index)
        if (tabs->isTabVisible(index))
            return index;
    return tabs->count() - 1;
}

// Mirrors FirstVisibleTabIndex, with tab 0 as the untested fallback: with 4 tabs and tab 3 hidden
// the answer is 2.
int DocumentTabsController::LastVisibleTabIndex(int bar)
{
    showHeldTabs();
    const QTabBar *tabs = tabBar(bar);
    if (tabs == nullptr || tabs->count() <= 1)
        return 0;
    for (int index = tabs->count() - 1; index > 0; --index)
        if (tabs->isTabVisible(index))
            return index;
    return 0;
}

void DocumentTabsController::UpdateFirstLastTabButtons(int bar)
{
    bar = bar < 0 ? m_form.currentBar() : bar;
    const QTabBar *tabs = tabBar(bar);
    if (tabs == nullptr)
        return;
    // Hidden tabs do not count as somewhere to go. With 5 tabs, tab 0 hidden and tab 1 current,
    // the first-document action is disabled (1 > 1 fails) and the last-document action is enabled
    // (1 < 4).
    const int current = tabs->currentIndex();
    const bool first = current > 0 && current > FirstVisibleTabIndex(bar);
    const bool last = tabs->count() > 1 && current < LastVisibleTabIndex(bar);
    if (QAction *action = m_form.commands().action(ActionId::ViewFirstDocument))
        action->setEnabled(first);
    if (QAction *action = m_form.commands().action(ActionId::ViewLastDocument))
        action->setEnabled(last);
}

uint8_t DocumentTabsController::IsCurrentDocumentXHTML(int kind)
{
    // Other kinds answer 0, just like a document that is not XHTML or no document at all, so a
    // caller cannot tell these cases apart.
    if (kind != 1)
        return 0;
    fileinfoclass *document = GetCurrentFileInfo();
    return (document != nullptr && (document->getInfo(1) & fileinfoclass::kStateXhtml)) ? 1 : 0;
}

void DocumentTabsController::ViewNextDocumentClick(uint32_t flags)
{
    const int bar = m_form.currentBar();
    if (!hasStarted() || tabCount(bar) == 0)
        return;
    // Steps by index and wraps: with 3 tabs and tab 2 current, 3 becomes 0. Hidden tabs are not
    // skipped; under the default flags selectTabWork makes the target visible.
    const int next = tabBar(bar)->currentIndex() + 1;
    selectTabWithIndexInBar(bar, next >= tabCount(bar) ? 0 : next, nullptr, flags);
}

void DocumentTabsController::ViewPreviousDocumentClick(uint32_t flags)
{
    const int bar = m_form.currentBar();
    if (!hasStarted() || tabCount(bar) == 0)
        return;
    // The wrap has to happen here, because selectTabWithIndexInBar takes a negative index for the
    // current tab. With 3 tabs and tab 0 current, -1 becomes 2.
    const int previous = tabBar(bar)->currentIndex() - 1;
    selectTabWithIndexInBar(bar, previous < 0 ? tabCount(bar) - 1 : previous, nullptr, flags);
}

// Flags of 0 leave out kSelectIfNotCurrent, so the whole selection, including the check on disk,
// runs even when that tab is already current.
void DocumentTabsController::FirstTabBtnClick()
{
    const int bar = m_form.currentBar();
    if (hasStarted() && tabCount(bar) > 0)
        selectTabWithIndexInBar(bar, FirstVisibleTabIndex(bar), nullptr, 0);
}

void DocumentTabsController::LastTabBtnClick()
{
    const int bar = m_form.currentBar();
    if (hasStarted() && tabCount(bar) > 0)
        selectTabWithIndexInBar(bar, LastVisibleTabIndex(bar), nullptr, 0);
}

void DocumentTabsController::updateOpenedListDocument(fileinfoclass *document, uint32_t flags)
{
    if (m_openedList != nullptr)
        m_openedList->updateOpenedListDocument(document, flags);
}

void DocumentTabsController::replaceOpenedListDocument(fileinfoclass *oldDocument,
                                                       fileinfoclass *newDocument, uint32_t flags)
{
    if (m_openedList != nullptr)
        m_openedList->replaceOpenedListDocument(oldDocument, newDocument, flags);
}
