#include "browserpreviewfixture.h"

#include "mainwindow/actionid.h"
#include "mainwindow/actionregistry.h"
#include "results/browserpages.h"
#include "results/browserpanel.h"

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>

namespace {

constexpr uint32_t kHideWhenInactive = 0x20000000; // Flags3
constexpr uint32_t kStatusBar = 0x10000000;        // Flags3

} // namespace

// The main page control's Preview, Browser and split pages around the browser panel.
class BrowserPagesTest : public BrowserPreviewTest
{
protected:
    void SetUp() override
    {
        BrowserPreviewTest::SetUp();
        pages = &preview->pages();
        control = form->mainPageControl();
        form->resize(1000, 700);
        form->show();
        page = folder.write("page.html", "<p>page</p>\n");
        ASSERT_NE(open(page), nullptr);
    }
    QDockWidget *dock() { return form->findChild<QDockWidget *>(QStringLiteral("WebBrowserPanelSPX")); }
    QString current() const { return control->currentWidget()->objectName(); }
    bool webBrowserChecked()
    {
        return form->commands().action(ActionId::ViewWebBrowser)->isChecked();
    }
    bool editorsOn(const char *sheet)
    {
        return pages->sheet(sheet)->isAncestorOf(form->editsSplitter());
    }

    BrowserPages *pages = nullptr;
    QTabWidget *control = nullptr;
    std::string page;
};

TEST_F(BrowserPagesTest, ThePreviewPageTakesThePanelAndF8GoesBackAndForth)
{
    prg->interfaceSettings->Flags40 &= ~kPanelOn;
    for (int index = 0; index < control->count(); ++index)
        EXPECT_TRUE(control->isTabVisible(index)) << index;
    pages->showPage("PreviewSheet");
    ASSERT_NE(engine, nullptr);
    engine->finishLoad();
    EXPECT_EQ(pages->place(), BrowserPages::Place::PreviewPage);
    EXPECT_TRUE(prg->interfaceSettings->Flags40 & kPanelOn);
    EXPECT_TRUE(prg->interfaceSettings->Flags2V45 & kPreviewMode);
    EXPECT_TRUE(dock()->isHidden());
    EXPECT_TRUE(pages->sheet("PreviewSheet")->isAncestorOf(preview->panel()));
    EXPECT_TRUE(preview->IsWebBrowserShowing());
    EXPECT_TRUE(webBrowserChecked());
    // The page previews the current document.
    ASSERT_FALSE(engine->loads.isEmpty());
    EXPECT_TRUE(engine->loads.back().toLocalFile().endsWith(QStringLiteral("/page.html")));
    EXPECT_FALSE(form->isEditorSheetShown());

    // F8 returns to the editors; the panel stays in its page, not showing.
    preview->ViewWebBrowserClick();
    EXPECT_EQ(current(), QStringLiteral("LMDEditorsSheet"));
    EXPECT_EQ(pages->place(), BrowserPages::Place::PreviewPage);
    EXPECT_FALSE(preview->IsWebBrowserShowing());
    EXPECT_FALSE(webBrowserChecked());
    EXPECT_TRUE(form->isEditorSheetShown());
    EXPECT_TRUE(prg->interfaceSettings->Flags40 & kPanelOn);

    // F8 again: the preview page, brought up to date once (the page change's own refresh is
    // skipped).
    const int reloads = engine->reloads;
    preview->ViewWebBrowserClick();
    EXPECT_EQ(current(), QStringLiteral("PreviewSheet"));
    EXPECT_EQ(engine->reloads, reloads + 1);
    EXPECT_FALSE(prg->runtime->runState & volatileclass::kSkipNextPreview);
    EXPECT_TRUE(preview->IsWebBrowserShowing());
}

TEST_F(BrowserPagesTest, TheModesMoveThePanelBetweenTheBrowserAndPreviewPages)
{
    prg->interfaceSettings->Flags40 &= ~kPanelOn;
    pages->showPage("BrowserSheet");
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(pages->place(), BrowserPages::Place::BrowserPage);
    EXPECT_FALSE(prg->interfaceSettings->Flags2V45 & kPreviewMode);
    EXPECT_TRUE(preview->IsWebBrowserShowing());

    preview->WBOptionsPreviewClick();
    EXPECT_EQ(current(), QStringLiteral("PreviewSheet"));
    EXPECT_EQ(pages->place(), BrowserPages::Place::PreviewPage);
    EXPECT_TRUE(prg->interfaceSettings->Flags2V45 & kPreviewMode);

    preview->WBOptionsBrowseClick();
    EXPECT_EQ(current(), QStringLiteral("BrowserSheet"));
    EXPECT_EQ(pages->place(), BrowserPages::Place::BrowserPage);
    EXPECT_FALSE(prg->interfaceSettings->Flags2V45 & kPreviewMode);

    // Switched off from the page: back into the dock, and the Editor page shows.
    preview->ToggleWebBrowserPanel(1);
    EXPECT_EQ(pages->place(), BrowserPages::Place::Dock);
    EXPECT_EQ(current(), QStringLiteral("LMDEditorsSheet"));
    EXPECT_TRUE(dock()->isHidden());
    EXPECT_TRUE(dock()->isAncestorOf(preview->panel()));
}

TEST_F(BrowserPagesTest, TheSplitPagesTakeTheEditorsWithTheBrowserBesideThem)
{
    prg->interfaceSettings->Flags40 &= ~kPanelOn;
    pages->showPage("VertPreviewSheet");
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(editorsOn("VertPreviewSheet"));
    EXPECT_TRUE(form->isEditorSheetShown());
    EXPECT_EQ(form->dockWidgetArea(dock()), Qt::RightDockWidgetArea);
    EXPECT_FALSE(dock()->isHidden());
    EXPECT_TRUE(prg->interfaceSettings->Flags2V45 & kPreviewMode);

    pages->showPage("HorzPreviewSheet");
    EXPECT_TRUE(editorsOn("HorzPreviewSheet"));
    EXPECT_EQ(form->dockWidgetArea(dock()), Qt::BottomDockWidgetArea);

    // Back to the Editor page: the editors come along and the split's browser goes off.
    pages->showPage("LMDEditorsSheet");
    EXPECT_TRUE(editorsOn("LMDEditorsSheet"));
    EXPECT_FALSE(prg->interfaceSettings->Flags40 & kPanelOn);
    EXPECT_TRUE(dock()->isHidden());
}

TEST_F(BrowserPagesTest, WithoutAnEngineTheBrowserPageSaysSoAndTheEditorsStay)
{
    setBrowserEngineFactory(nullptr);
    prg->interfaceSettings->Flags40 &= ~kPanelOn;
    const size_t boxes = presenter.dialogs.size();
    pages->showPage("BrowserSheet");
    EXPECT_EQ(presenter.dialogs.size(), boxes + 1);
    EXPECT_EQ(current(), QStringLiteral("LMDEditorsSheet"));
    EXPECT_FALSE(prg->interfaceSettings->Flags40 & kPanelOn);
    EXPECT_EQ(pages->place(), BrowserPages::Place::Dock);
}

TEST_F(BrowserPagesTest, AFloatingPanelHidesWhileTheProgramIsInactive)
{
    switchOn(true);
    dock()->setFloating(true);
    dock()->show();
    prg->interfaceSettings->Flags3 |= kHideWhenInactive | kStatusBar;
    preview->UpdateBrowserPanel();
    EXPECT_FALSE(preview->panel()->statusBar->isHidden());
    preview->applicationActivity(false);
    EXPECT_TRUE(dock()->isHidden());
    EXPECT_TRUE(prg->interfaceSettings->Flags40 & kPanelOn);
    preview->applicationActivity(true);
    EXPECT_FALSE(dock()->isHidden());

    // Docked, or with the option off, it stays; a docked panel has no status bar of its own.
    preview->WBOptionsHideWhenInactiveClick();
    preview->applicationActivity(false);
    EXPECT_FALSE(dock()->isHidden());
    preview->applicationActivity(true);
    preview->WBOptionsHideWhenInactiveClick();
    dock()->setFloating(false);
    preview->UpdateBrowserPanel();
    preview->applicationActivity(false);
    EXPECT_FALSE(dock()->isHidden());
    EXPECT_TRUE(preview->panel()->statusBar->isHidden());
}

// Quick Dock from the panel's Options menu: "Tab" puts the panel into the page of its mode, a
// side takes it back into its dock beside the editors, "Undock" makes it float; the checks say
// where it is.
TEST_F(BrowserPagesTest, QuickDockRowsMoveThePanelBetweenItsDockAndTheBrowserPages)
{
    switchOn(true);
    BrowserPanel &panel = *preview->panel();
    const auto checks = [&] {
        emit panel.quickDockMenu->aboutToShow();
        QString marked;
        for (QAction *item : panel.quickDockMenu->actions())
            if (item->isChecked())
                marked += item->objectName() + QLatin1Char(' ');
        return marked.trimmed();
    };

    panel.quickDockTab->trigger();
    EXPECT_EQ(current(), QStringLiteral("PreviewSheet"));
    EXPECT_EQ(pages->place(), BrowserPages::Place::PreviewPage);
    EXPECT_EQ(checks(), QStringLiteral("WBOptionsQuickDockTab"));

    panel.quickDockRight->trigger();
    EXPECT_EQ(pages->place(), BrowserPages::Place::Dock);
    EXPECT_EQ(current(), QStringLiteral("LMDEditorsSheet"));
    EXPECT_EQ(form->dockWidgetArea(dock()), Qt::RightDockWidgetArea);
    EXPECT_TRUE(dock()->isVisible());
    EXPECT_TRUE(dock()->isAncestorOf(&panel));
    EXPECT_EQ(checks(), QStringLiteral("WBOptionsQuickDockRight"));
    panel.quickDockBottom->trigger();
    EXPECT_EQ(form->dockWidgetArea(dock()), Qt::BottomDockWidgetArea);
    EXPECT_EQ(checks(), QStringLiteral("WBOptionsQuickDockBottom"));

    // In browse mode "Tab" is the Browser page; Undock from there floats the panel and the
    // editors come back.
    preview->WBOptionsBrowseClick();
    panel.quickDockTab->trigger();
    EXPECT_EQ(current(), QStringLiteral("BrowserSheet"));
    EXPECT_EQ(pages->place(), BrowserPages::Place::BrowserPage);
    panel.quickDockUndock->trigger();
    EXPECT_EQ(pages->place(), BrowserPages::Place::Dock);
    EXPECT_EQ(current(), QStringLiteral("LMDEditorsSheet"));
    EXPECT_TRUE(dock()->isFloating());
    EXPECT_TRUE(dock()->isVisible());
    EXPECT_EQ(checks(), QStringLiteral("WBOptionsQuickDockUndock"));
    EXPECT_TRUE(prg->interfaceSettings->Flags40 & kPanelOn);
}
