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
#include "platform/curlapi.h"
#include "validator/vyx_api.h"

#include <QLabel>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace {

std::unique_ptr<TSplashForm> s_splash;
std::unique_ptr<TipWindow> s_tips;
bool s_wizardJustCreated = false;
std::atomic<int> s_httpsAnswer = -1;

uint32_t interfaceFlags5()
{
    return (prg && prg->interfaceSettings) ? prg->interfaceSettings->Flags5 : 0;
}

bool runStateHas(uint32_t bit)
{
    return prg && prg->runtime && (prg->runtime->runState & bit);
}

// One TLS session cache for every HTTPS client of the program; the share
// interface asks for these locks because clients run on several threads.
class SharedTlsContext
{
public:
    SharedTlsContext()
    {
        const CurlApi &curl = curlApi(); // sets libcurl up for the program
        m_share = curl.share_init();
        curl.share_setopt(m_share, CURLSHOPT_LOCKFUNC, &SharedTlsContext::lock);
        curl.share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, &SharedTlsContext::unlock);
        curl.share_setopt(m_share, CURLSHOPT_USERDATA, this);
        curl.share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        curl.share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    }
    SharedTlsContext(const SharedTlsContext &) = delete;
    SharedTlsContext &operator=(const SharedTlsContext &) = delete;
    ~SharedTlsContext() { curlApi().share_cleanup(m_share); }

    CURLSH *share() const { return m_share; }

private:
    static void lock(CURL *, curl_lock_data data, curl_lock_access, void *self)
    {
        static_cast<SharedTlsContext *>(self)->m_locks[data % kLocks].lock();
    }
    static void unlock(CURL *, curl_lock_data data, void *self)
    {
        static_cast<SharedTlsContext *>(self)->m_locks[data % kLocks].unlock();
    }

    static constexpr int kLocks = CURL_LOCK_DATA_LAST;
    CURLSH *m_share = nullptr; // owned
    std::mutex m_locks[kLocks];
};

class StartupStatusForwarder : public StartupStatusServices
{
public:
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
    if (!(interfaceFlags5() & 0x100) || s_splash || runStateHas(volatileclass::kStartMinimized))
        return;
    s_splash = std::make_unique<TSplashForm>();
    s_splash->LoadingLabel->setText(QStringLiteral("Loading Tessaline Professional v15.0401"));
    s_splash->setWindowTitle(QStringLiteral("Tessaline Professional v15.0401"));
    s_splash->setCopyrightText(
        QStringLiteral("Copyright (C) Brindlecote. HTML, XHTML and CSS checking for Linux."));
    ShowStartupStatus(u"Loading...", 0);
    s_splash->show();
    s_splash->repaint();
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
        s_splash->show();
        s_splash->repaint();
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
    s_tips.reset(window);
}

void ShowStartupTips(uint32_t flags)
{
    auto show = [flags](TipWindow &tips) {
        QWidget *widget = tips.widget();
        if (!(flags & kTipsActivate))
            widget->setAttribute(Qt::WA_ShowWithoutActivating);
        widget->show();
        if (flags & kTipsActivate)
            widget->activateWindow();
    };
    if (s_tips && s_tips->hasTipTable()) {
        show(*s_tips);
        return;
    }
    if (!prg || !prg->interfaceSettings)
        return;
    const interfaceclass &settings = *prg->interfaceSettings;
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
    BatchWizardServices *wizard = batchWizardServices();
    if (wizard == nullptr) {
        s_wizardJustCreated = false;
        return;
    }
    if (mode & (kWizardBringsTargets | kWizardNoAddQuestion))
        wizard->setFlagWord(wizard->flagWord() | BatchWizardServices::kNoAddTargetQuestion);
    wizard->restoreWindow(1);
    if (QWidget *widget = wizard->window()) {
        if (s_wizardJustCreated && runStateHas(volatileclass::kStartMinimized))
            widget->showMinimized();
        else
            widget->show();
    }
    if (s_wizardJustCreated && !(mode & kWizardBringsTargets))
        wizard->openListFile(nullptr, 2);
    s_wizardJustCreated = false;
}

CURLSH *GetSharedSslContext()
{
    static std::once_flag once;
    static std::unique_ptr<SharedTlsContext> context;
    std::call_once(once, [] { context = std::make_unique<SharedTlsContext>(); });
    return context->share();
}

bool IsHttpsAvailable()
{
    int answer = s_httpsAnswer.load();
    if (answer < 0) {
        // Not loaded yet: no answer to keep for the rest of the run.
        if (vyxFn.VyxGetInteger3EZ == nullptr)
            return false;
        answer = std::max(vyxFn.VyxGetInteger3EZ(vyx::kGlobalHttpsAvailable), 0);
        s_httpsAnswer = answer;
    }
    return answer != 0;
}

void resetHttpsAvailability()
{
    s_httpsAnswer = -1;
}
