#include "mainwindow/actionregistry.h"

#include "app/qstringadapter.h"
#include "mainwindow/actiontable.h"
#include "mainwindow/commandrouter.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

ActionRegistry::ActionRegistry(QMainWindow &window, const CommandRouter &router) : m_router(router)
{
    makeActions(window, router);
    // The menu bar's table lists the menus of the bar: it is no menu itself.
    for (const MenuSpec &spec : menuTable()) {
        if (spec.id != MenuId::MenuBar)
            m_menus[size_t(spec.id)] = makeMenu(spec.id, window);
    }
    for (const MenuSpec &spec : menuTable()) {
        if (spec.id != MenuId::MenuBar)
            fillMenu(spec);
    }
    makeMenuBar(window);
    makeToolbars(window);
}

void ActionRegistry::makeActions(QMainWindow &window, const CommandRouter &router)
{
    for (const ActionSpec &spec : actionTable()) {
        auto *action = new QAction(toQString(spec.caption), &window);
        action->setObjectName(QString::fromLatin1(spec.objectName));
        const QString hint = toQString(actionHintText(spec));
        action->setStatusTip(hint);
        action->setToolTip(hint);
        if (spec.shortcut != nullptr)
            action->setShortcut(QKeySequence(QString::fromLatin1(spec.shortcut)));
        action->setShortcutContext(Qt::WindowShortcut);
        if (spec.icon != nullptr)
            action->setIcon(QIcon::fromTheme(QString::fromLatin1(spec.icon)));
        action->setCheckable(spec.flags & ActionSpec::kCheckable);
        if (spec.flags & ActionSpec::kDisabled)
            action->setEnabled(false);
        QObject::connect(action, &QAction::triggered, action,
                         [&router, id = spec.id] { router.run(id); });
        window.addAction(action);
        m_actions[size_t(actionIndex(spec.id))] = action;
    }
}

QMenu *ActionRegistry::makeMenu(MenuId id, QMainWindow &window)
{
    const MenuSpec *spec = findMenu(id);
    auto *menu = new QMenu(toQString(spec->caption), &window);
    menu->setObjectName(QString::fromLatin1(spec->objectName) + QStringLiteral("Menu"));
    menu->menuAction()->setObjectName(QString::fromLatin1(spec->objectName));
    return menu;
}

void ActionRegistry::fillMenu(const MenuSpec &spec)
{
    QMenu *menu = m_menus[size_t(spec.id)];
    for (const MenuEntry &entry : spec.entries) {
        switch (entry.kind) {
        case MenuEntry::Kind::Action:
            // Hidden items live on the window only: an invisible action has no key.
            if (!(findAction(entry.action)->flags & ActionSpec::kHidden))
                menu->addAction(action(entry.action));
            break;
        case MenuEntry::Kind::Separator:
            menu->addSeparator();
            break;
        case MenuEntry::Kind::Submenu:
        case MenuEntry::Kind::Linked:
            menu->addMenu(m_menus[size_t(entry.menu)]);
            break;
        case MenuEntry::Kind::Dynamic: {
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
    m_menuBar->setNativeMenuBar(false);
    for (const MenuEntry &entry : findMenu(MenuId::MenuBar)->entries)
        m_menuBar->addMenu(m_menus[size_t(entry.menu)]);
    m_menuBarToolbar->addWidget(m_menuBar);
    window.addToolBar(Qt::TopToolBarArea, m_menuBarToolbar);
}

void ActionRegistry::makeToolbars(QMainWindow &window)
{
    for (const ToolbarSpec &spec : toolbarTable()) {
        auto *toolbar = new QToolBar(toQString(spec.title), &window);
        toolbar->setObjectName(QString::fromLatin1(spec.objectName));
        if (spec.newRow)
            window.addToolBarBreak(Qt::TopToolBarArea);
        window.addToolBar(Qt::TopToolBarArea, toolbar);
        for (const ToolbarEntry &entry : spec.entries) {
            if (entry.action == ActionId::Count) {
                toolbar->addSeparator();
                continue;
            }
            QAction *button = action(entry.action);
            toolbar->addAction(button);
            if (entry.dropDown == MenuId::Count)
                continue;
            if (auto *tool = qobject_cast<QToolButton *>(toolbar->widgetForAction(button))) {
                tool->setMenu(m_menus[size_t(entry.dropDown)]);
                tool->setPopupMode(QToolButton::MenuButtonPopup);
            }
        }
        m_toolbars[size_t(spec.id)] = toolbar;
    }
}

QAction *ActionRegistry::action(ActionId id) const
{
    const int index = actionIndex(id);
    return (index >= 0 && index < kActionCount) ? m_actions[size_t(index)] : nullptr;
}

QMenu *ActionRegistry::menu(MenuId id) const
{
    return size_t(id) < m_menus.size() ? m_menus[size_t(id)] : nullptr;
}

QToolBar *ActionRegistry::toolbar(ToolbarId id) const
{
    return size_t(id) < m_toolbars.size() ? m_toolbars[size_t(id)] : nullptr;
}

ActionRegistry::SlotPlace ActionRegistry::dynamicSlot(DynamicSlot slot) const
{
    return size_t(slot) < m_slots.size() ? m_slots[size_t(slot)] : SlotPlace{};
}

void ActionRegistry::enableRoutedActions()
{
    for (const ActionSpec &spec : actionTable()) {
        if (!(spec.flags & ActionSpec::kDisabled))
            action(spec.id)->setEnabled(m_router.hasRoute(spec.id));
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
