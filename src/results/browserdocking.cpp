/*
 * Docks the web browser panel at a computed size, floats it, or stretches it over the other panels
 * of its area. The panel is looked up by object name on each call, so every method copes with
 * there being none. QuickDock takes its size from quickDockPlace, then maximises along the area's
 * other direction.
 */
#include "results/browserdocking.h"

#include "app/prgclass.h"
#include "app/volatileclass.h"
#include "mainwindow/tvyxqeform.h"

#include <QDockWidget>

#include <cmath>

namespace {

constexpr double kSideShare = 0.45;
constexpr double kBottomShare = 0.5;

} // namespace

QuickDockPlace quickDockPlace(Qt::DockWidgetArea area, QSize client, int resultsHeight)
{
    // For a client of 1001 by 901 with results 200 high, the bottom gives 0.5 * 701 = 350.5, so
    // 350 high; a side gives 0.45 * 1001 = 450.45, so 450 wide.
    if (area == Qt::BottomDockWidgetArea || area == Qt::TopDockWidgetArea)
        return {Qt::Vertical, int(std::floor(kBottomShare * (client.height() - resultsHeight)))};
    return {Qt::Horizontal, int(std::floor(kSideShare * client.width()))};
}

BrowserDocking::BrowserDocking(TVYXQEForm &form) : m_form(form) {}

QDockWidget *BrowserDocking::panel() const
{
    return m_form.findChild<QDockWidget *>(QStringLiteral("WebBrowserPanelSPX"),
                                           Qt::FindDirectChildrenOnly);
}

void BrowserDocking::QuickDock(Qt::DockWidgetArea area)
{
    QDockWidget *browser = panel();
    if (browser == nullptr || !isProgramRunning())
        return;
    QDockWidget *results = m_form.resultsPanel();
    // A hidden or missing results pane takes no height, so the bottom share is then half the whole
    // window.
    const int resultsHeight = results != nullptr && results->isVisible() ? results->height() : 0;
    const QuickDockPlace place = quickDockPlace(area, m_form.size(), resultsHeight);
    // Docked and shown before the resize, since resizeDocks shares out space among panels already
    // in the layout.
    browser->setFloating(false);
    m_form.addDockWidget(area, browser);
    browser->show();
    m_form.resizeDocks({browser}, {place.size}, place.orientation);
    MaximizeWebBrowserPanel();
    prg->runtime->postCommand(u"-MaximizeWebBrowserPanelSPX", volatileclass::kCommandAppend);
}

void BrowserDocking::QuickDockUndock()
{
    if (QDockWidget *browser = panel(); browser != nullptr && isProgramRunning())
        browser->setFloating(true);
}

BrowserDocking::Checks BrowserDocking::quickDockChecks() const
{
    Checks checks;
    QDockWidget *browser = panel();
    if (browser == nullptr)
        return checks;
    checks.undock = browser->isFloating();
    // A floating panel checks undock alone; one docked at the top checks nothing.
    if (!checks.undock) {
        const Qt::DockWidgetArea area = m_form.dockWidgetArea(browser);
        checks.bottom = area == Qt::BottomDockWidgetArea;
        checks.left = area == Qt::LeftDockWidgetArea;
        checks.right = area == Qt::RightDockWidgetArea;
    }
    return checks;
}

void BrowserDocking::MaximizeWebBrowserPanel()
{
    QDockWidget *browser = panel();
    if (browser == nullptr || browser->isFloating() || !browser->isVisible())
        return;
    const Qt::DockWidgetArea area = m_form.dockWidgetArea(browser);
    // The browser goes first so that its size, also first, lines up with it: with two other panels
    // at a side of a window 900 high, the sizes are 900, 0, 0.
    QList<QDockWidget *> docks{browser};
    QList<int> sizes;
    for (QDockWidget *other : m_form.findChildren<QDockWidget *>(Qt::FindDirectChildrenOnly))
        if (other != browser && other->isVisible() && !other->isFloating() &&
            m_form.dockWidgetArea(other) == area)
            docks << other;
    // Across the area: the sides stack their panels top to bottom, the bottom left to right.
    const bool side = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
    const int length = side ? m_form.height() : m_form.width();
    sizes << length;
    for (qsizetype i = 1; i < docks.size(); ++i)
        sizes << 0; // each keeps its minimum
    // Where panels are tabbed together, this brings the browser's tab to the front.
    browser->raise();
    m_form.resizeDocks(docks, sizes, side ? Qt::Vertical : Qt::Horizontal);
}
