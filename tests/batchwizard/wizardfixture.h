#pragma once

#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/services/serviceregistration.h"
#include "app/settings/batchwizclass.h"
#include "app/settings/settingsregistry.h"
#include "app/volatileclass.h"
#include "appfakes/recordinglauncher.h"
#include "appfakes/scripteddialogs.h"
#include "appfakes/scriptedpresenter.h"
#include "batchjob/batchwiztargetclass.h"
#include "batchwizard/targetlistmodel.h"
#include "batchwizard/tbatchwizardform.h"
#include "batchwizard/wizarddialogs.h"
#include "registrytestfolder.h"
#include "support/tempfolder.h"

#include <QTreeView>

#include <deque>
#include <memory>
#include <string>
#include <vector>

// Answers the wizard's file and folder dialogs from queues; an empty queue cancels.
class ScriptedWizardDialogs : public WizardDialogs
{
public:
    ScriptedWizardDialogs() : m_registration(this) {}

    bool chooseFiles(QWidget *, const FileDialogRequest &request, QStringList &files) override
    {
        // The request is recorded before the queue is looked at, so a cancelled dialog can be
        // checked too. chooseFolder() records none.
        requests.push_back(request);
        if (openAnswers.empty())
            return false;
        files = openAnswers.front();
        openAnswers.pop_front();
        return true;
    }
    bool chooseSaveFile(QWidget *, const FileDialogRequest &request, QString &file) override
    {
        requests.push_back(request);
        if (saveAnswers.empty())
            return false;
        file = saveAnswers.front();
        saveAnswers.pop_front();
        return true;
    }
    bool chooseFolder(QWidget *, const QString &, const QString &, QString &folder) override
    {
        if (folderAnswers.empty())
            return false;
        folder = folderAnswers.front();
        folderAnswers.pop_front();
        return true;
    }

    std::deque<QStringList> openAnswers;
    std::deque<QString> saveAnswers;
    std::deque<QString> folderAnswers;
    std::vector<FileDialogRequest> requests;

private:
    // Declared last, so it is destroyed first: the registration ends while the queues still exist.
    ScopedServiceRegistration<WizardDialogs> m_registration;
};

// The program's state with settings from a scratch registry, and the window made as the
// start-up makes it; every box and dialog is answered by the test.
class WizardWindowTest : public RegistryTestFolder
{
protected:
    void SetUp() override
    {
        RegistryTestFolder::SetUp();
        program = std::make_unique<prgclass>();
        // A fatal failure here skips makeWindow() and the test body. TearDown still runs, and its
        // resets accept null pointers.
        ASSERT_TRUE(LoadSettingsFromRegistry());
        makeWindow();
    }
    void TearDown() override
    {
        // The window goes before the program whose settings it works on.
        form.reset();
        program.reset();
        RegistryTestFolder::TearDown();
    }

    void makeWindow(uint32_t flags = BatchWizardServices::kNoAddTargetQuestion)
    {
        form = std::make_unique<TBatchWizardForm>(nullptr);
        // The flags are set before show(), so they already hold while the window is being shown.
        // The default keeps the question about adding targets away.
        form->windowFlags |= flags;
        form->show();
    }
    TargetListModel &model() { return form->targetModel(); }
    std::vector<std::u16string> rowTexts(int column = TargetListModel::FullTargetColumn)
    {
        std::vector<std::u16string> texts;
        for (int row = 0; row < model().rowCount(); ++row)
            texts.push_back(
                model().data(model().index(row, column)).toString().toStdU16String());
        return texts;
    }
    void selectRows(std::initializer_list<int> rows)
    {
        // Select adds to the selection, so the old one is cleared first; otherwise rows from an
        // earlier call would stay selected.
        form->TargetListView->clearSelection();
        for (int row : rows)
            form->TargetListView->selectionModel()->select(
                model().index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    static QString q(const std::string &text) { return QString::fromStdString(text); }
    static std::u16string u(const std::string &text) { return q(text).toStdU16String(); }
    // The reference is good only while program lives; don't keep it past TearDown.
    batchwizclass &wizard() { return *prg->batchWizard; }

    ScriptedPresenter presenter;
    ScriptedDialogs dialogs;
    ScriptedWizardDialogs files;
    RecordingLauncher launcher;
    TempFolder folder;
    std::unique_ptr<prgclass> program;
    std::unique_ptr<TBatchWizardForm> form;
};
