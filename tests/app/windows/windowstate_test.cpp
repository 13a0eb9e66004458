/*
 * Checks the helpers that change a window's state, topmost flag and focus, and the one that picks
 * an owner window for a command. Some of them consult program-wide state, which exists once a
 * prgclass has been constructed, so the place of that declaration within a test matters. The tests
 * then change its runtime fields to play start-up and shutdown.
 */
#include "app/prgclass.h"
#include "app/volatileclass.h"
#include "app/windows/windowstate.h"
#include "appfakes/recordingservices.h"

#include <QAction>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

TEST(SetFormWindowState, ChangesOnlyWhatTheStateAsks)
{
    QWidget window;
    EXPECT_EQ(SetFormWindowState(&window, kFormMaximize), 0); // no program state: nothing
    EXPECT_FALSE(window.isMaximized());

    prgclass program;
    // With program state present, a null window is told apart by -1; a request that changes
    // nothing gives 0.
    EXPECT_EQ(SetFormWindowState(nullptr, kFormMaximize), -1);
    // A restore of a normal window sends nothing: a hidden window stays hidden.
    EXPECT_EQ(SetFormWindowState(&window, kFormRestore), 0);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.windowState(), Qt::WindowNoState);
    SetFormWindowState(&window, kFormMaximize);
    EXPECT_TRUE(window.isMaximized());
    SetFormWindowState(&window, kFormRestore);
    EXPECT_EQ(window.windowState(), Qt::WindowNoState);
    SetFormWindowState(&window, kFormMinimize);
    EXPECT_TRUE(window.isMinimized());
    // During shutdown the request is ignored, so the window stays minimised.
    program.runtime->shuttingDown = true;
    EXPECT_EQ(SetFormWindowState(&window, kFormRestore), 0);
    EXPECT_TRUE(window.isMinimized());
}

TEST(SetWindowTopmost, KeepsTheWindowWhereItWas)
{
    QWidget window;
    window.setGeometry(40, 50, 300, 200);
    window.show();
    // Qt hides a shown widget when its window flags change, so visibility and geometry have to be
    // checked after the switch.
    EXPECT_TRUE(SetWindowTopmost(&window, true, false));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), QRect(40, 50, 300, 200));
    SetWindowTopmost(&window, false, false);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(SetWindowTopmost(nullptr, true, true));
}

TEST(SafeFocus, RefusedWhileTheProgramStartsOrForHiddenControls)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit;
    auto *hidden = new QLineEdit;
    layout->addWidget(field);
    layout->addWidget(hidden);
    // An explicit hide outlasts the parent's show, so this control stays invisible while field
    // appears.
    hidden->hide();
    window.show();
    window.activateWindow();

    prgclass program;
    ASSERT_TRUE(program.runtime->runState & volatileclass::kStartingUp);
    EXPECT_EQ(SafeSetActiveControl(&window, field), 0);
    EXPECT_FALSE(ContainsFocus(field));
    // Only the start-up bit is cleared; other run state bits stay as they were.
    program.runtime->runState &= ~volatileclass::kStartingUp;
    EXPECT_EQ(SafeSetActiveControl(&window, hidden), 0);
    QWidget stranger;
    // The control is a child of window, not of stranger.
    EXPECT_EQ(SafeSetActiveControl(&stranger, field), 0);
    EXPECT_EQ(SafeSetActiveControl(&window, field), 1);
    // focusWidget is kept per window, so this holds even if the desktop has not activated it.
    EXPECT_EQ(window.focusWidget(), field);
    SafeFocusControl(nullptr);
    EXPECT_FALSE(ContainsFocus(nullptr));
}

TEST(GetCommandOwnerWindow, WizardAboutItemOrTheMainWindow)
{
    QWidget mainWindow;
    QWidget wizardWindow;
    RecordingMainWindow main;
    main.mainWindow = &mainWindow;
    RecordingBatchWizard wizard;
    wizard.wizardWindow = &wizardWindow;
    QAction item;
    QAction about;
    wizard.helpAboutItem = &about;
    // The flag is needed first: without it even the wizard's own item gets no owner.
    EXPECT_EQ(GetCommandOwnerWindow(&about, 0), nullptr);
    EXPECT_EQ(GetCommandOwnerWindow(&about, kOwnerWindowWanted), &wizardWindow);
    EXPECT_EQ(GetCommandOwnerWindow(&item, kOwnerWindowWanted), &mainWindow);
    EXPECT_EQ(GetCommandOwnerWindow(nullptr, kOwnerWindowWanted), &mainWindow);
}
