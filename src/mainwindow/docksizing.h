#pragma once

#include <QtCore/qnamespace.h>

#include <cstdint>
#include <optional>

// The bars and panels that can be docked.
enum class DockBar : uint8_t {
    Shell1,
    Shell2,
    OpenDocuments,
    Structure,
    MessageWindow,
    WebBrowser,
    EditorToolbar,
    LinksToolbar,
    OtherToolbar, // the menu bar, the Main, File and inserter toolbars
};

// The places a bar may dock.
enum class DockSite : uint8_t {
    MenuBar,       // the top of the window
    EditorToolbar, // the editor toolbar's own row
    EditorTopBottom,
    EditorLeftRight,
    ResultsSides,
    BrowserPages, // the Browser and Preview pages
    LinksToolbar,
};

bool dockAccepts(DockSite site, DockBar bar);
// The size a dockable panel gets as it docks: a height for the top and bottom sites, a
// width for the sides. extent is the client height (or width) of what the site divides: the
// window for the menu bar's site, the editors-and-browser area for the editor sites, the
// results pane for its sides. None for a site that sets none, or a bar that is no panel.
std::optional<int> defaultDockedSize(DockSite site, DockBar bar, int extent, int dpi);

// The window has one area on each side: the top area holds the menu bar's site and the top
// editor site, the bottom area the bottom editor site and the results' sides, the left and
// right areas the editor sides. A panel may go to an area when one of its sites accepts it.
Qt::DockWidgetAreas allowedDockAreas(DockBar bar);
// The site whose default size a panel docked in the area takes.
DockSite siteOfArea(Qt::DockWidgetArea area);
