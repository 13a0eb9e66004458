#pragma once

#include "app/services/batchwizardservices.h"
#include "batchjob/batchhost.h"
#include "batchjob/batchruncontrol.h"
#include "batchjob/targetlistviewservices.h"
#include "batchwizard/interfacecalls.h"
#include "batchwizard/targeticons.h"
#include "batchwizard/targetlistedits.h"
#include "foundation/intstorew.h"
#include "foundation/stringarraystorew.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class BatchProgressLog;
class BatchWizTargetClass;
class ListOptionsPages;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeView;
class TargetListModel;
class TaskbarProgress;
class TWizOptForm;
class TWizardPropertiesForm;
class batchwizclass;
class fileinfoclass;

// The Batch Wizard window: one for the program's run, made on first use, hidden when the user
// closes it. It keeps the program's target list on its Target List page, runs the commands on
// targets and on whole lists, and is the host the batch core reaches the user through.
//
// Interface thread only; rows are removed for other threads by a blocking call onto it.
class TBatchWizardForm : public QMainWindow,
                         public BatchWizardServices,
                         public TargetListViewServices,
                         public BatchHost
{
    Q_OBJECT

public:
    // windowFlags bits.
    static constexpr uint32_t kWindowRunning = 0x1;
    static constexpr uint32_t kWindowLastListReloaded = 0x4;
    static constexpr uint32_t kWindowAutoScroll = 0x10;
    // Flags40 bits the window reads.
    static constexpr uint32_t kOptionAutoSizeOnLoad = 0x40000;
    static constexpr uint32_t kOptionOpenOnDoubleClick = 0x200000;
    static constexpr uint32_t kOptionToolbar = 0x800000;
    static constexpr uint32_t kOptionWordWrap = 0x10000000;
    static constexpr uint32_t kOptionLargeIcons = 0x20000000;
    // updateListItem-style bits of updateRow.
    static constexpr uint32_t kRowNew = 0x1;
    static constexpr uint32_t kRowRemove = 0x2;
    static constexpr uint32_t kRowRewrite = 0x4;
    static constexpr uint32_t kRowResort = 0x8;
    // saveColumnWidths bits.
    static constexpr uint32_t kColumnsAutoSize = 0x1;
    static constexpr uint32_t kColumnsAfterLoad = 0x2;
    static constexpr uint32_t kColumnsRemember = 0x4;
    static constexpr uint32_t kColumnsRestore = 0x8;
    // showBatchStatus bits.
    static constexpr uint32_t kStatusCount = 0x1;
    static constexpr uint32_t kStatusProcessing = 0x2;
    static constexpr uint32_t kStatusComplete = 0x4;
    static constexpr uint32_t kStatusSaved = 0x8;
    static constexpr uint32_t kStatusAborting = 0x10;
    static constexpr uint32_t kStatusAborted = 0x20;

    // startProcessing mode bit: a list of open documents is given.
    static constexpr uint32_t kStartWithDocuments = 0x1;
    // Where a start came from: only the start commands may ask for confirmation.
    enum class StartSource { Command, Other };

    explicit TBatchWizardForm(QWidget *owner);
    ~TBatchWizardForm() override;
    TBatchWizardForm(const TBatchWizardForm &) = delete;
    TBatchWizardForm &operator=(const TBatchWizardForm &) = delete;

    // BatchWizardServices.
    QWidget *window() override { return this; }
    bool isBusy() override;
    StringArrayStoreW &pendingCommands() override { return deferredCommands; }
    uint32_t flagWord() override { return windowFlags.load(); }
    void setFlagWord(uint32_t flags) override { windowFlags = flags; }
    std::optional<uint32_t> openListOptionFlags() override;
    int openListFile(const char16_t *listFile, int mode) override;
    int addCommandTarget(const char16_t *target) override;
    void setListOption(ListOption option, const char16_t *value) override;
    // From the command queue: start without the Confirm Job dialog, resume or pause.
    void FileStartProcessingClick() override;
    // Runs over the documents (not owned; emptied here); never asks.
    void startProcessing(PointerArrayManagerT<fileinfoclass> *documents, uint32_t options) override;
    void OptionsWizardClick() override;
    // The options dialog; on its Tool page when asked from the status bar's tool label.
    void showOptionsDialog(bool toolPage);
    TWizOptForm *optionsDialog = nullptr;              // owned by the window; made on first use
    TWizardPropertiesForm *propertiesDialog = nullptr; // owned by the window; made on first use
    void updateStatusBar(const char16_t *text, uint32_t bits) override;
    int querySaveTargetList(QWidget *window) override;
    void FileExitClick() override;
    void stopForQuit() override;
    void restoreWindow(uint32_t bits) override;
    void refreshWindowState() override;
    void saveRecentTargetLists() override;
    bool isHelpAboutItem(const QObject *sender) override;

    // TargetListViewServices.
    void removeRow(batchwiztargetextraclass &displayData) override;
    int32_t lookUpIcon(const BatchWizTargetClass &target) override;
    void updateRow(BatchWizTargetClass &target, uint32_t bits) override;

    // BatchHost.
    void notice(const BatchMessage &message) override;
    bool askYesNo(const BatchMessage &message, bool defaultAnswer) override;
    int editTargetProperties(BatchWizTargetClass &target) override;
    void handOver(BatchWizardJobClass &job) override;
    void runOnUi(const std::function<void()> &work) override;
    void showError(const BatchMessage &message) override;
    void targetsUpdated(uint32_t changes) override;
    void applyDocumentResults(BatchWizardJobClass &job) override;
    // Handed to the interface thread without waiting: the run goes on while the viewer starts.
    void openReport(const std::u16string &path) override;

    // Runs (tbatchwizardform_run.cpp).
    // Start when idle, Resume when paused, else Pause.
    void toggleProcessing(StartSource source);
    void startProcessing(StartSource source, PointerArrayManagerT<fileinfoclass> *documents,
                         uint32_t mode);
    void FilePauseProcessingClick();
    void FileStopProcessingClick();
    // Stop once it is decided: the run and the library's link check are told to end.
    void stopRun();
    // Into or out of the run state: commands, pages, the main window, the timer.
    void setProcessingMode(bool running);
    // Moves what the job queued into the window; the caller holds the job's progressLock.
    void pullJobProgress(BatchWizardJobClass &job);
    void addProgressLine(const char16_t *text, uint32_t flags);
    void setProgress(int32_t value, uint32_t flags);
    void updateTitleProgress(int32_t first, int32_t second, int32_t third, uint32_t flags);
    void onProgressTimer();
    // Processes one target instead of the validator (tests); empty: the real work.
    std::function<void(BatchWizardJobClass &, BatchWizTargetClass &)> processTargetForTests;

    // Commands on targets (tbatchwizardform_targets.cpp).
    void offerFirstShowChooser();
    void TargetAddFilesClick();
    void TargetAddFolderClick();
    void TargetAddURLClick();
    // One ".lst" path (in any case) opens as a list; otherwise every path becomes a target.
    void addDroppedPaths(const QStringList &paths);
    void TargetDeleteClick();
    void setTargetFlags(uint32_t bits);
    void setProcessOnAll(bool on);
    void openSelectionInEditor();
    void TargetPropertiesClick();
    // 0 done or nothing changed, 1 cancelled, -2 no properties dialog.
    int editTargetProperties(BatchWizTargetClass &target, uint32_t mode);
    void sortByColumn(int column);
    void TargetSelectAllClick();
    void saveColumnWidths(uint32_t bits);
    void showHelp(bool tips);

    // Commands on whole lists (tbatchwizardform_lists.cpp).
    void FileNewClick();
    void FileOpenClick();
    void FileSaveClick();
    void FileSaveAsClick();
    void FileReopenLastReportClick();
    void buildRecentListsMenu();
    void openRecentList(int index);
    void clearRecentLists();

    // Window state (tbatchwizardform.cpp).
    void updateCommandStates();
    void updateWindowTitle(uint32_t flags);
    void showBatchStatus(uint32_t bits);
    void setStatusText(const QString &text);
    void applyToolbarOption();
    void applyWordWrap();
    // Bit 1 new empty list options; bit 2 the pages into the options; neither: the options
    // into the pages.
    void syncListOptions(uint32_t bits);
    ListOptionsPages &listOptionsPages() { return *m_listPages; }
    BatchProgressLog &progressLog() { return *m_log; }

    // What the commands work on.
    WizardTargetList &targetList();
    std::vector<BatchWizTargetClass *> selectedTargets() const;
    TargetListModel &targetModel() { return *m_model; }
    bool isRunning() const;
    QString statusText() const;

    // Starts and stops the runs; its flag words are the window's.
    BatchRunControl runControl;
    // Shared with a run: stop, pause and the flags the job sets.
    std::atomic<uint32_t> &runFlags;
    // The window's own flags; bit 0x1 (a run is active) belongs to the run control.
    std::atomic<uint32_t> &windowFlags;
    StringArrayStoreW deferredCommands; // guarded by the command queue's data lock
    IntStoreW columnWidths;             // remembered widths; -1 where none

    // The controls; owned by the window.
    QTabWidget *BatchWizardPageControl = nullptr;
    QWidget *TargetSheet = nullptr;
    QWidget *TargetOptionsSheet = nullptr;
    QWidget *ExclusionsSheet = nullptr;
    QWidget *AdvancedSheet = nullptr;
    QWidget *BatchProgressSheet = nullptr;
    QTreeView *TargetListView = nullptr;
    QLabel *BatchWizardStatusBarToolLabel = nullptr;
    QLabel *BatchWizardStatusText = nullptr;
    QToolBar *BatchWizardToolbar = nullptr;
    QMenu *RecentListsMenu = nullptr;
    QMenu *SelectionMenu = nullptr;
    QMenu *WizardPopup = nullptr;
    QToolButton *AddTargetButton = nullptr;

    QAction *FileNew = nullptr;
    QAction *FileOpen = nullptr;
    QAction *FileSave = nullptr;
    QAction *FileSaveAs = nullptr;
    QAction *FileClose = nullptr;
    QAction *FileStartProcessing = nullptr;
    QAction *FilePauseProcessing = nullptr;
    QAction *FileStopProcessing = nullptr;
    QAction *FileReopenLastReport = nullptr;
    QAction *FileExit = nullptr;
    QAction *ViewLargeIcons = nullptr;
    QAction *ViewToolbar = nullptr;
    QAction *SelectionProcessYes = nullptr;
    QAction *SelectionProcessNo = nullptr;
    QAction *SelectionSetI = nullptr;
    QAction *SelectionClearI = nullptr;
    QAction *SelectionSetN = nullptr;
    QAction *SelectionClearN = nullptr;
    QAction *SelectionOpenInEditor = nullptr;
    QAction *SelectionDelete = nullptr;
    QAction *TargetAddFiles = nullptr;
    QAction *TargetAddFolder = nullptr;
    QAction *TargetAddURL = nullptr;
    QAction *TargetDelete = nullptr;
    QAction *AllTargetsProcessYes = nullptr;
    QAction *AllTargetsProcessNo = nullptr;
    QAction *TargetSelectAll = nullptr;
    QAction *TargetProperties = nullptr;
    QAction *OptionsOfflineMode = nullptr;
    QAction *OptionsAutoSizeColumns = nullptr;
    QAction *OptionsWizard = nullptr;
    QAction *OptionsValidatorEngine = nullptr;
    QAction *OptionsConfigurationEditor = nullptr;
    QAction *HelpWizard = nullptr;
    QAction *HelpTips = nullptr;
    QAction *HelpAbout = nullptr;
    QAction *PlayButton = nullptr;
    QAction *StopButton = nullptr;
    QAction *PopupProperties = nullptr;
    QAction *PopupOpenInEditor = nullptr;
    QAction *PopupDelete = nullptr;
    QAction *PopupStart = nullptr;
    QAction *PopupStop = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void buildToolbar();
    void buildPages();
    void buildStatusBar();
    void connectCommands();
    void copyMainWindowHints();
    void loadToolbarLayout();
    void saveToolbarLayout();
    void targetListChanged();
    // Adds every path with the addTarget flags, sorting once.
    void addPathTargets(const QStringList &paths, uint32_t flags);
    void resortRows();
    void selectRow(int row);
    bool isTargetPageActive() const;
    batchwizclass *options() const;
    // Runs on the interface thread, blocking the calling thread when it is another; nothing
    // once the window is going away.
    void onInterfaceThread(const std::function<void()> &work);
    bool confirmJob();
    void releaseDeferredCommands();
    void blockMainWindow(bool blocked);
    void runEnded();
    // Shows a written report in the desktop's viewer: Reopen Last Report and a finished run.
    void showReportFile(const QString &file);
    void refreshLinkCounts();

    InterfaceCalls m_calls{*this};
    TargetIcons m_icons;
    ListOptionsPages *m_listPages = nullptr; // owned by its page
    std::unique_ptr<BatchProgressLog> m_log;
    std::unique_ptr<TargetListModel> m_model;
    std::unique_ptr<TaskbarProgress> taskbarProgress;
    QPointer<QAction> m_mainOffline; // the main window's twins; may go first
    QPointer<QAction> m_mainAbout;
    bool m_suspendSort = false; // rows are added in bulk; one sort afterwards
    bool firstShown = false;
    bool m_destroying = false;
    bool m_inRunState = false;
    QProgressBar *m_progressBar = nullptr;
    std::unique_ptr<QTimer> m_progressTimer;           // made at the first start
    std::vector<QPointer<QWidget>> m_blockedMainParts; // disabled during a run
    BatchWizardJobClass *m_pullingJob = nullptr;       // not owned; during a hand-over
    int32_t linksChecked = 0; // the library's counts, cached between queries
    int32_t linksTotal = 0;
    std::chrono::steady_clock::time_point linkCountTick;
};

// Registers the window's factory with the start-up, so that the first use makes it.
void installBatchWizard();
