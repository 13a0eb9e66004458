#include "resultsfixture.h"

#include "results/browserdocking.h"

#include <QDockWidget>
#include <QTest>

TEST(QuickDockPlace, SidesTakeNearlyHalfTheWidthTheBottomHalfWhatTheResultsLeave)
{
    struct Case
    {
        Qt::DockWidgetArea area;
        QSize client;
        int results;
        Qt::Orientation orientation;
        int size;
    };
    const Case cases[] = {
        {Qt::RightDockWidgetArea, {1000, 700}, 200, Qt::Horizontal, 450},
        {Qt::LeftDockWidgetArea, {1001, 700}, 200, Qt::Horizontal, 450}, // 450.45, dropped
        {Qt::BottomDockWidgetArea, {1000, 801}, 200, Qt::Vertical, 300}, // 300.5, dropped
        {Qt::BottomDockWidgetArea, {1000, 600}, 0, Qt::Vertical, 300},
    };
    for (const Case &c : cases) {
        const QuickDockPlace place = quickDockPlace(c.area, c.client, c.results);
        EXPECT_EQ(place.orientation, c.orientation) << c.client.width();
        EXPECT_EQ(place.size, c.size) << c.client.width() << "x" << c.client.height();
    }
}

// Quick Dock moves the browser panel to a side, grows it over the other panel there and queues
// its maximising once more; Undock makes it float.
TEST_F(ResultsWindowTest, QuickDockPlacesAndMaximisesTheBrowserPanel)
{
    form->resize(1000, 800);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    auto *browser = form->findChild<QDockWidget *>(QStringLiteral("WebBrowserPanelSPX"));
    auto *other = form->findChild<QDockWidget *>(QStringLiteral("OpenDockablePanelSPX"));
    ASSERT_NE(browser, nullptr);
    ASSERT_NE(other, nullptr);
    form->addDockWidget(Qt::RightDockWidgetArea, other);
    other->setFloating(false);
    other->show();

    BrowserDocking &docking = results->browserDocking();
    docking.QuickDock(Qt::RightDockWidgetArea);
    EXPECT_EQ(form->dockWidgetArea(browser), Qt::RightDockWidgetArea);
    EXPECT_FALSE(browser->isFloating());
    EXPECT_TRUE(browser->isVisible());
    const BrowserDocking::Checks right = docking.quickDockChecks();
    EXPECT_TRUE(right.right);
    EXPECT_FALSE(right.left || right.bottom || right.undock);
    bool maximiseQueued = false;
    for (StrStoreW queued; prg->runtime->takeQueuedCommand(queued);)
        maximiseQueued |= queued.view() == u"-MaximizeWebBrowserPanelSPX";
    EXPECT_TRUE(maximiseQueued);
    EXPECT_TRUE(QTest::qWaitFor([&] { return browser->height() > other->height(); }, 5000))
        << browser->height() << " against " << other->height();

    docking.QuickDockUndock();
    EXPECT_TRUE(browser->isFloating());
    EXPECT_TRUE(docking.quickDockChecks().undock);
    docking.MaximizeWebBrowserPanel(); // a floating panel is left as it is
    EXPECT_TRUE(browser->isFloating());
}
