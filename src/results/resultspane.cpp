/*
 * Builds the tabs of the results window and controls whether the pane and its tabs are shown.
 * Commands that show or hide something change the interface settings first and then have the
 * window brought in line with them, so the settings decide and not the widgets. The scratch pad
 * sheet is built late: its editors are made when it is first shown or asked for, and its files are
 * read on a change to its tab. The code relies on a sheet's tab index being its ResultsSheet
 * index. Click handlers check that the program is running before they touch prg.
 */
#include "results/resultspane.h"

#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/services/resultsservices.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/prgconfigclass.h"
#include "app/volatileclass.h"
#include "app/windows/icontheme.h"
#include "editor/editorinstallation.h"
#include "editor/editorview.h"
#include "editor/editviewsetup.h"
#include "editor/scieditdocument.h"
#include "foundation/errorstorew.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/keybindings.h"
#include "mainwindow/splittershare.h"
#include "mainwindow/tvyxqeform.h"
#include "model/fileinfoclass.h"

#include <QAction>
#include <QDockWidget>
#include <QEvent>
#include <QMenu>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr uint32_t kFlags40ResultsShown = 0x400;
constexpr uint32_t kFlags2V45SingleClickFocus = 0x200;
constexpr uint32_t kPreferenceLoadScratchPads = 0x800000;
constexpr uint32_t kTipLinksDoubleClick = 0x1;
constexpr int kLinksVisitsBeforeNotice = 3;

// Reads prg without a check, so callers test isProgramRunning() first.
bool isStartingUp()
{
    return prg->runtime->runState & volatileclass::kStartingUp;
}

// Stricter than isProgramRunning(): also false until startup has completed. The order of the two
// tests matters, as the second reads prg.
bool hasStarted()
{
    return isProgramRunning() && prg->runtime->startupCompleted;
}

// The parent owns the sheet. Its object name comes from resultsSheetName(), the same naming by
// which buildSheets() finds the Main sheet. The zero margins let the content added later fill the
// whole tab.
QWidget *makeSheet(QTabWidget *pages, ResultsSheet which)
{
    auto *sheet = new QWidget(pages);
    sheet->setObjectName(QString::fromLatin1(resultsSheetName(which)));
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return sheet;
}

} // namespace

ResultsPane::ResultsPane(TVYXQEForm &form) : QObject(&form), m_form(form)
{
    setObjectName(QStringLiteral("ResultsPane"));
    m_pages = form.resultsPageControl();
    buildSheets();
    // Connected after the sheets are in, so filling the tabs does not run
    // ResultsPageControlChange().
    connect(m_pages, &QTabWidget::currentChanged, this, [this] { ResultsPageControlChange(); });

    // The pane's close button: a tab is never closed, the pane is hidden.
    auto *close = new QToolButton(m_pages);
    close->setObjectName(QStringLiteral("ResultsPageControlCloseButton"));
    close->setAutoRaise(true);
    close->setIcon(lazyThemeIcon(QStringLiteral("window-close")));
    close->setText(QStringLiteral("x"));
    close->setToolTip(QStringLiteral("Hide the results window"));
    connect(close, &QToolButton::clicked, this, [this] { ResultsPageControlClose(); });
    m_pages->setCornerWidget(close, Qt::TopRightCorner);

    // The pane's own popup, on its tabs.
    m_pages->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pages->tabBar(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) {
                // Can live on the stack because exec() returns only after the menu has closed.
                QMenu popup;
                popup.addAction(QStringLiteral("&Hide Results Window"), this,
                                [this] { ResultsPopupHideResultsWindowClick(); });
                popup.exec(m_pages->tabBar()->mapToGlobal(at));
            });
}

void ResultsPane::buildSheets()
{
    const QSignalBlocker quiet(m_pages);
    // Main is the frame's sheet with the placeholder panel; the others follow it in order.
    QWidget *main =
        m_pages->findChild<QWidget *>(QString::fromLatin1(resultsSheetName(ResultsSheet::Main)));
    // Tab index, position in m_sheets and ResultsSheet value must stay equal, since activeSheet()
    // casts the tab index straight to the enum. That needs Main to be tab 0 already and the others
    // to be appended in enum order.
    m_sheets[0] = main;
    // The tabs get their captions once all are in: each insertion makes the bar lay out all
    // its tabs again (to find the one under the mouse), measuring every caption.
    for (int i = 1; i < kResultsSheetCount; ++i) {
        const auto which = static_cast<ResultsSheet>(i);
        QWidget *sheet = makeSheet(m_pages, which);
        m_pages->addTab(sheet, QString());
        m_sheets[static_cast<size_t>(i)] = sheet;
    }
    for (int i = 1; i < kResultsSheetCount; ++i) {
        QWidget *sheet = m_sheets[static_cast<size_t>(i)];
        m_pages->setTabText(m_pages->indexOf(sheet),
                            toQString(resultsSheetCaption(static_cast<ResultsSheet>(i))));
    }
    // Lets eventFilter() see the sheet's first Show event; buildScratchSheet() takes the filter
    // off again.
    m_sheets[sheetIndex(ResultsSheet::Scratch)]->installEventFilter(this);
}

// Builds the editors just before the sheet handles its Show event. The event is passed on, not
// swallowed, so the sheet still shows normally.
bool ResultsPane::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched == m_sheets[sheetIndex(ResultsSheet::Scratch)])
        buildScratchSheet();
    return QObject::eventFilter(watched, event);
}

// Reached from the Show event, scratchPadView() and prepareScratchPads(), whichever comes first. A
// non-null first view marks the work as done, so later calls return at once.
void ResultsPane::buildScratchSheet()
{
    if (m_scratchViews[0] != nullptr)
        return;
    QWidget *sheet = m_sheets[sheetIndex(ResultsSheet::Scratch)];
    sheet->removeEventFilter(this);
    // Must come before the pads are copied from the context below. A pad that is still null there
    // gets a view, but no document is attached to it.
    m_form.makeScratchPads();
    auto *splitter = new QSplitter(Qt::Horizontal, sheet);
    splitter->setObjectName(QStringLiteral("ScratchSplitter"));
    sheet->layout()->addWidget(splitter);
    const EditViewContext &context = m_form.editorInstallation().context;
    const uint32_t roles[2] = {kRoleScratchPad1, kRoleScratchPad2};
    const std::shared_ptr<SciEditDocument> pads[2] = {context.scratchPad1, context.scratchPad2};
    for (size_t pad = 0; pad < 2; ++pad) {
        auto *view = new EditorView(splitter);
        view->setObjectName(QStringLiteral("ScratchPad%1").arg(pad + 1));
        splitter->addWidget(view);
        m_scratchViews[pad] = view;
        SetupEditView(view, roles[pad], context);
        if (pads[pad])
            AttachDocumentToView(view, pads[pad], context);
    }
    clearShadowingBindings(*m_scratchViews[0], m_form.commands().windowKeys());
    clearShadowingBindings(*m_scratchViews[1], m_form.commands().windowKeys());
    // A sheet shown now shows its views at once; the window keeps the pads' share once shown.
    if (sheet->isVisible())
        splitter->show();
    if (m_form.isVisible() && prg != nullptr && prg->interfaceSettings != nullptr)
        keepSplitterShares(m_form, *prg->interfaceSettings);
}

QWidget *ResultsPane::sheet(ResultsSheet which) const
{
    // The remainder keeps the index inside the array: an out-of-range value wraps round instead of
    // reading past the end.
    return m_sheets[static_cast<size_t>(sheetIndex(which)) % m_sheets.size()];
}

ResultsSheet ResultsPane::activeSheet() const
{
    // Qt gives -1 when there is no current tab; that and an index beyond the known sheets count as
    // Main.
    const int index = m_pages->currentIndex();
    return index >= 0 && index < kResultsSheetCount ? static_cast<ResultsSheet>(index)
                                                    : ResultsSheet::Main;
}

void ResultsPane::setActiveSheet(ResultsSheet which)
{
    m_pages->setCurrentIndex(sheetIndex(which));
}

bool ResultsPane::isSheetVisible(ResultsSheet which) const
{
    return m_pages->isTabVisible(sheetIndex(which));
}

bool ResultsPane::isPaneShown() const
{
    // isHidden() and not isVisible(), which is also false while the main window itself is not on
    // screen, even if the pane was never hidden.
    return !m_form.resultsPanel()->isHidden();
}

// Pads are numbered from 1; any other number gives null. Building first means a caller gets its
// view even when the tab has not been shown yet.
EditorView *ResultsPane::scratchPadView(int pad)
{
    buildScratchSheet();
    return pad == 1 || pad == 2 ? m_scratchViews[static_cast<size_t>(pad - 1)] : nullptr;
}

// show is 1 to show, 0 to hide and -1 to keep the present state. Asking for the state the pane
// already has only updates the menu's check mark, unless options holds kApplyAlways. The result is
// 0 in every case.
int ResultsPane::ShowResultsPane(int show, uint32_t options)
{
    if (!isProgramRunning())
        return 0;
    QDockWidget *pane = m_form.resultsPanel();
    const bool shown = isPaneShown();
    if (show == -1)
        show = shown ? 1 : 0;
    interfaceclass *settings = prg->interfaceSettings;
    if (show == 0 && (shown || (options & kApplyAlways))) {
        // Stored before hide() and only for a pane that was shown, so that hiding an already
        // hidden pane again does not overwrite the height kept for the next show.
        if (shown && settings != nullptr)
            settings->HorzSplit1Position = pane->height();
        pane->hide();
    } else if (show == 1 && (!shown || (options & kApplyAlways))) {
        pane->show();
        const QWidget *editors = m_form.centralWidget();
        // The height that editors and pane share. With editors 500 high and a pane of 200, it is
        // 700 if the pane was already shown; if it was hidden until now, the editors' 500 is taken
        // as the whole.
        const int area = editors->height() + (shown ? pane->height() : 0);
        const int height =
            resultsPaneHeight(settings != nullptr ? settings->HorzSplit1Position : 0, area);
        m_form.resizeDocks({pane}, {height}, Qt::Vertical);
        if (!shown)
            m_form.fitMessageWindowBesideResults();
        // Only a change from hidden to shown outside startup posts this; applying the shown state
        // again does not.
        if (!shown && !isStartingUp())
            prg->runtime->postCommand(u"-IFACETIPFLAGRESULTSMESSAGETAB",
                                      volatileclass::kCommandAppendUnique);
    }
    // The menu item's check mark is the pane's state, never the item's own toggle.
    if (QAction *item = m_form.commands().action(ActionId::ViewResults))
        item->setChecked(isPaneShown());
    return 0;
}

void ResultsPane::ViewResultsClick()
{
    if (!hasStarted())
        return;
    // Changed before ApplyViewOptions(), which is to act on the new value. This command flips the
    // flag, while the two hide commands clear it, so calling those twice still leaves the pane
    // hidden.
    prg->interfaceSettings->Flags40 ^= kFlags40ResultsShown;
    m_form.ApplyViewOptions(0);
    refreshCurrentResults(0);
    // Lines may be coloured only while the results show.
    m_form.UpdateMessageLineHighlighting();
}

// Unlike the popup's handler, this one waits for startup to complete and moves the focus to the
// main editor, but does not refresh the results.
void ResultsPane::HideResultsWindowClick()
{
    if (!hasStarted())
        return;
    prg->interfaceSettings->Flags40 &= ~kFlags40ResultsShown;
    m_form.ApplyViewOptions(0);
    focusMainEditor();
}

void ResultsPane::ResultsPopupHideResultsWindowClick()
{
    if (!isProgramRunning())
        return;
    prg->interfaceSettings->Flags40 &= ~kFlags40ResultsShown;
    m_form.ApplyViewOptions(0);
    refreshCurrentResults(0);
}

void ResultsPane::UpdateResultsTabsVisibility()
{
    if (!isProgramRunning() || prg->interfaceSettings == nullptr)
        return;
    // Hiding the current tab makes Qt choose another and emit currentChanged. With the signals
    // blocked, ResultsPageControlChange() runs at most once, through the explicit call at the end.
    const QSignalBlocker quiet(m_pages);
    // Read before the loop, because afterwards the current index may already be that of another
    // tab.
    const ResultsSheet active = activeSheet();
    // Starting at Warnings leaves Main untouched, so it can serve as the tab to fall back on.
    for (int i = sheetIndex(ResultsSheet::Warnings); i < kResultsSheetCount; ++i) {
        const auto which = static_cast<ResultsSheet>(i);
        m_pages->setTabVisible(i, isSheetShownBySettings(*prg->interfaceSettings, which));
    }
    const bool activeHidden = !isSheetVisible(active);
    if (activeHidden || m_pages->currentIndex() != sheetIndex(active)) {
        // Qt moves the current tab off a hidden one on its own; the Main tab is the one to show.
        m_pages->setCurrentIndex(sheetIndex(ResultsSheet::Main));
    }
    // The signals are still blocked, so the handler is called by hand. If Links was active and is
    // now switched off, Main becomes current and the handler runs once, for Main.
    if (activeHidden && active != ResultsSheet::Main)
        ResultsPageControlChange();
}

void ResultsPane::ViewWindowsResultsWindowTabsPopup()
{
    if (!isProgramRunning() || prg->interfaceSettings == nullptr)
        return;
    static constexpr std::pair<ActionId, ResultsSheet> kToggles[] = {
        {ActionId::ViewResultsPagesWarnings, ResultsSheet::Warnings},
        {ActionId::ViewResultsPagesLine, ResultsSheet::Line},
        {ActionId::ViewResultsPagesGrouped, ResultsSheet::Grouped},
        {ActionId::ViewResultsPagesAccessibility, ResultsSheet::Accessibility},
        {ActionId::ViewResultsPagesStyles, ResultsSheet::Styles},
        {ActionId::ViewResultsPagesLinks, ResultsSheet::Links},
        {ActionId::ViewResultsPagesStructure, ResultsSheet::Structure},
        {ActionId::ViewResultsPagesScratch, ResultsSheet::Scratch}};
    // The marks come from the settings and not from the tabs. An action the registry does not have
    // is skipped.
    for (const auto &[id, which] : kToggles)
        if (QAction *action = m_form.commands().action(id))
            action->setChecked(isSheetShownBySettings(*prg->interfaceSettings, which));
}

void ResultsPane::toggleSheet(ResultsSheet which)
{
    if (!isProgramRunning() || prg->interfaceSettings == nullptr)
        return;
    toggleSheetSetting(*prg->interfaceSettings, which);
    // Warnings updates the tabs directly; the other sheets go through the form's
    // UpdateInterface(), with the same argument as ViewResultsTabsAllClick().
    if (which == ResultsSheet::Warnings)
        UpdateResultsTabsVisibility();
    else
        m_form.UpdateInterface(0x10000);
}

void ResultsPane::ViewResultsTabsAllClick()
{
    if (!isProgramRunning() || prg->interfaceSettings == nullptr)
        return;
    showAllSheetsSetting(*prg->interfaceSettings);
    m_form.UpdateInterface(0x10000);
}

void ResultsPane::ResultsPageControlChange()
{
    // The order matters: isStartingUp() reads prg. Tab changes during startup neither load the
    // pads nor count as visits.
    if (!isProgramRunning() || isStartingUp())
        return;
    const ResultsSheet active = activeSheet();
    if (active == ResultsSheet::Scratch &&
        !(prg->runtime->runState & volatileclass::kScratchPadsLoaded)) {
        // Set before loading, so a tab change that arrives meanwhile does not load again. While
        // the flag stays set, later visits do not read the files over what was typed into the
        // pads.
        prg->runtime->runState |= volatileclass::kScratchPadsLoaded;
        prepareScratchPads();
    }
    ResultsServices *results = resultsServices();
    if (results != nullptr)
        results->updateResultTabs(m_form.GetCurrentFileInfo(), 0x10 | 0x1);
    // With this setting on, changing the tab hands the keyboard focus back to the text.
    if (prg->interfaceSettings->Flags2V45 & kFlags2V45SingleClickFocus)
        focusMainEditor();
    // The && makes only changes to the Links tab count, and == asks for the notice when the count
    // reaches exactly 3, not on later visits.
    if (active == ResultsSheet::Links && ++m_linksVisits == kLinksVisitsBeforeNotice)
        m_form.ShowNotice(&m_form,
                          u"Double-click on a link in the 'Links' tab to search for the link in "
                          u"the document.",
                          &prg->interfaceSettings->TipFlags, kTipLinksDoubleClick, 0);
}

void ResultsPane::prepareScratchPads()
{
    // Makes sure makeScratchPads() has run before the document pointers are copied, whether or not
    // the sheet has had its Show event.
    buildScratchSheet();
    const EditViewContext &context = m_form.editorInstallation().context;
    const std::shared_ptr<SciEditDocument> pads[2] = {context.scratchPad1, context.scratchPad2};
    const prgconfigclass *preferences = prg->preferences;
    if (preferences != nullptr && (preferences->Flags40 & kPreferenceLoadScratchPads)) {
        const StrStoreW *files[2] = {&preferences->ScratchPad1FileV150,
                                     &preferences->ScratchPad2FileV150};
        for (size_t pad = 0; pad < 2; ++pad) {
            // Each pad is handled on its own: one without a document or a file name is passed over
            // and the other is still loaded.
            if (!pads[pad] || files[pad]->isEmpty())
                continue;
            ErrorStoreW error;
            StrStoreW notice;
            // A pad whose file is missing or unreadable stays empty, as a new pad is.
            (void)openFileInDocument(toQString(*files[pad]), -1, *pads[pad], error, notice);
            // The attachment in buildScratchSheet() came before the file was read, so it is
            // repeated now.
            if (m_scratchViews[pad] != nullptr)
                AttachDocumentToView(m_scratchViews[pad], pads[pad], context);
        }
    }
    // Applied to both pads whether or not a file was loaded; without interface settings the limit
    // passed is 0.
    const uint32_t limit =
        prg->interfaceSettings != nullptr ? prg->interfaceSettings->EditorMaxLineLengthToParse : 0;
    for (const std::shared_ptr<SciEditDocument> &pad : pads)
        if (pad)
            pad->setMaxLineLengthToParse(static_cast<int32_t>(limit));
}

void ResultsPane::ResultsListRefreshClick()
{
    if (!hasStarted())
        return;
    refreshCurrentResults(0x27);
    focusMainEditor();
}

void ResultsPane::ResultsListClearClick()
{
    if (!isProgramRunning())
        return;
    // Without a current document there is nothing to clear, but the focus still goes to the
    // editor.
    if (fileinfoclass *document = m_form.GetCurrentFileInfo())
        document->clearResults(1 | 2);
    focusMainEditor();
}

// Goes through the popup's handler instead of hiding the dock directly, so the stored flag and the
// pane stay in step. Does nothing when the flag is already clear.
void ResultsPane::ResultsPageControlClose()
{
    if (isProgramRunning() && (prg->interfaceSettings->Flags40 & kFlags40ResultsShown))
        ResultsPopupHideResultsWindowClick();
}

// If there is no main editor view, the focus stays where it is.
void ResultsPane::focusMainEditor()
{
    if (EditorView *view = m_form.editView(0))
        view->setFocus();
}

// The services can be absent, which ResultsPageControlChange() allows for too; the refresh is then
// skipped.
void ResultsPane::refreshCurrentResults(uint32_t flags)
{
    if (ResultsServices *results = resultsServices())
        results->RefreshResults(nullptr, flags, 0);
}
