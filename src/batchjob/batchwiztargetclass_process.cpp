// Processing one target on a worker: the tool, the validator job, its results, the target's
// report part.
#include "batchjob/batchwiztargetclass.h"

#include "app/bridge/jobinput.h"
#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "app/productinfo.h"
#include "app/settings/batchwizclass.h"
#include "app/volatileclass.h"
#include "batchjob/batchwizardjobclass.h"
#include "batchjob/pagerewriteturn.h"
#include "batchjob/reportlinks.h"
#include "batchjob/reportrows.h"
#include "foundation/errorstorew.h"
#include "foundation/filestorew.h"
#include "model/editorlinkstore.h"
#include "model/fileinfoclass.h"
#include "model/fileinfoextraclass.h"
#include "platform/atomicfile.h"
#include "platform/exception.h"
#include "platform/formatter.h"
#include "platform/pathnames.h"
#include "platform/pinnedfile.h"
#include "platform/utf.h"

#include <QByteArray>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using Job = BatchWizardJobClass;

// Flags40 bits.
constexpr uint32_t kReportsOnlyWithProblems = 0x8;
constexpr uint32_t kLibraryProgress = 0x2000000;
// Flags2 bits.
constexpr uint32_t kCheckMemory = 0x8;
constexpr uint32_t kTitleReport = 0x80;
constexpr uint32_t kDescriptionReport = 0x100;
constexpr uint32_t kCombineSimilar = 0x800;
constexpr uint32_t kLinkPositions = 0x200;
// Kinds.
constexpr int32_t kKindCss = 11;
constexpr int32_t kKindJavaScript = 13;
constexpr int32_t kKindOther = 7;
// A file target larger than this is not read: no page is, and the library would hold it whole
// (several times over) in memory.
constexpr uint64_t kMaxTargetFileBytes = 64ull << 20;

const batchwizclass *wizard()
{
    return prg != nullptr ? prg->batchWizard : nullptr;
}

void markProcessed(Job &job, BatchWizTargetClass &target)
{
    if (!(target.flags.fetch_or(BatchWizTargetClass::kProcessed) & BatchWizTargetClass::kProcessed))
        ++job.doneCount;
}

std::u16string exceptionText(const Exception &caught)
{
    StrStoreW text;
    StrStoreW::appendExceptionText(text, caught);
    return std::u16string(text.view());
}

std::u16string jobIdentity(const BatchWizTargetClass &target)
{
    if (target.job == nullptr)
        return u"ptr:NULL";
    const auto identity = reinterpret_cast<uintptr_t>(target.job);
    const std::string digits = std::to_string(identity);
    return u"ptr:" + std::u16string(digits.begin(), digits.end());
}

// A library call of the batch engine: a failure is the caller's result code. No box: the
// calls run on worker threads, and the job's log names the target that failed.
bool setFlag(int32_t handle, int32_t id, uint32_t bit, bool on)
{
    return vyxFn.VyxSetFlag != nullptr && vyxFn.VyxSetFlag(handle, id, bit, on ? 1 : 0) >= 0;
}

bool setInteger(int32_t handle, int32_t id, int32_t value)
{
    return vyxFn.VyxSetInteger != nullptr && vyxFn.VyxSetInteger(handle, id, value) >= 0;
}

bool setText(int32_t handle, int32_t id, const char16_t *text)
{
    return vyxFn.VyxSetStringW != nullptr && vyxFn.VyxSetStringW(handle, id, text) >= 0;
}

void freeHandle(int32_t &handle)
{
    if (handle >= 0 && vyxFn.VyxFreeHandle != nullptr)
        vyxFn.VyxFreeHandle(handle, 0);
    handle = -1;
}

int32_t configurationHandle()
{
    return prg != nullptr && prg->runtime != nullptr && prg->runtime->configHandle >= 0
               ? prg->runtime->configHandle
               : editorConfigHandle();
}

// The kind of a file target's text by its extension ("/" ends it, a language code skipped).
int32_t kindOfPath(const StrStoreW &path)
{
    return getFileKindFromPath(path, nullptr, 0);
}

std::u16string cannotReadText(int error)
{
    return u"Can't read the file: " + utf8ToUtf16(std::string(std::strerror(error)));
}

// A file that is there but could not be held (or opened through its hold) is not read by
// its name instead: the name may lead elsewhere by now.
std::u16string notHeldText(int error)
{
    if (error == ESTALE)
        return u"Can't read the file: it could not be held, its name leads to another file "
               u"now.";
    return u"Can't read the file: it could not be held (" +
           utf8ToUtf16(std::string(std::strerror(error))) + u").";
}

// A target's file is read only when it is a regular file (a FIFO would block the worker, a
// device would never end) of a size a page can have; text says why not.
bool isReadableStatus(const struct stat &status, std::u16string &text)
{
    if (!S_ISREG(status.st_mode)) {
        text = S_ISDIR(status.st_mode) ? u"Can't read the file: it is a folder."
                                       : u"Can't read the file: it is not a regular file.";
        return false;
    }
    if (static_cast<uint64_t>(status.st_size) > kMaxTargetFileBytes) {
        text = formatText(u"The file is larger than %u MB (%u bytes).",
                          {static_cast<unsigned long long>(kMaxTargetFileBytes >> 20),
                           static_cast<unsigned long long>(status.st_size)});
        return false;
    }
    return true;
}

// Lets go of the target's held file when ProcessJob ends, however it ends.
struct HeldFileBinding
{
    BatchWizTargetClass &target;
    ~HeldFileBinding() { target.heldFile = nullptr; }
};

// Closes the descriptor of a held file once the library has read it.
struct HeldFileScope
{
    int fd = -1;
    HeldFileScope() = default;
    HeldFileScope(const HeldFileScope &) = delete;
    HeldFileScope &operator=(const HeldFileScope &) = delete;
    ~HeldFileScope()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The encoding of the page a style sheet was reached from: CSS reads a sheet that names none
// in it. -1 when none is known.
int32_t referrerCodePage(const BatchWizTargetClass &target)
{
    return target.followedLink && target.parent != nullptr ? target.parent->codePage : -1;
}

void setTargetError(BatchWizTargetClass &target, int32_t code, const std::u16string &text)
{
    if (target.errorStore == nullptr)
        target.errorStore = new ErrorStoreW();
    target.errorStore->setError(code, u"%s", text.c_str());
}

// A named text of the result, white space collapsed and trimmed; null when absent.
std::unique_ptr<StrStoreW> namedText(int32_t result, const char16_t *name)
{
    if (vyxFn.VyxGetInteger4EZW == nullptr || vyxFn.VyxGetString4W == nullptr)
        return nullptr;
    const int32_t index = vyxFn.VyxGetInteger4EZW(result, vyx::kNamedIndex, name);
    if (index < 0)
        return nullptr;
    const char16_t *value = vyxFn.VyxGetString4W(result, vyx::kNamedElementText, index, 0);
    auto text = std::make_unique<StrStoreW>(value != nullptr ? value : u"");
    text->collapseWhitespace(0);
    text->trim(0);
    return text;
}

// The page's title and meta description for the duplicate reports.
void readPageVariables(BatchWizardJobClass &job, BatchWizTargetClass &target, int32_t result,
                       uint32_t flags2)
{
    std::unique_ptr<StrStoreW> title =
        (flags2 & kTitleReport) ? namedText(result, vyx::kValueTitle) : nullptr;
    std::unique_ptr<StrStoreW> description =
        (flags2 & kDescriptionReport) ? namedText(result, vyx::kValueDescription) : nullptr;
    if (title == nullptr && description == nullptr)
        return;
    std::lock_guard lock(job.countsLock);
    PageVariableClass *record = job.addPageVariables(&target);
    if (record == nullptr)
        return;
    record->title = std::move(title);
    record->metaDescription = std::move(description);
}

} // namespace

BatchWizardJobClass::HeldVerdict
BatchWizardJobClass::holdTargetFile(const BatchWizTargetClass &target, PinnedFile &held,
                                    std::u16string &why) const
{
    int error = 0;
    const UserReach *owner = listOwnerOf(target);
    held.judgeFor(owner);
    const bool pinned = held.pin(pathToBytes(target.text.view()), error);
    const std::u16string_view path = target.text.view();
    const bool expanded = !target.followedLink && !target.namedByItself();
    // Another user's list leads the run nowhere he may not look himself, and tells him
    // nothing of what stands there: a file, another's link or nothing.
    if (owner != nullptr && !held.reachableByUser()) {
        why = skippingText(path, listOwnerReason(*owner));
        return HeldVerdict::Skipped;
    }
    // A walk that looked into a folder not every user may look into is told before anything
    // of what it found: a file, another's link or nothing would each tell what that folder
    // holds.
    if (expanded && !held.links().empty() && walkLeavesThroughClosedFolder(*target.parent, held)) {
        why = linkLeadingOutText(path);
        return HeldVerdict::Skipped;
    }
    if (target.followedLink && !closedFolderOnWalk(held, givenFolders).empty()) {
        why = skippingText(path, privateLinkedFileReason());
        return HeldVerdict::Skipped;
    }
    if (!pinned) {
        why = error == ENOENT || error == ENOTDIR ? cannotReadText(error) : notHeldText(error);
        return HeldVerdict::Failed;
    }
    if (const std::u16string foreign = foreignLinkReason(held); !foreign.empty()) {
        why = skippingText(path, foreign);
        return HeldVerdict::Skipped;
    }
    // A file removed since it was held lies nowhere; its name in the folder held remains.
    const std::string &real = held.realPath();
    if (expanded && !held.links().empty() && !followsLinksOutOfFolders &&
        !liesInFolderTarget(*target.parent, real)) {
        why = linkLeadingOutText(path);
        return HeldVerdict::Skipped;
    }
    if ((expanded || target.followedLink) &&
        !isPageOrStyleSheetName(StrStoreW(pathToUtf16(real.empty() ? held.leafName() : real)))) {
        why = skippingText(path, notAPageReason(real.empty() ? held.leafName() : real));
        return HeldVerdict::Skipped;
    }
    if (target.followedLink && !mayReadLinkedFile(held)) {
        why = skippingText(path, privateLinkedFileReason());
        return HeldVerdict::Skipped;
    }
    if (owner != nullptr && S_ISREG(held.status().st_mode) && !held.readableByUser()) {
        why = skippingText(path, listOwnerReason(*owner));
        return HeldVerdict::Skipped;
    }
    return isReadableStatus(held.status(), why) ? HeldVerdict::Read : HeldVerdict::Failed;
}

void BatchWizardJobClass::settleLeftRewritesBeside(const PinnedFile &held)
{
    const int folder = held.folderDescriptor();
    struct stat status
    {
    };
    if (folder < 0 || ::fstat(folder, &status) != 0)
        return;
    const std::string key = std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
    const auto what =
        isValidatingTool() ? AtomicFile::Leftovers::Tell : AtomicFile::Leftovers::Clear;
    std::vector<AtomicFile::Leftover> left;
    {
        // Every page of the folder waits until it is settled: none of this run's rewrites
        // there begins before.
        std::lock_guard lock(leftRewritesLock);
        if (!leftRewritesLooked.insert(key).second)
            return;
        left = AtomicFile::leftoversIn(
            folder,
            [](std::string_view name) {
                return isPageOrStyleSheetName(StrStoreW(pathToUtf16(name)));
            },
            what);
    }
    const std::string &real = held.realPath();
    const std::string place = real.empty() ? std::string() : folderOfPath(real);
    const auto shown = [&place](const std::string &name) {
        const std::string path = place.empty()  ? name
                                 : place == "/" ? "/" + name
                                                : place + "/" + name;
        return u"\"" + printablePath(path) + u"\"";
    };
    for (const AtomicFile::Leftover &leftover : left) {
        if (leftover.removed)
            continue;
        const std::u16string line =
            u"A rewriting run that was stopped before it ended left " + shown(leftover.name) +
            (!leftover.kept.empty() ? u"; it is kept as " + shown(leftover.kept) + u"."
             : what == AtomicFile::Leftovers::Clear
                 ? u", which could not be moved; it lies there."
                 : u"; it lies there, and the next run that rewrites a page of its folder keeps "
                   u"it beside its page.");
        addMessage(1, line.c_str(), kLinePlain | kLineImportant);
    }
}

void BatchWizTargetClass::ProcessJob(BatchWizardJobClass *job, BatchWizTargetClass *target)
{
    if (job == nullptr || target == nullptr)
        return;
    const auto started = std::chrono::steady_clock::now();
    // A local file is held once and judged on what is held; its tool reads that same file.
    PinnedFile held;
    std::u16string heldWhy;
    auto verdict = Job::HeldVerdict::Read;
    if (target->isFile() && target->editorDocument == nullptr && !target->text.isEmpty()) {
        verdict = job->holdTargetFile(*target, held, heldWhy);
        if (verdict == Job::HeldVerdict::Skipped) {
            // Not read, and never shown as checked. A file found in a folder or by a link is
            // only left out; one the list named itself was asked for, so it counts as not
            // checked, as a named file that is missing does.
            const bool named = target->namedByItself();
            job->addMessage(1, heldWhy.c_str(),
                            named ? Job::kLinePlain | Job::kLineError : Job::kLinePlain);
            target->typeFlags.fetch_or(named ? kTypeSkipped | kTypeFailed : kTypeSkipped);
            job->countSkippedFile(target->text.view());
            if (named) {
                std::lock_guard lock(job->countsLock);
                ++job->problemCount;
            }
            markProcessed(*job, *target);
            return;
        }
        if (verdict == Job::HeldVerdict::Read) {
            target->heldFile = &held;
            job->settleLeftRewritesBeside(held);
        }
    }
    const HeldFileBinding binding{*target};
    int outcome = 0;
    uint32_t toolFlags = 0;
    try {
        static constexpr struct
        {
            int32_t tool;
            const char16_t *line; // before the name
            int32_t code;         // library job code; 0: a validating tool
        } kTools[] = {
            {1, u"Validating: ", 0},
            {2, u"Using the Uppercase Tags Tool on ", 2},
            {3, u"Using the Lowercase Tags Tool on ", 1},
            {4, u"Using the Remove Tags Tool on ", 3},
            {5, u"Using the Convert File Format Tool on ", 5},
            {6, u"Using the Template Tool on ", 4},
            {7, u"Extracting links from ", 0},
            {8, u"Spell checking ", 0},
            {9, u"Using the Quote Attribute Values Tool on ", 11},
            {10, u"Using the HTML Tidy (with dialog) Tool on ", 12},
            {11, u"Using the HTML Tidy (no dialog) Tool on ", 13},
        };
        bool known = false;
        for (const auto &entry : kTools) {
            if (entry.tool != job->tool)
                continue;
            known = true;
            job->addMessage(1, (entry.line + target->quotedDisplayName() + u"...").c_str(),
                            Job::kLinePlain);
            if (verdict == Job::HeldVerdict::Failed) {
                setTargetError(*target, 1, heldWhy);
                target->typeFlags.fetch_or(kTypeFailed);
                markProcessed(*job, *target);
                outcome = -6;
            } else if (entry.code == 0) {
                outcome = target->go_Validate();
                if (outcome >= 0) {
                    std::lock_guard lock(job->countsLock);
                    ++job->validatedCount;
                }
                markProcessed(*job, *target);
            } else {
                outcome = target->runToolJob(entry.code, &toolFlags);
            }
        }
        if (!known)
            job->addMessage(1, u"*** Error in switch() in BatchWizTargetClass::ProcessJob() ***",
                            Job::kLinePlain | Job::kLineError);
    } catch (const EOutOfMemoryError &caught) {
        // The reserve goes back before anything else: the lines need memory too.
        job->releaseMemoryReserve();
        job->stopAddingTargets();
        job->addMessage(1,
                        (u"*** An exception occurred (2011031500). " + exceptionText(caught) +
                         u". Please report this to " + kSupportEmailAddress + u". ***")
                            .c_str(),
                        0x83);
        job->endOnOutOfMemory(nullptr);
        outcome = -1;
    } catch (const Exception &caught) {
        job->addMessage(1,
                        (u"*** An exception occurred (2011020701). " + exceptionText(caught) +
                         u". Please report this to " + kSupportEmailAddress + u". ***")
                            .c_str(),
                        0x83);
        outcome = -1;
    }
    if (outcome < 0) {
        std::u16string line =
            u"*** A problem occurred processing the target " + target->quotedDisplayName() + u". ";
        if (target->errorStore != nullptr && target->errorStore->hasError()) {
            line += u"Details: \"" + std::u16string(target->errorStore->getText().view()) + u"\" ";
        }
        line += u"***";
        job->addMessage(1, line.c_str(), Job::kLinePlain | Job::kLineError);
    }
    int32_t validated;
    {
        std::lock_guard lock(job->countsLock);
        if (outcome < 0)
            ++job->problemCount;
        if (target->errors > 0) {
            job->errorTotal += target->errors;
            ++job->docsWithErrors;
        }
        if (target->warnings > 0) {
            job->warningTotal += target->warnings;
            ++job->docsWithWarnings;
        }
        // Clean is a verdict of a validating tool: a target that could not be processed, or
        // one a rewriting tool changed, was judged by none.
        if (outcome >= 0 && job->isValidatingTool() && target->errors <= 0 &&
            target->warnings <= 0) {
            ++job->cleanCount;
            target->countedClean = true;
        }
        validated = job->validatedCount;
    }
    if (toolFlags & kToolUnchanged)
        job->addMessage(1, u"Tool did not change anything.", Job::kLinePlain);
    if (job->isMessageLevelShown(2)) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        job->addMessage(2,
                        (u"Target processed in " + formatFixed(seconds, 2) + u" seconds.").c_str(),
                        Job::kLinePlain);
    }
    if (validated % 100 == 0 && (job->optionFlags2 & kCheckMemory) && job->checkMemoryLow())
        job->stopAddingTargets();
}

namespace {

// How often a worker holds a page anew when, in its rewriting turn, the name no longer leads
// to the file it held, before it goes on with what it holds (which is then written only if its
// name is still that file, so a page that keeps changing is reported, never lost).
constexpr int kHoldAttempts = 8;

// A page a rewriting tool works on, held from the moment it is judged until it is written
// back: the library reads it from `reading`, and writes the new text in its place in the held
// folder only while its name there still is that file.
struct HeldPage
{
    const PinnedFile *file = nullptr; // the target's own hold, or `again`
    PinnedFile again;
    HeldFileScope reading;
    std::optional<PageRewriteTurn> turn;
};

// Holds the target's page anew, judged by the rules of the run on that very hold.
bool holdPageAgain(const BatchWizTargetClass &target, PinnedFile &file, std::u16string &why)
{
    if (target.job != nullptr)
        return target.job->holdTargetFile(target, file, why) ==
               BatchWizardJobClass::HeldVerdict::Read;
    int error = 0;
    if (!file.pin(pathToBytes(target.text.view()), error)) {
        why = cannotReadText(error);
        return false;
    }
    return isReadableStatus(file.status(), why);
}

// Whether the file's name in the folder held still leads to the file held. A file held
// without its folder is never written back, so there is nothing to compare.
bool nameStillHolds(const PinnedFile &file)
{
    if (file.folderDescriptor() < 0)
        return true;
    struct stat named
    {
    };
    return ::fstatat(file.folderDescriptor(), file.leafName().c_str(), &named,
                     AT_SYMLINK_NOFOLLOW) == 0 &&
           named.st_dev == file.status().st_dev && named.st_ino == file.status().st_ino;
}

// Takes the page the target holds (at a link's target when it is a link) in its rewriting
// turn, which lasts until the new text is written. Another worker may have rewritten the page
// between this one's hold and its turn (a link to it, or the page itself): its name then leads
// to the new file, which is held anew and read, so the run's own rewriting is never taken for
// a change from outside. False with why set.
bool holdPage(const BatchWizTargetClass &target, HeldPage &page, std::u16string &why)
{
    page.file = target.heldFile;
    for (int attempt = 1;; ++attempt) {
        if (page.file == nullptr) {
            if (!holdPageAgain(target, page.again, why))
                return false;
            page.file = &page.again;
        }
        page.turn.emplace(page.file->status());
        if (attempt == kHoldAttempts || nameStillHolds(*page.file))
            break;
        page.turn.reset(); // never held while waiting for another file's turn
        page.file = nullptr;
    }
    int error = 0;
    page.reading.fd = page.file->openForReading(error);
    if (page.reading.fd < 0) {
        why = cannotReadText(error);
        return false;
    }
    return true;
}

// Hands the held page to the library: it reads the file held and writes only in its place.
bool passHeldPage(int32_t handle, const HeldPage &page)
{
    return setInteger(handle, vyx::kJobFileDescriptor, page.reading.fd) &&
           setInteger(handle, vyx::kJobFolderDescriptor, page.file->folderDescriptor()) &&
           setText(handle, vyx::kJobLeafName, pathToUtf16(page.file->leafName()).c_str());
}

} // namespace

int BatchWizTargetClass::runToolJob(int32_t toolCode, uint32_t *outFlags)
{
    BatchWizTargetClass *target = this;
    if (outFlags != nullptr)
        *outFlags = 0;
    int32_t handle = vyxFn.VyxGetNewHandle != nullptr ? vyxFn.VyxGetNewHandle(vyx::kHandleJob) : -1;
    if (handle < 0)
        return -1;
    int code = 0;
    HeldPage page;
    std::u16string why;
    if (!setInteger(handle, vyx::kJobCode, toolCode)) {
        code = -2;
    } else if (!setText(handle, vyx::kJobName, target->getEffectiveTarget().getString()) ||
               !setFlag(handle, vyx::kJobOptions, vyx::kOptFileBit10, true) ||
               !setFlag(handle, vyx::kJobOptions, vyx::kOptLinkCheck, true) ||
               !setFlag(handle, vyx::kJobOptions, vyx::kOptFileBit2, true)) {
        code = -6;
    } else if (target->isFile() && !holdPage(*target, page, why)) {
        setTargetError(*target, 1, why);
        code = -6;
    } else if (target->isFile() && !passHeldPage(handle, page)) {
        code = -6;
    }
    if (target->job != nullptr)
        markProcessed(*target->job, *target);
    if (code != 0) {
        freeHandle(handle);
        target->typeFlags.fetch_or(kTypeFailed);
        return code;
    }
    // The library's reason goes with the failure: the problem line names it.
    auto keepReason = [&](int32_t failure) {
        const char16_t *why = vyxFn.VyxGetStringW != nullptr
                                  ? vyxFn.VyxGetStringW(handle, vyx::kJobErrorText)
                                  : nullptr;
        if (why != nullptr && *why != u'\0')
            setTargetError(*target, failure, why);
    };
    int32_t result = vyxFn.VyxRunJob(0, configurationHandle(), handle, 0);
    if (result < 0) {
        keepReason(result);
        freeHandle(handle);
        // A page written to while it was read is left as its writer made it: unwritten
        // because it changed, as one that changes before its new text takes its place.
        if (result == vyx::kRunFileChanged && target->job != nullptr) {
            std::lock_guard lock(target->job->countsLock);
            ++target->job->rewritesRefused;
        }
        return -3;
    }
    if (vyxFn.VyxGetFlag(result, vyx::kResultToolFlags, vyx::kToolUnchangedBit) && outFlags)
        *outFlags |= kToolUnchanged;
    if (vyxFn.VyxGetFlag(result, vyx::kResultErrorFlags, vyx::kJobErrorBit)) {
        code = -7;
        keepReason(code);
        if (target->job != nullptr &&
            vyxFn.VyxGetFlag(result, vyx::kResultErrorFlags, vyx::kFileReplacedBit) > 0) {
            std::lock_guard lock(target->job->countsLock);
            ++target->job->rewritesRefused;
        }
    }
    freeHandle(result);
    freeHandle(handle);
    return code;
}

int BatchWizTargetClass::go_Validate()
{
    BatchWizTargetClass *target = this;
    BatchWizardJobClass *job = target->job;
    auto logStage = [&](const char16_t *code, const Exception &caught) {
        if (job != nullptr)
            job->addMessage(1,
                            (std::u16string(code) + u" in go_Validate() (jobconfig: " +
                             jobIdentity(*target) + u"): " + exceptionText(caught))
                                .c_str(),
                            0x83);
    };
    try {
        if (job == nullptr)
            return -11;
        if (target->editorDocument == nullptr) {
            if (target->isFile() && target->text.isEmpty())
                return -8;
            if (target->isUrl() && target->webRequest == nullptr)
                return -9;
            if (target->isUrl() && target->webRequest->receivedData == nullptr)
                return -10;
        }
        const batchwizclass *options = wizard();
        const uint32_t flags40 = options != nullptr ? options->Flags40 : job->optionFlags;
        const uint32_t flags2 = options != nullptr ? options->Flags2 : job->optionFlags2;
        int32_t handle =
            vyxFn.VyxGetNewHandle != nullptr ? vyxFn.VyxGetNewHandle(vyx::kHandleJob) : -1;
        if (handle < 0)
            return -1;
        jobHandle = handle;
        HeldFileScope opened;
        int code = 0;
        auto require = [&code](bool ok, int failure) {
            if (!ok && code == 0)
                code = failure;
        };
        require(
            setFlag(handle, vyx::kJobOptions, vyx::kOptShowProgress, flags40 & kLibraryProgress),
            -2);
        require(setFlag(handle, vyx::kJobOptions, vyx::kOpt40000, false), -2);
        require(
            setFlag(handle, vyx::kJobOptions2, vyx::kOpt2CombineSimilar, flags2 & kCombineSimilar),
            -2);
        if (flags2 & kLinkPositions)
            require(setFlag(handle, vyx::kJobOptions2, vyx::kOpt2LinkPositions, true), -2);
        if (job->pathRun != 0)
            require(setInteger(handle, vyx::kJobPathRun, job->pathRun), -2);
        // Local links are looked into (for their anchors) by the rule of followed links.
        require(setText(handle, vyx::kJobReadFolders, job->givenFoldersText.c_str()), -2);

        int32_t kind =
            target->webRequest != nullptr ? target->webRequest->GetFileKind() : kKindOther;
        if (target->editorDocument != nullptr && kind == kKindOther)
            kind = target->editorDocument->getFileKind(3);
        if (kind == kKindOther && target->isFile())
            kind = kindOfPath(target->text);
        const bool styleSheet = (target->typeFlags.load() & kTypeCss) || kind == kKindCss;
        if (job->tool == Job::kToolValidate) {
            vyx::JobCode jobCode = vyx::JobCode::ValidateHtml;
            if (styleSheet)
                jobCode = vyx::JobCode::ValidateCss;
            else if ((target->typeFlags.load() & kTypeJavaScript) || kind == kKindJavaScript)
                jobCode = vyx::JobCode::ValidateJavaScript;
            require(setInteger(handle, vyx::kJobCode, static_cast<int32_t>(jobCode)), -2);
            if (target->editorDocument != nullptr) {
                target->editorDocument->sendHttpHeaders(handle);
                const int32_t level = target->editorDocument->getInfo(4);
                if (level >= 0)
                    require(setInteger(handle, vyx::kJobFilterLevel, level), -2);
            } else {
                if (job->subtypeIndex != -1)
                    require(setInteger(handle, vyx::kJobFilterLevel, job->subtypeIndex), -2);
                if (target->webRequest != nullptr)
                    target->webRequest->SendHeadersToValidator(handle);
            }
        } else {
            require(setFlag(handle, vyx::kJobOptions, vyx::kOptShowProgress, false), -2);
            require(setInteger(handle, vyx::kJobCode,
                               static_cast<int32_t>(job->tool == Job::kToolLinkCheck
                                                        ? vyx::JobCode::ExtractLinks
                                                        : vyx::JobCode::SpellCheck)),
                    -2);
            if (job->tool == Job::kToolLinkCheck && styleSheet)
                require(setInteger(handle, vyx::kJobLinkSource, vyx::kLinkSourceStyleSheet), -2);
        }
        if (code == 0) {
            require(setFlag(handle, vyx::kJobOptions, vyx::kOptAlways4000, true), -6);
            require(setFlag(handle, vyx::kJobOptions, vyx::kOptLinkCheck, true), -6);
            require(setText(handle, vyx::kJobName, getEffectiveTarget().getString()), -6);
        }
        if (code == 0) {
            if (target->editorDocument != nullptr) {
                require(setFlag(handle, vyx::kJobOptions, vyx::kOptEditor8000, true), -6);
                require(sendDocumentLines(target->editorDocument->editDocument.get(), handle,
                                          target->editorDocument),
                        -6);
            } else if (target->webRequest != nullptr &&
                       target->webRequest->receivedData != nullptr) {
                require(setText(handle, vyx::kJobUrl, target->text.getString()), -6);
                const QByteArray *body = target->webRequest->receivedData;
                const std::u16string charset(target->webRequest->charset.view());
                const char16_t *named = charset.empty() ? nullptr : charset.c_str();
                if (!styleSheet) {
                    target->codePage =
                        FeedBytesToJob(body->constData(), body->size(), handle, named, 1024);
                } else if (!FeedStyleSheetBytesToJob(body->constData(), body->size(), handle,
                                                     named, referrerCodePage(*target))) {
                    setTargetError(*target, 1,
                                   u"No text could be read from the style sheet in its "
                                   u"encoding; it was not checked.");
                    code = -6;
                }
                delete target->webRequest->receivedData;
                target->webRequest->receivedData = nullptr;
            } else {
                // The library reads the very file the rules judged, not its name again.
                int error = EBADF;
                if (target->heldFile != nullptr)
                    opened.fd = target->heldFile->openForReading(error);
                if (opened.fd < 0) {
                    setTargetError(*target, 1, notHeldText(error));
                    code = -6;
                } else {
                    require(setInteger(handle, vyx::kJobInputSource, 1), -6);
                    require(setInteger(handle, vyx::kJobFileDescriptor, opened.fd), -6);
                    if (styleSheet)
                        require(setInteger(handle, vyx::kJobCodePage, referrerCodePage(*target)),
                                -6);
                }
            }
            require(setFlag(handle, vyx::kJobOptions, vyx::kOptFileBit2, true), -6);
        }
        if (code != 0) {
            freeHandle(jobHandle);
            typeFlags.fetch_or(kTypeFailed);
            return code;
        }
        int32_t result = -1;
        try {
            result = vyxFn.VyxRunJob(0, configurationHandle(), jobHandle, 0);
            if (result < 0) {
                const char16_t *text = vyxFn.VyxGetStringW != nullptr
                                           ? vyxFn.VyxGetStringW(jobHandle, vyx::kJobErrorText)
                                           : nullptr;
                setTargetError(*target, result, text != nullptr ? text : u"");
                freeHandle(jobHandle);
                typeFlags.fetch_or(kTypeFailed);
                return -3;
            }
        } catch (const Exception &caught) {
            logStage(u"2011033101", caught);
            logStage(u"2011033002", caught);
            throw;
        }
        resultHandle = result;
        // A file's encoding as the library read it, for the style sheets it links.
        if (target->webRequest == nullptr && target->editorDocument == nullptr &&
            vyxFn.VyxGetIntegerEZ != nullptr)
            target->codePage = vyxFn.VyxGetIntegerEZ(result, vyx::kResultOutputCodePage);
        job->buildTargetLinks(*target);
        processLinks();
        markProcessed(*job, *target);
        job->storeTargetLinks(*target);
        processValResults();
        return 0;
    } catch (const Exception &caught) {
        logStage(u"2011032404", caught);
        throw;
    }
}

void BatchWizTargetClass::processLinks()
{
    BatchWizardJobClass *job = this->job;
    const bool follow = (flags & kFollowLinks) != 0;
    // Links to check go through the job's link store (buildTargetLinks); this list only
    // feeds link following.
    if (job == nullptr || resultHandle < 0 || !follow)
        return;
    // The base of relative links: the page's own base element, the document's name, the
    // address it came from, the target text.
    StrStoreW base;
    const fileinfoextraclass *request = nullptr;
    if (std::unique_ptr<StrStoreW> href = namedText(resultHandle, vyx::kValueBaseHref);
        href != nullptr && !href->isEmpty()) {
        base = *href;
    } else if (editorDocument != nullptr) {
        editorDocument->getFileName(base, fileinfoclass::kNamePath | fileinfoclass::kNameUrl);
    }
    if (editorDocument != nullptr)
        request = editorDocument->request;
    if (base.isEmpty() && webRequest != nullptr) {
        base = (flags & kRedirected) && !webRequest->finalLocation.isEmpty()
                   ? webRequest->finalLocation
                   : webRequest->URL;
        request = webRequest;
    }
    if (base.isEmpty()) {
        base = text;
        // A file named from the current folder is read from there, and so are its links.
        if (isFile() && !text.view().starts_with(u"/")) {
            std::error_code noFolder;
            const std::string here = std::filesystem::current_path(noFolder).string();
            if (!here.empty())
                base.setString(pathToUtf16(here + "/" + pathToBytes(text.view())).c_str());
        }
    }
    OpaqueOwner<LinkLocationList> list;
    OpaqueOwner<EditorLinkStoreSupport> support;
    EditorLinkStore::setString(resultHandle, &list, nullptr, support, request, nullptr,
                               base.getString());
    addFLLinks(list.get());
}

void BatchWizTargetClass::processValResults()
{
    BatchWizTargetClass *target = this;
    BatchWizardJobClass *job = target->job;
    try {
        if (target->resultHandle < 0 || target->jobHandle < 0)
            throw Exception(u"bad valresults or jobhandle");
        if (job == nullptr)
            throw Exception(u"jobconfig is NULL");
        job->callUserFunction(u"onTargetProcessed", &job->hookIndexTargetProcessed, target, 0);
        const int32_t result = target->resultHandle;
        target->errors = vyxFn.VyxGetIntegerEZ(result, vyx::kResultErrors);
        target->warnings = vyxFn.VyxGetIntegerEZ(result, vyx::kResultWarnings);
        target->misspellings = vyxFn.VyxGetIntegerEZ(result, vyx::kResultMisspellings);
        target->repeatedWords = vyxFn.VyxGetIntegerEZ(result, vyx::kResultRepeatedWords);
        const batchwizclass *options = wizard();
        const uint32_t flags40 = options != nullptr ? options->Flags40 : job->optionFlags;
        const uint32_t flags2 = options != nullptr ? options->Flags2 : job->optionFlags2;
        if (job->tool == Job::kToolValidate && job->pageVariables != nullptr)
            readPageVariables(*job, *target, result, flags2);
        const bool problems = target->errors > 0 || target->warnings > 0;
        const bool wanted =
            job->tool != Job::kToolValidate || !(flags40 & kReportsOnlyWithProblems) || problems;
        if (job->tool == Job::kToolValidate && job->isMessageLevelShown(3)) {
            std::u16string line = formatText(u"%d error", {target->errors});
            if (target->errors != 1)
                line += u's';
            line += formatText(u", %d warning", {target->warnings});
            if (target->warnings != 1)
                line += u's';
            line += wanted ? u". Generating validation report..."
                           : u". Not generating validation report because there are no errors "
                             u"or warnings.";
            job->addMessage(3, line.c_str(), Job::kLinePlain);
        }
        if (wanted) {
            report_Prepare();
            const int32_t messageCount = vyxFn.VyxGetIntegerEZ(result, vyx::kResultMessageCount);
            const bool spellFound = job->tool == Job::kToolSpellCheck &&
                                    (target->misspellings > 0 || target->repeatedWords > 0);
            if (messageCount > 0 &&
                (problems || !(flags40 & kReportsOnlyWithProblems) || spellFound))
                appendMessageTable(*job, *target, messageCount);
        }
        if (!(job->mode & Job::kModeOpenDocuments)) {
            const int32_t freed = vyxFn.VyxFreeHandle(target->resultHandle, 0);
            if (freed >= 0)
                target->resultHandle = -1;
        }
        freeHandle(target->jobHandle);
        if (!(target->flags & kRedirected) && target->webRequest != nullptr) {
            // Workers following links compare the run's requests under this lock.
            std::lock_guard lock(job->targetPassLock);
            target->typeFlags.fetch_or(kTypeRequestReleased);
            delete target->webRequest;
            target->webRequest = nullptr;
        }
    } catch (const Exception &caught) {
        target->typeFlags.fetch_or(kTypeFailed);
        if (job != nullptr)
            job->addMessage(1,
                            (u"*** An exception occurred (2011032402) in processValResults(). "
                             u"jobconfig: " +
                             jobIdentity(*target) + u". " + exceptionText(caught) +
                             u". Please report this to " + kSupportEmailAddress + u". ***")
                                .c_str(),
                            0x83);
        throw;
    }
}

void BatchWizTargetClass::report_Prepare()
{
    BatchWizTargetClass *target = this;
    if (target->typeFlags.load() & kTypeHeadingWritten)
        return;
    try {
        delete target->reportPart;
        target->reportPart = new FileStoreW();
        StrStoreW name;
        target->getDisplayName(name);
        // The address as every page of the report links it: a path as a percent-encoded file
        // URL, so '#', '?' and '%' in a file name stay part of it.
        std::u16string href = reportAddressHref(name.view());
        if (href.empty())
            href = reportEscaped(name.view());
        StrStoreW escapedName;
        const StrStoreW shownName(printableName(name.view()));
        StrStoreW::escapeHtmlChars(escapedName, shownName.getString(), nullptr, 4);
        auto *line = new StrStoreW(u"  <h3 class=\"target\"><a class=\"target\" id=\"");
        line->append(target->anchorId);
        line->append(u"\" href=\"");
        line->append(href.c_str());
        line->append(u"\">");
        line->append(escapedName);
        line->append(u"</a></h3>\n");
        target->reportPart->addLine(&line, 0);
        // The report page follows the target's ticket once the workers are done, so the
        // numbering does not depend on how many there were.
        target->typeFlags.fetch_or(kTypeHeadingWritten);
    } catch (const Exception &caught) {
        if (target->job != nullptr)
            target->job->addMessage(
                1,
                (u"*** An exception occurred (2011032403) in report_Prepare(): " +
                 exceptionText(caught) + u". Please report this to " + kSupportEmailAddress +
                 u". ***")
                    .c_str(),
                0x83);
        throw;
    }
}
