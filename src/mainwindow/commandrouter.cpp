/*
 * Keeps one handler slot per command, found by actionIndex, and tolerates an id outside the table:
 * binding it changes nothing and running it returns false.
 */
#include "mainwindow/commandrouter.h"

namespace {

bool isCommand(ActionId id)
{
    return actionIndex(id) >= 0 && actionIndex(id) < kActionCount;
}

} // namespace

void CommandRouter::route(ActionId id, Handler handler)
{
    if (isCommand(id))
        m_handlers[actionIndex(id)] = std::move(handler);
}

// Stores an empty handler, which hasRoute reads as no route.
void CommandRouter::unroute(ActionId id)
{
    route(id, {});
}

bool CommandRouter::hasRoute(ActionId id) const
{
    return isCommand(id) && static_cast<bool>(m_handlers[actionIndex(id)]);
}

bool CommandRouter::run(ActionId id) const
{
    if (!hasRoute(id))
        return false;
    // A copy: the handler may rebind its own command while it runs.
    const Handler handler = m_handlers[actionIndex(id)];
    handler();
    return true;
}
