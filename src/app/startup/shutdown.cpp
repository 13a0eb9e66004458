#include "app/startup/shutdown.h"

#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "app/services/batchwizardservices.h"
#include "app/services/mainwindowservices.h"
#include "app/services/resultsservices.h"
#include "app/services/shutdownhost.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/recentlistkeys.h"
#include "app/settings/settingsregistry.h"
#include "app/settings/webpasswordstore.h"
#include "app/spelling/spellservice.h"
#include "app/startup/startupservices.h"
#include "app/ui/qvtdinfo.h"
#include "app/ui/taskdialog.h"
#include "app/ui/taskmessagebox.h"
#include "app/ui/windowcontrol.h"
#include "app/volatileclass.h"
#include "app/windows/windowplacement.h"
#include "foundation/qvregistryexw.h"
#include "platform/addresssanitizer.h"
#include "platform/registryhive.h"
#include "platform/teardownhold.h"
#include "platform/utf.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Passes of the link-check wait at which the user may force the shutdown.
constexpr int kFirstQuestionPass = 25;
constexpr int kLastQuestionPass = 300;
constexpr int kPassMilliseconds = 200;
// CloseALLFiles: asking about unsaved changes, quit mode without questions, the final close.
constexpr uint32_t kCloseAsking = 24;
constexpr uint32_t kCloseQuitting = 26;
constexpr uint32_t kCloseFinal = 11;
// VyxHTMLConfiguration operation: may the program exit? 1: no.
constexpr int32_t kLibraryExitCheck = 256;
// interfaceclass Flags3: forget the web passwords at exit.
constexpr uint32_t kFlags3ForgetWebPasswords = 0x40;
// The spell service's operation that ends its word iteration.
constexpr int32_t kSpellEndIteration = 16;
// Recent lists are written with flags 3.
constexpr int kRecentListFlags = 3;

// A host that does nothing stands in while no main window registered one.
ShutdownHost &host()
{
    static ShutdownHost none;
    ShutdownHost *registered = shutdownHost();
    return registered != nullptr ? *registered : none;
}

QWidget *mainWindow()
{
    MainWindowServices *services = mainWindowServices();
    return services != nullptr ? services->window() : nullptr;
}

// From here to the end the main window takes no input, and shows it. Only needed where events
// can still reach it: without an event loop running nothing can, and a box shown meanwhile
// blocks it by itself.
void disableMainWindow()
{
    if (QWidget *window = mainWindow())
        window->setEnabled(false);
}

void showStatus(const char16_t *text, uint32_t flags)
{
    if (MainWindowServices *services = mainWindowServices())
        services->ShowStatusText(text, flags);
}

bool isBatchWizardBusy()
{
    BatchWizardServices *wizard = batchWizardServices();
    return wizard != nullptr && wizard->isBusy();
}

int32_t linkCheckThreads()
{
    return vyxFn.VyxGetInteger3EZ != nullptr ? vyxFn.VyxGetInteger3EZ(vyx::kGlobalLinkThreads) : 0;
}

void pauseOnePass()
{
    QEventLoop loop;
    QTimer::singleShot(kPassMilliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool forceShutdownWanted()
{
    QvTDInfo extras;
    extras.SetInfoFooter(u"In most cases, it should be OK to force a shutdown while link checker "
                         u"threads are still active.",
                         0);
    return TaskMessageBox(nullptr,
                          u"Some link checker threads are still active.\n\nDo you want to "
                          u"force a shutdown anyway? If 'No', then Tessaline will continue "
                          u"waiting.",
                          u"Tessaline: Force Shutdown?",
                          MB_SETFOREGROUND | MB_ICONQUESTION | MB_YESNO,
                          u"Do you want to force a shutdown?", &extras) == IDYES;
}

// The questions and vetoes; false when the exit is refused or must wait.
bool mayExit(volatileclass &state, bool &interactive)
{
    interactive = true;
    if (state.runState & volatileclass::kQuitAtIdle) {
        if (isBatchWizardBusy()) {
            // The run stops as Stop stops it; the queued quit comes back at the next idle
            // pass and closes the program once the run has ended.
            batchWizardServices()->stopForQuit();
            showStatus(u"Quit signal received--waiting for Batch Wizard to finish before "
                       u"exiting...",
                       MainWindowServices::kStatusNotice);
            return false;
        }
        interactive = false;
        showStatus(u"Quit signal received--exiting--unsaved changes will be lost.",
                   MainWindowServices::kStatusError);
    }
    if (isBatchWizardBusy()) {
        if (QWidget *wizard = batchWizardServices()->window())
            wizard->show();
        TaskMessageBox(nullptr,
                       u"The Batch Wizard is processing. Before exiting, the Batch Wizard must "
                       u"finish.\n\nPlease stop the Batch Wizard processing if you still want to "
                       u"exit.",
                       u"Tessaline: Batch Wizard is Processing.",
                       MB_SETFOREGROUND | MB_ICONINFORMATION | MB_OK,
                       u"Tessaline: The Batch Wizard is still processing.");
        return false;
    }
    // A quit asks nothing: the download stops.
    if (host().isUpdateDownloading()) {
        if (interactive && TaskMessageBox(nullptr, nullptr, u"Tessaline: Exit?",
                                          MB_SETFOREGROUND | MB_ICONQUESTION | MB_YESNO,
                                          u"An update is currently being downloaded. Do you "
                                          u"still want to exit?") != IDYES)
            return false;
        host().stopUpdateDownload();
    }
    if (vyxFn.VyxSetFlag2 != nullptr)
        vyxFn.VyxSetFlag2(vyx::kGlobalFlags, vyx::kStopLinkCheckBit, 1);
    if (interactive && vyxFn.VyxHTMLConfiguration != nullptr &&
        vyxFn.VyxHTMLConfiguration(reinterpret_cast<intptr_t>(mainWindow()), state.configHandle,
                                   kLibraryExitCheck) == 1)
        return false;
    if (interactive)
        if (BatchWizardServices *wizard = batchWizardServices()) {
            if (wizard->querySaveTargetList(wizard->window()) == 1)
                return false;
            wizard->FileExitClick();
        }
    MainWindowServices *services = mainWindowServices();
    // A quit closes the documents unasked: those open are kept first, for the next start to
    // reopen, as closing the window keeps them.
    if (!interactive && services != nullptr)
        services->SaveLastOpenFiles(0);
    if (services != nullptr &&
        services->CloseALLFiles(interactive ? kCloseAsking : kCloseQuitting) == 1)
        return false;
    if (interactive && services != nullptr) {
        services->SaveLastOpenFiles(0);
        if (services->CloseALLFiles(kCloseFinal) == 1)
            return false;
    }
    return true;
}

void saveBatchWizardState()
{
    BatchWizardServices *wizard = batchWizardServices();
    if (wizard == nullptr)
        return;
    wizard->saveRecentTargetLists();
    if (QWidget *window = wizard->window()) {
        if (prg->interfaceSettings != nullptr)
            SaveFormPlacement(prg->interfaceSettings->BatchWizardFormPosition, window, 0);
        window->deleteLater();
    }
}

void saveRecentLists()
{
    interfaceclass *settings = prg->interfaceSettings;
    if (settings == nullptr)
        return;
    QvRegistryExW &registry = sharedRegistry();
    // Failures are the lists' own to report; the exit goes on.
    (void)settings->recentFiles.saveToRegistry(&registry, RegistryRoot::CurrentUser,
                                               kRecentFilesKey, kRecentListEntries,
                                               kRecentListFlags);
    (void)settings->recentFolders.saveToRegistry(&registry, RegistryRoot::CurrentUser,
                                                 kRecentFoldersKey, kRecentListEntries,
                                                 kRecentListFlags);
    (void)registry.close();
}

// What comes after the questions; nothing refuses the exit any more.
void tearDown(volatileclass &state)
{
    MainWindowServices *services = mainWindowServices();
    QWidget *window = mainWindow();
    WindowControl busy(WindowControl::kScreenCursor, window);
    busy.setBusyCursor();
    // Every part of the state below closes its own keys: the settings file is written once,
    // at the end, instead of once for each.
    RegistryHive::SaveBatch settingsWrite;
    host().deleteTimers();
    host().storeSearchState();
    if (services != nullptr) {
        services->SaveSearchHistories();
        services->SaveToolbarLayout(1);
    }
    state.shuttingDown = true; // the message window drops incoming commands from now on
    if (services != nullptr)
        services->DeleteRetiredDocuments();
    state.deleteClosedProgressWindows();
    state.savePrinterOptions();
    showStatus(u"Exiting...", MainWindowServices::kStatusProgress);
    if (window != nullptr)
        window->setWindowTitle(QStringLiteral("Tessaline - Exiting..."));
    host().disableForShutdown();
    // A browser engine, a transfer or the Batch Wizard may run events of their own while they
    // end; everything else that does (the link-check wait, the password store) has the window
    // disabled first. Disabling every widget of the window costs a millisecond or two.
    if (TeardownHold::isHeld() || batchWizardServices() != nullptr)
        disableMainWindow();
    if (BatchWizardServices *wizard = batchWizardServices())
        if (QWidget *wizardWindow = wizard->window())
            wizardWindow->setEnabled(false);
    host().deleteEditorOptionsDialog();
    WaitForLinkChecks();
    if (ResultsServices *results = resultsServices())
        results->StoreLinksColumnFlags();
    host().storeColumnWidths();
    state.flashes.reset();
    host().deleteWebBrowser();
    host().freeSnapshotsAndSaveScratchPads();
    host().storeResultsPanelHeight();
    if (prg->interfaceSettings != nullptr &&
        (prg->interfaceSettings->Flags3 & kFlags3ForgetWebPasswords)) {
        if (WebPasswordStore::waitsForTheStore())
            disableMainWindow();
        DeleteStoredWebCredentials(window, 2, 0);
    }
    host().storeEditorFont();
    if (services != nullptr)
        services->RememberWindowPosition();
    saveBatchWizardState();
    host().storeDragDropWindowPosition();
    host().storeSelectedFolders();
    saveRecentLists();
    host().storeSplitShares();
    host().deleteInserters();
    const bool saved = SaveSettingsToRegistry();
    // The library keeps its settings in the same file, read through a store of its own: it
    // writes them before the file changes under it, so it need not read the file again.
    if (state.configHandle >= 0 && vyxFn.VyxWriteToRegistry != nullptr)
        vyxFn.VyxWriteToRegistry(reinterpret_cast<intptr_t>(window), state.configHandle, 0);
    std::u16string writeError;
    if (!settingsWrite.finish(writeError) || !saved)
        std::fprintf(stderr, "tessaline: the settings could not be saved%s%s\n",
                     writeError.empty() ? "" : ": ", utf16ToUtf8(writeError).c_str());
    SpellServiceCallback(nullptr, kSpellEndIteration);
    if (!host().freesDocumentsItself())
        state.deleteAllDocuments();
    state.shutdownSaved = true;
}

int quitSignalPipe[2] = {-1, -1};
// Set by the first quit signal, and never cleared.
std::atomic<bool> quitSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void onQuitSignal(int number)
{
    // A second signal: the quit the first one began is not wanted to finish, or the program
    // is not answering (a start blocked, a wait that never ends). It ends the program at once.
    if (quitSignalled.exchange(true))
        _exit(128 + number);
    const char byte = 1;
    // Only async-signal-safe calls here; the event loop does the rest.
    [[maybe_unused]] const ssize_t written = write(quitSignalPipe[1], &byte, 1);
}

} // namespace

int WaitForLinkChecks(const std::function<void()> &pause)
{
    if (linkCheckThreads() <= 0)
        return 0;
    disableMainWindow(); // the wait lets events through
    showStatus(u"<blink><b>Stopping link check</b> before exiting...</blink>",
               MainWindowServices::kStatusNotice | MainWindowServices::kStatusStripTags);
    int passes = 0;
    bool asking = true;
    while (asking && linkCheckThreads() > 0) {
        QCoreApplication::processEvents();
        if (pause)
            pause();
        else
            pauseOnePass();
        ++passes;
        if ((passes == kFirstQuestionPass || passes == kLastQuestionPass) &&
            forceShutdownWanted()) {
            if (vyxFn.VyxSetFlag2 != nullptr)
                vyxFn.VyxSetFlag2(vyx::kGlobalFlags, vyx::kForceShutdownBit, 1);
            asking = false;
        }
    }
    return passes;
}

bool RunShutdownSequence()
{
    // Its state goes into the settings records as it goes.
    setTipWindow(nullptr);
    volatileclass *state = prg != nullptr ? prg->runtime : nullptr;
    if (state == nullptr || (state->libraryModule == nullptr && !validatorFunctionsBound()))
        return true;
    host().freeUpdateCheckClients();
    bool interactive = true;
    if (!mayExit(*state, interactive))
        return false;
    tearDown(*state);
    return true;
}

bool MayEndWithoutTeardown()
{
#if defined(TESSALINE_ADDRESS_SANITIZER) || defined(TESSALINE_THREAD_SANITIZER)
    // The sanitizers check the teardown itself.
    return false;
#else
    volatileclass *state = prg != nullptr ? prg->runtime : nullptr;
    if (state == nullptr || !state->shutdownSaved || TeardownHold::isHeld() ||
        linkCheckThreads() > 0 || batchWizardServices() != nullptr || state->printer ||
        state->printTask || state->httpPool)
        return false;
    const auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (application == nullptr)
        return false;
    // As the application object goes, Qt hands what the program put on the clipboard to a
    // clipboard manager and leaves the session manager.
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return !clipboard->ownsClipboard() && !clipboard->ownsSelection() &&
           application->sessionId().isEmpty();
#endif
}

void EndWithoutTeardown(int status)
{
    // The documents' own ends remove their temporary copies.
    if (prg != nullptr && prg->runtime != nullptr)
        prg->runtime->deleteAllDocuments();
    std::fflush(nullptr);
    // Its handlers write the settings batches still open, close the instance channels still
    // listening (their socket paths go) and let the temporary-folder claims go.
    std::quick_exit(status);
}

bool CanExitProgram()
{
    const bool timerWasOn = host().isDynamicHelpTimerEnabled();
    host().setDynamicHelpTimerEnabled(false);
    const bool mayClose = RunShutdownSequence();
    if (!mayClose)
        host().setDynamicHelpTimerEnabled(timerWasOn);
    return mayClose;
}

void installQuitSignals()
{
    if (quitSignalPipe[0] >= 0 || QCoreApplication::instance() == nullptr)
        return;
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, quitSignalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(quitSignalPipe[0], QSocketNotifier::Read,
                                         QCoreApplication::instance()); // owned by the application
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = read(quitSignalPipe[0], &byte, 1);
        if (prg == nullptr || prg->runtime == nullptr || prg->runtime->shuttingDown)
            return;
        // Before the main window exists only a start-up question can be waiting (nothing is
        // open to lose), and no queue runs behind it: the program ends here.
        if (mainWindowServices() == nullptr)
            EndWithoutTeardown(0);
        // Whatever box or dialog is open, the quit does not wait for an answer: those open
        // are refused, none is shown any more, and the main window closes once their loops
        // have returned.
        stopShowingBoxes();
        prg->runtime->runState |= volatileclass::kQuitAtIdle | volatileclass::kQuietRun;
        prg->runtime->postCommand(u"-Quit", volatileclass::kCommandAppendUnique);
        refuseOpenModalWindows();
    });
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
