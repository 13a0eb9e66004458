/*
 * Turns the action, menu and toolbar tables into Qt objects and looks them up by id. The
 * constructor makes the actions, the menu bar and the toolbars; menus are made empty through
 * menuObject() and get their items through fillMenu(), either as they open or when menu() or
 * dynamicSlot() asks. The menu arrays are mutable so that these const lookups can do the late
 * work. A trigger goes from the QAction to router.run() with the row's id.
 */
#include "mainwindow/actionregistry.h"

#include "app/qstringadapter.h"
#include "app/windows/icontheme.h"
#include "mainwindow/actiontable.h"
#include "mainwindow/commandrouter.h"
#include "mainwindow/keytext.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <utility>

// The actions come first because the toolbars take them from m_actions; the menu bar's toolbar is
// added to the top area before the others.
ActionRegistry::ActionRegistry(QMainWindow &window, const CommandRouter &router)
    : m_window(window), m_router(router)
{
    makeActions(window, router);
    makeMenuBar(window);
    makeToolbars(window);
}

void ActionRegistry::makeActions(QMainWindow &window, const CommandRouter &router)
{
    for (const ActionRow &row : actionTable()) {
        auto *action = new QAction(toQString(row.caption), &window);
        action->setObjectName(QString::fromLatin1(row.objectName));
        const QString hint = toQString(actionHintText(row));
        action->setStatusTip(hint);
        action->setToolTip(hint);
        if (row.shortcut != nullptr)
            action->setShortcut(keySequenceFromText(row.shortcut));
        action->setShortcutContext(Qt::WindowShortcut);
        if (row.icon != nullptr)
            action->setIcon(lazyThemeIcon(QString::fromLatin1(row.icon)));
        action->setCheckable(row.flags & ActionRow::kCheckable);
        if (row.flags & ActionRow::kDisabled)
            action->setEnabled(false);
        // The id is copied, but the router is held by reference and must outlive the action, which
        // is the connection's context.
        QObject::connect(action, &QAction::triggered, action,
                         [&router, id = row.id] { router.run(id); });
        window.addAction(action);
        m_actions[size_t(actionIndex(row.id))] = action;
    }
}

QMenu *ActionRegistry::makeMenu(MenuId id) const
{
    const MenuRow *row = findMenu(id);
    auto *menu = new QMenu(toQString(row->caption), &m_window);
    menu->setObjectName(QString::fromLatin1(row->objectName) + QStringLiteral("Menu"));
    menu->menuAction()->setObjectName(QString::fromLatin1(row->objectName));
    // First of the menu's connections: its items are there for every other handler.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this, id] { fillMenu(id); });
    // Taking the list out leaves it empty, and connecting it here puts the waiting handlers behind
    // fillMenu(), in the order they came.
    for (const MenuHandler &handler : std::exchange(m_waitingHandlers[size_t(id)], {}))
        connectMenu(menu, handler);
    return menu;
}

void ActionRegistry::connectMenu(QMenu *menu, const MenuHandler &handler) const
{
    // The context may have been destroyed while the handler waited; the QPointer is then null and
    // the handler is dropped.
    if (handler.context == nullptr)
        return;
    if (handler.signal == MenuSignal::AboutToShow)
        QObject::connect(menu, &QMenu::aboutToShow, handler.context, handler.handler);
    else
        QObject::connect(menu, &QMenu::aboutToHide, handler.context, handler.handler);
}

void ActionRegistry::addMenuHandler(MenuId id, MenuHandler handler) const
{
    if (id == MenuId::MenuBar || size_t(id) >= m_menus.size())
        return;
    if (QMenu *menu = m_menus[size_t(id)])
        connectMenu(menu, handler);
    else
        m_waitingHandlers[size_t(id)].push_back(std::move(handler));
}

void ActionRegistry::onAboutToShow(MenuId id, QObject *context, std::function<void()> handler) const
{
    addMenuHandler(id, {MenuSignal::AboutToShow, context, std::move(handler)});
}

void ActionRegistry::onAboutToHide(MenuId id, QObject *context, std::function<void()> handler) const
{
    addMenuHandler(id, {MenuSignal::AboutToHide, context, std::move(handler)});
}

void ActionRegistry::fillMenu(MenuId id) const
{
    if (id == MenuId::MenuBar || size_t(id) >= m_menus.size() || m_filled[size_t(id)])
        return;
    // Set before the items are made, so a second call returns at once and can't add them twice.
    m_filled[size_t(id)] = true;
    QMenu *menu = menuObject(id);
    for (const MenuEntry &entry : findMenu(id)->entries) {
        switch (entry.kind) {
        case MenuEntry::Kind::Action:
            // Hidden items live on the window only: an invisible action has no key.
            if (!(findAction(entry.action)->flags & ActionRow::kHidden))
                menu->addAction(action(entry.action));
            break;
        case MenuEntry::Kind::Separator:
            menu->addSeparator();
            break;
        case MenuEntry::Kind::Submenu:
        case MenuEntry::Kind::Linked:
            // This asks menuObject() and not menu(), so the submenu stays empty until it opens
            // itself. A linked menu is the same cached QMenu shown in one more place.
            menu->addMenu(menuObject(entry.menu));
            break;
        case MenuEntry::Kind::Dynamic: {
            // The hidden separator holds the slot's position: items inserted before it stay ahead
            // of the entries that follow in the table.
            QAction *marker = menu->addSeparator();
            marker->setVisible(false);
            m_slots[size_t(entry.slot)] = {menu, marker};
            break;
        }
        }
    }
}

void ActionRegistry::makeMenuBar(QMainWindow &window)
{
    m_menuBarToolbar = new QToolBar(QStringLiteral("Editor Main Menu"), &window);
    m_menuBarToolbar->setObjectName(QStringLiteral("EditorMainMenuSPX"));
    m_menuBar = new QMenuBar(m_menuBarToolbar);
    // A native menu bar would leave the window on some platforms, and its toolbar would have
    // nothing to show.
    m_menuBar->setNativeMenuBar(false);
    for (const MenuEntry &entry : findMenu(MenuId::MenuBar)->entries)
        m_menuBar->addMenu(menuObject(entry.menu));
    m_menuBarToolbar->addWidget(m_menuBar);
    window.addToolBar(Qt::TopToolBarArea, m_menuBarToolbar);
}

void ActionRegistry::makeToolbars(QMainWindow &window)
{
    for (const ToolbarRow &row : toolbarTable()) {
        auto *toolbar = new QToolBar(toQString(row.title), &window);
        toolbar->setObjectName(QString::fromLatin1(row.objectName));
        if (row.newRow)
            window.addToolBarBreak(Qt::TopToolBarArea);
        window.addToolBar(Qt::TopToolBarArea, toolbar);
        for (const ToolbarEntry &entry : row.entries) {
            // ActionId::Count stands for a separator here, and MenuId::Count below for a button
            // without a drop-down.
            if (entry.action == ActionId::Count) {
                toolbar->addSeparator();
                continue;
            }
            QAction *button = action(entry.action);
            toolbar->addAction(button);
            if (entry.dropDown == MenuId::Count)
                continue;
            if (auto *tool = qobject_cast<QToolButton *>(toolbar->widgetForAction(button))) {
                tool->setMenu(menuObject(entry.dropDown));
                // A click on the button runs the action; only its arrow opens the menu.
                tool->setPopupMode(QToolButton::MenuButtonPopup);
            }
        }
        m_toolbars[size_t(row.id)] = toolbar;
    }
}

QAction *ActionRegistry::action(ActionId id) const
{
    const int index = actionIndex(id);
    return (index >= 0 && index < kActionCount) ? m_actions[size_t(index)] : nullptr;
}

QMenu *ActionRegistry::menu(MenuId id) const
{
    fillMenu(id);
    return menuObject(id);
}

QMenu *ActionRegistry::menuObject(MenuId id) const
{
    // The menu bar's table lists the menus of the bar: it is no menu itself.
    if (id == MenuId::MenuBar || size_t(id) >= m_menus.size())
        return nullptr;
    // This is a reference to the array's element, so the assignment below also caches the menu.
    QMenu *&menu = m_menus[size_t(id)];
    if (menu == nullptr)
        menu = makeMenu(id);
    return menu;
}

QToolBar *ActionRegistry::toolbar(ToolbarId id) const
{
    return size_t(id) < m_toolbars.size() ? m_toolbars[size_t(id)] : nullptr;
}

ActionRegistry::SlotPlace ActionRegistry::dynamicSlot(DynamicSlot slot) const
{
    // An empty slot means that the menu holding it has no items yet: the tables are searched for
    // it and that menu is filled. A slot that no table lists gives null pointers.
    if (size_t(slot) < m_slots.size() && m_slots[size_t(slot)].menu == nullptr) {
        for (const MenuRow &row : menuTable())
            for (const MenuEntry &entry : row.entries)
                if (entry.kind == MenuEntry::Kind::Dynamic && entry.slot == slot)
                    fillMenu(row.id);
    }
    return size_t(slot) < m_slots.size() ? m_slots[size_t(slot)] : SlotPlace{};
}

void ActionRegistry::enableRoutedActions()
{
    for (const ActionRow &row : actionTable()) {
        // Rows marked kDisabled stay off even with a route, as ViewGutter does.
        if (!(row.flags & ActionRow::kDisabled))
            action(row.id)->setEnabled(m_router.hasRoute(row.id));
    }
}

QList<QKeySequence> ActionRegistry::windowKeys() const
{
    QList<QKeySequence> keys;
    for (QAction *action : m_actions) {
        for (const QKeySequence &key : action->shortcuts()) {
            if (!key.isEmpty())
                keys.append(key);
        }
    }
    return keys;
}
