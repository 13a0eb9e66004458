/*
 * Checks docking from the plain rules up to the live window. Which site accepts which panel,
 * default sizes, mouse button commands and splitter shares are tested as functions of their
 * arguments; saved layouts, view settings, splitter resizing and late panel content are tested on
 * real widgets. A saved layout is three registry values, the state, its version and the list of
 * panels, and a restore is refused unless all three fit the window. That store outlives a single
 * test, so the layout fixture empties it before and after each one.
 */
#include "mainwindowfixture.h"

#include "app/settings/interfaceclass.h"
#include "app/settings/settingsregistry.h"
#include "foundation/qvregistryexw.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/docksizing.h"
#include "mainwindow/mousebuttons.h"
#include "mainwindow/paneldock.h"
#include "mainwindow/splittershare.h"
#include "mainwindow/windowlayout.h"

#include <QAction>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QSplitter>
#include <QTest>
#include <QToolBar>

#include <limits>

namespace {

constexpr char16_t kInterfaceKey[] = u"Software\\Brindlecote\\Tessaline v4\\Editor\\Interface";

// Searches the window's whole object tree by object name and gives null when no dock has that
// name, so the names used here have to match those the window sets.
QDockWidget *dock(TVYXQEForm &form, const char *name)
{
    return form.findChild<QDockWidget *>(QString::fromLatin1(name));
}

// Writes the three values directly, so that a test can combine a good state with a wrong version
// or panel list. The ASSERT leaves only this helper; the calling test runs on.
void writeLayoutValues(const std::u16string &state, int version, const std::u16string &panels)
{
    QvRegistryExW &registry = sharedRegistry();
    ASSERT_TRUE(registry.openKey(kInterfaceKey, true));
    EXPECT_TRUE(registry.writeString(u"QtLayoutState", state));
    EXPECT_TRUE(registry.writeInt(u"QtLayoutVersion", version));
    EXPECT_TRUE(registry.writeString(u"QtLayoutPanels", panels));
    EXPECT_TRUE(registry.close());
}

// A registry object of its own: it also runs before the program root exists.
void forgetLayout()
{
    QvRegistryExW registry(false);
    if (registry.openKey(kInterfaceKey, true)) {
        // The results are ignored because a value that is not there, as before the first save, is
        // already the wanted outcome.
        for (const char16_t *name : {u"QtLayoutState", u"QtLayoutVersion", u"QtLayoutPanels"})
            registry.deleteValue(name);
        registry.close();
    }
}

class DockLayoutTest : public MainWindowTest
{
protected:
    // The settings file lives as long as the test program: an earlier test's exit stores its
    // layout there, and the window's first activation would bring that one back.
    void SetUp() override
    {
        // Has to come before the base class's SetUp, so that nothing started there can find an
        // earlier layout.
        forgetLayout();
        MainWindowTest::SetUp();
    }
    void TearDown() override
    {
        forgetLayout();
        MainWindowTest::TearDown();
    }
};

} // namespace

TEST(DockSizing, PanelsDockWhereTheirSitesAcceptThem)
{
    EXPECT_FALSE(dockAccepts(DockSite::MenuBar, DockBar::WebBrowser));
    for (DockSite site : {DockSite::BrowserPages, DockSite::EditorTopBottom,
                          DockSite::EditorLeftRight})
        EXPECT_TRUE(dockAccepts(site, DockBar::WebBrowser)) << int(site);
    // The shells are refused here, and below they lack only the bottom area; the two checks have
    // to change together.
    EXPECT_FALSE(dockAccepts(DockSite::EditorTopBottom, DockBar::Shell1));
    EXPECT_FALSE(dockAccepts(DockSite::ResultsSides, DockBar::Structure));
    EXPECT_TRUE(dockAccepts(DockSite::ResultsSides, DockBar::MessageWindow));
    EXPECT_TRUE(dockAccepts(DockSite::EditorToolbar, DockBar::EditorToolbar));
    EXPECT_FALSE(dockAccepts(DockSite::EditorToolbar, DockBar::OtherToolbar));
    EXPECT_FALSE(dockAccepts(DockSite::BrowserPages, DockBar::OpenDocuments));
    // The window's areas: the shells never go below the editors.
    EXPECT_EQ(allowedDockAreas(DockBar::Shell1),
              Qt::TopDockWidgetArea | Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    EXPECT_EQ(allowedDockAreas(DockBar::WebBrowser), Qt::AllDockWidgetAreas);
    EXPECT_EQ(allowedDockAreas(DockBar::MessageWindow), Qt::AllDockWidgetAreas);
}

TEST(DockSizing, DefaultSizesFollowTheArea)
{
    const struct
    {
        DockSite site;
        DockBar bar;
        // The space to be divided, in pixels. The share depends on the panel: of 1000 the messages
        // get 15 percent, 150, while of 600 the browser gets half, 300, and Open Documents a
        // quarter, 150.
        int extent;
        // Scales the floor and its threshold, not the share: at 192 both double, so an area of 400
        // lifts 100 to 200, while 399 is below the threshold and keeps 99.75 cut to 99.
        int dpi;
        // Empty means that there is no default size, which is not the same as a refusal:
        // BrowserPages accepts the browser and still gives none.
        std::optional<int> size;
    } cases[] = {
        // 45 is raised to 100 as the area is at least 200 high; 22.5 is truncated.
        {DockSite::EditorTopBottom, DockBar::MessageWindow, 300, 96, 100},
        {DockSite::EditorTopBottom, DockBar::MessageWindow, 150, 96, 22},
        {DockSite::EditorTopBottom, DockBar::MessageWindow, 1000, 96, 150},
        {DockSite::EditorTopBottom, DockBar::WebBrowser, 600, 96, 300},
        {DockSite::EditorTopBottom, DockBar::OpenDocuments, 600, 96, 150},
        // Scaled: at 192 pixels per inch the floor is 200 from an area of 400.
        {DockSite::EditorTopBottom, DockBar::Structure, 400, 192, 200},
        {DockSite::EditorTopBottom, DockBar::Structure, 399, 192, 99},
        {DockSite::EditorLeftRight, DockBar::WebBrowser, 801, 96, 400},
        {DockSite::EditorLeftRight, DockBar::Shell1, 801, 96, 200},
        {DockSite::MenuBar, DockBar::Structure, 702, 96, 175},
        {DockSite::ResultsSides, DockBar::MessageWindow, 1000, 96, 250},
        {DockSite::BrowserPages, DockBar::WebBrowser, 1000, 96, std::nullopt},
        {DockSite::MenuBar, DockBar::OtherToolbar, 1000, 96, std::nullopt},
        {DockSite::MenuBar, DockBar::WebBrowser, 1000, 96, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.site) << " " << int(c.bar) << " " << c.extent);
        EXPECT_EQ(defaultDockedSize(c.site, c.bar, c.extent, c.dpi), c.size);
    }
}

TEST(MouseButtons, TheButtonsActByFocus)
{
    using C = MouseButtonCommand;
    // Sets both shells' trees alike, and the browser as made and shown together; a state where
    // these differ has to be filled in by hand, as at the end of this test.
    auto command = [](FocusArea area, bool back, bool ctrl, bool tree, bool browser) {
        MouseButtonFacts facts;
        facts.area = area;
        facts.back = back;
        facts.ctrl = ctrl;
        facts.shellTreeMade[0] = facts.shellTreeMade[1] = tree;
        facts.browserMade = facts.browserShown = browser;
        return mouseButtonCommand(facts);
    };
    // The directions differ on purpose of the command: plain back goes to the next message, but
    // Ctrl with back goes to the previous document. Turning one pair round to match the other
    // breaks these checks.
    EXPECT_EQ(command(FocusArea::Editors, true, false, false, true), C::NextMessage);
    EXPECT_EQ(command(FocusArea::Editors, false, false, false, true), C::PreviousMessage);
    EXPECT_EQ(command(FocusArea::Editors, true, true, false, true), C::PreviousDocument);
    EXPECT_EQ(command(FocusArea::Editors, false, true, false, true), C::NextDocument);
    EXPECT_EQ(command(FocusArea::Shell1, true, false, true, true), C::Shell1FolderUp);
    EXPECT_EQ(command(FocusArea::Shell2, true, false, true, false), C::Shell2FolderUp);
    // Forward in a shell, or a shell without its tree, falls through to the browser.
    EXPECT_EQ(command(FocusArea::Shell1, false, false, true, true), C::BrowserForward);
    EXPECT_EQ(command(FocusArea::Shell2, true, false, false, true), C::BrowserBack);
    // Ctrl matters in the editors; with the focus elsewhere, back with Ctrl is still the browser's
    // back.
    EXPECT_EQ(command(FocusArea::Other, true, true, false, true), C::BrowserBack);
    EXPECT_EQ(command(FocusArea::Other, false, false, false, false), C::None);
    MouseButtonFacts hidden;
    hidden.browserMade = true; // but switched off
    EXPECT_EQ(mouseButtonCommand(hidden), C::None);
}

TEST_F(DockLayoutTest, TheLayoutComesBackInTheNextWindow)
{
    // Both windows get the same size, as the panel heights compared at the end depend on the room
    // there is.
    form->resize(1000, 700);
    form->show();
    QDockWidget *open = dock(*form, "OpenDockablePanelSPX");
    form->addDockWidget(Qt::TopDockWidgetArea, open);
    open->show();
    QToolBar *fileBar = form->commands().toolbar(ToolbarId::File);
    form->addToolBar(Qt::LeftToolBarArea, fileBar);
    form->resizeDocks({form->resultsPanel()}, {260}, Qt::Vertical);
    // Lets the pending layout events run, so that the height read next is the one really given. It
    // is measured because resizeDocks treats 260 as a wish that size limits may change.
    QTest::qWait(0);
    const int resultsHeight = form->resultsPanel()->height();
    form->SaveToolbarLayout(1);
    // The height of the results panel is also kept as a setting of its own, beside the saved
    // state.
    EXPECT_EQ(prg->interfaceSettings->HorzSplit1Position, resultsHeight);
    // The first window is gone before the second is made, so the second can get the layout only
    // from what was stored.
    form.reset();

    form = std::make_unique<TVYXQEForm>(editor);
    CloseSplashWindow();
    form->resize(1000, 700);
    form->show();
    EXPECT_EQ(form->dockWidgetArea(dock(*form, "OpenDockablePanelSPX")), Qt::TopDockWidgetArea);
    // The toolbar is asked for again because fileBar belonged to the window that was destroyed.
    EXPECT_EQ(form->toolBarArea(form->commands().toolbar(ToolbarId::File)), Qt::LeftToolBarArea);
    EXPECT_EQ(form->resultsPanel()->height(), resultsHeight);
}

TEST_F(DockLayoutTest, ABadStoredLayoutGivesTheDefaultOneSilently)
{
    // The panel names separated by commas, in alphabetical order. The last check of this test
    // shows that this exact list is accepted, and one name more is enough for a refusal.
    const std::u16string panels =
        u"MessagePanelSPX,OpenDockablePanelSPX,ResultsPanel,Shell1DockablePanelSPX,"
        u"Shell2DockablePanelSPX,StructureDockablePanelSPX,WebBrowserPanelSPX";
    // A good state taken from a window whose Open Documents panel stands at the top.
    form->addDockWidget(Qt::TopDockWidgetArea, dock(*form, "OpenDockablePanelSPX"));
    const std::u16string good =
        QString::fromLatin1(form->saveState(WindowLayoutStore::kVersion).toBase64())
            .toStdU16String();
    // Moves the panel away from where the good state has it. A refused restore that still touched
    // the window would bring it back to the top and be noticed.
    form->addDockWidget(Qt::RightDockWidgetArea, dock(*form, "OpenDockablePanelSPX"));
    const struct
    {
        const char *what;
        std::u16string state;
        int version;
        std::u16string panels;
    } cases[] = {
        {"garbage", u"bm90IGEgbGF5b3V0", WindowLayoutStore::kVersion, panels},
        {"not base64", u"*** ###", WindowLayoutStore::kVersion, panels},
        {"another version", good, WindowLayoutStore::kVersion + 1, panels},
        {"a panel that is gone", good, WindowLayoutStore::kVersion, panels + u",GonePanelSPX"},
        {"empty", u"", WindowLayoutStore::kVersion, panels},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writeLayoutValues(c.state, c.version, c.panels);
        EXPECT_FALSE(WindowLayoutStore::restore(*form, sharedRegistry()));
        EXPECT_EQ(form->dockWidgetArea(dock(*form, "OpenDockablePanelSPX")),
                  Qt::RightDockWidgetArea);
    }
    // The same values with nothing spoiled have to work; otherwise the refusals above could all
    // come from a bad state or list and would prove nothing.
    writeLayoutValues(good, WindowLayoutStore::kVersion, panels);
    EXPECT_TRUE(WindowLayoutStore::restore(*form, sharedRegistry()));
    EXPECT_EQ(form->dockWidgetArea(dock(*form, "OpenDockablePanelSPX")), Qt::TopDockWidgetArea);
}

TEST_F(DockLayoutTest, AClosedPanelWritesItsSettingBackAndTheWindowsMenuShowsIt)
{
    form->show();
    prg->interfaceSettings->Flags3 |= InterfaceFlags3::kStructurePanel;
    // The flag alone moves nothing; ApplyViewOptions carries it over to the panel.
    form->ApplyViewOptions(0);
    QDockWidget *structure = dock(*form, "StructureDockablePanelSPX");
    ASSERT_TRUE(structure->isVisible());
    // The settings hide panels without writing anything back.
    prg->interfaceSettings->Flags3 &= ~InterfaceFlags3::kStructurePanel;
    form->ApplyViewOptions(0);
    EXPECT_FALSE(structure->isVisible());
    prg->interfaceSettings->Flags3 |= InterfaceFlags3::kStructurePanel;
    form->ApplyViewOptions(0);
    ASSERT_TRUE(structure->isVisible());
    // Closing goes the other way: the panel clears its flag, so the next ApplyViewOptions does not
    // bring it back.
    structure->close();
    EXPECT_FALSE(prg->interfaceSettings->Flags3 & InterfaceFlags3::kStructurePanel);
    // Runs whatever the close has posted, to see that none of it shows the panel again.
    QTest::qWait(0);
    EXPECT_FALSE(structure->isVisible());

    form->commands().action(ActionId::ViewStructure)->trigger();
    EXPECT_TRUE(prg->interfaceSettings->Flags3 & InterfaceFlags3::kStructurePanel);
    EXPECT_TRUE(structure->isVisible());
    form->commands().action(ActionId::ViewOpenDocuments)->trigger();
    EXPECT_TRUE(dock(*form, "OpenDockablePanelSPX")->isVisible());
    // Emitting the signal runs the window's preparation of the menu without opening a popup, which
    // would wait for the user.
    emit form->commands().menu(MenuId::ViewWindows)->aboutToShow();
    EXPECT_TRUE(form->commands().action(ActionId::ViewStructure)->isChecked());
    EXPECT_TRUE(form->commands().action(ActionId::ViewOpenDocuments)->isChecked());
}

TEST(SplitterShare, TheFirstPaneTakesItsShare)
{
    EXPECT_EQ(firstPaneWidth(0.4f, 1000, 5), 400);
    // 0.999 of 1000 would be 999, but the handle takes 5, so the pane stops at 995.
    EXPECT_EQ(firstPaneWidth(0.999f, 1000, 5), 995) << "the handle keeps its room";
    EXPECT_EQ(firstPaneWidth(-1.0f, 1000, 5), 0);
    // NaN compares false with everything, so ordinary range checks can let it through, and
    // converting it to int is undefined.
    EXPECT_EQ(firstPaneWidth(std::numeric_limits<float>::quiet_NaN(), 1000, 5), 0);
    EXPECT_EQ(firstPaneWidth(0.5f, 0, 5), 0);
}

TEST_F(MainWindowTest, TheScratchSplitterKeepsItsShareAsTheTabResizes)
{
    auto *splitter = new QSplitter(Qt::Horizontal, form.get());
    // The test never hands the splitter to the window, which has to find it among its children;
    // the name is part of the setup.
    splitter->setObjectName(QStringLiteral("ScratchSplitter"));
    splitter->addWidget(new QWidget);
    splitter->addWidget(new QWidget);
    // Has to be set before FormShow: the first resize to 800 then gives 0.25 * 800 = 200.
    prg->interfaceSettings->ScratchPadSplitPosition = 0.25f;
    form->show();
    form->FormShow();
    form->FormShow(); // once per splitter
    EXPECT_EQ(splitter->findChildren<SplitterShare *>().size(), 1);
    splitter->resize(800, 100);
    // Delivers the posted events, so that the share is applied before the sizes are read.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(splitter->sizes().value(0), 200);
    // The user moves the handle: the share follows.
    splitter->setSizes({400, 400 - splitter->handleWidth()});
    // QSplitter emits this signal when the handle is dragged, not from setSizes, so the test emits
    // it. 400 of 800 makes the share 0.5, and a width of 600 then gives 300.
    emit splitter->splitterMoved(400, 1);
    EXPECT_FLOAT_EQ(prg->interfaceSettings->ScratchPadSplitPosition, 0.5f);
    splitter->resize(600, 100);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(splitter->sizes().value(0), 300);
}

// A panel's content waiting for its first show is there before the panel shows (and so before
// anything lays it out), made once; a panel never shown never makes it.
TEST(PanelDock, MakesItsContentOnceJustBeforeItFirstShows)
{
    QMainWindow window;
    auto *panel = new PanelDock(QStringLiteral("Panel"), &window);
    window.addDockWidget(Qt::RightDockWidgetArea, panel);
    // Hidden before the window shows, as a dock that is not hidden would appear along with it and
    // make its content too early.
    panel->hide();
    int made = 0;
    bool hiddenWhileMade = false;
    panel->setContentMaker([&] {
        ++made;
        // isHidden tells the panel's own state, so true here means that the maker ran before the
        // show took effect.
        hiddenWhileMade = panel->isHidden();
        panel->setWidget(new QWidget(panel));
    });
    window.show();
    EXPECT_EQ(made, 0);
    panel->show();
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(hiddenWhileMade);
    panel->hide();
    panel->show();
    // Asking directly once the content is there must not make it again.
    panel->makeContent();
    EXPECT_EQ(made, 1);

    auto *never = new PanelDock(QStringLiteral("Never"), &window);
    never->hide();
    never->setContentMaker([&] { ++made; });
    // A null maker withdraws the waiting one, so the show below makes nothing and the count stays
    // at 1.
    never->setContentMaker(nullptr);
    never->show();
    EXPECT_EQ(made, 1) << "a maker taken back";
}
