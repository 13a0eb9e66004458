#pragma once

#include "mainwindow/actionid.h"

#include <array>
#include <functional>
#include <span>
#include <type_traits>

// Sends each command to the handler that carries it out. A feature binds its commands once,
// usually from a table of member functions of its controller:
//
//     constexpr CommandRouter::Route<FileCommands> kRoutes[] = {{ActionId::FileNew,
//     &FileCommands::FileNewClick}}; router.route(fileCommands, kRoutes);
//
// A command without a handler does nothing and its action stays disabled.
class CommandRouter
{
public:
    using Handler = std::function<void()>;

    template <class Controller> struct Route
    {
        ActionId id;
        void (Controller::*handler)();
    };

    // Binds the command, replacing the handler it had.
    void route(ActionId id, Handler handler);
    // Binds a table of the controller's members; the controller outlives the router's use.
    template <class Controller>
    void route(Controller &controller,
               std::type_identity_t<std::span<const Route<Controller>>> routes);
    void unroute(ActionId id);

    bool hasRoute(ActionId id) const;
    // Runs the command's handler; false when it has none.
    bool run(ActionId id) const;

private:
    std::array<Handler, kActionCount> m_handlers;
};

template <class Controller>
void CommandRouter::route(Controller &controller,
                          std::type_identity_t<std::span<const Route<Controller>>> routes)
{
    for (const Route<Controller> &row : routes)
        route(row.id, [&controller, handler = row.handler] { (controller.*handler)(); });
}
