#pragma once

#include "app/services/serviceregistration.h"
#include "model/insertertoolbar.h"

#include <QPointer>

#include <functional>
#include <memory>

class QMainWindow;
class WindowControl;
class inserterclass;
class ticlass;

// What the main window does when the user works an inserter's menu bar.
struct InserterBarHandlers
{
    // An item was clicked.
    std::function<void(inserterclass &, ticlass &item)> execute;
    // An item or a submenu that carries an item is pointed at; null when the menus close.
    std::function<void(inserterclass &, ticlass *item)> select;
    // The user closed the menu bar (its close button, or the window's toolbar menu).
    std::function<void(inserterclass &)> close;
};

// Holds the inserters' menu bars as toolbars in the top dock area of the main window, and
// registers itself as the model's host of menu bars for its lifetime. Menu entries borrow
// the icons of the window's actions named by their image source.
class QtInserterBarHost : public InserterBarHost
{
public:
    QtInserterBarHost(QMainWindow *window, InserterBarHandlers handlers);
    QtInserterBarHost(const QtInserterBarHost &) = delete;
    QtInserterBarHost &operator=(const QtInserterBarHost &) = delete;
    ~QtInserterBarHost() override;

    std::unique_ptr<InserterToolbar> createToolbar(inserterclass &inserter) override;
    void beginDockUpdate() override;
    void endDockUpdate() override;
    void setBusy(bool busy) override;

private:
    QPointer<QMainWindow> m_window;
    InserterBarHandlers m_handlers;
    std::unique_ptr<WindowControl> m_busyCursor; // while m_busyCount > 0
    int m_busyCount = 0;
    int m_dockUpdates = 0;
    ScopedServiceRegistration<InserterBarHost> m_registration;
};
