#include "appfakes/scripteddialogs.h"

#include <QDialog>

ScriptedDialogs::ScriptedDialogs() : m_registration(this)
{
}

int ScriptedDialogs::runModal(QDialog &dialog)
{
    shown.push_back(dialog.objectName());
    // What a modal loop would do around the user's part: show, then take the result.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    if (m_steps.empty()) {
        dialog.reject();
    } else {
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        step(dialog);
    }
    if (dialog.isVisible())
        dialog.reject();
    return dialog.result();
}
