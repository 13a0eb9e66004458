#pragma once

#include "appfakes/scripteddialogs.h"
#include "mainwindow/mainwindowfixture.h"
#include "mainwindow/tipform.h"
#include "results/resultswindow.h"

#include <QPlainTextEdit>
#include <QStringList>

// The main window with its results window, the start-up over. One-time notices are answered
// by the script; their texts are kept in notices.
class ResultsWindowTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        results = &installResultsWindow(*form);
        prg->runtime->runState &= ~volatileclass::kStartingUp;
        for (int i = 0; i < kNoticesKept; ++i)
            dialogs.then([this](QDialog &dialog) {
                if (auto *notice = qobject_cast<TQvTipForm *>(&dialog))
                    notices << notice->TipTextBox->toPlainText().trimmed();
                dialog.reject();
            });
    }
    // How many of the notices shown so far begin with the text.
    int noticesStartingWith(const QString &start) const
    {
        int count = 0;
        for (const QString &text : notices)
            count += text.startsWith(start);
        return count;
    }

    static constexpr int kNoticesKept = 20;
    ScriptedDialogs dialogs;
    QStringList notices;
    ResultsWindow *results = nullptr; // owned by the form
};
