#pragma once

#include "app/opaqueowner.h"
#include "foundation/filestorew.h"
#include "foundation/indexset.h"
#include "foundation/pointerarraymanagert.h"
#include "foundation/stringarraystorew.h"
#include "foundation/strstorew.h"
#include "batchjob/batchdownloads.h"
#include "batchjob/reportfilenames.h"
#include "batchjob/reportmanifest.h"
#include "batchjob/reportpage.h"
#include "batchjob/reportspill.h"
#include "batchjob/targetfiles.h"
#include "platform/userdatabase.h"

#include <sys/stat.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class BatchHost;
class BatchWizTargetClass;
class FileLock;
class EditorLinkStore_Main;
class EditorLinkStoreSupport;
class ErrorStoreW;
class FileStoreW;
class HttpTransfer;
class InterpreterW;
class QEventLoop;
class QvAuthStore;
class QvAuthStoreWithPath;
class QvHttpArrayClass;
class JobScriptHost;
class PinnedFile;
class VariableStore;
class fileinfoclass;
class fileinfoextraclass;

// One queued line of the Batch Progress log.
class ProgressCacheClass
{
public:
    StrStoreW text;
    uint8_t level = 1;  // 1 always shown; 2 and 3 only in verbose mode
    uint32_t flags = 0; // the line flags of BatchWizardJobClass::addMessage
};

// The title and meta description of one validated page, for the duplicate reports.
class PageVariableClass
{
public:
    std::unique_ptr<StrStoreW> metaDescription; // null: the page has none
    std::unique_ptr<StrStoreW> title;           // null: the page has none
    BatchWizTargetClass *target = nullptr;      // not owned
};

// The Master Link Report's data: one entry per bad or warning link per document (status text,
// address, document and occurrences), and the occurrences counted. A run may list millions of
// entries, so an entry holds no texts of its own: it names the job's pooled status text, the
// address of the job's link record (neither changes nor goes while the job lives once links are
// checked) and a document kept here once.
class MLRDataClass
{
public:
    struct Entry
    {
        const char16_t *address;
        uint32_t addressLength;
        uint32_t status;      // index in statuses
        uint32_t document;    // index in documents
        uint32_t occurrences; // of the link on the document
    };
    // Kind 1 bad, 2 warning.
    std::vector<Entry> &entries(int kind) { return kind == 1 ? badEntries : warningEntries; }
    std::u16string_view address(const Entry &entry) const
    {
        return {entry.address, entry.addressLength};
    }
    // The index of a status text, of a document; each kept once.
    uint32_t statusIndex(const StrStoreW *text);
    uint32_t documentIndex(std::u16string_view text);
    // A text of the run's to keep as long as the data (an address no record of the job's
    // store holds).
    std::u16string_view keep(std::u16string_view text);
    // The entry last added to the list of kind, unless an entry of the same status text,
    // address and document is already in either list: then it is taken out again, and the
    // entry there is given (its kind in found). Null when it was added.
    Entry *enterLast(int kind, int &found);
    void clear(int kind) { entries(kind).clear(); }

    std::vector<Entry> badEntries;
    std::vector<Entry> warningEntries;
    uint32_t badCount = 0;
    uint32_t warningCount = 0;
    std::vector<std::u16string_view> statuses;
    std::deque<std::u16string> documents;

private:
    size_t hashOf(const Entry &entry) const;
    bool same(const Entry &a, const Entry &b) const;
    const Entry &entryOf(uint32_t slot) const;

    std::unordered_map<const StrStoreW *, uint32_t> m_statusAt;
    std::unordered_map<std::u16string_view, uint32_t> m_documentAt;
    std::deque<std::u16string> m_kept;
    // Both lists' entries by status text, address and document: 1 + the index, with
    // 0x80000000 for a warning entry.
    IndexSet m_entered{1024};
};

// A run of the Batch Wizard over clones of the window's targets: its four phases on the control
// thread (BatchRunControl starts it), the workers that process its targets, its message queue,
// and the making and adding of targets, which the window, the list files and a run share.
//
// Locks, recursive but for the leaves: targetPassLock guards newTargets; interpreterLock every hook
// call; progressLock the message queue (messages, messageCount) and the pending requests;
// importantLock importantTexts and importantErrors; readyLock the worker queue; countsLock the
// run's counts. Where two are held: targetPassLock, then interpreterLock, then progressLock;
// importantLock, then progressLock. readyLock and countsLock are leaves: nothing logs or hands
// over while holding them. The window never waits for a job lock without a limit.
class BatchWizardJobClass
{
public:
    // Line flags of addMessage.
    static constexpr uint32_t kLinePlain = 0x1;
    static constexpr uint32_t kLineError = 0x2;
    static constexpr uint32_t kLineAbortNotice = 0x4;
    static constexpr uint32_t kLineProgress = 0x8;
    static constexpr uint32_t kLineSuppressed = 0x20;
    static constexpr uint32_t kLineNotCollected = 0x40;
    static constexpr uint32_t kLineNow = 0x80;
    static constexpr uint32_t kLineStatus = 0x100;
    static constexpr uint32_t kLineHandedOver = 0x200;
    static constexpr uint32_t kLineImportant = 0x400;
    static constexpr uint32_t kLineScript = 0x800;
    static constexpr uint32_t kLineNotice = 0x1000;
    // Queued lines that make the producer hand the queue over.
    static constexpr int32_t kHandOverLines = 30;
    // reportFlags bit: the abort notice was queued.
    static constexpr uint32_t kAbortNoticeQueued = 0x10;
    // reportFlags bits of the report.
    static constexpr uint32_t kReportExternalCss = 0x1;
    static constexpr uint32_t kReportPageVariablesSorted = 0x100;
    static constexpr uint32_t kLinkCheckerStarted = 0x40;
    // Lines a report page's buffer holds before they are written.
    static constexpr int kReportBufferedLines = 1000;
    // Flags40 bit of verbose messages.
    static constexpr uint32_t kVerboseOption = 0x200;
    // runFlags bits.
    static constexpr uint32_t kRunStop = 0x1;
    static constexpr uint32_t kRunNoReport = 0x2;    // with 0x1: the run could not start
    static constexpr uint32_t kRunListUpdated = 0x4; // the results went back to the list
    static constexpr uint32_t kRunPaused = 0x8;
    static constexpr uint32_t kRunLinkCheckWait = 0x10;
    // jobFlags bits.
    static constexpr uint32_t kJobLinksSubmitted = 0x1;
    static constexpr uint32_t kJobMoreDownloads = 0x2;
    static constexpr uint32_t kJobMainPhase = 0x4;
    static constexpr uint32_t kJobWorkerStop = 0x8;
    static constexpr uint32_t kJobWorkerIdle = 0x10;
    static constexpr uint32_t kJobWorkerPaused = 0x20;
    static constexpr uint32_t kJobReportWriting = 0x40;
    // Run modes: bit 0, the run works on the editor's open documents.
    static constexpr int32_t kModeOpenDocuments = 0x1;
    // Tools.
    static constexpr int32_t kToolValidate = 1;
    static constexpr int32_t kToolLinkCheck = 7;
    static constexpr int32_t kToolSpellCheck = 8;
    static constexpr int32_t kToolTidyWithDialog = 10;
    static constexpr int32_t kToolTidy = 11;
    // _JOB linkcheck before anything set it.
    static constexpr int32_t kLinkCheckUndefined = -1;

    using TargetList = PointerArrayManagerExT<BatchWizTargetClass>;

    // reportFlags bits of the case-insensitive strings.
    static constexpr uint32_t kEveryTargetCaseInsensitive = 0x2; // the text was "*"
    static constexpr uint32_t kNoTargetCaseInsensitive = 0x4;    // the text was empty

    // setJobStringList lists.
    static constexpr int kExcludeList = 1;
    static constexpr int kCaseInsensitiveList = 2;
    static constexpr int kExcludeLinkList = 3;
    static constexpr int kCheckOnlyLinkList = 4;
    static constexpr int kProcessOnlyList = 5;

    // addTarget flags.
    static constexpr uint32_t kAddRowMode1 = 0x1;
    static constexpr uint32_t kAddKindFromText = 0x2;
    static constexpr uint32_t kAddWebRequest = 0x4;
    static constexpr uint32_t kAddFile = 0x8;
    static constexpr uint32_t kAddFolder = 0x10;
    static constexpr uint32_t kAddUrl = 0x20;
    static constexpr uint32_t kAddFolderWithSubfolders = 0x40;
    static constexpr uint32_t kAddNoListView = 0x100;
    static constexpr uint32_t kAddAutoSubfolders = 0x200;
    static constexpr uint32_t kAddDuplicateBox = 0x400;
    static constexpr uint32_t kAddAskProperties = 0x800;
    static constexpr uint32_t kAddNoDuplicateCheck = 0x1000;
    // addTarget results.
    static constexpr int kAdded = 0;
    static constexpr int kDuplicate = 1;
    static constexpr int kCancelled = 2;

    // The host receives the queue at every hand-over; runFlags is the run's flag word. Both
    // may be null (no hand-over; never paused).
    explicit BatchWizardJobClass(BatchHost *host = nullptr,
                                 std::atomic<uint32_t> *runFlags = nullptr);
    BatchWizardJobClass(const BatchWizardJobClass &) = delete;
    BatchWizardJobClass &operator=(const BatchWizardJobClass &) = delete;
    ~BatchWizardJobClass();

    // The run (batchwizardjobclass_run.cpp), on the control thread. Each phase logs an
    // exception with its own prefix and passes it on; each skips its work once stopped.
    void process_Start(const std::vector<fileinfoclass *> &documents, int32_t runMode);
    void process_BeforeMain(int32_t runMode);
    void process_Main();
    void process_Finalize(int32_t runMode);
    // The steps after the phases, also after an exception: 100 %, the status, "Processing
    // complete." and the last hand-over.
    void completeRun();
    // Ends the workers' work: they finish the target in hand and stop; the queue is emptied.
    // Any thread (the window's Stop).
    void abort();
    // Resets the targets for the main phase and decides whether links are checked.
    void prepareMainPass();
    // Whether the run's stop bit is set.
    bool isStopped() const;
    // Sets bits of runFlags (when the job has the word) and wakes the job's waits.
    void setRunFlags(uint32_t bits);
    // Flags40 asks to clear Process of clean targets after a validation.
    static bool clearsProcessWhenClean();
    // The tools that validate: 1, 7 and 8.
    bool isValidatingTool() const;
    // The links setting of the run as an integer (0 when undefined).
    int32_t linkCheckValue() const;

    // The worker queue and workers (batchwizardjobclass_queue.cpp).
    // Queues a target for the workers; throttle: the control thread slows down when too much
    // waits.
    void queueForDLL(BatchWizTargetClass *target, bool throttle);
    // The next target for a worker in the lowest occupied slot, with its ticket; null when the
    // worker must end. Waits (in steps of at most 250 ms) while the queue is empty.
    BatchWizTargetClass *takeNextDLLJob(uint64_t *ticket = nullptr);
    // Starts workerCount workers (once per run).
    void startWorkers();
    // Waits for the workers to end and joins them; logs the waiting line when one still runs.
    void joinWorkers();
    // True while a worker runs.
    bool workersRunning() const;
    // The worker's pause: logs the queue and waits while paused.
    void waitWhileDLLThreadPaused();
    // The control thread's brake when too many targets or bytes wait.
    void throttleJobQueue();
    // Waits for downloads in flight, then throttles.
    void waitForHttpDownloads();
    // Out of memory: no more targets are added; the queue is ended.
    void stopAddingTargets();
    // Memory ran out: the reserve goes back first, so that what follows has room; the
    // cause (when given) and, once, the line that the run ends are queued, and the run
    // stops as Stop stops it (its report covers what was done). Any thread; never throws.
    void endOnOutOfMemory(const char16_t *cause) noexcept;
    // Gives the reserve back at once, for a handler that needs memory before it can end the
    // run (to make its line).
    void releaseMemoryReserve() noexcept { std::free(memoryReserve.exchange(nullptr)); }
    // Memory set aside while the run lasts, for the steps that end it in order when the
    // process has no more.
    static constexpr size_t kMemoryReserve = size_t(32) << 20;
    std::atomic<void *> memoryReserve = nullptr;
    std::atomic<bool> outOfMemory = false; // memory ran out; the run ended for it

    // Downloads of web-address targets (batchwizardjobclass_downloads.cpp), all on the
    // control thread, whose event loop runs the transfers while it waits.
    // One download cycle: requests every web-address target not yet requested, within the
    // cycle's byte budget.
    void initiateHTTPDownloads();
    // False (the target failed) when the address is https and it cannot be fetched.
    bool checkHttpsAvailable(BatchWizTargetClass &target);
    // Takes a slot and prepares its client for the target; null when there is no slot or the
    // target is skipped (*skipped set).
    HttpTransfer *setupHttpRequest(BatchWizTargetClass &target, bool *skipped, uint32_t *lineFlags,
                                   StrStoreW &lineExtra);
    // The client's Cookie header for the slot's current address, through onCookieSending.
    void prepareRequestCookies(HttpTransfer &client, BatchWizTargetClass *target);
    // A cookie the client received, through onCookieReceived.
    void storeReceivedCookie(HttpTransfer &client, BatchWizTargetClass *target,
                             std::u16string_view cookie);
    // Runs a cookie hook with its inputs prefix_accept = 1, prefix_data and prefix_url set;
    // false when it did not run to its end. Under interpreterLock.
    bool runCookieHook(const char16_t *name, int32_t *cachedIndex, std::u16string_view prefix,
                       const StrStoreW &data, const StrStoreW &url, BatchWizTargetClass *target);
    // A fresh client in a slot below limit, waiting while limit requests run; null without
    // a pool.
    HttpTransfer *acquireHttpSlot(uint32_t limit);
    // Mode 0x1: aborts requests older than the download time-out; 0x2: every request (a
    // stopped run: none of them is tried again).
    void abortTimedOutHttpRequests(uint32_t mode);
    // A stopped run: says how many requests are still running and aborts them all.
    void abortHttpRequestsInFlight();
    // Runs the control thread's event loop for at most limit (0: what is pending); with
    // untilEvent, a finished request ends it early.
    void pumpHttp(std::chrono::milliseconds limit, bool untilEvent);
    // Runs the event loop for the whole time, the stop bit aside when stoppable.
    void waitPumping(std::chrono::milliseconds limit, bool stoppable);
    // A finished request: ends a pump that waits for one.
    void downloadFinished();
    // Deletes the pool's clients at the end of the run (they belong to this thread).
    void releaseHttpSlots();
    // Credentials kept for the run's web addresses.
    void rememberTargetAuth(BatchWizTargetClass &target);
    void addAuthForPath(const StrStoreW &user, const StrStoreW &password,
                        const BatchWizTargetClass &target);
    // The first entry whose prefix covers the address; null when none.
    QvAuthStoreWithPath *findAuthForUrl(const StrStoreW &url);
    // The request gets the credentials kept for the address (flag 0x1), or loses flag 0x1.
    void applyStoredAuth(fileinfoextraclass *request, const StrStoreW &url);
    // The download settings of the run, read at its first cycle.
    void readDownloadSettings();
    // A target that could not be downloaded counts among the targets whose processing failed.
    void countFailedDownload();
    // Slots of the ready queue.
    uint32_t readyQueueSlots();
    // Whether this thread holds readyLock (nothing may log or hand over then).
    static bool threadHoldsReadyLock();
    // Stop, or the workers' end (jobFlags 0x8).
    bool mustStopWorking() const;
    bool isPaused() const;
    // Waits while the run is paused (woken by runFlagsChanged, at most 500 ms a step).
    void waitWhilePaused();
    // Wakes every wait of the job after runFlags changed (stop, pause, resume).
    void runFlagsChanged();
    // A worker finished the target it took / ended.
    void finishedTarget();
    void workerEnded();
    // Worker events (a target taken or finished, the queue found empty, a worker ended).
    uint64_t workerEventCount();
    // Waits until an event after seen, stop or no running worker; at most limit. True when
    // one came.
    bool waitForWorkerEvent(uint64_t seen, std::chrono::milliseconds limit);

    // The run's target lists (batchwizardjobclass_targets.cpp).
    // Copies the targets to process from source into targets (process_Start passes 0x38).
    void buildTemporaryTargetList(TargetList *source, uint32_t flags);
    // A target per open document of a run over the editor's documents.
    void addDocumentTargets(const std::vector<fileinfoclass *> &documents);
    // Whether the main loop queues the target now; marks a target with nothing to do done.
    bool isTargetReady(BatchWizTargetClass *target);
    // Moves the targets found by following links into targets (between passes).
    void followNewTargets();
    // The target limit notice, once per run.
    void reportTargetLimitReached();
    // Counts count targets found but left out at the target limit.
    void leaveOutTargets(int32_t count);
    // The line that says how many targets the limit left out and how to check them; empty
    // when none was.
    std::u16string targetsLeftOutText() const;
    // Merges the counts of the run's targets into the window's list.
    void updateArrayFromArray(TargetList *source, TargetList *destination);
    // Clears Process of the window's targets that had no errors, warnings or bad links.
    void setProcessFlag();

    // Folder expansion (batchwizardjobclass_folders.cpp), on the control thread.
    // Expands every folder target to process into its HTML and CSS files (and, with I, its
    // subfolders, pass after pass). Returns 0.
    int expandFolderTargets();
    // A folder being expanded: open for the names in it to be looked up beside it, never by
    // a path again, with where it lies and what it is.
    struct ListedFolder
    {
        int fd = -1;      // O_RDONLY | O_DIRECTORY; owned by the caller
        std::string path; // as the target names it (bytes)
        std::string real; // where it really lies
        struct stat status
        {
        };
    };
    // How a folder expansion found is found again when its turn comes: the folder target by
    // its path (walked again and judged as at first), a subfolder by its name in the folder it
    // was listed in, which must still be the very folder listed then.
    struct FolderPlace
    {
        const BatchWizTargetClass *parent = nullptr; // null: walked from path
        std::string path;                            // the walk's path, or the name in parent
        std::string real;
        dev_t device = 0;
        ino_t inode = 0;
    };
    std::unordered_map<const BatchWizTargetClass *, FolderPlace> expandedFolderPlaces;
    // Folders listed lately that hold subfolders to list, kept open (with the pass that listed
    // them) until the next pass is over, by which time those subfolders were listed: each is
    // opened beside its folder's hold, so a chain of folders costs one look-up a level. A few
    // only; a subfolder of a folder not kept is reached from the nearest one kept, or from its
    // folder target.
    struct HeldListedFolder
    {
        int fd = -1; // owned
        int pass = 0;
    };
    static constexpr size_t kHeldListedFolders = 64;
    std::unordered_map<const BatchWizTargetClass *, HeldListedFolder> heldListedFolders;
    // Closes the folders kept from passes before pass (all of them with INT_MAX).
    void releaseListedFolders(int pass);
    // The folder of place opened for listing (a descriptor the caller closes); -1 with error
    // set (ESTALE: something else stands at its name now).
    int openFolderPlace(const FolderPlace &place, int &error) const;
    // Opens the folder a folder target to expand names, judged as a page is (another user's
    // link leads only to that user's own folders); false when it is not expanded, the line
    // written.
    bool openFolderToExpand(BatchWizTargetClass &folder, const StrStoreW &path, bool renamedByHook,
                            ListedFolder &listed);
    // One entry of an expanded folder: added or counted as excluded.
    // entryType: the folder's kind of the entry (DT_*), 0 when unknown.
    void expandFolderEntry(BatchWizTargetClass &folder, const ListedFolder &listed,
                           const std::string &name, int32_t &added, int32_t &excluded,
                           uint8_t entryType = 0);
    // The target filter: a process-only string matches (when there are any) and no exclude
    // string does (wildcards, without case); then the hook onTargetCanAdd may change that.
    bool canAddTarget(const StrStoreW &text);
    // The same on the target's display name.
    bool canAddTargetItem(const BatchWizTargetClass &target);
    // The filter's decision without the hook.
    bool canAddTargetByStrings(const StrStoreW &text) const;
    // Hook onTargetExpandFolder: the script may name another folder to expand (in path).
    void askExpandFolderHook(BatchWizTargetClass &folder, StrStoreW &path);
    // For the validating tools: the target limit reached (reported once). Folder targets do
    // not count: only the files and addresses to check.
    bool reachedTargetLimit();
    // The line for a folder target that cannot be listed, by the errno value of the failure;
    // path as it is shown.
    static std::u16string cannotExpandFolderText(std::u16string_view path, int error);
    // Whether folder expansion takes a file by its name: a page or a style sheet.
    static bool isPageOrStyleSheetName(const StrStoreW &path);
    // Whether a file found under folder, whose real path is real, lies inside the folder
    // target that folder came from (the folder a hook named in its place, if one did).
    bool liesInFolderTarget(const BatchWizTargetClass &folder, const std::string &real) const;
    // Whether real is the folder target folder came from, itself.
    bool isFolderTargetItself(const BatchWizTargetClass &folder, const std::string &real) const;
    // Whether the walk to a file found under folder through a symbolic link, held or not,
    // looked up a name in a folder outside the folder target that not every user may search
    // ("a/../b" through another user's private "a"): taking it or not would tell what stands
    // there. False where the list takes files through links that lead out of its folders.
    bool walkLeavesThroughClosedFolder(const BatchWizTargetClass &folder,
                                       const PinnedFile &walk) const;
    // The line for a symbolic link that expansion skips because it leads out of the target.
    static std::u16string linkLeadingOutText(std::u16string_view path);
    void logLinkLeadingOut(const StrStoreW &path);
    // Why a file held through another user's symbolic link is not read ("the symbolic link
    // ... of the user ... leads to ..."); empty when no such link led to it. A link of
    // another user is followed only to that user's own file: another user could otherwise
    // make the run read, and quote, whatever the runner may read.
    static std::u16string foreignLinkReason(const PinnedFile &file);
    // Why a file reached through a symbolic link is not read as a page: by its own name,
    // real (its real path), it is none.
    static std::u16string notAPageReason(const std::string &real);
    // Why a listed file is not taken again: the earlier name names the same one.
    static std::u16string sameFileReason(std::u16string_view earlier);
    // The log line for a file the run does not read: "Skipping "path": reason."
    static std::u16string skippingText(std::u16string_view path, std::u16string_view reason);
    // The real path of each folder target the run expands, found once (expansion only).
    std::unordered_map<const BatchWizTargetClass *, std::string> folderTargetRoots;
    // The folder entries the listed file targets and expansion's files name: a page named
    // again another way is not taken again.
    TargetFiles targetFiles;
    // The list lets files found in a folder target lead out of it through symbolic links;
    // taken when expansion starts, read-only on.
    bool followsLinksOutOfFolders = false;
    // The folders the run was given (real paths, none inside another): those of its folder
    // targets and those holding its file targets, unless other users may write such a folder
    // (/tmp) or it is "/". Found before the main pass; read-only on.
    std::vector<std::string> givenFolders;
    // The same for the library, one a line (a folder whose name holds a line break is left
    // out: its files then count as outside, never the other way).
    std::u16string givenFoldersText;
    void findGivenFolders();
    // A followed link may lead the run to a local file inside the given folders, or to one
    // that every user of the machine may read: a page's author must not make a run (as root)
    // read and publish another user's private file.
    bool mayReadLinkedFile(const PinnedFile &file) const;
    // Why a followed link's file is not read when mayReadLinkedFile refuses it (or its walk
    // alone, where nothing is there).
    static std::u16string privateLinkedFileReason();
    // What the hold of a local file target decides (holdTargetFile).
    enum class HeldVerdict {
        Read,    // the tool reads the file held
        Skipped, // a rule refuses what is held: why is the log line; not a failure
        Failed,  // the file cannot be held or read: why is the target's error text
    };
    // Holds the file of a local file target and judges it on what is held, by the rules of
    // the way the run came to it: whose links led to it (every target), where it really lies
    // and what it really is (files of folder targets, followed links), whether it lies in
    // the folders the run was given or every user may read it (followed links). The tool
    // then reads that same file, never its name again: another user may swap the name for a
    // link meanwhile.
    HeldVerdict holdTargetFile(const BatchWizTargetClass &target, PinnedFile &held,
                               std::u16string &why) const;
    // The users whose target lists named targets of the run (BatchWizTargetClass::listOwner),
    // with their groups: found before folders are expanded, read-only on.
    std::unordered_map<uid_t, UserReach> listOwners;
    void findListOwners();
    // The owner of the list that named target, or the target it was found from (a folder, a
    // page whose link was followed); null where that is the runner's own or none.
    const UserReach *listOwnerOf(const BatchWizTargetClass &target) const;
    // Why a place another user's list leads to is not read: he may not read it himself.
    static std::u16string listOwnerReason(const UserReach &owner);
    // The user whose reach the file list option text (batchwizclass2) names is judged by,
    // where another user's list named the file the run takes; none otherwise.
    std::optional<UserReach> ownerOfListText(int text) const;
    // Once for each folder the run reads a page of (held, the page's hold): what rewriting runs
    // that were killed left there is cleared by a rewriting tool (each text kept beside its
    // page and named in the log), and named by any other.
    void settleLeftRewritesBeside(const PinnedFile &held);
    std::mutex leftRewritesLock; // a leaf: guards leftRewritesLooked, held while one is settled
    std::unordered_set<std::string> leftRewritesLooked; // folders by device and inode
    // Gives the targets with a report part their report numbers in queue order, once the
    // workers are done, so the numbering does not depend on how many there were.
    void assignReportPages();

    // Report setup at start (batchwizardjobclass_report.cpp): checks the report file can be
    // written and holds it for the run (reportLock); false (the run stopped) when it cannot.
    bool checkReportFile(const StrStoreW &reportFile);
    // The report file a report file option names: ".xml" becomes ".html".
    static StrStoreW reportFileNamed(const StrStoreW &option);
    // Takes the lock of the report file name (reportFileNamed's) beside it, which one run at a
    // time holds; null with the reason (a sentence) when another run holds it or it cannot be
    // had.
    static std::shared_ptr<FileLock> holdReport(const StrStoreW &name, std::u16string &reason);
    static std::string reportLockPath(const StrStoreW &name);
    // Why the report file name cannot be written (a sentence), after taking its lock and
    // reading its earlier pages; empty when it can.
    std::u16string reportFileRefusal(const StrStoreW &name);
    void setReportFilename(const StrStoreW &name);
    // Reads which pages an earlier run of this report wrote and are still as it left them
    // (into earlierReportPages), and those other reports in its folder list (otherReportsPages).
    void readEarlierReportPages();
    // The report's folder and the file naming its pages (UTF-8); false without a folder.
    bool reportManifestPath(std::string &folder, std::string &manifest) const;
    // Deletes those pages of an earlier run of this report, and no other file
    // (batchwizardjobclass_reportsetup.cpp).
    void deleteOldReportFiles(const StrStoreW &name);
    // Whether a file of the report (a page, the stylesheet copy) may be written at path
    // (UTF-8): nothing is there, or the file an earlier run of this report wrote, unchanged.
    // Anything else (a symbolic link, an empty file, a copy, an edited page, a page of another
    // report) is refused.
    bool mayWriteReportPageOver(const std::string &path) const;
    // Whether the file at path (UTF-8), which bears one of the report's page names, is a page
    // of a report rather than of the site folder expanded: the report file itself, a page an
    // earlier run of this report wrote, or a file of no other content that no other report
    // lists as its own.
    // The folder is held open (folderFd) and the file is looked at beside it, never through
    // a link.
    bool isEarlierReportPage(const std::string &path, int folderFd) const;
    static bool listedUnchanged(const std::vector<ReportManifest::Entry> &pages,
                                const std::string &folder, std::string_view name);
    static bool listedUnchangedIn(const std::vector<ReportManifest::Entry> &pages, int folderFd,
                                  std::string_view name);
    // Names the pages this run put in place (and the earlier ones still there) beside the
    // report, for the next run.
    void writeReportManifest(const std::vector<std::string> &written);
    // Adds a page or stylesheet copy at path (UTF-8), with the entry of its file, to the
    // manifest as soon as it is made: a run killed before its end leaves no page the next run
    // would take for someone else's.
    void listReportFileAtOnce(const std::string &path, ReportManifest::Entry entry);
    // The report's folder ("" without one) and whether a file name there is one of the
    // report's pages (the single page, a numbered page or an extra page).
    std::u16string reportFolder() const;
    bool isReportFileName(std::u16string_view name) const;
    // The same, or the report's stylesheet copy: the files its manifest names.
    bool isReportOwnFileName(std::u16string_view name) const;
    ReportFileNames reportFileNames() const;
    // Waits until the old report files are gone: always, or only when folder (UTF-8) is the
    // report's folder or holds it.
    void awaitOldReportRemoval();
    // realFolder: where the folder really lies.
    void awaitOldReportRemovalUnder(const std::string &realFolder);
    // Copies the options' stylesheet beside the report, or falls back to the built-in one.
    void prepareReportStyleSheet();
    // A stylesheet or footer the options named was not used (the built-in one is): line says
    // why, in the log and, as a report file's failure, on the headless command's error output.
    void reportSetupFellBackFor(const std::u16string &line);
    // Reads the footer file of the options into _JOB report.footer, then runs
    // onReportFooterLoaded, which may change it.
    void loadReportFooter();
    void readReportFooterFile();
    // The text of an element of _JOB's "report" ("filename", "filenameext", "folder",
    // "footer"), as the run's scripts left it; false when it has none.
    bool getReportVariable(const char16_t *key, StrStoreW &out);

    // The report driver (batchwizardjobclass_reportdriver.cpp), on the control thread after
    // the workers ended.
    // Moves a processed target's report part out of memory into the run's spill file. Any
    // thread.
    void spillReportPart(BatchWizTargetClass &target);
    // Brings a spilled part back into target.reportPart; false when it cannot be read.
    bool restoreReportPart(BatchWizTargetClass &target);
    void assignReportPage(BatchWizTargetClass *target);
    void countReportPages();
    // Page file names. Flags: 1 without folder (links between pages), 2 the wildcard form, 4 in
    // a single-page report the in-page anchor of an extra report.
    StrStoreW &reports_GetFilename(StrStoreW &out, int32_t page, uint32_t flags) const;
    // Whether the extra report of a page index is written in this run.
    bool reportPageWritten(int32_t page) const;
    void reports_Generate();
    void reports_Start();
    // The notes of a run that ended short (reportNotes), from the run's state.
    void prepareReportNotes();
    void reports_CompileDuplicateReports();
    void reports_CompilePages();
    void reports_CompileExtraReports();
    void reports_Compile2();
    // The page of pageIndexInWork() into pageInWork() and its buffer, written and put in place.
    void reports_CompileOnePage();
    // Numbered pages 1..count written by several threads (each its own page state), the
    // progress lines in page order on the control thread; false after a page failed (the
    // pages after it may be written, the summary page is not).
    bool reports_CompilePagesSideBySide(int32_t count,
                                        const std::function<void(int32_t)> &progress);
    bool canWritePagesSideBySide(int32_t count) const;
    // The page being written: reportPage and currentReportPage on the control thread, a report
    // thread's own while numbered pages are written side by side.
    ReportPageClass &pageInWork();
    int32_t pageIndexInWork() const;
    bool writingPagesSideBySide() const;
    bool targetHasReport(const BatchWizTargetClass &target) const;
    // Writes the buffer's lines to the page file (UTF-8, CR LF; a new page file begins with a
    // byte-order mark) and empties the buffer.
    void writeReportFile(FileStoreW &buffer, bool append);
    // Counts a report file that was not written, and logs line (why) as an error.
    void reportFileNotWritten(const std::u16string &line);
    // Puts the page file in place (renamed over the old one), or drops it after a failure.
    void finishReportPage();
    void discardReportPage();
    // True when page (a path) is one of the report's pages in its folder, whose stale
    // temporaries are then removed at the first call of a report.
    bool clearReportTemporariesOnce(std::u16string_view page);
    // Counts the report files put in place in this run (they are not synced: see there).
    void countWrittenReportFiles();
    void openReport();
    // The file this run put in place as the report page at path (UTF-8); none when it wrote
    // no page of that name.
    std::optional<std::pair<dev_t, ino_t>> reportPagePutInPlace(const std::string &path);
    // The report's file name and extension as the scripts left them in _JOB. Scripts that may
    // not write files cannot move the report elsewhere: then the checked name stays.
    void settleReportFileName();

    // The report page frame (batchwizardjobclass_reportframe.cpp).
    void reports_BeginPage();
    void reports_WriteHeader(StrStoreW &out);
    void reports_BuildNavBar(StrStoreW &out, int32_t page);
    // Link flags: 1 the Master Link Report, 2 the Important Messages report.
    void reports_WriteSectionFooter(FileStoreW &lines, uint32_t linkFlags);
    void reports_WriteFooter();
    // The text of a top-level element of _JOB ("startdate", "starttime") fully escaped;
    // nothing when it is absent.
    void appendJobVariableEscaped(const char16_t *key, StrStoreW &out);
    // The link to a page from another page: its file name, percent-encoded and escaped; empty
    // when the page is not written.
    std::u16string reportPageHref(int32_t page) const;

    // The report sections (batchwizardjobclass_reportsections.cpp).
    void reports_CompileGrandTotals(StrStoreW &out, int32_t page);
    void reports_CompileSummary();
    // A target the summary lists: processed in this run, not a folder, neither skipped for its
    // media type nor failed.
    static bool isSummarised(const BatchWizTargetClass *target);
    // The summarised targets without bad links (the link check's second list, hidden rows too).
    int32_t documentsWithoutBadLinks() const;
    void reports_CompileImportantMessages();
    // Mode 1 page titles, 2 meta descriptions.
    void reports_CompileDup_Work(int mode);
    void reports_CompileDup_Aux(int mode, FileStoreW &lines, PageVariableClass *const *records,
                                int32_t count);
    // Sorts the page records by location and keeps one per location (once per run).
    void reports_SortPageVariables();
    void reports_CompileMasterLinkReport();
    // Kind 1 the bad links, 2 the warning links; written to the page in chunks.
    void reports_WriteMasterLinkEntries(int kind);
    // The target's report part, then its link table, added to the page's buffer, which is
    // written as it fills (batchwizardjobclass_linkreports.cpp).
    void ProcessLinkReport(BatchWizTargetClass &target, FileStoreW &page);
    // Hook onLinkReportAdding for one row of a link table: false leaves the link out.
    bool userAddsLinkToReport(BatchWizTargetClass &target, const EditorLinkStore_Main &link);
    // The Master Link Report's entries of every processed target, before any page is written.
    void collectMasterLinkData();
    void collectMasterLinkData(BatchWizTargetClass &target);

    // The run's links (batchwizardjobclass_links.cpp).
    // Makes the job the model's batch services (the link filter, the log).
    static void registerServices();
    // Builds the links of a validated target when links are checked or followed. Worker.
    void buildTargetLinks(BatchWizTargetClass &target);
    // Merges a target's links into the run's store of distinct links; the target's places
    // point at the store's records afterwards. With taken given, the links to queue for
    // checking are marked and added to it (under their records' locks). Any worker.
    void mergeTargetLinks(BatchWizTargetClass &target,
                          std::vector<EditorLinkStore_Main *> *taken = nullptr);
    // Merges and submits a target's links to the library's checker, or drops them when links
    // are neither checked nor followed; compacts what stays. Worker.
    void storeTargetLinks(BatchWizTargetClass &target);
    // Starts the library's link check (unless forced, not again within a minute).
    void startLinkChecker(bool force);
    // Opens the network library on a thread of its own (batchwizardjobclass_run.cpp).
    void openNetworkLibraryEarly();
    // Waits for the link check with its progress lines; the stop bit aborts it.
    void waitForLinkChecker();
    // Copies the check results into the targets' counts.
    void copyLinkResults();

    // Messages and progress (batchwizardjobclass_messages.cpp). Any thread.

    // Queues one line (the text is copied); a null text only with 0x4. 30 queued lines or a
    // 0x80 line hand the queue over at once.
    void addMessage(int level, const char16_t *text, uint32_t flags);
    // The noun with "s" unless count is 1, for the run's lines.
    static std::u16string pluralText(const char16_t *noun, int64_t count);
    // Level 1 always; 2 and 3 with the verbose option.
    bool isMessageLevelShown(int level) const;
    // Hands the queue over when lines wait, taking progressLock when asked.
    void flushMessagesLocked(bool takeLock);
    // The caller holds progressLock.
    void flushMessages();
    // Repeats the important messages at the end of a run.
    void repeatImportantMessages();
    // The errors and bad links the checked documents hold ("3 errors (in 1 document) and 2 bad
    // links (in 2 documents)"); empty when they hold none.
    std::u16string documentProblemsText();
    // Adds an important line's text (the hand-over does this); false when the lock could not
    // be had within 250 ms.
    bool addImportantMessage(const StrStoreW &text, bool isError);
    // Pending requests; each is dropped when progressLock is busy.
    void requestOverallProgress(int32_t value, int32_t mode);
    // Bits of the window's status: the run is complete, or it was stopped or could not go on.
    static constexpr int32_t kStatusComplete = 0x4;
    static constexpr int32_t kStatusAborted = 0x20;
    void requestStatus(int32_t bits);
    void requestTitleProgress(int32_t first, int32_t second, int32_t third, uint32_t flags);
    // Logs the pause and waits in 500 ms steps while runFlags has the paused bit.
    void pauseControlThread();
    // True when memory stays low after the warning; see memoryIsLow.
    bool checkMemoryLow();

    // Fills list 1 to 5 from a list-options text: lists 1, 3, 4 and 5 get the trimmed pieces
    // between ";" (appended); list 2 is refilled, "*" making every target case-insensitive
    // and an empty text none.
    void setJobStringList(int which, const char16_t *text);
    // Whether a target's text is to be compared without case.
    bool matchesTargetStrings(const char16_t *text) const;

    // Adds one target to a target list with the duplicate check. Result: 0 added, 1 a
    // duplicate (deleted; with 0x400 the host says so), 2 cancelled at the properties
    // question, -1 no list, -2 no text, -3 no target could be made. added, when given,
    // receives the new target or null. The host may be null: no box and no question.
    static int addTarget(BatchWizardJobClass *job, TargetList *list, const char16_t *text,
                         uint32_t flags, BatchHost *host, BatchWizTargetClass **added = nullptr);
    // The same for flag 0x4: the new target takes over the request (transfers ownership).
    static int addTarget(BatchWizardJobClass *job, TargetList *list, fileinfoextraclass *request,
                         uint32_t flags, BatchHost *host, BatchWizTargetClass **added = nullptr);
    // Inserts in list order (next to equal targets) and marks the list changed.
    static bool insertTarget(BatchWizardJobClass *job, TargetList &list,
                             BatchWizTargetClass *target); // transfers ownership

    // The message queue: the first messageCount records are queued; later ones are spare.
    std::recursive_timed_mutex progressLock;
    PointerArrayManagerT<ProgressCacheClass> messages;
    std::atomic<int32_t> messageCount = 0;
    // Pending requests, cleared by the hand-over that applies them.
    bool statusPending = false;
    int32_t statusMode = 0;
    int32_t statusValue = 0;
    bool statePending = false;
    int32_t stateValue = 0;
    bool progressPending = false;
    int32_t progressArgs[4] = {0, 0, 0, 0}; // first, second, third, flags
    // The important messages of the run.
    std::recursive_timed_mutex importantLock; // the repeat logs while holding it
    StringArrayStoreW importantTexts;
    int32_t importantErrors = 0;
    BatchHost *host = nullptr;                 // not owned; outlives the job
    std::atomic<uint32_t> *runFlags = nullptr; // not owned; the run's flag word
    // Reads the verbose option; the wizard options' Flags40 when null.
    std::function<bool()> verboseOption;

    // Processes one target on a worker; ProcessJob unless a test replaces it.
    std::function<void(BatchWizardJobClass &, BatchWizTargetClass &)> processTarget;

    // The run's state. Fields the workers and the control thread share are atomic or
    // guarded as their comments say.
    int32_t tool = 1;
    int32_t mode = 0;
    uint32_t optionFlags = 0;  // Flags40 at start (tool 7 adds 0x28)
    uint32_t optionFlags2 = 0; // Flags2 at start
    bool anotherPass = true;
    std::atomic<bool> noMoreTargets = false;
    std::atomic<uint32_t> jobFlags = 0;
    std::unique_ptr<TargetList> targets;      // the run's own list; control thread only
    std::unique_ptr<TargetList> newTargets;   // found by following links; under targetPassLock
    TargetList *windowTargets = nullptr;      // not owned; null for a run over documents
    std::atomic<uint32_t> targetsSize = 0;    // slots of targets, for other threads
    std::atomic<uint32_t> newTargetsSize = 0; // slots of newTargets, for other threads
    int32_t subtypeIndex = -1;
    int32_t maxTargets = 0;
    int32_t mediaSkippedCount = 0;
    int32_t reportSourceSpread = 150;
    std::atomic<int32_t> linkCheck = kLinkCheckUndefined; // _JOB linkcheck, read without a lock
    StrStoreW listFileName;       // file name part of the open list; empty: none
    StrStoreW listFileNameHtml;   // the same, HTML-escaped
    StrStoreW reportBaseName;     // report file path without its extension
    StrStoreW reportBaseFileName; // its file name part
    StrStoreW reportExtension;    // without the dot; _JOB report.filenameext when the report began
    StrStoreW startDate, startTime; // of the begin line
    // The report (its file name and footer live in _JOB report, where scripts may change them).
    StrStoreW checkedReportFile; // the report file name the start of the run checked
    StrStoreW cssFileName;       // the stylesheet copy the pages link to
    int32_t currentReportPage = kReportSinglePage;
    int32_t reportPageCount = 0;
    int32_t duplicateTitleCount = 0;
    int32_t duplicateDescriptionCount = 0;
    ReportPageClass reportPage;
    std::unique_ptr<ReportSpill> reportSpill;    // made by the first part that leaves memory
    std::mutex reportSpillLock;                  // making reportSpill
    std::vector<std::string> writtenReportFiles; // put in place, not yet counted (UTF-8)
    // Every report page this run put in place (UTF-8 path) and the file it is, kept until the
    // run ends: the report is shown only while its name still leads to the file written.
    std::vector<std::pair<std::string, std::pair<dev_t, ino_t>>> reportPagesPutInPlace;
    // The pages an earlier run of this report wrote that are still as it left them; fixed
    // once the report file is checked.
    std::vector<ReportManifest::Entry> earlierReportPages;
    // The pages other reports in the same folder list as theirs and are still as they left
    // them: never written over by this one. Fixed with earlierReportPages.
    std::vector<ReportManifest::Entry> otherReportsPages;
    // Notes at the top of every page on how the run ended short (stopped, the target limit),
    // HTML; fixed when the report begins.
    std::vector<std::u16string> reportNotes;
    bool reportOfStoppedRun = false;
    std::mutex reportFilesLock;     // writtenReportFiles, reportWriteErrors, reportFileFailures
    std::mutex reportManifestLock;  // additions to the manifest while pages are made
    int32_t reportFilesWritten = 0; // report files put in place
    int32_t reportWriteErrors = 0;  // report files that could not be written
    // Their log lines, and those of a stylesheet or footer not used: the headless command
    // repeats them on the error output, which cron mails.
    std::vector<std::u16string> reportFileFailures;
    // Targets whose part the report holds (pages written side by side count at once).
    std::atomic<int32_t> reportPartsWritten = 0;
    bool reportTemporariesCleared = false; // this report's stale temporaries removed
    // The run's links: one record per distinct link, the texts they share; linkStoreLock
    // guards the store (workers build and merge at once), taken inside a shard's lock. Merges
    // append; the store is put in the order of EditorLinkStore_Main::compare before it is read
    // (inserting each record at its place would move half the store each time).
    OpaqueOwner<PointerArrayManagerExT<EditorLinkStore_Main>> linkStore;
    bool linkStoreInOrder = true; // linkStoreLock
    // The store's records by the hash of their address, in shards with a lock each: a merge
    // finds a record it already holds with one comparison, and workers merging different
    // addresses do not wait for one another. A record's shard lock guards its flags.
    struct LinkShard
    {
        std::mutex lock;
        std::vector<EditorLinkStore_Main *> records; // not owned: the store's
        IndexSet index{1024};                        // 1 + the index of each of records
    };
    static constexpr size_t kLinkShards = 16;
    std::array<LinkShard, kLinkShards> linkShards;
    OpaqueOwner<EditorLinkStoreSupport> linkStoreSupport;
    std::once_flag linkStoreSupportMade; // the support is made once, by the first worker
    std::once_flag linkStoreMade;        // the store too, by the first merge
    // The main pass's number for the library (its jobs' kJobPathRun): the local links of its
    // pages share what was found on disk, so each linked file is looked up once a run, and
    // every page of the pass sees it as it was then. Old reports are gone before it begins.
    int32_t pathRun = 0;
    std::mutex linkStoreLock;
    std::mutex linkCheckerLock;
    std::chrono::steady_clock::time_point lastLinkCheckerStart;
    std::jthread networkWarmUp;    // opens the network library ahead of the link checker
    std::jthread oldReportRemoval; // deletes an earlier run's report files
    std::string oldReportFolder;   // where they are (UTF-8)
    std::unique_ptr<MLRDataClass> masterLinkData; // when links are checked with the report
    // A footer or stylesheet file the options named could not be used (the defaults were).
    std::atomic<bool> reportSetupFellBack = false;
    // Calls of user functions that ended in an error (their defaults applied).
    std::atomic<int32_t> userFunctionErrors = 0;
    // The line with which the start phase refused to run (the report or the functions files
    // cannot be used); empty when it did not. Control thread.
    std::u16string startRefusal;
    // The footer file read into the pages: they are readable by no more people than it is.
    std::optional<struct stat> reportFooterSource;
    std::chrono::steady_clock::time_point startTick, endTick;

    // Counts, merged by the workers under countsLock.
    std::mutex countsLock;
    int32_t reportCount = 0;
    int32_t validatedCount = 0;
    int32_t cleanCount = 0;
    int32_t errorTotal = 0, docsWithErrors = 0;
    int32_t warningTotal = 0, docsWithWarnings = 0;
    int32_t badLinkTotal = 0, docsWithBadLinks = 0;
    int32_t problemCount = 0; // targets whose processing failed
    // Pages a rewriting tool left as they were because their names no longer led to the file
    // read (of problemCount).
    int32_t rewritesRefused = 0;
    // Files a rule of the run left unread, each once by its name, whether expansion, a
    // followed link or its hold found the rule broken (which of them does may turn on another
    // user's timing); those the list named itself are in problemCount too: they were asked
    // for and not checked.
    int32_t skippedCount = 0;
    std::unordered_set<std::u16string> skippedFiles;
    void countSkippedFile(std::u16string_view path);
    int32_t missingFolders = 0; // folder targets that could not be expanded; control thread
    int32_t folderTargets = 0;  // folder targets in targets; control thread
    std::atomic<int32_t> targetsLeftOut = 0; // found, but not added at the target limit
    std::atomic<int32_t> doneCount = 0;
    // Titles and descriptions of the validated pages (tool 1 with Flags2 0x80 or 0x100); under
    // countsLock; null when not wanted.
    std::unique_ptr<PointerArrayManagerT<PageVariableClass>> pageVariables;
    // The target's record, appended on first use. The caller holds countsLock.
    PageVariableClass *addPageVariables(BatchWizTargetClass *target);
    float progressScale = 80.0f;
    std::atomic<int32_t> downloadsInFlight = 0;
    // Downloads: the cycle's bytes and budget, the tries of a request, the wait before a
    // repeated request per try, the largest body, the settings of the run (made ready by
    // readDownloadSettings unless set before).
    uint64_t downloadBytes = 0;
    uint64_t downloadByteBudget = 1000000;
    uint8_t retryLimit = 3;
    std::chrono::milliseconds retryWaitUnit{1000};
    int64_t maxDownloadBytes = 50 * 1024 * 1024;
    uint32_t maxHttpRequests = 0;      // 0: MaxConcurrentHTTPRequests
    double downloadTimeoutSeconds = 0; // 0: URLDownloadTimeout
    int32_t preRequestWaitMs = -1;     // -1: PreRequestWait_ms
    bool downloadSettingsRead = false;
    std::vector<std::unique_ptr<QvAuthStoreWithPath>> authList;
    QEventLoop *pumpLoop = nullptr; // the pump waiting for a finished request

    // The worker queue: slots, the lowest empty one reused; each target taken gets the next
    // ticket. readyLock guards the slots, queuedBytes and the idle bit; readyChanged wakes a
    // waiting worker or control thread.
    // A plain mutex: a leaf, never taken twice, and waited on.
    std::mutex readyLock;
    std::condition_variable readyChanged;
    std::vector<BatchWizTargetClass *> readyforDLL_q; // not owning
    std::atomic<int32_t> readyCount = 0;
    uint64_t queuedBytes = 0;
    uint64_t nextTicket = 0;
    int32_t workerCount = 1;
    std::vector<std::thread> workers;
    std::atomic<int32_t> runningWorkers = 0;
    std::atomic<int32_t> busyWorkers = 0;
    uint64_t readyEvents = 0; // under readyLock
    std::mutex pauseMutex;
    std::condition_variable pauseChanged;
    std::mutex downloadMutex;
    std::condition_variable downloadChanged; // downloadsInFlight changed

    std::recursive_timed_mutex targetPassLock;
    std::recursive_timed_mutex interpreterLock;

    StringArrayStoreW excludeStrings;
    PointerArrayManagerT<StrStoreW> ciTargetStrings;
    StringArrayStoreW excludeLinkStrings;
    StringArrayStoreW checkOnlyLinkStrings;
    StringArrayStoreW processOnlyStrings;
    std::atomic<uint32_t> reportFlags = 0;

    // Script hooks (batchwizardjobclass_hooks.cpp). Every call into the interpreter and every
    // access to its variables, _JOB among them, happens under interpreterLock.

    // Cached hook indexes: not looked up yet; the script has no such function.
    static constexpr int32_t kHookNotLookedUp = -2;
    static constexpr int32_t kHookMissing = -1;
    // runHook flags: keep the current target; a once-per-run hook (logs its call at level 3).
    static constexpr uint32_t kHookKeepTarget = 0x1;
    static constexpr uint32_t kHookOncePerRun = 0x10;
    // How long one hook call may run before it is stopped, by default.
    static constexpr std::chrono::milliseconds kDefaultHookTimeLimit{60000};
    // How much memory the scripts' values may hold, by default: far more than a hook's
    // lists and texts need, and far less than a run needs to finish its reports.
    static constexpr size_t kDefaultHookMemoryLimit = size_t(256) << 20;

    // Loads the functions files (names separated by ";") and runs onFunctionsLoad; false
    // (and the run stopped) when they cannot be loaded.
    bool loadUserFunctions(const StrStoreW &files);
    // Runs a hook under interpreterLock; false when no functions are loaded, the hook is
    // missing (cached index below 0) or it failed (its error line queued).
    bool callUserFunction(const char16_t *name, int32_t *cachedIndex, BatchWizTargetClass *target,
                          uint32_t flags);
    // The same; the caller holds interpreterLock.
    bool runHook(const char16_t *name, int32_t *cachedIndex, BatchWizTargetClass *target,
                 uint32_t flags);
    void reportUserFunctionError(const char16_t *name, const ErrorStoreW &record);
    // The link filter with hook onLinkCanLinkCheck; an accepted link gets its filter bit.
    bool canLinkCheck(EditorLinkStore_Main &link);
    // Gives the link what onLinkCanLinkCheck left in $olclc and leaves the variable undefined.
    void takeLinkVariables(EditorLinkStore_Main &link);
    // _JOB's element (a dotted path such as "report.filename") = text; made when missing.
    void setJobVariable(std::u16string_view element, std::u16string_view text);
    // The text of _JOB's element (a number's text form); false when it is absent.
    bool getJobVariable(std::u16string_view element, StrStoreW &out);
    // The element of an array variable = text; the variable and element are made when
    // missing and the element made a string.
    void setVariableElement(std::u16string_view variable, std::u16string_view element,
                            std::u16string_view text);
    // A global script variable for a hook's inputs and results; the caller holds
    // interpreterLock. Null when absent and not made.
    VariableStore *scriptVariable(std::u16string_view name, bool create);
    // A hook's result variable as an integer: -1 when it no longer exists (accept).
    int32_t readHookResult(std::u16string_view name);
    // Sets _JOB linkcheck and its mirror.
    void setLinkCheck(int32_t value);
    // Whether functions files were loaded for this run.
    bool hasUserFunctions() const { return functionsLoaded.load(); }
    // Posts a command to open each path of _JOB openineditor (the end of a run).
    void openFilesInEditor();
    // Makes the interpreter and _JOB (the constructor).
    void initScripting();
    // Whether the hook can run: functions are loaded and the cached index (looked up on first
    // use; null: looked up by name when it runs) names a function. Under interpreterLock.
    bool hookDefined(const char16_t *name, int32_t *cachedIndex);
    // The linkcheck mirror from _JOB (after a hook may have changed it).
    void readLinkCheck();

    std::unique_ptr<InterpreterW> interpreter; // made by the constructor
    std::unique_ptr<JobScriptHost> scriptHost; // what the built-ins reach of the job
    std::atomic<bool> functionsLoaded = false;
    std::unique_ptr<ErrorStoreW> hookError;
    std::unique_ptr<VariableStore> hookResult;
    BatchWizTargetClass *hookTarget = nullptr; // not owned; the target of the running hook
    int32_t hookIndexTargetCanAdd = kHookNotLookedUp;
    int32_t hookIndexLinkCanLinkCheck = kHookNotLookedUp;
    int32_t hookIndexTargetExpandFolder = kHookNotLookedUp;
    int32_t hookIndexTargetProcessed = kHookNotLookedUp;
    int32_t hookIndexCookieSending = kHookNotLookedUp;
    int32_t hookIndexCookieReceived = kHookNotLookedUp;
    int32_t hookIndexLinkReportAdding = kHookNotLookedUp;
    std::chrono::milliseconds hookTimeLimit = kDefaultHookTimeLimit;
    size_t hookMemoryLimit = kDefaultHookMemoryLimit; // bytes; 0: no limit
    // The validator configuration allows the built-ins that write files and start programs.
    bool destructiveFunctions = false;
    // The loaded functions files and whether they may write files are logged at level 1
    // (a run without a window).
    bool announceFunctions = false;
    // The report this run writes, held from its check to the job's end; a caller that writes
    // more outputs beside it (a run without a window) may hand in the lock it took before.
    std::shared_ptr<FileLock> reportLock;

    // Kind flags of createTarget, the first that matches wins.
    static constexpr uint32_t kTargetFollowedLink = 0x80; // a link found in the parent
    static constexpr uint32_t kTargetFileOrFolder = 0x2;  // D when the folder exists, else F
    static constexpr uint32_t kTargetWebRequest = 0x4;    // takes over the given request
    static constexpr uint32_t kTargetFile = 0x8;
    static constexpr uint32_t kTargetFolder = 0x10;
    static constexpr uint32_t kTargetUrl = 0x20;
    static constexpr uint32_t kTargetSubfolders = 0x40; // with 0x10: also I
    static constexpr uint32_t kTargetNoDisplayData = 0x100;

    // A new target of the text; null for a null text, or a followed link without a parent.
    // Without kind flag 0x100 (and never for a job's target) it gets display data bound to
    // the window's list view. Throws EOutOfMemoryError when that cannot be made.
    static BatchWizTargetClass *createTarget(BatchWizardJobClass *job, const char16_t *text,
                                             BatchWizTargetClass *parent, uint32_t kindFlags);
    // The same for kind flag 0x4: the target takes over the request (transfers ownership)
    // and its text is the request's URL.
    static BatchWizTargetClass *createTarget(BatchWizardJobClass *job, fileinfoextraclass *request,
                                             BatchWizTargetClass *parent, uint32_t kindFlags);
};

// The line, and the window's box, of a report that is not shown because its name (UTF-16
// path) no longer leads to the report file written.
std::u16string reportNotOpenedText(std::u16string_view path);
