#pragma once

#include "app/services/serviceregistration.h"

// The program's command queue as the core reaches it: the queue registers itself,
// and while none is registered a quit request only marks the run state.
class CommandQueueServices
{
public:
    virtual ~CommandQueueServices() = default;

    // Queues a command string ("-Quit", "-CheckForUpdates" ...) from any thread; mode
    // 0 appends, 1 puts it first, 2 appends unless it is queued already.
    virtual void postCommand(const char16_t *command, int mode) = 0;
    // Asks for the program to close at its first idle pass.
    virtual void postQuit() = 0;
};

inline CommandQueueServices *commandQueueServices()
{
    return ServiceRegistration<CommandQueueServices>::get();
}
