#pragma once

#include "app/services/serviceregistration.h"

#include <memory>
#include <string_view>

class InserterMenuNode;
class inserterclass;

// One inserter's menu bar as the main window shows it: a dockable toolbar of menus. The
// inserter owns it; deleting it removes the bar from the window.
class InserterToolbar
{
public:
    virtual ~InserterToolbar() = default;

    // Replaces the bar's menus by the menus below menuBar.
    virtual void setMenus(std::unique_ptr<InserterMenuNode> menuBar) = 0;
    virtual void show() = 0;
    // Hides the bar; unlike a close by the user this leaves the inserter switched on.
    virtual void hide() = 0;
    // The bar's caption; the window shows an item's hint there while it is pointed at.
    virtual void setCaption(std::u16string_view caption) = 0;
};

// The window that holds the inserters' menu bars; it registers itself while it exists.
// Without one no menu bar can be built.
class InserterBarHost
{
public:
    virtual ~InserterBarHost() = default;

    // A new, hidden menu bar for the inserter, docked in the window; null when it cannot be made.
    virtual std::unique_ptr<InserterToolbar> createToolbar(inserterclass &inserter) = 0;
    // Bracket the building of a menu bar, so the window lays out its docks once.
    virtual void beginDockUpdate() = 0;
    virtual void endDockUpdate() = 0;
    // The busy cursor; calls pair and may nest.
    virtual void setBusy(bool busy) = 0;
};

inline InserterBarHost *inserterBarHost()
{
    return ServiceRegistration<InserterBarHost>::get();
}
