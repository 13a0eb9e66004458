#include "mainwindow/tvyxqeform.h"

#include "app/addnewfiletabparmclass.h"
#include "app/prgclass.h"
#include "app/startup/commandqueue.h"
#include "app/startup/idlescheduler.h"
#include "app/startup/startupservices.h"
#include "app/volatileclass.h"
#include "foundation/pointerarraymanagert.h"
#include "model/fileinfoclass.h"

// The idle pass as far as the frame needs it: the start-up ends at the first pass, queued
// commands run, a close asked for closes the window. The idle processing with its timed
// start-up steps and command enabling takes this place (TODO(#33)).
void TVYXQEForm::ApplicationEvents1Idle()
{
    if (!isProgramRunning() || m_closing)
        return;
    volatileclass &state = *prg->runtime;
    if (m_firstIdlePass) {
        m_firstIdlePass = false;
        state.startupCompleted = true;
        state.runState &= ~volatileclass::kStartingUp;
        CloseSplashWindow();
        if (state.runState & volatileclass::kQuitRequested) {
            ProcessQueuedCommands();
            close();
            return;
        }
    }
    if (state.runState & volatileclass::kQuitAtIdle) {
        close();
        return;
    }
    if (state.hasQueuedCommands()) {
        ProcessQueuedCommands();
        if (state.runState & volatileclass::kQuitAtIdle)
            m_idle->request();
    }
    if (m_placeholderDue && !state.hasQueuedCommands() &&
        !(state.runState & volatileclass::kQuitAtIdle))
        openPlaceholderDocument();
}

void TVYXQEForm::openPlaceholderDocument()
{
    m_placeholderDue = false;
    const PointerArrayManagerT<fileinfoclass> *documents = prg->runtime->documents.get();
    if (documents != nullptr && documents->getCount() > 0)
        return;
    // Something to type into when the start opened nothing.
    AddNewFileTabParmClass request;
    AddNewFileTab(request);
}

bool TVYXQEForm::hasIdleWork() const
{
    if (prg == nullptr || prg->runtime == nullptr)
        return false;
    return prg->runtime->hasQueuedCommands() ||
           (prg->runtime->runState & (volatileclass::kQuitAtIdle | volatileclass::kQuitRequested));
}
