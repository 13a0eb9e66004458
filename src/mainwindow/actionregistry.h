#pragma once

#include "mainwindow/actionid.h"
#include "mainwindow/menutables.h"

#include <QKeySequence>
#include <QList>
#include <QPointer>

#include <array>
#include <functional>
#include <vector>

class CommandRouter;
class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;
class QObject;
class QToolBar;

// The window's actions, menus and toolbars, made from the tables. Every action is also an
// action of the window, so its key works wherever the focus is in the window, hidden items
// included; triggering one runs its command through the router. A menu gets its items from
// its table when it first opens or is first asked for through menu() or dynamicSlot(), and a
// submenu is made when the menu holding it gets its items: most menus of a run are never
// opened, and the keys need only the actions.
class ActionRegistry
{
public:
    // Where a builder puts the items of a dynamic slot: into menu, before the marker.
    struct SlotPlace
    {
        QMenu *menu = nullptr;
        QAction *before = nullptr; // an invisible marker
    };

    // Everything is owned by window; the router outlives the registry's actions.
    ActionRegistry(QMainWindow &window, const CommandRouter &router);
    ActionRegistry(const ActionRegistry &) = delete;
    ActionRegistry &operator=(const ActionRegistry &) = delete;

    QAction *action(ActionId id) const;
    // The menu with its items.
    QMenu *menu(MenuId id) const;
    // The menu, its items perhaps not made yet: for its signals, or to show it (it makes them
    // as it opens, before any other aboutToShow handler runs).
    QMenu *menuObject(MenuId id) const;
    // Runs handler, context being the receiver, each time the menu is about to show (its items
    // made) or to hide, in the order the handlers were given. The menu is not made for it: the
    // connections wait until something makes the menu.
    void onAboutToShow(MenuId id, QObject *context, std::function<void()> handler) const;
    void onAboutToHide(MenuId id, QObject *context, std::function<void()> handler) const;
    QToolBar *toolbar(ToolbarId id) const;
    // The menu bar, inside the toolbar that carries it (menuBarToolbar).
    QMenuBar *menuBar() const { return m_menuBar; }
    QToolBar *menuBarToolbar() const { return m_menuBarToolbar; }
    SlotPlace dynamicSlot(DynamicSlot slot) const;

    // Enables the commands that have a handler and disables the others.
    void enableRoutedActions();
    // The keys of every action.
    QList<QKeySequence> windowKeys() const;

private:
    enum class MenuSignal { AboutToShow, AboutToHide };
    struct MenuHandler
    {
        MenuSignal signal;
        QPointer<QObject> context;
        std::function<void()> handler;
    };

    void makeActions(QMainWindow &window, const CommandRouter &router);
    QMenu *makeMenu(MenuId id) const;
    // Puts the table's items into the menu, once.
    void fillMenu(MenuId id) const;
    void connectMenu(QMenu *menu, const MenuHandler &handler) const;
    void addMenuHandler(MenuId id, MenuHandler handler) const;
    void makeMenuBar(QMainWindow &window);
    void makeToolbars(QMainWindow &window);

    QMainWindow &m_window;
    const CommandRouter &m_router;
    std::array<QAction *, kActionCount> m_actions{};               // owned by the window
    // Owned by the window; each made when first asked for (the menu bar's, the toolbars'
    // drop-downs and the menus whose signals are connected at start), null until then.
    mutable std::array<QMenu *, kMenuCount> m_menus{};
    std::array<QToolBar *, size_t(ToolbarId::Count)> m_toolbars{}; // owned by the window
    mutable std::array<bool, kMenuCount> m_filled{};
    // Handlers of menus not made yet, connected as the menu is made.
    mutable std::array<std::vector<MenuHandler>, kMenuCount> m_waitingHandlers{};
    mutable std::array<SlotPlace, size_t(DynamicSlot::Count)> m_slots{};
    QMenuBar *m_menuBar = nullptr;        // owned by m_menuBarToolbar
    QToolBar *m_menuBarToolbar = nullptr; // owned by the window
};
