/*
 * Shows what the user sees around the start: the splash window, status texts, tips and the Batch
 * Wizard. A status text goes to the splash while there is one, and also to the main window once
 * the start has completed. The splash and tips windows are owned by statics here. Tips and wizard
 * windows are made through StartupWindowFactories, and an unset factory means that no new one
 * appears. The flag helpers accept a missing prg, so the calls also work before the root object
 * exists.
 */
#include "app/startup/startupservices.h"

#include "app/services/batchwizardservices.h"
#include "app/settings/interfaceclass.h"
#include "app/services/mainwindowservices.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/startup/splashform.h"
#include "app/services/startupstatusservices.h"
#include "app/bridge/validatorfunctions.h"
#include "app/volatileclass.h"
#include "validator/vyx_api.h"

#include <QLabel>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace {

std::unique_ptr<TSplashForm> s_splash;
std::unique_ptr<TipWindow> s_tips;
// True only from the wizard's creation to the end of the ShowBatchWizard call that made it.
bool s_wizardJustCreated = false;

// Gives 0 without settings, so whatever depends on a flag stays off.
uint32_t interfaceFlags5()
{
    return (prg && prg->interfaceSettings) ? prg->interfaceSettings->Flags5 : 0;
}

bool runStateHas(uint32_t bit)
{
    return prg && prg->runtime && (prg->runtime->runState & bit);
}

class StartupStatusForwarder : public StartupStatusServices
{
public:
    // The leading :: is needed: the plain name would find this method and call itself without end.
    void ShowStartupStatus(const char16_t *text, uint32_t flags) override
    {
        ::ShowStartupStatus(text, flags);
    }
};

} // namespace

StartupStatusServices &startupStatusForwarder()
{
    static StartupStatusForwarder forwarder;
    return forwarder;
}

void ShowSplashWindow()
{
    // Does nothing when a splash exists already, so it can be called again.
    if (!(interfaceFlags5() & 0x100) || s_splash || runStateHas(volatileclass::kStartMinimized))
        return;
    s_splash = std::make_unique<TSplashForm>();
    s_splash->LoadingLabel->setText(QStringLiteral("Loading Tessaline Professional v15.0401"));
    s_splash->setWindowTitle(QStringLiteral("Tessaline Professional v15.0401"));
    s_splash->setCopyrightText(
        QStringLiteral("Copyright (C) Brindlecote. HTML, XHTML and CSS checking for Linux."));
    ShowStartupStatus(u"Loading...", 0); // shows and paints the whole window
}

void CloseSplashWindow()
{
    if (s_splash)
        s_splash->close();
    s_splash.reset();
}

TSplashForm *splashWindow()
{
    return s_splash.get();
}

void ShowStartupStatus(const char16_t *text, uint32_t flags)
{
    if (text == nullptr)
        return;
    if (s_splash) {
        s_splash->StatusLabel->setText(toQString(text));
        // A splash not yet on screen must be shown whole; afterwards updating the status is
        // enough.
        if (s_splash->isVisible()) {
            s_splash->showStatusNow();
        } else {
            s_splash->showWhole();
        }
    }
    MainWindowServices *window = mainWindowServices();
    if (window != nullptr && prg && prg->runtime && prg->runtime->startupCompleted)
        window->ShowStatusText(text, (flags & kStartupStatusNoStrip)
                                         ? MainWindowServices::kStatusProgress | 0x100
                                         : MainWindowServices::kStatusProgress);
}

TipWindow *tipWindow()
{
    return s_tips.get();
}

void setTipWindow(TipWindow *window)
{
    // The window held before is deleted, so a pointer obtained from tipWindow() is no longer
    // valid.
    s_tips.reset(window);
}

void ShowStartupTips(uint32_t flags)
{
    auto show = [flags](TipWindow &tips) {
        QWidget *widget = tips.widget();
        const bool activate = (flags & kTipsActivate) != 0;
        // Set before show(), since Qt reads the attribute when the window is shown.
        widget->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
        widget->show();
        if (activate) {
            widget->raise();
            widget->activateWindow();
        }
    };
    // A window that already holds tips is shown again whatever the settings say; one without the
    // table is replaced further down.
    if (s_tips && s_tips->hasTipTable()) {
        show(*s_tips);
        return;
    }
    if (!prg || !prg->interfaceSettings)
        return;
    const interfaceclass &settings = *prg->interfaceSettings;
    // The setting counts only when the run is not quiet; kTipsForce overrides both.
    const bool wanted = ((settings.TipFlags & 0x2) && !runStateHas(volatileclass::kQuietRun)) ||
                        (flags & kTipsForce);
    if (!wanted || !StartupWindowFactories::createTipWindow)
        return;
    MainWindowServices *window = mainWindowServices();
    s_tips.reset(StartupWindowFactories::createTipWindow(window ? window->window() : nullptr));
    if (!s_tips)
        return;
    s_tips->setTips(settings.TipCurrentIndex, (settings.TipFlags & 0x2) != 0);
    s_tips->prepareForShow();
    show(*s_tips);
}

void ShowBatchWizard(QObject *, uint32_t mode)
{
    if (batchWizardServices() == nullptr) {
        if (!StartupWindowFactories::createBatchWizard)
            return;
        MainWindowServices *window = mainWindowServices();
        StartupWindowFactories::createBatchWizard(window ? window->window() : nullptr);
        s_wizardJustCreated = true;
    }
    // The factory returns nothing, so its success shows only in the services it registered. They
    // are asked for again, and the mark is cleared if there are none.
    BatchWizardServices *wizard = batchWizardServices();
    if (wizard == nullptr) {
        s_wizardJustCreated = false;
        return;
    }
    if (mode & (kWizardBringsTargets | kWizardNoAddQuestion))
        wizard->setFlagWord(wizard->flagWord() | BatchWizardServices::kNoAddTargetQuestion);
    wizard->restoreWindow(1);
    if (QWidget *widget = wizard->window()) {
        if (s_wizardJustCreated && runStateHas(volatileclass::kStartMinimized)) {
            widget->showMinimized();
        } else {
            // In front with the keys, also when it was there already behind the main window.
            widget->show();
            widget->raise();
            widget->activateWindow();
        }
    }
    // Only a new wizard without targets from the caller opens a list here; one that was open
    // already keeps its own.
    if (s_wizardJustCreated && !(mode & kWizardBringsTargets))
        wizard->openListFile(nullptr, 2);
    s_wizardJustCreated = false;
}
