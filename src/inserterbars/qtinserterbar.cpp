/*
 * Presents one inserter as a toolbar of drop-down menus and reports what the user does through the
 * handlers. setMenus turns a node tree into top-level menus, but makeMenu leaves each one empty
 * until it first opens, when addEntries fills it. The nodes are therefore read long after setMenus
 * returns, and m_tree must keep them alive as long as the menus. The toolbar belongs to the window
 * and may be gone before this object, so the methods that use it later test the pointer first.
 */
#include "inserterbars/qtinserterbar.h"

#include "app/qstringadapter.h"
#include "model/inserterclass.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVariant>

namespace {

QString viewToQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Reads back the pointer describe stored. An action without data, such as a separator, gives null.
ticlass *itemOf(const QAction *action)
{
    return action != nullptr ? static_cast<ticlass *>(action->data().value<void *>()) : nullptr;
}

// Marks the toolbars made here, so that one instance can recognise the bars of the others.
constexpr const char *kInserterBarProperty = "tessalineInserterBar";

bool hasInserterBarAtTop(const QMainWindow &window)
{
    // Hidden bars count too; bars moved to another side of the window do not.
    for (QToolBar *toolbar : window.findChildren<QToolBar *>(Qt::FindDirectChildrenOnly))
        if (toolbar->property(kInserterBarProperty).toBool() &&
            window.toolBarArea(toolbar) == Qt::TopToolBarArea)
            return true;
    return false;
}

} // namespace

QtInserterBar::QtInserterBar(QMainWindow &window, inserterclass &inserter,
                             InserterBarHandlers handlers)
    : m_window(&window), m_inserter(inserter), m_handlers(std::move(handlers))
{
    m_toolBar = new QToolBar(toQString(inserter.caption), &window);
    // QMainWindow saves and restores its layout by object name, so the name must be unique in the
    // window and stay the same between runs.
    m_toolBar->setObjectName(toQString(inserter.toolbarName));
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_toolBar->setFloatable(true);
    m_toolBar->setMovable(true);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The inserter bars share a row of their own: beside the editor toolbar, a bar starts
    // behind that row's overflow at the default window size.
    if (!hasInserterBarAtTop(window))
        window.addToolBarBreak(Qt::TopToolBarArea);
    m_toolBar->setProperty(kInserterBarProperty, true);
    window.addToolBar(Qt::TopToolBarArea, m_toolBar);
    m_toolBar->hide();

    // Added first and kept as the anchor: setMenus inserts every menu before it, so the close
    // button stays last.
    m_closeAction = m_toolBar->addAction(
        m_toolBar->style()->standardIcon(QStyle::SP_TitleBarCloseButton), QObject::tr("Close"));
    m_closeAction->setStatusTip(QObject::tr("Hide this inserter."));
    // Overrides the bar's text-only style for this one button.
    if (auto *button = qobject_cast<QToolButton *>(m_toolBar->widgetForAction(m_closeAction)))
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The toolbar is the context object, so the connection ends with it. The lambda holds this,
    // which is why the destructor must delete the toolbar.
    QObject::connect(m_closeAction, &QAction::triggered, m_toolBar, [this] { userClosed(); });
    // The window's toolbar menu unchecks the bar: the user closed it. A layout being
    // restored only hides it and does not count.
    QObject::connect(m_toolBar->toggleViewAction(), &QAction::triggered, m_toolBar,
                     [this](bool checked) {
                         if (!checked)
                             userClosed();
                     });
}

QtInserterBar::~QtInserterBar()
{
    // Null when the window has already deleted the bar, and deleting null does nothing. The menus
    // are children of the bar and go with it, while m_tree still exists.
    delete m_toolBar.data();
}

QToolBar *QtInserterBar::toolBar() const
{
    return m_toolBar;
}

void QtInserterBar::setMenus(std::unique_ptr<InserterMenuNode> menuBar)
{
    if (!m_toolBar)
        return;
    // The old menus hold references into the old tree, so they must go before m_tree is replaced
    // below.
    for (const QPointer<QMenu> &menu : std::as_const(m_menus))
        delete menu.data();
    m_menus.clear();
    for (const auto &node : menuBar->children) {
        // Items and separators directly under the menu bar are left out; only submenus get a
        // button.
        if (node->kind != InserterMenuNode::Kind::Submenu)
            continue;
        QMenu *menu = makeMenu(*node, m_toolBar);
        m_menus.append(menu);
        m_toolBar->insertAction(m_closeAction, menu->menuAction());
        // A plain click opens the menu; the default mode would want the button held down.
        if (auto *button =
                qobject_cast<QToolButton *>(m_toolBar->widgetForAction(menu->menuAction())))
            button->setPopupMode(QToolButton::InstantPopup);
    }
    // Moving the pointer leaves the nodes at their addresses, so the references the new menus
    // captured stay valid.
    m_tree = std::move(menuBar);
}

void QtInserterBar::show()
{
    if (m_toolBar)
        m_toolBar->show();
}

void QtInserterBar::hide()
{
    if (m_toolBar)
        m_toolBar->hide();
}

QMenu *QtInserterBar::makeMenu(const InserterMenuNode &node, QWidget *parent)
{
    auto *menu = new QMenu(viewToQString(node.caption), parent);
    describe(*menu->menuAction(), node);
    // The node lives in m_tree as long as the menu does.
    QObject::connect(menu, &QMenu::aboutToShow, menu,
                     [this, menu, &node, made = false]() mutable {
                         // The flag lives in the lambda, one for each menu, so opening a menu
                         // again does not add its entries twice.
                         if (!made) {
                             made = true;
                             addEntries(*menu, node);
                         }
                     });
    QObject::connect(menu, &QMenu::hovered, menu, [this](QAction *action) {
        if (m_handlers.select)
            m_handlers.select(m_inserter, itemOf(action));
    });
    // Null tells the handler that no entry is highlighted any more, so select must accept it.
    QObject::connect(menu, &QMenu::aboutToHide, menu, [this] {
        if (m_handlers.select)
            m_handlers.select(m_inserter, nullptr);
    });
    return menu;
}

// Goes one level deep: a submenu is created here but filled only when it opens itself.
void QtInserterBar::addEntries(QMenu &menu, const InserterMenuNode &node)
{
    for (const auto &child : node.children) {
        switch (child->kind) {
        case InserterMenuNode::Kind::Submenu:
            menu.addMenu(makeMenu(*child, &menu));
            break;
        case InserterMenuNode::Kind::Separator:
            menu.addSeparator();
            break;
        case InserterMenuNode::Kind::Item: {
            QAction *action = menu.addAction(viewToQString(child->caption));
            describe(*action, *child);
            // Copied out so that the lambda holds the item itself and not the loop's reference.
            ticlass *item = child->item;
            QObject::connect(action, &QAction::triggered, action, [this, item] {
                if (m_handlers.execute && item != nullptr)
                    m_handlers.execute(m_inserter, *item);
            });
            break;
        }
        case InserterMenuNode::Kind::MenuBar:
            break;
        }
    }
}

// Serves both entries and the menus' own actions, so hovering over a submenu's title also yields
// its node's item.
void QtInserterBar::describe(QAction &action, const InserterMenuNode &node)
{
    action.setStatusTip(viewToQString(node.hint));
    action.setData(QVariant::fromValue(static_cast<void *>(node.item)));
    if (node.imageSource == nullptr || !m_window)
        return;
    // The image source is the object name of an action somewhere in the window. Its icon is copied
    // once, so later changes to it do not show here; when no such action is found, the entry has
    // no icon.
    const auto *source = m_window->findChild<QAction *>(toQString(node.imageSource));
    if (source != nullptr)
        action.setIcon(source->icon());
}

void QtInserterBar::setCaption(std::u16string_view caption)
{
    if (m_toolBar)
        m_toolBar->setWindowTitle(viewToQString(caption));
}

// Only reports the close. The close button does not hide the bar by itself; that is left to the
// handler.
void QtInserterBar::userClosed()
{
    if (m_handlers.close)
        m_handlers.close(m_inserter);
}
