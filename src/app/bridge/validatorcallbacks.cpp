#include "app/bridge/validatorcallbacks.h"

#include "app/services/commandqueueservices.h"
#include "app/ui/taskmessagebox.h"

#include <QWidget>

void ValidatorPostCommand(const char16_t *command)
{
    if (command == nullptr)
        return;
    if (CommandQueueServices *queue = commandQueueServices())
        queue->postCommand(command, 0);
}

int32_t ValidatorMessageBox(intptr_t ownerWindow, const char16_t *text, const char16_t *caption,
                            int32_t type)
{
    return TaskMessageBox(reinterpret_cast<QWidget *>(ownerWindow), text,
                          caption ? caption : u"Tessaline", static_cast<uint32_t>(type));
}
