/*
 * Checks the results pane as a part of the main window: which tabs it has and shows, when their
 * views are made, how the pane opens, closes and takes its height, and how the Links sheet is laid
 * out. The tests set bits in the interface settings, have the pane or form apply them, and then
 * trigger the same actions the menus use. Changing a bit alone does nothing visible, so an update
 * call has to follow it. Several views exist only once their sheet has been shown or they have
 * been asked for, so the tests look for their absence before they do either.
 */
#include "resultsfixture.h"

#include "app/settings/interfaceclass.h"
#include "app/addnewfiletabparmclass.h"
#include "app/qstringadapter.h"
#include "foundation/strstorew.h"
#include "model/fileinfoclass.h"
#include "support/tempfolder.h"
#include "mainwindow/actionregistry.h"
#include "results/resultsheetstack.h"
#include "results/resultspane.h"
#include "editor/editorinstallation.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "mainwindow/splittershare.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QDockWidget>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <array>
#include <string>
#include <vector>

namespace {

// The bit of Flags40 that says whether the results pane is shown; the view command and the close
// button both keep it in step with the pane.
constexpr uint32_t kResultsShown = 0x400;
constexpr uint32_t kLinkInfoPanel = 0x10000; // Flags2V45

// Takes commands until the queue is empty and returns them in the order taken. Since this empties
// the queue, a second call reports only what was queued in between.
std::vector<std::u16string> queuedCommands()
{
    std::vector<std::u16string> commands;
    StrStoreW command;
    while (prg->runtime->takeQueuedCommand(command))
        commands.emplace_back(command.view());
    return commands;
}

} // namespace

// Walks over the sheets and their views. The order of the checks matters: asking for a view makes
// it, so whatever must not exist yet is checked first.
TEST_F(ResultsWindowTest, BuildsOneSheetPerTabInOrder)
{
    QTabWidget *pages = form->resultsPageControl();
    ASSERT_EQ(pages->count(), kResultsSheetCount);
    for (int i = 0; i < kResultsSheetCount; ++i) {
        // The enum values double as tab positions, so the page at index i has to be the sheet
        // numbered i.
        const auto sheet = static_cast<ResultsSheet>(i);
        EXPECT_EQ(pages->widget(i), results->pane().sheet(sheet));
        EXPECT_EQ(pages->widget(i)->objectName(), QString::fromLatin1(resultsSheetName(sheet)));
    }
    // The Main sheet is the frame's; its placeholder panel comes when a fill first shows it.
    QWidget *main = results->pane().sheet(ResultsSheet::Main);
    EXPECT_EQ(main->findChild<QWidget *>("MessagesPanel"), nullptr);
    // A fill without a document has no results to show, and that brings in the placeholder panel.
    results->resultTabs().updateResultTabs(nullptr, 0);
    EXPECT_NE(main->findChild<QWidget *>("MessagesPanel"), nullptr);
    // Each sheet holds its view; the Message Window and the structure panel have theirs.
    const std::pair<ResultsSheet, const char *> views[] = {
        {ResultsSheet::Main, "ResultsListView"},
        {ResultsSheet::Errors, "ResultsErrorsListView"},
        {ResultsSheet::Warnings, "ResultsWarningsListView"},
        {ResultsSheet::Line, "ResultsLineListView"},
        {ResultsSheet::Grouped, "ResultsTreeViewNew"},
        {ResultsSheet::Accessibility, "AccessibilityTreeView"},
        {ResultsSheet::Styles, "StyleMessagesTreeView"},
        {ResultsSheet::Links, "LinksListView"},
        {ResultsSheet::Structure, "TagCountListView"}};
    // Those of hidden sheets are made when first shown, or when asked for.
    ResultTabs &tabs = results->resultTabs();
    // madeView only reports what exists, while listView, treeView and tagCountView make a missing
    // view. Using one of those here would create what the check says is absent.
    EXPECT_EQ(tabs.madeView(ResultsSheet::Errors), nullptr);
    EXPECT_EQ(results->pane().sheet(ResultsSheet::Structure)->findChild<QWidget *>("TagCountListView"),
              nullptr);
    // Asks for each view by the call that fits its sheet. listView gives null for a sheet that
    // holds a tree, and treeView is then called just to have the tree made.
    for (const auto &[sheet, view] : views) {
        if (sheet == ResultsSheet::Structure)
            EXPECT_NE(tabs.tagCountView(), nullptr);
        else if (tabs.listView(sheet) == nullptr)
            tabs.treeView(sheet);
        // Searched for below its own sheet, so a view made under the wrong parent is not found.
        EXPECT_NE(results->pane().sheet(sheet)->findChild<QWidget *>(view), nullptr) << view;
    }
    EXPECT_EQ(form->findChild<QDockWidget *>("MessagePanelSPX")->widget()->objectName(),
              QStringLiteral("LMDResultsMessageEdit"));
    // The structure panel's view is made when the panel first shows, or when asked for.
    QWidget *structurePanel = form->findChild<QDockWidget *>("StructureDockablePanelSPX")->widget();
    EXPECT_EQ(structurePanel->findChild<EditorView *>(), nullptr);
    // Asking for the view makes it without showing the panel; the lookup just above found none.
    EditorView *structureView = results->resultTabs().structurePanelView();
    ASSERT_NE(structureView, nullptr);
    EXPECT_EQ(structureView->parentWidget(), structurePanel);
    EXPECT_EQ(structureView->objectName(), QStringLiteral("LMDStructureEdit2"));
    EXPECT_NE(results->pane().scratchPadView(1), nullptr);
    EXPECT_NE(results->pane().scratchPadView(2), nullptr);
}

// Having the Scratch tab visible is not enough to make the pads; only bringing it forward does.
// The pads' documents in the editor context are absent until then too.
TEST_F(ResultsWindowTest, TheScratchPadsAreMadeOnTheScratchTabsFirstShow)
{
    const EditViewContext &context = form->editorInstallation().context;
    EXPECT_EQ(form->findChild<EditorView *>(QStringLiteral("ScratchPad1")), nullptr);
    EXPECT_EQ(context.scratchPad1, nullptr);
    prg->interfaceSettings->Flags40 |= kResultsShown;
    prg->interfaceSettings->Flags3 |= 0x10000; // the Scratch tab
    form->ApplyViewOptions(0);
    results->pane().UpdateResultsTabsVisibility();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The window is on screen and the tab is in the bar, but another sheet is in front, so there
    // is still no pad.
    EXPECT_EQ(form->findChild<EditorView *>(QStringLiteral("ScratchPad1")), nullptr);

    results->pane().setActiveSheet(ResultsSheet::Scratch);
    // Lets the show event and what follows from it run before the views are looked for.
    QCoreApplication::processEvents();
    for (int pad = 1; pad <= 2; ++pad) {
        auto *view = form->findChild<EditorView *>(QStringLiteral("ScratchPad%1").arg(pad));
        ASSERT_NE(view, nullptr) << pad;
        EXPECT_TRUE(view->isVisible()) << pad;
        EXPECT_EQ(view, results->pane().scratchPadView(pad));
        // The view has to show the very document the context holds for that pad. Two null pointers
        // would also compare equal, so the next line rules that out.
        EXPECT_EQ(view->editDocument(),
                  (pad == 1 ? context.scratchPad1 : context.scratchPad2).get());
        EXPECT_NE(view->editDocument(), nullptr);
        EXPECT_FALSE(view->isReadOnly());
    }
    // The window keeps the pads' share as it does from its first show.
    EXPECT_NE(form->findChild<QSplitter *>(QStringLiteral("ScratchSplitter"))
                  ->findChild<SplitterShare *>(),
              nullptr);
    // The run state records that the pads are loaded, which happens along with making them.
    EXPECT_TRUE(prg->runtime->runState & volatileclass::kScratchPadsLoaded);
}

// Hiding the tab in front must leave a visible one in front, and that is Main. Showing the tab
// again does not bring it forward.
TEST_F(ResultsWindowTest, HidingTheActiveTabBringsMainForward)
{
    ResultsPane &pane = results->pane();
    prg->interfaceSettings->Flags3 |= 0x80000; // Styles
    pane.UpdateResultsTabsVisibility();
    pane.setActiveSheet(ResultsSheet::Styles);
    ASSERT_EQ(pane.activeSheet(), ResultsSheet::Styles);

    // The action toggles: the first trigger hides the Styles tab set visible above, the second
    // shows it again.
    form->commands().action(ActionId::ViewResultsPagesStyles)->trigger();
    EXPECT_FALSE(pane.isSheetVisible(ResultsSheet::Styles));
    EXPECT_EQ(pane.activeSheet(), ResultsSheet::Main);

    form->commands().action(ActionId::ViewResultsPagesStyles)->trigger();
    EXPECT_TRUE(pane.isSheetVisible(ResultsSheet::Styles));
    EXPECT_EQ(pane.activeSheet(), ResultsSheet::Main);
}

// Starts with the optional tabs off, then uses the command for all tabs. That command leaves a
// hidden Warnings tab hidden while the tabs from Line on appear.
TEST_F(ResultsWindowTest, AllTabsShowsEveryTabButAHiddenWarningsTab)
{
    ResultsPane &pane = results->pane();
    // The optional tabs have their bits spread over three flag words; all are cleared so that the
    // start does not depend on the default settings.
    prg->interfaceSettings->Flags3 &= ~0x3F0000u;
    prg->interfaceSettings->Flags4 &= ~0x200u;
    prg->interfaceSettings->Flags5 &= ~0x200000u;
    pane.UpdateResultsTabsVisibility();
    // Main and Errors come before Warnings in the sheet order and stay visible without any of
    // these bits, as the two checks after the loop show.
    for (int i = sheetIndex(ResultsSheet::Warnings); i < kResultsSheetCount; ++i)
        EXPECT_FALSE(pane.isSheetVisible(static_cast<ResultsSheet>(i))) << i;
    EXPECT_TRUE(pane.isSheetVisible(ResultsSheet::Main));
    EXPECT_TRUE(pane.isSheetVisible(ResultsSheet::Errors));

    form->commands().action(ActionId::ViewResultsTabsAll)->trigger();
    EXPECT_FALSE(pane.isSheetVisible(ResultsSheet::Warnings));
    for (int i = sheetIndex(ResultsSheet::Line); i < kResultsSheetCount; ++i)
        EXPECT_TRUE(pane.isSheetVisible(static_cast<ResultsSheet>(i))) << i;

    // The Tabs submenu shows the bits as it opens.
    form->commands().menu(MenuId::ViewResultsWindowTabs)->aboutToShow();
    // The signal sent above refreshes the check marks without opening a menu, so the actions now
    // reflect the bits the command has just set.
    EXPECT_FALSE(form->commands().action(ActionId::ViewResultsPagesWarnings)->isChecked());
    EXPECT_TRUE(form->commands().action(ActionId::ViewResultsPagesScratch)->isChecked());
}

// The pane opens at its stored height, but no lower than 150 and no higher than 85 percent of the
// area it shares with the editor.
TEST_F(ResultsWindowTest, ShownPaneTakesItsStoredHeightWithinLimits)
{
    form->resize(900, 1000);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ResultsPane &pane = results->pane();
    QDockWidget *dock = form->resultsPanel();

    pane.ShowResultsPane(0, 0);
    EXPECT_FALSE(pane.isPaneShown());
    // A stored height of 0 would open a pane nobody could see; the lower limit turns it into 150.
    prg->interfaceSettings->HorzSplit1Position = 0;
    pane.ShowResultsPane(1, 0);
    // The dock gets its height when the layout runs, so pending events are handled before it is
    // read.
    QApplication::processEvents();
    EXPECT_TRUE(pane.isPaneShown());
    EXPECT_EQ(dock->height(), 150);

    pane.ShowResultsPane(0, 0);
    // Hiding writes the present height back to the settings, replacing the 0 set above.
    EXPECT_EQ(prg->interfaceSettings->HorzSplit1Position, 150); // stored as it was
    // Measured while the pane is hidden, when the central widget has the whole area. For an area
    // of 900 the limit is 900 * 85 / 100 = 765, far below the 100000 stored next.
    const int area = form->centralWidget()->height();
    prg->interfaceSettings->HorzSplit1Position = 100000;
    pane.ShowResultsPane(1, 0);
    QApplication::processEvents();
    EXPECT_EQ(dock->height(), area * 85 / 100);
}

// Goes through hidden, shown, shown again and hidden. The tip is queued only on the change from
// hidden to shown, not on a call that finds the pane open.
TEST_F(ResultsWindowTest, ViewResultsTogglesThePaneAndQueuesTheTipOnce)
{
    ResultsPane &pane = results->pane();
    QAction *view = form->commands().action(ActionId::ViewResults);
    const bool shownAtStart = prg->interfaceSettings->Flags40 & kResultsShown;
    EXPECT_EQ(pane.isPaneShown(), shownAtStart);
    // Brings the pane to hidden whatever the default settings say, so the next trigger is sure to
    // be the one that shows it.
    if (shownAtStart)
        view->trigger();
    ASSERT_FALSE(pane.isPaneShown());
    // Throws away what was queued up to here, so the comparison below sees only the commands from
    // the next trigger.
    queuedCommands();

    view->trigger();
    EXPECT_TRUE(pane.isPaneShown());
    EXPECT_TRUE(prg->interfaceSettings->Flags40 & kResultsShown);
    EXPECT_EQ(queuedCommands(), std::vector<std::u16string>{u"-IFACETIPFLAGRESULTSMESSAGETAB"});
    // Shown again while shown: nothing more to tell.
    pane.ShowResultsPane(1, 0);
    EXPECT_TRUE(queuedCommands().empty());

    view->trigger();
    EXPECT_FALSE(pane.isPaneShown());
    EXPECT_FALSE(prg->interfaceSettings->Flags40 & kResultsShown);
}

// The button sits on the tab control, yet it closes the whole pane: the pane hides, its bit is
// cleared, and the number of sheets stays the same.
TEST_F(ResultsWindowTest, CloseButtonHidesThePaneAndClosesNoTab)
{
    ResultsPane &pane = results->pane();
    prg->interfaceSettings->Flags40 |= kResultsShown;
    form->ApplyViewOptions(0);
    ASSERT_TRUE(pane.isPaneShown());
    auto *close = form->findChild<QToolButton *>("ResultsPageControlCloseButton");
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_FALSE(pane.isPaneShown());
    EXPECT_FALSE(prg->interfaceSettings->Flags40 & kResultsShown);
    EXPECT_EQ(form->resultsPageControl()->count(), kResultsSheetCount);
}

// Visits 1 and 2 show nothing, visit 3 shows the notice, and 4 and 5 add no further one. The
// fixture collects the notices over the whole test, so the count stays at 1 after the third.
TEST_F(ResultsWindowTest, LinksNoticeComesOnTheThirdVisitOnly)
{
    ResultsPane &pane = results->pane();
    prg->interfaceSettings->Flags3 |= 0x40000;
    prg->interfaceSettings->TipFlags |= 0x1;
    pane.UpdateResultsTabsVisibility();
    for (int visit = 1; visit <= 5; ++visit) {
        pane.setActiveSheet(ResultsSheet::Links);
        // Leaving for Main makes the next switch to Links a new visit; activating a sheet already
        // in front would not be a change of tab.
        pane.setActiveSheet(ResultsSheet::Main);
        EXPECT_EQ(noticesStartingWith(QStringLiteral("Double-click on a link")), visit >= 3 ? 1 : 0)
            << "visit " << visit;
    }
}

// The state word combines the active sheet with the visible ones. It is compared as a whole, so a
// bit for a sheet that was turned off, or for another active sheet, would fail the test.
TEST_F(ResultsWindowTest, SheetStateTellsActiveAndVisibleTabs)
{
    ResultsPane &pane = results->pane();
    // Turns on Grouped and Styles; the next line clears another tab's bit so that a default
    // setting cannot add to the result.
    prg->interfaceSettings->Flags3 |= 0x200000 | 0x80000;
    prg->interfaceSettings->Flags3 &= ~0x100000u;
    pane.UpdateResultsTabsVisibility();
    pane.setActiveSheet(ResultsSheet::Errors);
    EXPECT_EQ(results->resultsSheetState(), ResultsServices::kErrorsSheetActive |
                                                ResultsServices::kGroupedSheetVisible |
                                                ResultsServices::kStylesSheetVisible);
}

// A document whose name changed shows the new one in both tab bars once its caption is
// refreshed (a tool's new record, a save under another name).
TEST_F(ResultsWindowTest, TabCaptionRefreshShowsTheDocumentsName)
{
    TempFolder folder;
    const std::string page = folder.write("first.html", "<p>x</p>\n");
    AddNewFileTabParmClass request;
    fileinfoclass *document = nullptr;
    request.result = &document;
    assignQString(request.fileName, QString::fromStdString(page));
    ASSERT_EQ(form->AddNewFileTab(request), 0);
    ASSERT_NE(document, nullptr);

    // Only the path kept in the document changes; the file on disk is still first.html. The tabs
    // go on showing the old name until the caption is refreshed.
    document->path = toStrStoreW(QString::fromStdString(folder.file("renamed.html")));
    EXPECT_EQ(results->updateTabCaption(document, 0), document);
    // The form has two tab bars that both list the document. The page was opened last, so its tab
    // is the last one in each.
    for (int bar = 0; bar < 2; ++bar) {
        const QTabBar *tabs = form->tabControl(bar);
        ASSERT_GT(tabs->count(), 0);
        EXPECT_TRUE(tabs->tabText(tabs->count() - 1).contains(QStringLiteral("renamed.html")))
            << tabs->tabText(tabs->count() - 1).toStdString();
    }
}

// The Links sheet is laid out when it first shows: its toolbar on top, the list, and the
// information panel below as the setting has it.
TEST_F(ResultsWindowTest, TheLinksSheetShowsToolbarListAndPanelInOrder)
{
    QWidget *sheet = results->pane().sheet(ResultsSheet::Links);
    // The toolbar is made as the list first shows.
    EXPECT_EQ(sheet->findChild<QWidget *>("LinksToolbar"), nullptr);
    // The window has to be on screen with the pane open, since the toolbar is made only when the
    // list really shows.
    prg->interfaceSettings->Flags40 |= kResultsShown;
    form->ApplyViewOptions(0);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    results->pane().setActiveSheet(ResultsSheet::Links);
    // As a validated document leaves it: the links, not the placeholder.
    static_cast<ResultSheetStack *>(results->resultTabs().sheetWidget(ResultsSheet::Links))
        ->setPlaceholderShown(false);
    auto *toolbar = sheet->findChild<QWidget *>("LinksToolbar");
    auto *list = sheet->findChild<QWidget *>("LinksListView");
    auto *panel = sheet->findChild<QWidget *>("LinksPanel");
    ASSERT_NE(toolbar, nullptr);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(panel, nullptr);
    // The expected commands from first to last. The toolbar has to hold the registry's own
    // actions, not copies, so that enabling or triggering one works the same from menu and
    // toolbar.
    constexpr std::array kToolbarCommands{ActionId::ResultsPopupCheckLinks,
                                          ActionId::ResultsPopupStopCheckingLinks,
                                          ActionId::LinksNetworkOptions, ActionId::LinksHelp};
    const QList<QAction *> commands = toolbar->actions();
    // Stops the test on a different size, because the loop below indexes the toolbar's actions by
    // the positions of this list.
    ASSERT_EQ(commands.size(), qsizetype(kToolbarCommands.size()));
    for (size_t i = 0; i < kToolbarCommands.size(); ++i)
        EXPECT_EQ(commands[qsizetype(i)], form->commands().action(kToolbarCommands[i])) << i;
    // The part of the layout that holds with or without the information panel. It handles pending
    // events first, so each call measures the layout after the latest change.
    const auto inOrder = [&] {
        QApplication::processEvents();
        EXPECT_TRUE(toolbar->isVisible());
        EXPECT_TRUE(list->isVisible());
        EXPECT_EQ(toolbar->y(), 0);
        EXPECT_GT(toolbar->height(), 0);
        // The toolbar stands at the list's left, so that the list keeps its height.
        EXPECT_GE(list->x(), toolbar->geometry().right());
        EXPECT_GT(list->height(), 0);
    };
    inOrder();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_GE(panel->y(), list->geometry().bottom());
    EXPECT_GT(panel->height(), 0);

    // Turned off, the panel hides and the list takes its place; turned on, it comes back.
    for (const bool shown : {false, true}) {
        // Off comes before on, so the second round also proves that a hidden panel returns to its
        // place below the list.
        SCOPED_TRACE(shown);
        if (shown)
            prg->interfaceSettings->Flags2V45 |= kLinkInfoPanel;
        else
            prg->interfaceSettings->Flags2V45 &= ~kLinkInfoPanel;
        // Reads the changed bit and shows or hides the panel; without this call the layout would
        // stay as it was.
        form->ApplyViewOptions(0);
        inOrder();
        EXPECT_EQ(panel->isVisible(), shown);
        // Both rectangles are in the coordinates of the list's parent. With the panel hidden,
        // equal bottoms mean the list reaches the parent's lower edge and leaves no empty strip
        // where the panel was.
        if (shown)
            EXPECT_GE(panel->y(), list->geometry().bottom());
        else
            EXPECT_EQ(list->geometry().bottom(), list->parentWidget()->rect().bottom());
    }
}
