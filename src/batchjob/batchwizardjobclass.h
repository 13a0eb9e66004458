#pragma once

#include "foundation/pointerarraymanagert.h"
#include "foundation/stringarraystorew.h"
#include "foundation/strstorew.h"

#include <atomic>
#include <functional>
#include <cstdint>
#include <mutex>

class BatchHost;
class BatchWizTargetClass;
class fileinfoextraclass;

// One queued line of the Batch Progress log.
class ProgressCacheClass
{
public:
    StrStoreW text;
    uint8_t level = 1;  // 1 always shown; 2 and 3 only in verbose mode
    uint32_t flags = 0; // the line flags of BatchWizardJobClass::addMessage
};

// A run of the Batch Wizard over clones of the window's targets. So far it offers the
// making and adding of targets, which the window, the list files and a run share, the string
// lists a run builds from the list options, and the run's message queue.
//
// Locks: progressLock guards the message queue (messages, messageCount) and the pending
// requests; importantLock guards importantTexts and importantErrors. The important-messages
// lock is taken before progressLock, never the other way. The window never waits for either
// without a limit.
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
    // Flags40 bit of verbose messages.
    static constexpr uint32_t kVerboseOption = 0x200;
    // runFlags bits.
    static constexpr uint32_t kRunStop = 0x1;
    static constexpr uint32_t kRunPaused = 0x8;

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

    // Messages and progress (batchwizardjobclass_messages.cpp). Any thread.

    // Queues one line (the text is copied); a null text only with 0x4. 30 queued lines or a
    // 0x80 line hand the queue over at once.
    void addMessage(int level, const char16_t *text, uint32_t flags);
    // Level 1 always; 2 and 3 with the verbose option.
    bool isMessageLevelShown(int level) const;
    // Hands the queue over when lines wait, taking progressLock when asked.
    void flushMessagesLocked(bool takeLock);
    // The caller holds progressLock.
    void flushMessages();
    // Repeats the important messages at the end of a run.
    void repeatImportantMessages();
    // Adds an important line's text (the hand-over does this); false when the lock could not
    // be had within 250 ms.
    bool addImportantMessage(const StrStoreW &text, bool isError);
    // Pending requests; each is dropped when progressLock is busy.
    void requestOverallProgress(int32_t value, int32_t mode);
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
    BatchHost *host = nullptr;                // not owned; outlives the job
    std::atomic<uint32_t> *runFlags = nullptr; // not owned; the run's flag word
    // Reads the verbose option; the wizard options' Flags40 when null.
    std::function<bool()> verboseOption;

    StringArrayStoreW excludeStrings;
    PointerArrayManagerT<StrStoreW> ciTargetStrings;
    StringArrayStoreW excludeLinkStrings;
    StringArrayStoreW checkOnlyLinkStrings;
    StringArrayStoreW processOnlyStrings;
    std::atomic<uint32_t> reportFlags = 0;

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
    static BatchWizTargetClass *createTarget(BatchWizardJobClass *job,
                                             fileinfoextraclass *request,
                                             BatchWizTargetClass *parent, uint32_t kindFlags);
};
