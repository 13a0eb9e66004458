#include "appfakes/scriptedpresenter.h"

#include <QStringList>

ScriptedPresenter::ScriptedPresenter() : m_registration(this)
{
}

void ScriptedPresenter::answer(int result, bool checked, const QString &input)
{
    TaskDialogOutcome outcome;
    outcome.result = result;
    outcome.verificationChecked = checked;
    outcome.inputText = input;
    m_answers.push_back(outcome);
}

bool ScriptedPresenter::runTaskDialog(const TaskDialogRequest &request, TaskDialogOutcome &outcome)
{
    if (failCreation)
        return false;
    dialogs.push_back(request);
    if (whileShown) {
        const std::function<void()> work = std::move(whileShown);
        whileShown = nullptr;
        work();
    }
    if (m_answers.empty()) {
        outcome.result = defaultResult;
        return true;
    }
    const QString keptInput = outcome.inputText;
    outcome = m_answers.front();
    m_answers.pop_front();
    if (outcome.inputText.isNull())
        outcome.inputText = keptInput;
    if (request.verificationState)
        *request.verificationState = outcome.verificationChecked
                                         ? (*request.verificationState | 1u)
                                         : (*request.verificationState & ~1u);
    return true;
}

int ScriptedPresenter::runPlainBox(const PlainBoxRequest &request)
{
    plainBoxes.push_back(request);
    return plainBoxResult;
}

QStringList ScriptedPresenter::captions(const TaskDialogRequest &request)
{
    QStringList list;
    for (const TaskDialogButton &b : request.buttons)
        list << b.caption;
    return list;
}
