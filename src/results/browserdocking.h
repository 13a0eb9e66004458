#pragma once

#include <QSize>
#include <QtCore/qnamespace.h>

class QDockWidget;
class TVYXQEForm;

// Where Quick Dock puts the web browser panel and the size it takes there: a width for the
// sides (0.45 of the window's client width), a height at the bottom (half of the client height
// left over by the results pane), fractions dropped.
struct QuickDockPlace
{
    Qt::Orientation orientation = Qt::Horizontal; // of the size given to resizeDocks
    int size = 0;
};
QuickDockPlace quickDockPlace(Qt::DockWidgetArea area, QSize client, int resultsHeight);

// Quick Dock of the web browser panel and its maximising: the panel docked beside or below the
// editors at its default share, or floating, and grown over the other panels of its area.
class BrowserDocking
{
public:
    explicit BrowserDocking(TVYXQEForm &form);

    // Right, left or bottom; the panel is maximised there, and once more after the layout
    // settled (the queued "-MaximizeWebBrowserPanelSPX").
    void QuickDock(Qt::DockWidgetArea area);
    void QuickDockUndock();
    // The Quick Dock submenu's check marks.
    struct Checks
    {
        bool bottom = false;
        bool left = false;
        bool right = false;
        bool undock = false;
    };
    Checks quickDockChecks() const;
    // The docked panel takes its area's whole length from the other panels there.
    void MaximizeWebBrowserPanel();

private:
    QDockWidget *panel() const;

    TVYXQEForm &m_form;
};
