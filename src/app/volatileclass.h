#pragma once

#include "app/services/commandqueueservices.h"
#include "app/etcclass.h"
#include "app/opaqueowner.h"
#include "app/settings/programfolders.h"
#include "foundation/pointerarraymanagert.h"
#include "foundation/stringarraystorew.h"
#include "foundation/strstorew.h"

#include <QOperatingSystemVersion>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class BatchWizTargetClass;
class batchwizclass2;
class EditorPrinter;
class EditorPrintTask;
class FlashLineClass;
class LibraryReadAhead;
class QvHttpArrayClass;
class QWidget;
class fileinfoclass;
class inserterclass;
class parserclass;
class tabinfoclass;

// The fixed data of the five inserter menu bars, in their order in the inserter list.
struct InserterDefinition
{
    const char16_t *settingsName;
    const char16_t *caption;
    const char16_t *toolbarName;
    uint32_t typeBit;
    int placement[3];
};
extern const InserterDefinition kInserterDefinitions[5];

// Run-time state that is never persisted as a whole. Belongs to the user-interface
// thread, except runState and shuttingDown, which other threads read and change.
// Lists of records defined by later subsystems are made by those subsystems (null
// until then) and freed here in the fixed order.
class volatileclass : public CommandQueueServices
{
public:
    // runState bits.
    static constexpr uint32_t kFirstRunAfterInstall = 0x1;
    static constexpr uint32_t kUpdateQuestionDue = 0x2;
    static constexpr uint32_t kTemplatesMenuBuilt = 0x4;
    static constexpr uint32_t kQuitAtIdle = 0x8;
    static constexpr uint32_t kStartingUp = 0x10;
    static constexpr uint32_t kScratchPadsLoaded = 0x20;
    static constexpr uint32_t kQuietRun = 0x40;
    static constexpr uint32_t kSkipNextPreview = 0x80;
    static constexpr uint32_t kQuitRequested = 0x100;
    static constexpr uint32_t kStartMinimized = 0x200;

    volatileclass();
    volatileclass(const volatileclass &) = delete;
    volatileclass &operator=(const volatileclass &) = delete;
    ~volatileclass() override;

    // Deletes the progress windows the user closed.
    void deleteClosedProgressWindows();
    // Frees the open documents and their list (the shutdown calls it).
    void deleteAllDocuments();
    // loadDLL flag: keep a loaded library and only repeat the checks and registrations.
    static constexpr uint32_t kKeepLoadedLibrary = 2;

    // Finds, loads and binds the validator library, checks its version and registers the
    // editor's callbacks. 0, or -1 no library file loads, -2 an export is missing, -3 the
    // library is too old, -6 an exception; every failure asks the program to quit. Error
    // boxes belong to owner (the main window when null).
    int loadDLL(QWidget *owner, uint32_t flags);
    // A fresh configuration handle (the old one is freed); -1 when the library refuses
    // one. Throws when no library can be loaded.
    int32_t loadDLLConfig();
    // Finds the library's "errors and warnings only" filter level; -1 when absent.
    void findErrorsAndWarningsLevel();
    // Releases the validator library, unless it may still run threads of its own.
    void unloadLibrary();
    // Opens the library loadDLL would load on the start-up helper thread, so that loadDLL, called
    // by the main window's construction, finds it loaded. Nothing when one is loaded.
    void readLibraryAhead();

    // postCommand modes.
    static constexpr int kCommandAppend = 0;
    static constexpr int kCommandFirst = 1;
    static constexpr int kCommandAppendUnique = 2; // other equal entries (without case) go

    // Queues a command for the next idle pass; safe from any thread. While the
    // Batch Wizard is busy the queue and the command are parked in its pending list.
    void postCommand(const char16_t *text, int mode) override;
    // Empties the queue and queues "-Quit": the program ends at its next idle pass.
    void postQuit() override;
    bool isBatchWizardBusy();
    bool hasQueuedCommands();
    // While the Batch Wizard is busy, the command goes to its pending list (once)
    // and the result is true.
    bool parkIfBatchWizardBusy(const StrStoreW &command);
    // Takes the first queued command; false when the queue is empty.
    bool takeQueuedCommand(StrStoreW &command);
    // Puts a command taken back at the front of the queue, for a later pass; unlike
    // postCommand, no pass is asked for at once.
    void putBackQueuedCommand(const StrStoreW &command);

    StrStoreW documentationFolder; // program folder + "/Documentation"; set by the settings reader
    StrStoreW tempFolder;          // the private temporary folder
    TempFolderClaim tempFolderClaim; // keeps tempFolder while the program runs
    // This process's own folder in tempFolder, for the files only it writes (tempFolder
    // itself when none could be made); a start removes those of ended processes.
    StrStoreW instanceFolder;
    InstanceFolderClaim instanceFolderClaim;
    StrStoreW templatesFolder;       // program folder + "/NewTemplates"; set by the settings reader
    StrStoreW userTemplatesFolder;   // per-user data folder + "/NewTemplates"
    bool hasCommand = false;         // the command line held a command after the prepass
    int32_t configHandle = -1;       // the editor's configuration handle; -1 none
    bool startupCompleted = false;   // the main window's first idle pass has begun
    void *libraryModule = nullptr;   // dlopen handle of the validator library; null none
    int32_t libraryVersion = 0;      // 150401 stands for 15.0401
    int32_t libraryEdition = -1;
    OpaqueOwner<PointerArrayManagerT<fileinfoclass>> documents; // the open documents
    OpaqueOwner<PointerArrayManagerT<tabinfoclass>> tabBars;    // one per document tab bar
    std::atomic<bool> shuttingDown = false; // the message window then drops commands
    bool shutdownSaved = false; // the shutdown sequence went to its end: everything is saved
    QPointer<QWidget> dialogOwner;          // owner of the next tool or web dialog
    OpaqueOwner<PointerArrayManagerT<inserterclass>> inserters; // from kInserterDefinitions
    std::atomic<uint32_t> runState = kStartingUp;
    OpaqueOwner<PointerArrayManagerT<parserclass>> parserSchemes;
    StrStoreW libraryFolder; // where the library is looked for; empty: the program's folders
    StrStoreW primaryLibraryFile{u"libvyxvalidatorV150.so"};
    StrStoreW fallbackLibraryFile{u"libvyxvalidator.so"};
    std::unique_ptr<LibraryReadAhead> libraryReadAhead; // until loadDLL opens the library itself
    QOperatingSystemVersion osVersion = QOperatingSystemVersion::current();
    // Documents handed to the Batch Wizard; made not owning.
    OpaqueOwner<PointerArrayManagerT<fileinfoclass>> wizardDocuments;
    OpaqueOwner<PointerArrayManagerExT<BatchWizTargetClass>> currentTargetList;
    OpaqueOwner<batchwizclass2> listOptions; // the open list's options; null while none exist
    PointerArrayManagerT<etcclass> endTagNames; // filled by BuildEndTagCompletionList
    int32_t programRuns = 0;                    // registry value "ProgramRuns"
    int32_t errorsAndWarningsLevel = -1;        // -1: the library has no such level
    int32_t filterLevel = -1;                   // when one serves all documents; -1 none
    // Where the browser stores a page's source: instanceFolder + "/~vyx_WBSource", so that it
    // goes with the run, a killed one's at the next start.
    StrStoreW browserSourceFile;
    StrStoreW dropFile; // the file the drag-and-drop window or Convert hands to a check or tool
    PointerArrayManagerT<QWidget> windowsToDelete; // closed progress windows; owned
    StrStoreW *messageWindowCaption = nullptr;     // owned; the msgwindow option, null when absent
    StrStoreW commandLine; // the raw command line, later the prepassed command
    StrStoreW optionsFileName{u"vyxoptions.ini"};
    OpaqueOwner<PointerArrayManagerT<FlashLineClass>> flashes; // made by the main window
    OpaqueOwner<PointerArrayManagerT<QvHttpArrayClass>> httpPool;
    StringArrayStoreW commandQueue; // guarded by commandDataLock; unlimited
    // Guards commandQueue and the Batch Wizard's pending list; held only briefly.
    std::mutex commandDataLock;
    // Asks the main window for an idle pass; set while it exists. Any thread.
    std::function<void()> requestIdlePass;

    // Printing (windows/volatileclass_print.cpp).
    // The printer, made on first use with the stored settings; settings it cannot read are
    // discarded once and the defaults apply. Throws when no printer can be made.
    EditorPrinter &GetPrinter();
    // The print task bound to GetPrinter's printer, made on first use.
    EditorPrintTask &GetPrintTask();
    // Stores the printer's settings, or an empty text with clear; nothing without a printer.
    void savePrinterOptions(bool clear = false);
    OpaqueOwner<EditorPrinter> printer;
    OpaqueOwner<EditorPrintTask> printTask; // prints with printer; freed before it

private:
    bool isBatchWizardBusyLocked();
};

// "Linux": the platform name shown in texts about the program.
const char16_t *GetPlatformName();
// The text of an empty results pane: 1 messages, 2 links, 3 structure; else empty.
const char16_t *GetEmptyResultsText(int paneType);
