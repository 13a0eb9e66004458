#pragma once

#include "inserterbars/qtinserterbarhost.h"
#include "model/insertermenu.h"
#include "model/insertertoolbar.h"

#include <QList>
#include <QPointer>

#include <memory>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;
class QWidget;
class inserterclass;

// An inserter's menu bar: a toolbar whose buttons open the menus, named after the inserter's
// toolbar name so the window's toolbar layout keeps its place. Buttons show their captions
// without mnemonics, so the bars never take Alt keys from the main menu. A menu gets its items
// as it first opens (they have no keys): a start shows the bar without making them.
class QtInserterBar : public InserterToolbar
{
public:
    // The inserter owns the bar and outlives it.
    QtInserterBar(QMainWindow &window, inserterclass &inserter, InserterBarHandlers handlers);
    QtInserterBar(const QtInserterBar &) = delete;
    QtInserterBar &operator=(const QtInserterBar &) = delete;
    ~QtInserterBar() override;

    void setMenus(std::unique_ptr<InserterMenuNode> menuBar) override;
    void show() override;
    void hide() override;
    void setCaption(std::u16string_view caption) override;

    // For tests and the window's hint display.
    QToolBar *toolBar() const;

private:
    void addEntries(QMenu &menu, const InserterMenuNode &node);
    QMenu *makeMenu(const InserterMenuNode &node, QWidget *parent);
    void describe(QAction &action, const InserterMenuNode &node);
    void userClosed();

    QPointer<QMainWindow> m_window;
    inserterclass &m_inserter;
    InserterBarHandlers m_handlers;
    QPointer<QToolBar> m_toolBar;     // owned; parented by the window, which may delete it first
    QAction *m_closeAction = nullptr; // owned by the toolbar
    QList<QPointer<QMenu>> m_menus;   // the bar's menus; owned by the toolbar
    std::unique_ptr<InserterMenuNode> m_tree; // what the menus are made from, as they open
};
