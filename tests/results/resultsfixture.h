#pragma once

#include "appfakes/scripteddialogs.h"
#include "editor/editorview.h"
#include "mainwindow/mainwindowfixture.h"
#include "mainwindow/tipform.h"
#include "results/resultswindow.h"
#include "support/tempfolder.h"
#include "testguard/heldinput.h"

#include <QPlainTextEdit>
#include <QStringList>
#include <QTest>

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

// The main window shown and active, so that its keys run its commands.
class ActiveResultsWindowTest : public ResultsWindowTest
{
protected:
    void SetUp() override
    {
        ResultsWindowTest::SetUp();
        beforeShown();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    // What a test needs in place before the window shows.
    virtual void beforeShown() {}
    // Opens the text as the file name in the test's folder, its editor focused.
    fileinfoclass *open(const std::string &name, const std::string &text)
    {
        fileinfoclass *document = openFile(folder.write(name, text));
        form->activeEditView->setFocus();
        return document;
    }
    // The keys are let go afterwards, as a user's are: a Shift still held would make a later
    // Save a Save As.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        form->activeEditView->setFocus();
        QTest::keyClick(form->activeEditView, Qt::Key(key), modifiers);
        releaseHeldInput();
    }

    TempFolder folder;
};
