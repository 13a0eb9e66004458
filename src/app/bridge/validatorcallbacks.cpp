#include "app/bridge/validatorcallbacks.h"

#include "app/services/commandqueueservices.h"
#include "app/ui/windowsystemservices.h"
#include "app/ui/taskmessagebox.h"


void ValidatorPostCommand(const char16_t *command)
{
    if (command == nullptr)
        return;
    if (CommandQueueServices *queue = commandQueueServices())
        queue->postCommand(command, 0);
}

namespace {

// A handle that is neither a widget nor a window gives no owner rather than a stray pointer.
QWidget *ownerWidget(intptr_t handle)
{
    WindowSystemServices *windows = windowSystemServices();
    return windows != nullptr ? windows->widgetOfHandle(handle) : nullptr;
}

} // namespace

int32_t ValidatorMessageBox(intptr_t ownerWindow, const char16_t *text, const char16_t *caption,
                            int32_t type)
{
    return TaskMessageBox(ownerWidget(ownerWindow), text,
                          caption ? caption : u"Tessaline", static_cast<uint32_t>(type));
}
