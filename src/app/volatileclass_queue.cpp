/*
 * Text commands wait in commandQueue and are taken from the front one at a time. While the batch
 * wizard is busy, a new command goes to the wizard's own pending list instead, together with
 * whatever was still queued. Both lists are guarded by commandDataLock, which each method here
 * takes for itself, except isBatchWizardBusyLocked, which relies on its caller holding it. Posting
 * also asks for an idle pass, if a callback for that is set.
 */
#include "app/volatileclass.h"

#include "app/services/batchwizardservices.h"
#include "app/services/mainwindowservices.h"
#include "foundation/stringarraystorew.h"
#include "platform/charclass.h"

#include <QCoreApplication>
#include <QThread>

// The command queue's own state, apart from running the commands: a run without a window
// (the batch command) builds the run-time state without the command handlers.

namespace {

void showQueueStatus(const char16_t *text, uint32_t flags)
{
    if (MainWindowServices *window = mainWindowServices())
        window->ShowStatusText(text, flags);
}

} // namespace

void volatileclass::postCommand(const char16_t *text, int mode)
{
    if (text == nullptr || text[0] == 0)
        return;
    // Indexed by mode: 0 appends, 1 puts the command first, 2 appends with kRemoveEqual. Any other
    // value, such as -1 or 3, counts as 0.
    static constexpr int kModeFlags[] = {StringArrayStoreW::kAppend, StringArrayStoreW::kAddAtFront,
                                         StringArrayStoreW::kAppend |
                                             StringArrayStoreW::kRemoveEqual};
    const int flags = kModeFlags[(mode >= 0 && mode <= 2) ? mode : 0];
    {
        std::scoped_lock lock(commandDataLock);
        if (isBatchWizardBusyLocked()) {
            StringArrayStoreW &pending = batchWizardServices()->pendingCommands();
            // The commands already queued move over first, so an appended command still comes
            // after them.
            pending.appendAll(commandQueue);
            commandQueue.deleteAll();
            pending.addStringEx2(text, StringArrayStoreW::kPtrText, nullptr, flags);
        } else {
            commandQueue.addStringEx2(text, StringArrayStoreW::kPtrText, nullptr, flags);
        }
    }
    if (compareNoCase(text, u"-Quit") == 0 && mainWindowServices() != nullptr) {
        if (QThread::currentThread() == qApp->thread()) {
            showQueueStatus(u"Quit signal received.", MainWindowServices::kStatusNotice);
        } else {
            // Widgets belong to the application's thread, so another thread queues the message
            // there. The window is looked up again when the lambda runs, as it may be gone by
            // then.
            QMetaObject::invokeMethod(
                qApp,
                [] { showQueueStatus(u"Quit signal received.", MainWindowServices::kStatusNotice); },
                Qt::QueuedConnection);
        }
    }
    // Called after the lock is released, so the callback can use the queue itself.
    if (requestIdlePass)
        requestIdlePass();
}

void volatileclass::postQuit()
{
    {
        std::scoped_lock lock(commandDataLock);
        // Drops what is still queued so that it does not run ahead of the quit; the wizard's
        // pending list is left as it is.
        commandQueue.deleteAll();
    }
    postCommand(u"-Quit", kCommandAppend);
    runState |= kQuitRequested;
}

bool volatileclass::isBatchWizardBusyLocked()
{
    BatchWizardServices *wizard = batchWizardServices();
    // Commands still pending count as busy too, otherwise a later command could overtake them.
    return wizard != nullptr && (wizard->isBusy() || wizard->pendingCommands().getInArray() > 0);
}

bool volatileclass::isBatchWizardBusy()
{
    std::scoped_lock lock(commandDataLock);
    return isBatchWizardBusyLocked();
}

bool volatileclass::parkIfBatchWizardBusy(const StrStoreW &command)
{
    std::scoped_lock lock(commandDataLock);
    if (!isBatchWizardBusyLocked())
        return false;
    StringArrayStoreW &pending = batchWizardServices()->pendingCommands();
    // A command already pending is not added twice, but the caller still gets true: it is parked
    // either way.
    if (pending.findString(command.getString()) == nullptr)
        pending.addStringEx2(&command, StringArrayStoreW::kPtrStore, nullptr,
                             StringArrayStoreW::kAppend);
    return true;
}

bool volatileclass::hasQueuedCommands()
{
    std::scoped_lock lock(commandDataLock);
    return commandQueue.getInArray() > 0;
}

void volatileclass::putBackQueuedCommand(const StrStoreW &command)
{
    std::scoped_lock lock(commandDataLock);
    commandQueue.addStringEx2(command.getString(), StringArrayStoreW::kPtrText, nullptr,
                              StringArrayStoreW::kAddAtFront);
}

bool volatileclass::takeQueuedCommand(StrStoreW &command)
{
    std::scoped_lock lock(commandDataLock);
    if (commandQueue.getInArray() == 0)
        return false;
    // The text is read before remove drops the entry that holds it.
    command = commandQueue.entry(0)->text();
    commandQueue.remove(0);
    return true;
}
