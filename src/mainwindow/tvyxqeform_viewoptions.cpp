/*
 * Keeps the main window's visible parts in step with the stored view settings, in both directions.
 * A view command passes through ViewOptionClick, which toggles a copy of the settings, stores it
 * and then refreshes by way of ApplyViewOptions or UpdateInterface. ApplyViewOptions derives one
 * plan from the settings and hands it to applyPanels, applyFullScreen and applySplitView, then
 * lets UpdateWebBrowserPanel follow. Check marks are derived from the settings again, not from
 * what the actions did to themselves. A full pass needs m_windowReady and holds it false while it
 * works. The event filter adds clicks on status labels and the delayed sizing of the split.
 */
#include "mainwindow/tvyxqeform.h"

#include "app/prgclass.h"
#include "app/services/resultsservices.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/prgconfigclass.h"
#include "app/volatileclass.h"
#include "app/windows/screendensity.h"
#include "app/windows/windowstate.h"
#include "editor/editorview.h"
#include "editor/editviewsetup.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/browserpreviewport.h"
#include "mainwindow/editorviewoptions.h"
#include "mainwindow/folding.h"
#include "mainwindow/statusoutput.h"
#include "model/fileinfoclass.h"
#include "mainwindow/mainstatusbar.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QCoreApplication>
#include <QDockWidget>
#include <QEvent>
#include <QLayout>
#include <QMenu>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>

#include <algorithm>

namespace {

constexpr int kPanelMinimumSize = 100; // at 96 pixels per inch
// Bounds for the stored share of the first editor pane. A splitter dragged to its edge would give
// 0.0 and is kept as 0.05, so in an area of 1000 pixels the next fit still gives that pane 50.
constexpr float kSmallestSplitRatio = 0.05f;
constexpr float kLargestSplitRatio = 0.95f;

// Set once the browser tip was queued in this run.
bool s_browserTipQueued = false;

// Tests each pointer before following it, so it may be called early in the start-up and late in
// the shutdown. The program's own shuttingDown flag and Qt's closingDown both count as not ready.
bool settingsReady()
{
    return prg != nullptr && prg->interfaceSettings != nullptr && prg->preferences != nullptr &&
           prg->runtime != nullptr && !prg->runtime->shuttingDown &&
           !QCoreApplication::closingDown();
}

// Follows both settings pointers untested, so settingsReady must have been true first. The result
// is a copy: changing it alters no setting until storeTo is called.
ViewSettingWords currentWords()
{
    return ViewSettingWords::of(*prg->interfaceSettings, *prg->preferences);
}

// Compares with isHidden, not isVisible, because isVisible is also false for a shown child of a
// hidden window. isHidden equal to the wanted visibility means the two disagree: hidden and wanted
// gives true == true, and the widget is shown. A null widget is accepted.
void setVisibleIfChanged(QWidget *widget, bool visible)
{
    if (widget != nullptr && widget->isHidden() == visible)
        widget->setVisible(visible);
}

} // namespace

// Searches by object name among direct children only, so a dock that currently sits inside another
// widget is not found. Callers have to expect null.
QDockWidget *TVYXQEForm::panel(const char *name) const
{
    return findChild<QDockWidget *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

void TVYXQEForm::bindViewCommands()
{
    for (ActionId id : viewToggleCommands())
        m_router.route(id, [this, id] { ViewOptionClick(id); });
    struct FoldRoute
    {
        ActionId id;
        bool here;
        FoldAction action;
        FoldDepth depth;
    };
    constexpr FoldRoute kFolds[] = {
        {ActionId::EditFoldFoldAllTopFolds, false, FoldAction::Fold, FoldDepth::TopOnly},
        {ActionId::EditFoldUnfoldAllTopFolds, false, FoldAction::Unfold, FoldDepth::TopOnly},
        {ActionId::EditFoldFoldAll, false, FoldAction::Fold, FoldDepth::EveryLevel},
        {ActionId::EditFoldUnfoldAll, false, FoldAction::Unfold, FoldDepth::EveryLevel},
        {ActionId::EditFoldFoldAllHere, true, FoldAction::Fold, FoldDepth::EveryLevel},
        {ActionId::EditFoldFoldTopsHere, true, FoldAction::Fold, FoldDepth::TopOnly},
        {ActionId::EditFoldUnfoldAllHere, true, FoldAction::Unfold, FoldDepth::EveryLevel},
        {ActionId::EditFoldUnfoldTopsHere, true, FoldAction::Unfold, FoldDepth::TopOnly},
    };
    for (const FoldRoute &fold : kFolds) {
        // The table row is captured by value because kFolds is local and gone by the time the
        // command runs. The active view, in contrast, is looked up on each run, so the fold acts
        // on the editor that is active then.
        m_router.route(fold.id, [this, fold] {
            if (activeEditView == nullptr)
                return;
            if (fold.here)
                foldHere(*activeEditView, fold.action, fold.depth);
            else
                foldDocument(*activeEditView, fold.action, fold.depth);
        });
    }
    // Beeps when there is a view but foldCurrentTop reports failure; without an active view the
    // command stays silent.
    m_router.route(ActionId::EditFoldFoldCurrentTop, [this] {
        if (activeEditView != nullptr && !foldCurrentTop(*activeEditView))
            QApplication::beep();
    });
}

// Reached from eventFilter when the left button is released over one of the two labels. The
// location label triggers the same action as the Go To Line command, so both ways share one
// implementation. The other label flips the overtype mode and then asks for a refresh of the
// insert mode display.
void TVYXQEForm::EditorStatusBarLabelClick(QObject *label)
{
    if (!isProgramRunning() || activeEditView == nullptr)
        return;
    if (label == m_statusBar->DocLocationStatusBarLabel) {
        m_actions->action(ActionId::EditGoToLine)->trigger();
    } else if (label == m_statusBar->EditorStatusBarInsOvrLabel) {
        activeEditView->setOverwriteMode(!activeEditView->overwriteMode());
        UpdateStatusBar(StatusOutput::kInsertMode);
    }
}

// Check marks are refreshed as each menu is about to open, so a setting changed while the menu is
// closed still shows correctly.
void TVYXQEForm::connectViewMenus()
{
    m_actions->onAboutToShow(MenuId::View, this, [this] { MainViewSubmenuPopup(); });
    // QLabel has no clicked signal, so the clicks are picked up in eventFilter.
    for (QLabel *label :
         {m_statusBar->DocLocationStatusBarLabel, m_statusBar->EditorStatusBarInsOvrLabel})
        label->installEventFilter(this);
    m_actions->onAboutToShow(MenuId::ViewEditor, this, [this] { ViewEditorSubmenuPopup(); });
    m_actions->onAboutToShow(MenuId::ViewMenus, this, [this] { ViewMenusPopup(); });
    m_actions->onAboutToShow(MenuId::ViewToolbars, this, [this] { ViewToolbarsPopup(); });
    // A toolbar the user hides or shows from the toolbar area's own menu or its close button
    // writes its setting back; ApplyViewOptions' own changes do not trigger these.
    struct ToolbarSetting
    {
        ToolbarId toolbar;
        ActionId command;
        FlagWord word;
        uint32_t bit;
    };
    constexpr ToolbarSetting kToolbars[] = {
        {ToolbarId::Main, ActionId::ViewToolbarsMain, FlagWord::Flags40,
         InterfaceFlags40::kMainToolbar},
        {ToolbarId::File, ActionId::ViewToolbarsFile, FlagWord::Flags3,
         InterfaceFlags3::kFileToolbar},
        {ToolbarId::Editor, ActionId::ViewToolbarsEditor, FlagWord::Flags2V45,
         InterfaceFlags2V45::kEditorToolbar},
    };
    for (const ToolbarSetting &setting : kToolbars) {
        connect(m_actions->toolbar(setting.toolbar)->toggleViewAction(), &QAction::triggered, this,
                [this, setting](bool shown) {
                    // ViewOptionClick toggles the bit and takes no target value, so it may run
                    // only while the bit differs from the toolbar. If the bit is set and the user
                    // hides the bar, shown is false, the two differ and the toggle clears the bit.
                    // Were they already equal, the toggle would undo the user's choice.
                    if (settingsReady() && currentWords().has(setting.word, setting.bit) != shown)
                        ViewOptionClick(setting.command);
                });
    }
    // Built when the start-up finishes, or when first opened before that.
    m_actions->onAboutToShow(MenuId::FileNewFromTemplate, this, [this] {
        UpdateInterface(static_cast<uint32_t>(InterfaceStep::TemplateMenu));
    });
}

// Returns 2 while the settings are not usable, 1 when the window is minimized and only the editors
// were updated, and otherwise 0. That 0 also covers a call before the window is ready, which
// changes nothing.
int TVYXQEForm::ApplyViewOptions(uint32_t flags)
{
    // 1.
    if (!settingsReady())
        return 2;
    // The flag is false during a full pass as well, so a call that arrives from inside one ends
    // here.
    if (!m_windowReady)
        return 0;
    interfaceclass &settings = *prg->interfaceSettings;
    // The plan is made once, before anything changes, and the toolbars, panels, full screen and
    // split all follow this same snapshot.
    const ViewOptionsPlan plan = planViewOptions(currentWords());

    // 2. The shell panels take their refresh option when they exist (file browser panels).
    // 3. to 6.
    for (EditorView *view : {LMDEdit1, LMDEdit2}) {
        // Both views are used without a null test, so they must exist by the time m_windowReady
        // becomes true.
        ApplyEditViewOptions(view, kOptionsAll);
        applyEditorViewOptions(*view, plan.editor, prg->preferences->RightMargin);
    }
    // 7.
    if (flags & kViewOptionsEditorsOnly) {
        // Leaves ahead of the minimized test, so a change to the editors alone also completes with
        // 0 while the window is minimized.
        UpdateViewButtons();
        return 0;
    }
    // 8.
    if (isMinimized())
        return 1;
    // 9.
    const bool updates = updatesEnabled();
    // Painting is held back so that the many changes below appear together. The earlier state was
    // saved and is put back at the end, which respects a caller that had already switched updates
    // off. There is no return between here and the restoring lines; one added there would leave
    // the window unpainted and m_windowReady false.
    setUpdatesEnabled(false);
    m_applyingViewOptions = true;
    // 10.
    if (!(flags & kViewOptionsKeepScheme)) {
        // Null when no tab bar is current, and then there is no scheme to assign.
        if (fileinfoclass *current = GetCurrentFileInfo())
            current->assignScheme();
    }
    // 11.
    m_windowReady = false;
    // Runs before the toolbars, docks and full screen state below alter the window.
    if (!(flags & kViewOptionsKeepWindowPlace))
        UpdateInterface(static_cast<uint32_t>(InterfaceStep::RememberWindow));
    // 12.
    setVisibleIfChanged(m_actions->toolbar(ToolbarId::Main), plan.mainToolbar);
    setVisibleIfChanged(m_actions->toolbar(ToolbarId::File), plan.fileToolbar);
    setVisibleIfChanged(m_actions->toolbar(ToolbarId::Editor), plan.editorToolbar);
    // 13., 14.
    settings.Flags3 = plan.flags3;
    applyPanels(plan);
    // 15., 16.
    applyFullScreen(plan);
    // 17.
    UpdateViewButtons();
    // 18., 19.
    applySplitView(plan);
    // 20.
    UpdateWebBrowserPanel(flags);
    setVisibleIfChanged(MainPageControl->tabBar(), plan.mainPageTabs);
    // 21.
    if (flags & kViewOptionsRefreshAll)
        UpdateInterface(kInterfaceEverything);
    // The flags are restored after the full refresh, so UpdateInterface still runs with
    // m_windowReady false and cannot start a second pass.
    m_applyingViewOptions = false;
    setUpdatesEnabled(updates);
    m_windowReady = true;
    return 0;
}

// Acts only when both windows are shown and the message window is docked at the bottom; a floating
// one keeps its own size.
void TVYXQEForm::fitMessageWindowBesideResults()
{
    QDockWidget *message = panel("MessagePanelSPX");
    if (message == nullptr || message->isHidden() || message->isFloating() ||
        ResultsPanel->isHidden() || dockWidgetArea(message) != Qt::BottomDockWidgetArea)
        return;
    // The message window gets a quarter of the width, but not less than the scaled minimum. At 96
    // pixels per inch a total of 1200 gives it 300 and the results 900; a total of 320 would give
    // 80, so it gets 100 and the results 220.
    const int total = std::max(width(), ResultsPanel->width() + message->width());
    const int share = std::max(total / 4, ScaleForDpi(kPanelMinimumSize));
    resizeDocks({ResultsPanel, message}, {total - share, share}, Qt::Horizontal);
}

void TVYXQEForm::applyPanels(const ViewOptionsPlan &plan)
{
    // Read before the visibility changes, because afterwards the transition can no longer be seen.
    // The fit runs only when the window goes from hidden to shown, so widths the user has dragged
    // survive later passes.
    const bool messageWasHidden = panel("MessagePanelSPX") != nullptr &&
                                  panel("MessagePanelSPX")->isHidden();
    setVisibleIfChanged(panel("MessagePanelSPX"), plan.messageWindow);
    if (messageWasHidden && plan.messageWindow)
        fitMessageWindowBesideResults();
    // The plan's value is optional: when it is empty the panel keeps its present state. The search
    // covers children at any depth, unlike panel().
    if (plan.linkInfoPanel)
        setVisibleIfChanged(findChild<QWidget *>(QStringLiteral("LinksPanel")),
                            *plan.linkInfoPanel);
    const std::pair<const char *, bool> panels[] = {
        {"StructureDockablePanelSPX", plan.structurePanel},
        {"Shell1DockablePanelSPX", plan.shell1},
        {"Shell2DockablePanelSPX", plan.shell2},
        {"OpenDockablePanelSPX", plan.openDocuments},
    };
    const int smallest = ScaleForDpi(kPanelMinimumSize);
    for (const auto &[name, shown] : panels) {
        QDockWidget *dock = panel(name);
        // Skips a dock that already has the wanted state. A hidden dock that should be shown
        // compares true != true, which is false, so it goes on to be changed.
        if (dock == nullptr || dock->isHidden() != shown)
            continue;
        dock->setVisible(shown);
        if (shown && !dock->isFloating())
            resizeDocks({dock, dock},
                        {std::max(dock->width(), smallest), std::max(dock->height(), smallest)},
                        Qt::Horizontal);
    }
}

// m_fullScreenMarker is 1 while this method has the window in full screen. Entering and leaving
// act on its change, so repeated passes with the same plan leave the window state alone. The
// results pane follows the plan in both modes.
void TVYXQEForm::applyFullScreen(const ViewOptionsPlan &plan)
{
    if (plan.fullScreen) {
        // Saved only on entry; a later pass would otherwise overwrite it with the state of the
        // full screen window. The two masked bits are dropped, so a maximized window is remembered
        // as maximized and returns to that.
        if (m_fullScreenMarker != 1)
            m_stateBeforeFullScreen = windowState() & ~(Qt::WindowFullScreen | Qt::WindowMinimized);
        setVisibleIfChanged(statusBar(), false);
        if (activeEditView != nullptr)
            SafeSetActiveControl(this, activeEditView);
        if (m_fullScreenMarker != 1) {
            // Set before the window state changes, so code reached from the resulting state event
            // already finds the marker at 1.
            m_fullScreenMarker = 1;
            setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowFullScreen);
        }
    } else {
        if (m_fullScreenMarker == 1)
            setWindowState(m_stateBeforeFullScreen);
        // The link information panel comes with the links tab.
        setVisibleIfChanged(statusBar(), plan.statusBar);
        m_fullScreenMarker = 0;
    }
    // The results window sizes its pane as it shows it.
    if (ResultsServices *results = resultsServices())
        results->ShowResultsPane(plan.resultsPane ? 1 : 0, 0);
    else
        setVisibleIfChanged(ResultsPanel, plan.resultsPane);
}

// Expects the splitter to hold two widgets, with the second editor pane at index 1.
void TVYXQEForm::applySplitView(const ViewOptionsPlan &plan)
{
    QWidget *second = LMDEditsSplitter->widget(1);
    // The setting describes the dividing line while Qt names the direction in which the panes are
    // arranged. A horizontal line means panes stacked one above the other, which is Qt::Vertical.
    const Qt::Orientation orientation = plan.horizontalSplit ? Qt::Vertical : Qt::Horizontal;
    if (plan.splitView) {
        // The stored ratio is applied only when the pane appears or the direction changes, so
        // other passes do not move a divider the user is dragging or has placed. It has to be
        // worked out before the next two lines change both conditions.
        const bool fit = second->isHidden() || LMDEditsSplitter->orientation() != orientation;
        LMDEditsSplitter->setOrientation(orientation);
        second->show();
        if (fit) {
            m_splitRatioDue = true;
            fitSplitToRatio();
        }
    } else if (!second->isHidden()) {
        // Reached only if the pane was showing, so the focus moves to the first editor once and
        // later passes do not take it again.
        second->hide();
        SafeFocusControl(LMDEdit1);
    }
}

// Applies EditorSplitPosition once per request. While the splitter is invisible or has no size,
// m_splitRatioDue stays set and eventFilter calls again on the next resize or show.
void TVYXQEForm::fitSplitToRatio()
{
    // Until the window is laid out the area has no size of its own; the next resize fits it.
    if (!m_splitRatioDue)
        return;
    if (LMDEditorsSheet->layout() != nullptr)
        LMDEditorsSheet->layout()->activate();
    const bool vertical = LMDEditsSplitter->orientation() == Qt::Vertical;
    const int area = vertical ? LMDEditsSplitter->height() : LMDEditsSplitter->width();
    // The flag is tested a second time because activating the layout can resize the splitter, and
    // eventFilter may then have completed the fit in a nested call.
    if (!m_splitRatioDue || !LMDEditsSplitter->isVisible() || area <= 0)
        return;
    m_splitRatioDue = false;
    const int handle = LMDEditsSplitter->handleWidth();
    // The share is taken of the whole area, handle included, and the second pane gets what is
    // left. With an area of 1000, a position of 0.5 and a handle of 5 the panes get 500 and 495.
    // keepSplitRatio divides by the same area, so 500 / 1000 gives 0.5 again and the ratio does
    // not drift.
    const int first =
        static_cast<int>(prg->interfaceSettings->EditorSplitPosition * static_cast<float>(area));
    LMDEditsSplitter->setSizes({first, std::max(0, area - first - handle)});
}

// Writes the present divider position back to the settings. It does nothing while the second pane
// is hidden, since the sizes then say nothing about the split the user chose.
void TVYXQEForm::keepSplitRatio()
{
    if (prg == nullptr || prg->interfaceSettings == nullptr ||
        LMDEditsSplitter->widget(1)->isHidden())
        return;
    const QList<int> sizes = LMDEditsSplitter->sizes();
    const int area = LMDEditsSplitter->orientation() == Qt::Vertical ? LMDEditsSplitter->height()
                                                                     : LMDEditsSplitter->width();
    if (sizes.size() < 2 || area <= 0)
        return;
    // A first pane of 250 in an area of 1000 is stored as 0.25, while 980 would be 0.98 and is
    // limited to 0.95.
    prg->interfaceSettings->EditorSplitPosition =
        std::clamp(static_cast<float>(sizes[0]) / static_cast<float>(area), kSmallestSplitRatio,
                   kLargestSplitRatio);
}

bool TVYXQEForm::eventFilter(QObject *watched, QEvent *event)
{
    // Sees each event ahead of the tests below and nothing is taken from it, so it cannot keep the
    // event from going on.
    panelClosedByUser(watched, event);
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == LMDTabControl1 || watched == LMDTabControl2)) {
        const auto &press = *static_cast<QMouseEvent *>(event);
        RzTabControl1MouseDown(watched == LMDTabControl1 ? 0 : 1, press);
        // The bar may have lost the tab: nothing else handles a middle press.
        if (press.button() == Qt::MiddleButton)
            return true;
    }
    // The type is tested before the cast, because only mouse events may be read as QMouseEvent.
    // Releases of other buttons pass on to the label.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
        (watched == m_statusBar->DocLocationStatusBarLabel ||
         watched == m_statusBar->EditorStatusBarInsOvrLabel)) {
        EditorStatusBarLabelClick(watched);
        return true;
    }
    // There is no return here, so the splitter also receives the event. Its size is already the
    // new one when a resize event is delivered.
    if (watched == LMDEditsSplitter && m_splitRatioDue &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        fitSplitToRatio();
    return QMainWindow::eventFilter(watched, event);
}

// Makes the browser panel agree with the kWebBrowser bit. When the bit is set but no browser can
// be had after the start-up, the bit itself is cleared, so the check marks do not claim a panel
// that is not there.
void TVYXQEForm::UpdateWebBrowserPanel(uint32_t flags)
{
    if (!settingsReady())
        return;
    interfaceclass &settings = *prg->interfaceSettings;
    QDockWidget *browser = panel("WebBrowserPanelSPX");
    if (settings.Flags40 & InterfaceFlags40::kWebBrowser) {
        // While the window is still being built the browser's side is not there yet: the
        // setting stays, and the start's configuration step shows the panel.
        if (browserPreview == nullptr && !prg->runtime->startupCompleted)
            return;
        // The panel holds the browser, made on its first show; without one it stays off.
        if (browser != nullptr && browserPreview != nullptr && !browserPreview->hasBrowser())
            browserPreview->CreateWebBrowser();
        // hasBrowser is asked again because CreateWebBrowser may not have produced one.
        if (browser == nullptr || browserPreview == nullptr || !browserPreview->hasBrowser()) {
            settings.Flags40 &= ~InterfaceFlags40::kWebBrowser;
            UpdateViewButtons();
            return;
        }
        if (!s_browserTipQueued) {
            s_browserTipQueued = true;
            prg->runtime->postCommand(u"-PAUSE", volatileclass::kCommandAppend);
            prg->runtime->postCommand(u"-PAUSE", volatileclass::kCommandAppend);
            prg->runtime->postCommand(u"-IFACETIPFLAGINTEGRATEDBROWSER",
                                      volatileclass::kCommandAppendUnique);
        }
        // In a page of the main page control the page shows it, not the dock.
        if (!browserPreview->panelInPage() && browser->isHidden()) {
            browser->show();
            UpdateInterface(static_cast<uint32_t>(InterfaceStep::BrowserPanel));
            // Without the setting for every show, only the first show navigates: BrowserShownOnce
            // goes from 0 to 1 and later shows keep the current page. A show with
            // kViewOptionsNoNavigation leaves it at 0, so the next one without that flag still
            // goes to the home page.
            const bool navigate =
                (settings.Flags2V45 & InterfaceFlags2V45::kNavigateBrowserOnEveryShow) ||
                BrowserShownOnce == 0;
            if (navigate && !(flags & kViewOptionsNoNavigation)) {
                BrowserShownOnce = 1;
                if (browserPreview != nullptr)
                    browserPreview->NavigateWebBrowser(nullptr, BrowserPreviewPort::kNavHome);
            }
        }
    } else {
        // The panel leaves the page before the dock is tested, so a dock that becomes visible
        // through its return is hidden as well.
        if (browserPreview != nullptr && browserPreview->panelInPage())
            browserPreview->returnPanelToDock();
        if (browser != nullptr && !browser->isHidden())
            browser->hide();
    }
}

// Needs settingsReady to have been tested by the caller, as it reads the settings directly. Each
// id that viewCheckStates returns must have an action, because the pointer is used untested.
void TVYXQEForm::setViewChecks(ViewCheckGroup group)
{
    const QDockWidget *shell1 = panel("Shell1DockablePanelSPX");
    ViewWindowState window;
    window.shell1Visible = shell1 != nullptr && !shell1->isHidden();
    window.webBrowserShown = prg->interfaceSettings->Flags40 & InterfaceFlags40::kWebBrowser;
    for (const ViewCheckState &state : viewCheckStates(group, currentWords(), window)) {
        QAction *action = m_actions->action(state.id);
        if (action->isChecked() != state.checked)
            action->setChecked(state.checked);
        // The enabled value is optional; an empty one leaves the action's enabled state to whoever
        // else sets it.
        if (state.enabled && action->isEnabled() != *state.enabled)
            action->setEnabled(*state.enabled);
    }
}

void TVYXQEForm::UpdateViewButtons()
{
    if (settingsReady())
        setViewChecks(ViewCheckGroup::Buttons);
}

// Checks the browser command by what can be seen, where setViewChecks works from the setting. With
// the bit set, a docked panel counts as shown, and one living in a page counts only while
// IsWebBrowserShowing is true.
void TVYXQEForm::UpdateWebBrowserButtons()
{
    if (!settingsReady())
        return;
    // A panel in a page of the main page control shows only while its page does.
    const bool shown = (prg->interfaceSettings->Flags40 & InterfaceFlags40::kWebBrowser) &&
                       (browserPreview == nullptr || !browserPreview->panelInPage() ||
                        browserPreview->IsWebBrowserShowing());
    if (QAction *action = m_actions->action(ActionId::ViewWebBrowser); action->isChecked() != shown)
        action->setChecked(shown);
}

void TVYXQEForm::MainViewSubmenuPopup()
{
    if (!settingsReady())
        return;
    setViewChecks(ViewCheckGroup::ViewMenu);
    // Stepping through the documents needs two tabs in the current bar (else the first);
    // First and Last Document follow the tabs themselves.
    const QTabBar *tabs = tabControl(currentBar() >= 0 ? currentBar() : 0);
    const bool several = tabs != nullptr && tabs->count() > 1;
    for (ActionId id : {ActionId::ViewNextDocument, ActionId::ViewPreviousDocument}) {
        QAction *action = m_actions->action(id);
        // A command without a route is left as it is, so this cannot enable an entry that would do
        // nothing.
        if (m_router.hasRoute(id) && action->isEnabled() != several)
            action->setEnabled(several);
    }
}

void TVYXQEForm::ViewEditorSubmenuPopup()
{
    if (settingsReady())
        setViewChecks(ViewCheckGroup::ViewEditorMenu);
}

void TVYXQEForm::ViewMenusPopup()
{
    if (settingsReady())
        setViewChecks(ViewCheckGroup::ViewMenusMenu);
}

void TVYXQEForm::ViewToolbarsPopup()
{
    if (settingsReady())
        setViewChecks(ViewCheckGroup::ViewToolbarsMenu);
}

// Works on a copy of the settings, so a command that toggleViewOption does not carry out changes
// nothing. The check groups are refreshed in that case too, because the triggered action has
// already flipped its own mark.
void TVYXQEForm::ViewOptionClick(ActionId id)
{
    if (!settingsReady())
        return;
    ViewSettingWords words = currentWords();
    const ViewToggleEffect effect = toggleViewOption(id, words, prg->runtime->startupCompleted);
    if (effect.done) {
        // Must come before the refresh: ApplyViewOptions and UpdateViewButtons read the stored
        // settings again and would otherwise show the old state.
        words.storeTo(*prg->interfaceSettings, *prg->preferences);
        if (effect.statusText != nullptr)
            ShowStatusText(effect.statusText, 0);
        if (effect.updateButtonsFirst)
            UpdateViewButtons();
        switch (effect.refresh) {
        case ViewRefresh::EditorViews:
            ApplyViewOptions(kViewOptionsEditorsOnly);
            break;
        case ViewRefresh::Window:
            ApplyViewOptions(0);
            break;
        case ViewRefresh::Interface:
            UpdateInterface(effect.interfaceMask);
            break;
        }
        if (effect.focusEditor && activeEditView != nullptr)
            SafeSetActiveControl(this, activeEditView);
    }
    // The action flipped its own check mark when triggered; the settings decide it.
    for (ViewCheckGroup group :
         {ViewCheckGroup::Buttons, ViewCheckGroup::ViewMenu, ViewCheckGroup::ViewEditorMenu,
          ViewCheckGroup::ViewMenusMenu, ViewCheckGroup::ViewToolbarsMenu})
        setViewChecks(group);
}
