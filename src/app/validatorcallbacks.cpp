/*
 * Serves two callbacks of the validator library: one queues a command string, the other shows a
 * message box and returns its answer.
 */
#include "app/validatorcallbacks.h"

#include "app/commandqueueservices.h"
#include "app/taskmessagebox.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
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
    auto *owner = reinterpret_cast<QWidget *>(ownerWindow);
    auto show = [&]() {
        return TaskMessageBox(owner, text, caption ? caption : u"Tessaline",
                              static_cast<uint32_t>(type));
    };
    // A blocking call to the thread already running would deadlock, so that thread shows the box
    // directly.
    QCoreApplication *application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() == application->thread())
        return show();
    // The caller waits until the box is closed, which keeps the captured references valid.
    // IDCANCEL remains the answer if the call cannot be made.
    int32_t result = IDCANCEL;
    QMetaObject::invokeMethod(
        application, [&]() { result = show(); }, Qt::BlockingQueuedConnection);
    return result;
}
