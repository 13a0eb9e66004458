#pragma once

#include "foundation/strstorew.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class QWidget;
class TVYXEditorMessageWindow;

// Exit statuses of the program.
enum ExitStatus : int {
    kExitNormal = 0,
    kExitSettingsUnreadable = 1,
    kExitNoDisplay = 3,              // no display server could be reached
    kExitUpdateInstallerStarted = 4, // all a shell sees of the original 2014090500
    kExitCommandEndedProgram = 6,
    kExitHandedOver = 7,
    kExitHandOverFailed = 8,
    kExitLibraryWindowOpen = 10,
    kExitWindowPartMissing = 11, // the program's window module could not be loaded
};

// One command text from the program's arguments: joined with blanks, an empty
// argument or one holding white space put in double quotes.
StrStoreW buildCommandText(const QStringList &arguments);
// The command text with its relative file names made absolute against this process's
// working folder, for a running instance that has another one.
StrStoreW absolutizeCommandFiles(const StrStoreW &command);

// Takes the switches and leading options off the run-state command line.
void PreparseCommandLine();
// Decides whether this process runs: returns the exit status, and stop false only
// when the main window is to be built.
int RunStartupSequence(bool &stop);
// The single-instance channel the start opened when it found no running editor;
// the main window takes it over (null for a second instance or when none could be made).
std::unique_ptr<TVYXEditorMessageWindow> takeMessageWindow();
// "-x..." removes the file associations (0); anything else is queued first (1).
int RunCommandLineOperation(QWidget *owner, const StrStoreW &command);
// Offers a downloaded update; true when its installer was started.
bool OfferUpdateInstall(uint32_t flags);
// A downloaded update recorded in the registry, at start: offered when it is newer than this
// program and still there, else deleted with its values. True when its installer was started.
bool OfferWaitingUpdateAtStart();
void EnableMainWindows(bool enable);

// Names of the lock files the validator library's options window and configuration
// editor hold while open (in the instance socket folder).
constexpr const char *kValidatorOptionsLock = "tessaline-validator-options.lock";
constexpr const char *kConfigurationEditorLock = "tessaline-configuration-editor.lock";
// Whether one of those windows is open in any process of this user.
bool isLibraryWindowOpen();

// The program's main window as the start-up drives it. Its constructor builds the window
// (and may throw when the validator library cannot be loaded); it registers the main-window
// services while it exists.
class ProgramMainWindow
{
public:
    virtual ~ProgramMainWindow() = default;
    // Set-up that needs the window: the message window of the single-instance channel and
    // the file drop target.
    virtual void InitMainWindow() = 0;
    // Shows the window (minimised when the start asked for it) and starts its idle pass.
    virtual void showAtStart() = 0;
};
using MainWindowFactory = std::function<std::unique_ptr<ProgramMainWindow>()>;

// The whole program after the application object exists: start-up, message loop
// and tear-down, with the main window createMainWindow makes. Returns the exit status.
int runProgram(const QStringList &arguments, const MainWindowFactory &createMainWindow);
