#pragma once

#include "app/addnewfiletabparmclass.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/settingsregistry.h"
#include "app/startup/startupservices.h"
#include "app/volatileclass.h"
#include "appfakes/scriptedpresenter.h"
#include "editor/editorinstallation.h"
#include "foundation/qvregistryexw.h"
#include "foundation/stringarraystorew.h"
#include "mainwindow/recentlists.h"
#include "mainwindow/tvyxqeform.h"
#include "model/fileinfoclass.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

// A program root and the main window on it, the validator library loaded from beside the test
// program, every box answered by the script.
class MainWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        root = std::make_unique<prgclass>();
        // No welcome box unless a test asks for it: it comes on its own timer once an editor
        // has the focus, and on a slow machine it came up among a test's own boxes.
        prg->interfaceSettings->Flags5 &= ~kWelcomeFlag;
        prepareRuntime(*prg->runtime);
        // The window reads the recent lists earlier tests left in the settings: each test
        // starts without any, as from a fresh settings folder.
        for (const char16_t *key : {kRecentFilesKey, kRecentFoldersKey})
            StringArrayStoreW().saveToRegistry(&sharedRegistry(), RegistryRoot::CurrentUser, key,
                                               kRecentListEntries, 0);
        form = std::make_unique<TVYXQEForm>(editor);
        CloseSplashWindow();
        // What the first idle pass sets: the status bar follows the documents from then on.
        prg->runtime->startupCompleted = true;
    }
    void TearDown() override
    {
        form.reset();
        // A test that builds the window again shows the splash again; it must not outlive
        // the application object at the program's exit.
        CloseSplashWindow();
        root.reset();
    }
    // Opens the file in a new tab as File > Open does; its document.
    fileinfoclass *openFile(const std::string &path)
    {
        fileinfoclass *document = nullptr;
        AddNewFileTabParmClass request;
        assignQString(request.fileName, QString::fromStdString(path));
        request.result = &document;
        EXPECT_EQ(form->AddNewFileTab(request), 0);
        return document;
    }
    static constexpr uint32_t kWelcomeFlag = 0x40000; // Flags5: the welcome box at start
    // Changes to the run-time state before the window is built.
    virtual void prepareRuntime(volatileclass &) {}

    ScriptedPresenter presenter;
    EditorInstallation editor;
    std::unique_ptr<prgclass> root;
    std::unique_ptr<TVYXQEForm> form;
};
