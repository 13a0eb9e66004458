/*
 * Decides where each bar may dock and how large a panel starts out there. dockAccepts holds the
 * rules, and both the default size and the allowed Qt areas are derived from it, so a changed rule
 * reaches them as well. Qt areas are coarser than sites, so siteOfArea leads from an area back to
 * the site used for sizing. The functions keep no state.
 */
#include "mainwindow/docksizing.h"

namespace {

constexpr int kSmallestEditorDock = 100;       // at 96 pixels per inch
constexpr int kEditorAreaForSmallest = 200;    // the editor area from which it applies

bool isPanel(DockBar bar)
{
    return bar != DockBar::EditorToolbar && bar != DockBar::LinksToolbar &&
           bar != DockBar::OtherToolbar;
}

// Multiplies before dividing, so the fraction is lost only at the end: 100 pixels become 125 at
// 120 dpi.
int scaled(int pixels, int dpi)
{
    return pixels * dpi / 96;
}

} // namespace

bool dockAccepts(DockSite site, DockBar bar)
{
    switch (site) {
    case DockSite::MenuBar:
        return bar != DockBar::WebBrowser;
    case DockSite::EditorToolbar:
        return bar == DockBar::EditorToolbar;
    case DockSite::EditorTopBottom:
        return bar != DockBar::Shell1 && bar != DockBar::Shell2;
    case DockSite::EditorLeftRight:
        return true;
    case DockSite::ResultsSides:
        return bar == DockBar::MessageWindow;
    case DockSite::BrowserPages:
        return bar == DockBar::WebBrowser;
    case DockSite::LinksToolbar:
        return bar == DockBar::LinksToolbar;
    }
    return false;
}

std::optional<int> defaultDockedSize(DockSite site, DockBar bar, int extent, int dpi)
{
    // A toolbar gets no size even at a site that accepts it.
    if (!isPanel(bar) || !dockAccepts(site, bar))
        return std::nullopt;
    // Computed from a float and truncated.
    auto share = [extent](double part) { return static_cast<int>(extent * part); };
    switch (site) {
    case DockSite::MenuBar:
        return share(0.25);
    case DockSite::EditorTopBottom: {
        double part = 0.25;
        if (bar == DockBar::WebBrowser)
            part = 0.5;
        else if (bar == DockBar::MessageWindow)
            part = 0.15;
        const int size = share(part);
        // The minimum holds only where the area has room for it. At 96 dpi an extent of 300 gives
        // a quarter of 75, raised to 100; an extent of 180 gives 45, which stays.
        if (size < scaled(kSmallestEditorDock, dpi) &&
            extent >= scaled(kEditorAreaForSmallest, dpi))
            return scaled(kSmallestEditorDock, dpi);
        return size;
    }
    case DockSite::EditorLeftRight:
        return share(bar == DockBar::WebBrowser ? 0.5 : 0.25);
    case DockSite::ResultsSides:
        return share(0.25);
    case DockSite::EditorToolbar:
    case DockSite::BrowserPages:
    case DockSite::LinksToolbar:
        break;
    }
    return std::nullopt;
}

Qt::DockWidgetAreas allowedDockAreas(DockBar bar)
{
    // Shell1 can reach the top through the menu bar's site but not the bottom, as neither site
    // there accepts it.
    Qt::DockWidgetAreas areas;
    if (dockAccepts(DockSite::MenuBar, bar) || dockAccepts(DockSite::EditorTopBottom, bar))
        areas |= Qt::TopDockWidgetArea;
    if (dockAccepts(DockSite::EditorTopBottom, bar) || dockAccepts(DockSite::ResultsSides, bar))
        areas |= Qt::BottomDockWidgetArea;
    if (dockAccepts(DockSite::EditorLeftRight, bar))
        areas |= Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea;
    return areas;
}

DockSite siteOfArea(Qt::DockWidgetArea area)
{
    // Every area but left and right yields the top and bottom editor site; the menu bar's site is
    // never the answer.
    return area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea
               ? DockSite::EditorLeftRight
               : DockSite::EditorTopBottom;
}
