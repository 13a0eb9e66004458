#pragma once

#include "foundation/pointerarraymanagert.h"
#include "foundation/strstorew.h"

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class BatchWizardJobClass;
class BatchWizTargetClass;
class EditorLinkStore_Loc;
class EditorLinkStore_Main;
class ErrorStoreW;
class FileStoreW;
class HttpTransfer;
class PinnedFile;
class QvNodeClassW;
class TargetListViewServices;
class fileinfoclass;
class fileinfoextraclass;

// What binds a target to a row of the Batch Wizard window's list view. Only targets of the
// window's list have one; a job's clones never do.
class batchwiztargetextraclass
{
public:
    explicit batchwiztargetextraclass(BatchWizTargetClass *owner) : target(owner) {}
    batchwiztargetextraclass(const batchwiztargetextraclass &) = delete;
    batchwiztargetextraclass &operator=(const batchwiztargetextraclass &) = delete;
    // Removes the row while the program runs; the kept element goes in every case.
    ~batchwiztargetextraclass();

    // The cached icon of the target's row; -1 when none could be found (cached as well).
    int32_t getIconIndex();
    static void copyIconCache(batchwiztargetextraclass &to, const batchwiztargetextraclass &from);

    void *listItem = nullptr;                   // the row; owned by the view; null: none
    TargetListViewServices *listView = nullptr; // not owned; the view that holds the row
    BatchWizTargetClass *target = nullptr;      // not owned; the owner
    QvNodeClassW *keptElement = nullptr; // owned; the "target" element the target was read from
    int32_t iconIndex = -1;
    bool iconKnown = false;
};

// One thing the Batch Wizard processes: a local file, a local folder, a web address or an
// open editor document, with its option bits, follow-links settings, web request and the
// counts of its last result. The window's list owns its targets; a job works on clones.
class BatchWizTargetClass
{
public:
    // Flag word: kind and option bits (saved in list files).
    static constexpr uint32_t kFile = 0x1;
    static constexpr uint32_t kFolder = 0x2;
    static constexpr uint32_t kUrl = 0x4;
    static constexpr uint32_t kSubfolders = 0x8; // I
    static constexpr uint32_t kProcess = 0x10;
    static constexpr uint32_t kProcessed = 0x20;
    static constexpr uint32_t kNeverValidate = 0x40; // N
    static constexpr uint32_t kFollowLinks = 0x80;   // L
    static constexpr uint32_t kDownloadRequested = 0x100;
    static constexpr uint32_t kRedirected = 0x400;
    static constexpr uint32_t kSkipUnderscoreFolders = 0x400000;
    static constexpr uint32_t kDefaultFlags = 0x3fc00010;
    static constexpr uint32_t kKindMask = kFile | kFolder | kUrl;

    // Type word: processing state (not saved).
    static constexpr uint32_t kTypeCss = 0x1;
    static constexpr uint32_t kTypeJavaScript = 0x2;
    static constexpr uint32_t kTypeRequestReleased = 0x8;
    static constexpr uint32_t kTypeHeadingWritten = 0x10;
    static constexpr uint32_t kTypeQueued = 0x20;
    static constexpr uint32_t kTypeCheckMediaType = 0x40;
    static constexpr uint32_t kTypeAbortedForMediaType = 0x80;
    static constexpr uint32_t kTypeSkippedForMediaType = 0x200;
    static constexpr uint32_t kTypeFailed = 0x400;
    // Not read: a rule of the run left it out (another user's link, a link out of its folder
    // target, a link to no page).
    static constexpr uint32_t kTypeSkipped = 0x800;

    // Options of clone and cloneForJob.
    static constexpr uint32_t kCloneForJob = 0x1;
    static constexpr uint32_t kCloneFollowSettings = 0x2;
    static constexpr uint32_t kCloneFollowLinksFlag = 0x4;
    static constexpr uint32_t kCloneNoDisplayData = 0x10;
    static constexpr uint32_t kCloneNormaliseUrl = 0x20;

    // Bits of copyFollowSettings.
    static constexpr uint32_t kCopyFollowLists = 0x2;
    static constexpr uint32_t kCopyFollowBits = 0x4;

    // getInfo selectors.
    static constexpr uint32_t kInfoIcon = 0x1;
    static constexpr uint32_t kInfoHasErrors = 0x2;
    static constexpr uint32_t kInfoHasWarnings = 0x4;
    static constexpr uint32_t kInfoClean = 0x8;
    static constexpr uint32_t kInfoMinusOne = 0x10;
    static constexpr uint32_t kInfoHasBadLinks = 0x20;
    static constexpr uint32_t kInfoNoProblems = 0x40;
    static constexpr uint32_t kInfoUsesCredentials = 0x80;
    static constexpr uint32_t kInfoDepth = 0x100;

    // getStringAux selectors.
    static constexpr uint32_t kTextTargetColumn = 0x1;
    static constexpr uint32_t kTextProc = 0x2;
    static constexpr uint32_t kTextFlags = 0x4;
    static constexpr uint32_t kTextResults = 0x8;
    static constexpr uint32_t kTextDisplayName = 0x10;
    static constexpr uint32_t kTextSortKey = 0x20;
    static constexpr uint32_t kTextFullTarget = 0x40;
    static constexpr uint32_t kTextUserAgent = 0x80;
    static constexpr uint32_t kTextUserName = 0x100;
    static constexpr uint32_t kTextPassword = 0x200; // for the properties dialog only
    static constexpr uint32_t kTextLimitTo = 0x800;
    static constexpr uint32_t kTextRefused = 0x1000;
    static constexpr uint32_t kTextDiagnostic = 0x2000;
    static constexpr uint32_t kTextAcceptLanguage = 0x4000;

    // setValue kinds.
    static constexpr uint32_t kValueFlags = 1;
    static constexpr uint32_t kValueCredentials = 2;
    static constexpr uint32_t kValueDepth = 4;

    // setString kinds.
    static constexpr uint32_t kStringText = 0x1;
    static constexpr uint32_t kStringUserAgent = 0x2;
    static constexpr uint32_t kStringUserName = 0x4;
    static constexpr uint32_t kStringPassword = 0x8;
    static constexpr uint32_t kStringLimitTo = 0x10;
    static constexpr uint32_t kStringRefused = 0x20;
    static constexpr uint32_t kStringError = 0x40;
    static constexpr uint32_t kStringAcceptLanguage = 0x80;

    // setFlagBits option: setting L fills a missing limit-to text with the base location.
    static constexpr uint32_t kFillLimitTo = 0x1;

    // resetResults bits.
    static constexpr uint32_t kResetCounts = 0x1;
    static constexpr uint32_t kResetForRun = 0x2;
    static constexpr uint32_t kResetSetProcess = 0x4;
    static constexpr uint32_t kResetProcessed = 0x8;

    // Error code of the texts setString 0x40 records.
    static constexpr int32_t kTargetErrorCode = 2008052802;

    explicit BatchWizTargetClass(BatchWizardJobClass *owningJob);
    BatchWizTargetClass(const BatchWizTargetClass &) = delete;
    BatchWizTargetClass &operator=(const BatchWizTargetClass &) = delete;
    ~BatchWizTargetClass();

    // Construction and copies.

    // A new target with the source's settings and counts; see the clone options.
    static BatchWizTargetClass *clone(const BatchWizTargetClass *source, uint32_t options);
    // Null without option 1. A job's clone never gets display data, whatever the options.
    static BatchWizTargetClass *cloneForJob(const BatchWizTargetClass *source, uint32_t options);
    // Bit 2: day limit, depth, limit-to text and the three lists; bit 4 ORs in L and I.
    static BatchWizTargetClass *copyFollowSettings(BatchWizTargetClass *to,
                                                   const BatchWizTargetClass *from, uint32_t bits);

    // Queries (batchwiztargetclass_texts.cpp). Every text meant for the screen, a log or a
    // report shows a password written inside an address as "***".

    void getDisplayName(StrStoreW &out) const;
    // The display name in double quotes, as a log line shows it (its bytes made printable).
    std::u16string quotedDisplayName() const;
    // The final location after redirects when there is one, else the text. Not for display.
    const StrStoreW &getEffectiveTarget() const;
    // The text less its last path component, cached; empty for an editor document.
    const StrStoreW &getSortKey(StrStoreW &out) const;
    // The same without a copy: a part of the text, valid until the text changes.
    std::u16string_view cachedSortKey() const;
    // The place the target (or the given text) lies in: a URL's folder, a file's folder, a
    // folder itself.
    void getBaseLocation(StrStoreW &out, const char16_t *text) const;
    int32_t getInfo(uint32_t selector);
    void getFlagsText(StrStoreW &out) const;
    void getStringAux(StrStoreW &out, uint32_t selector);
    // " The parent target is "<name>"." behind the text, with a parent.
    void appendParentInfo(StrStoreW &text) const;
    bool isFile() const { return (flags & kFile) != 0; }
    bool isFolder() const { return (flags & kFolder) != 0; }
    bool isUrl() const { return (flags & kUrl) != 0; }
    bool usesCredentials() const;

    // The web request. A web-address target read from a list whose request held only the
    // defaults keeps none (a list of many addresses would spend most of its memory on them);
    // it is made here, with the text as its address. Null for a target that is no address
    // and has none.
    fileinfoextraclass *request();
    // The same without making it: a request with the defaults is put in plain instead.
    const fileinfoextraclass *requestOrPlain(std::optional<fileinfoextraclass> &plain) const;
    // Lets go of a request that holds only the defaults for the text (see request()).
    void dropPlainRequest();

    // Changes (batchwiztargetclass.cpp).

    // Kind 1 the flag word, 2 the web request's credentials bit, 4 the depth (below -1
    // stores -1). A changed flag word or depth clears the given list's unchanged byte.
    void setValue(PointerArrayManagerExT<BatchWizTargetClass> *list, int64_t value, uint32_t which);
    void setString(const char16_t *value, uint32_t which);
    // Returns whether any of the bits was set before.
    bool setFlagBits(uint32_t bits, bool on, uint32_t options);
    BatchWizTargetClass *resetResults(uint32_t bits);
    // Moves the counts of a clone into the target it came from; true when anything moved.
    static bool mergeResultsInto(BatchWizTargetClass *from, BatchWizTargetClass *to);
    // Trims the buffers and lets the library release the bulk of the last result.
    int32_t releaseResults();
    // The display data, made when missing; throws EOutOfMemoryError when it cannot be.
    batchwiztargetextraclass &makeDisplayData();

    // Processing in a run (batchwiztargetclass_process.cpp), on a worker thread.

    // runToolJob out-flag: the tool changed nothing.
    static constexpr uint32_t kToolUnchanged = 0x1;
    // Runs the job's tool on the target: the log line, the tool, the counts, the problem line.
    static void ProcessJob(BatchWizardJobClass *job, BatchWizTargetClass *target);
    // A tool that rewrites the file: 0, -1 no handle, -2 the tool refused, -6 set-up failed,
    // -3 the run failed, -7 the library reports an error.
    int runToolJob(int32_t toolCode, uint32_t *outFlags);
    // Validation, link extraction or spell check of the target, then its results: 0, or -11 no
    // job, -8 no file name, -9 no request, -10 nothing downloaded, -1 no handle, -2 an option
    // refused, -6 set-up failed (a file that is not a regular file among them), -3 the run
    // failed (the library's text becomes the target's error).
    int go_Validate();
    // Reads the result into the target and writes its report part.
    void processValResults();
    // Builds the links of the result (links are checked or followed) and follows them.
    void processLinks();

    // Link following (batchwiztargetclass_follow.cpp), on a worker thread.

    // Turns the links of the target's page into new targets of the job: -1 no link list, 1 the
    // job adds no more targets, else 0.
    int addFLLinks(const PointerArrayManagerExT<EditorLinkStore_Loc> *links);
    // canFollowLink out-flags.
    static constexpr uint32_t kFollowCheckMediaType = 0x1; // when it is downloaded
    static constexpr uint32_t kFollowRefusedLocal = 0x2;   // a web page's link to a local file
    // A local file outside the run's folders that not every user may read.
    static constexpr uint32_t kFollowRefusedPrivate = 0x4;
    // A local file reached through another user's symbolic link that is not that user's.
    static constexpr uint32_t kFollowRefusedForeign = 0x8;
    // A page's name that leads through a symbolic link to a file that is no page.
    static constexpr uint32_t kFollowRefusedNotPage = 0x10;
    // Whether one link of the page is followed; see the out-flags above. reason (may be
    // null) gets what a refusal with kFollowRefusedForeign or kFollowRefusedNotPage names.
    bool canFollowLink(const EditorLinkStore_Main *link, uint32_t *outFlags,
                       std::u16string *reason = nullptr);
    // The target's report heading (once).
    void report_Prepare();

    // Downloads (batchwizardjobclass_downloads.cpp): the events of the target's client on
    // the control thread.
    void HttpCliRequestDone(HttpTransfer &client, int errorCode);
    void handleRequestFailure(HttpTransfer &client, StrStoreW message, int errorCode);
    void HttpCliLocationChange(HttpTransfer &client);
    void HttpCliRequestHeaderBegin(HttpTransfer &client);
    void HttpCliCookie(HttpTransfer &client, std::u16string_view cookie);
    // Checks a followed link's media type at the end of its header; false when refused.
    bool HttpCliHeaderEnd(HttpTransfer &client);

    // List files (batchwiztargetclass_node.cpp).

    // Reads a "target" element; 0, or -6 when its web request cannot be read (the target
    // then has none). A copy of the element is kept (displayData->keptElement) only when
    // saving the target would not write the element again as it is.
    int loadFromNode(const QvNodeClassW &element);
    // Adds the target's "target" element to the list file's root, a copy of the element it
    // was read from first when one is kept, so that what this program does not know survives.
    void saveToNode(QvNodeClassW &root) const;

    StrStoreW text;                        // file path, folder path or URL as entered
    StrStoreW anchorId;                    // "p" + a number unique in this run of the program
    BatchWizardJobClass *job = nullptr;    // not owned; null for the window's targets
    BatchWizTargetClass *parent = nullptr; // not owned; cloned from or found in
    FileStoreW *reportPart = nullptr;      // owned; the target's report lines
    PointerArrayManagerExT<EditorLinkStore_Loc> *links = nullptr; // owned; links found
    batchwiztargetextraclass *displayData = nullptr;              // owned; null for clones
    fileinfoextraclass *webRequest = nullptr;      // owned; URL targets, made late (see request())
    ErrorStoreW *errorStore = nullptr;             // owned; made on first use
    fileinfoclass *editorDocument = nullptr;       // not owned
    const StrStoreW *limitTo = nullptr;            // into limitToPool(); null: none
    const StrStoreW *followExtensions = nullptr;   // into its pool; null: the wizard default
    const StrStoreW *noFollowExtensions = nullptr; // into its pool; null: the wizard default
    const StrStoreW *mediaTypes = nullptr;         // into its pool; null: the wizard default
    int32_t errors = -1;                           // -1: not processed
    int32_t warnings = -1;                         // -1: not processed
    int32_t badLinks = 0;
    int32_t warningLinks = 0;
    int32_t reportPage = -1; // -1: none yet
    int32_t misspellings = -1;
    int32_t repeatedWords = -1;
    int32_t depth = -1; // levels of links to follow; -1: no limit; never below -1
    // Counted in the job's cleanCount when processed; taken back when its links prove bad.
    bool countedClean = false;
    // Made by following a link of its parent: a local file is read only as the rule for
    // linked files allows (BatchWizardJobClass::holdTargetFile).
    bool followedLink = false;
    // The user whose target list file named it, where that is neither the one running the
    // program nor root: what it leads to is read only where he may read it, as the list could
    // otherwise make the run read what the runner may and he may not. kNoListOwner: none.
    static constexpr uid_t kNoListOwner = static_cast<uid_t>(-1);
    uid_t listOwner = kNoListOwner;
    // Named by the run's list itself, not found in a folder target or by following a link.
    bool namedByItself() const
    {
        return !followedLink && !(parent != nullptr && parent->isFolder());
    }
    // Not owned; the file of a local file target that ProcessJob holds while its tool runs
    // (the tool reads this file, not the name again); null otherwise.
    const PinnedFile *heldFile = nullptr;
    // Atomic: a worker marks its own target processed while another thread, under
    // targetPassLock, orders the run's targets by their kind bits.
    std::atomic<uint32_t> flags = kDefaultFlags;
    // Atomic: the control thread tests the queued bit while a worker sets the others.
    std::atomic<uint32_t> typeFlags = 0;
    int32_t resultHandle = -1; // validator result handle; -1: none
    // The code page a page was read in: on disk as the library read it, from the web when it
    // or its server named one (a style sheet followed from it falls back to it); -1: none.
    int32_t codePage = -1;
    int32_t jobHandle = -1;    // validator job handle; -1: none
    double dayLimit = 0.0;     // days; 0 or less: no limit
    int64_t runTicket = -1;    // the order in which the run queued it; -1: not queued
    int64_t listPosition = -1; // its place in the list file it was read from; -1: none
    // The report part once it left memory (BatchWizardJobClass::spillReportPart); -1: none.
    int64_t reportSpillOffset = -1;
    uint32_t reportSpillLength = 0;
    uint8_t failedRequests = 0;

private:
    static constexpr uint64_t kNoSortKey = UINT64_MAX;
    // Where in the text the sort key lies (start << 32 | length), worked out when first asked
    // for. Atomic: the control thread may read it while a worker works it out.
    mutable std::atomic<uint64_t> sortKeySpan = kNoSortKey;

    void copyFrom(const BatchWizTargetClass &source);
    // The target's attributes and web request into a "target" element.
    void writeElement(QvNodeClassW &element) const;
    // Whether saving the target alone writes the element as it is.
    bool writtenAsRead(const QvNodeClassW &element) const;
    void setWebRequestText(const char16_t *value, uint32_t which);
    void getStringAuxUnguarded(StrStoreW &out, uint32_t selector);
};
