/*
 * Makes an inserter's toolbar on request, handing it the window and the shared handlers, and
 * counts nested dock updates and busy periods. Both counters act only on the step from 0 to 1 and
 * on the step back to 0, so callers pair their begin and end calls.
 */
#include "inserterbars/qtinserterbarhost.h"

#include "app/prgclass.h"
#include "app/services/mainwindowservices.h"
#include "app/settings/interfaceclass.h"
#include "app/ui/windowcontrol.h"
#include "inserterbars/qtinserterbar.h"
#include "model/inserterclass.h"

#include <QMainWindow>

namespace {

// Without a handler of the window's own, a closed bar switches its inserter off.
void switchInserterOff(inserterclass &inserter)
{
    if (prg != nullptr && prg->interfaceSettings != nullptr)
        prg->interfaceSettings->TextInserterFlags &= ~static_cast<uint32_t>(inserter.type);
    inserter.Update2(inserterclass::kHideBar);
    if (MainWindowServices *window = mainWindowServices())
        window->UpdateViewButtons();
}

} // namespace

QtInserterBarHost::QtInserterBarHost(QMainWindow *window, InserterBarHandlers handlers)
    : m_window(window), m_handlers(std::move(handlers)), m_registration(this)
{
    if (!m_handlers.close)
        m_handlers.close = switchInserterOff;
}

QtInserterBarHost::~QtInserterBarHost() = default;

std::unique_ptr<InserterToolbar> QtInserterBarHost::createToolbar(inserterclass &inserter)
{
    // The QPointer is null once the window has been destroyed; the caller then gets no toolbar.
    if (!m_window)
        return nullptr;
    return std::make_unique<QtInserterBar>(*m_window, inserter, m_handlers);
}

void QtInserterBarHost::beginDockUpdate()
{
    if (m_dockUpdates++ == 0 && m_window)
        m_window->setUpdatesEnabled(false);
}

void QtInserterBarHost::endDockUpdate()
{
    // With two begins open, the first end goes from 2 to 1 and leaves painting off; the second
    // reaches 0 and turns it on. An extra end at 0 is ignored.
    if (m_dockUpdates > 0 && --m_dockUpdates == 0 && m_window)
        m_window->setUpdatesEnabled(true);
}

void QtInserterBarHost::setBusy(bool busy)
{
    if (busy) {
        if (m_busyCount++ == 0) {
            m_busyCursor = std::make_unique<WindowControl>(WindowControl::kScreenCursor, m_window);
            m_busyCursor->setBusyCursor();
        }
    } else if (m_busyCount > 0 && --m_busyCount == 0) {
        m_busyCursor.reset();
    }
}
