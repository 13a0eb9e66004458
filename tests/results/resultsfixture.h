#pragma once

#include "mainwindow/mainwindowfixture.h"
#include "results/resultswindow.h"

// The main window with its results window, the start-up over.
class ResultsWindowTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        results = &installResultsWindow(*form);
        prg->runtime->runState &= ~volatileclass::kStartingUp;
    }

    ResultsWindow *results = nullptr; // owned by the form
};
