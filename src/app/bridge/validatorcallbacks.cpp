#include "app/bridge/validatorcallbacks.h"

#include "app/services/commandqueueservices.h"
#include "app/ui/taskmessagebox.h"

#include <QApplication>
#include <QWidget>

void ValidatorPostCommand(const char16_t *command)
{
    if (command == nullptr)
        return;
    if (CommandQueueServices *queue = commandQueueServices())
        queue->postCommand(command, 0);
}

namespace {

// The library's owner handle: a widget's address, or a window id where a caller passed one. A
// handle that is neither gives no owner rather than a stray pointer.
QWidget *ownerWidget(intptr_t handle)
{
    if (handle == 0)
        return nullptr;
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *widget : widgets)
        if (reinterpret_cast<intptr_t>(widget) == handle)
            return widget;
    return QWidget::find(static_cast<WId>(handle));
}

} // namespace

int32_t ValidatorMessageBox(intptr_t ownerWindow, const char16_t *text, const char16_t *caption,
                            int32_t type)
{
    return TaskMessageBox(ownerWidget(ownerWindow), text,
                          caption ? caption : u"Tessaline", static_cast<uint32_t>(type));
}
