#pragma once

#include "app/addnewfiletabparmclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "mainwindow/mainstatusbar.h"
#include "model/editdocument.h"
#include "model/fileinfoclass.h"
#include "results/browserpreview.h"
#include "results/fakebrowserengine.h"
#include "results/resultsfixture.h"
#include "support/tempfolder.h"

#include <QCoreApplication>
#include <QLabel>

#include <functional>
#include <string>

constexpr uint32_t kPanelOn = 0x100000;      // Flags40
constexpr uint32_t kPreviewMode = 0x40000;   // Flags2V45
constexpr uint32_t kAutoRefresh = 0x80000;   // Flags2V45
constexpr uint32_t kAutoValidate = 0x100000; // Flags2V45

// The main window with its browser on a scripted engine; waits only run events.
class BrowserPreviewTest : public ResultsWindowTest
{
protected:
    static constexpr uint32_t kLastStartupNavigationPass = 2; // loads the configuration
    void SetUp() override
    {
        ResultsWindowTest::SetUp();
        // The start-up's own steps (the first preview of the home page among them) run here,
        // not inside a test, where their timer made a load of their own now and then.
        for (int pass = 0; pass < 10 && form->idleCounter() < kLastStartupNavigationPass; ++pass)
            form->ApplicationEvents1Idle();
        ASSERT_GE(form->idleCounter(), kLastStartupNavigationPass);
        setBrowserEngineFactory([this](QWidget *parent, QString &) {
            auto made = std::make_unique<FakeBrowserEngine>(parent);
            engine = made.get();
            return std::unique_ptr<BrowserEngine>(std::move(made));
        });
        preview = &results->browserPreview();
        preview->waitStep = [this](int milliseconds) {
            waited += milliseconds;
            if (duringWait)
                duringWait();
            QCoreApplication::processEvents();
        };
        preview->tickCount = [this] { return now; };
        preview->applicationActive = [this] { return active; };
    }
    void TearDown() override
    {
        ResultsWindowTest::TearDown();
        setBrowserEngineFactory(nullptr);
    }
    // The panel switched on without navigating; the engine made.
    void switchOn(bool previewing)
    {
        interfaceclass &words = *prg->interfaceSettings;
        if (previewing)
            words.Flags2V45 |= kPreviewMode;
        else
            words.Flags2V45 &= ~kPreviewMode;
        words.Flags40 &= ~kPanelOn;
        preview->ToggleWebBrowserPanel(3);
        ASSERT_NE(engine, nullptr);
    }
    fileinfoclass *open(const std::string &path)
    {
        AddNewFileTabParmClass request;
        fileinfoclass *document = nullptr;
        request.result = &document;
        assignQString(request.fileName, QString::fromStdString(path));
        EXPECT_EQ(form->AddNewFileTab(request), 0);
        return document;
    }
    fileinfoclass *source() { return preview->GetWBSourceDocument(nullptr, 2); }
    QString statusText() const { return form->statusBarItems().StatusTextStatusBarLabel->text(); }
    std::string sourceText()
    {
        fileinfoclass *document = source();
        return document != nullptr
                   ? QString::fromStdU16String(document->editDocument->text()).toStdString()
                   : std::string();
    }

    TempFolder folder;
    FakeBrowserEngine *engine = nullptr; // owned by the preview
    BrowserPreview *preview = nullptr;
    std::function<void()> duringWait;
    int waited = 0;
    uint32_t now = 100000;
    bool active = true;
};
