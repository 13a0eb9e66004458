#pragma once

#include <cstdint>
#include <functional>

class BatchWizardServices;
class QObject;
class QWidget;
class TSplashForm;

typedef void CURLSH;

// The tips window as the start-up reaches it; the main window provides it.
class TipWindow
{
public:
    virtual ~TipWindow() = default;
    virtual QWidget *widget() = 0;
    // The window was made to show tips (it holds the tip table).
    virtual bool hasTipTable() = 0;
    virtual void setTips(int currentIndex, bool showAtStartup) = 0;
    virtual void prepareForShow() = 0;
};

// Factories of windows other subsystems own; unset until those exist.
struct StartupWindowFactories
{
    // Creates the Batch Wizard window owned by owner; it registers its services.
    static inline std::function<void(QWidget *owner)> createBatchWizard;
    // Creates a tips window owned by owner; the caller keeps it as the tips window.
    static inline std::function<TipWindow *(QWidget *owner)> createTipWindow;
};

// ShowStartupStatus flags.
constexpr uint32_t kStartupStatusNoStrip = 0x1;
// ShowStartupTips flags.
constexpr uint32_t kTipsForce = 0x1;
constexpr uint32_t kTipsActivate = 0x2;
// ShowBatchWizard mode flags.
constexpr uint32_t kWizardBringsTargets = 0x1;
constexpr uint32_t kWizardNoAddQuestion = 0x2;

class StartupStatusServices;
// The start-up status seam of the loader, answered by ShowStartupStatus.
StartupStatusServices &startupStatusForwarder();

void ShowSplashWindow();
// Closes and frees the splash window.
void CloseSplashWindow();
TSplashForm *splashWindow();
void ShowStartupStatus(const char16_t *text, uint32_t flags);
void ShowStartupTips(uint32_t flags);
// The tips window; null when none exists.
TipWindow *tipWindow();
void setTipWindow(TipWindow *window); // transfers ownership (deleted with the program)
void ShowBatchWizard(QObject *sender, uint32_t mode);

// The TLS session cache shared by every HTTPS client; made on first use, from any
// thread. Clients attach it with CURLOPT_SHARE and verify peers and host names.
CURLSH *GetSharedSslContext();
// Whether the validator library can make HTTPS requests; asked once per run.
bool IsHttpsAvailable();
// Forgets the cached answer; for tests.
void resetHttpsAvailability();
