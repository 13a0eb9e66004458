#pragma once

#include "app/services/serviceregistration.h"
#include "app/ui/modaldialog.h"

#include <QString>

#include <deque>
#include <functional>
#include <vector>

class QDialog;

// Plays the user's part in the program's own modal dialogs, registered for its lifetime: each
// dialog is handed to the next scripted step (which may fill it in and must end it with
// accept(), reject() or done()); without a step the dialog is rejected.
class ScriptedDialogs : public ModalDialogPresenter
{
public:
    using Step = std::function<void(QDialog &)>;

    ScriptedDialogs();
    void then(Step step) { m_steps.push_back(std::move(step)); }
    int runModal(QDialog &dialog) override;

    std::vector<QString> shown; // object names of the dialogs, in order

private:
    std::deque<Step> m_steps;
    ScopedServiceRegistration<ModalDialogPresenter> m_registration;
};
