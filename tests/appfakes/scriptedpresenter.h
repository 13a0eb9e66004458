#pragma once

#include "app/services/serviceregistration.h"
#include "app/ui/taskmessagebox.h"

#include <deque>
#include <functional>
#include <vector>

// Answers every box from a script and records what was asked; registered for its
// lifetime, so no test opens a modal window.
class ScriptedPresenter : public TaskDialogPresenter
{
public:
    ScriptedPresenter();

    // The next dialog's answer; without one, a dialog answers defaultResult.
    void answer(int result, bool checked = false, const QString &input = QString());
    bool runTaskDialog(const TaskDialogRequest &request, TaskDialogOutcome &outcome) override;
    int runPlainBox(const PlainBoxRequest &request) override;

    // Captions of the buttons of a recorded dialog, in order.
    static QStringList captions(const TaskDialogRequest &request);

    std::vector<TaskDialogRequest> dialogs;
    std::vector<PlainBoxRequest> plainBoxes;
    int defaultResult = IDOK;
    int plainBoxResult = IDOK;
    bool failCreation = false; // the dialog cannot be created
    // Runs while a dialog is shown, as the event loop of a real one runs other work; once.
    std::function<void()> whileShown;

private:
    std::deque<TaskDialogOutcome> m_answers;
    ScopedServiceRegistration<TaskDialogPresenter> m_registration;
};
