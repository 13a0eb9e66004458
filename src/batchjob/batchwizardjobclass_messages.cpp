/*
 * Starts and ends a batch job and carries its log lines and progress values to the host.
 * addMessage puts a line into a list of reused records under progressLock, and the list is handed
 * over once it is long enough or a line is marked urgent. The request methods share that lock but
 * only try it, so a busy lock costs them the update, not time. Important texts are collected under
 * importantLock and written again by repeatImportantMessages. When memory runs out, the reserve
 * taken by the constructor is given back first, so that the closing lines can still be made.
 */
#include "batchjob/batchwizardjobclass.h"

#include "app/prgclass.h"
#include "app/settings/batchwizclass.h"
#include "batchjob/batchhost.h"
#include "batchjob/batchwiztargetclass.h"
#include "batchjob/jobscripthost.h"
#include "batchjob/memorycheck.h"
#include "foundation/errorstorew.h"
#include "script/interpreterw.h"
#include "script/variablestore.h"
#include "app/bridge/validatorfunctions.h"
#include "platform/allocationbudget.h"
#include "platform/charclass.h"
#include "platform/exception.h"
#include "platform/formatter.h"

#include <cassert>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// The longest addImportantMessage waits for importantLock before it gives its text up.
constexpr auto kImportantWait = std::chrono::milliseconds(250);

} // namespace

BatchWizardJobClass::BatchWizardJobClass(BatchHost *runHost, std::atomic<uint32_t> *flags)
    : host(runHost), runFlags(flags)
{
    targets = std::make_unique<TargetList>();
    newTargets = std::make_unique<TargetList>();
    if (prg != nullptr && prg->batchWizard != nullptr)
        tool = prg->batchWizard->tool;
    initScripting();
    // Address space, not memory in use, until it is needed.
    memoryReserve = std::malloc(kMemoryReserve);
}

BatchWizardJobClass::~BatchWizardJobClass()
{
    // The workers hold targets of this job; they end before it goes.
    if (!workers.empty()) {
        // Without the stop flag that abort sets, an idle worker would go on looking for targets
        // and the joins below could wait forever.
        abort();
        for (std::thread &worker : workers)
            if (worker.joinable())
                worker.join();
    }
    // endOnOutOfMemory may have given the reserve back already, so this call has to stand being a
    // later one.
    releaseMemoryReserve();
    releaseListedFolders(INT_MAX); // an expansion an exception ended keeps its folders
}

// Several workers can run out of memory at about the same time: each may add its own cause, but
// the exchange lets one call add the closing line. Being noexcept, it has to keep a failure to
// make those lines inside its own try block.
void BatchWizardJobClass::endOnOutOfMemory(const char16_t *cause) noexcept
{
    releaseMemoryReserve();
    const bool first = !outOfMemory.exchange(true);
    try {
        if (cause != nullptr)
            addMessage(1, cause, kLineError | kLineNow);
        if (first)
            addMessage(1,
                       u"Out of memory: the run stops here; its report covers the targets "
                       u"processed so far.",
                       kLineError | kLineNow);
    } catch (...) {
        // Not even a line could be had: the run still stops.
    }
    // Outside the try block, so the run is stopped even when neither line could be made.
    setRunFlags(kRunStop);
    abort();
}

std::u16string BatchWizardJobClass::pluralText(const char16_t *noun, int64_t count)
{
    // plural is given 1 or 2 in place of the count, so a count of 0 takes the same form as 2.
    const StrStoreW text = StrStoreW::plural(noun, count == 1 ? 1 : 2);
    return std::u16string(text.view());
}

// Level 1 is shown always, levels 2 and 3 only with the verbose option, other levels never. When
// verboseOption is set, it decides instead of the program's settings. addMessage calls this with
// progressLock held, so the callback should be brief.
bool BatchWizardJobClass::isMessageLevelShown(int level) const
{
    if (level == 1)
        return true;
    if (level != 2 && level != 3)
        return false;
    if (verboseOption)
        return verboseOption();
    return prg != nullptr && prg->batchWizard != nullptr &&
           (prg->batchWizard->Flags40 & kVerboseOption);
}

void BatchWizardJobClass::addMessage(int level, const char16_t *text, uint32_t flags)
{
    if (flags & kLineAbortNotice) {
        // fetch_or returns the bits as they were, so only the call that finds the bit clear adds
        // the notice. The caller's level and text are ignored here; waitForHttpDownloads passes a
        // null text. The nested call comes before progressLock is taken.
        if (!(reportFlags.fetch_or(kAbortNoticeQueued) & kAbortNoticeQueued))
            addMessage(1, u"*** Processing aborted due to problem or by user request. ***",
                       kLineError);
        return;
    }
    if (text == nullptr)
        return;
    assert(!threadHoldsReadyLock());
    // A line a script queues belongs to the log, not to the script's memory.
    const AllocationBudget::Pause notTheScripts;
    std::lock_guard lock(progressLock);
    if ((flags & kLineSuppressed) || !isMessageLevelShown(level))
        return;
    int32_t count = messageCount.load();
    // A progress line replaces the line before it if that one is a progress line too and holds "%
    // complete". With 5 lines waiting, count drops to 4, record 4 is filled anew and the count
    // ends at 5 again.
    if ((flags & kLineProgress) && count > 0) {
        const ProgressCacheClass *last = messages[static_cast<uint32_t>(count - 1)];
        if (last != nullptr && (last->flags & kLineProgress) &&
            containsNoCase(last->text.view(), u"% complete"))
            messageCount = --count;
    }
    // Records past messageCount are spare and reused; a new one only when all are in use.
    ProgressCacheClass *record;
    if (static_cast<uint32_t>(count) < messages.getInArray()) {
        record = messages[static_cast<uint32_t>(count)];
    } else {
        record = new ProgressCacheClass();
        messages.add(record);
    }
    record->text.setString(text);
    record->level = static_cast<uint8_t>(level);
    record->flags = flags;
    // Raised only after the record is filled: if setString throws, the record stays a spare one.
    messageCount = ++count;
    // The hand-over runs with progressLock still held, so the host must not wait there for a
    // thread that is about to log.
    if (count >= kHandOverLines || (flags & kLineNow))
        flushMessages();
}

void BatchWizardJobClass::flushMessagesLocked(bool takeLock)
{
    // Read without the lock, so an empty log costs no waiting; a line added just afterwards goes
    // out with a later flush.
    if (messageCount.load() == 0)
        return;
    // With takeLock false the caller must hold progressLock already.
    if (!takeLock) {
        flushMessages();
        return;
    }
    std::lock_guard lock(progressLock);
    flushMessages();
}

void BatchWizardJobClass::flushMessages()
{
    // A thread holding readyLock must not wait for the window, which may be taking it (Stop).
    assert(!threadHoldsReadyLock());
    if (host != nullptr)
        host->handOver(*this);
}

// Returns false when the lock could not be had in time; the text is then not stored and not
// counted as an error.
bool BatchWizardJobClass::addImportantMessage(const StrStoreW &text, bool isError)
{
    // A deadline on the system clock: the wait then goes through pthread_mutex_timedlock, which
    // ThreadSanitizer understands; a steady-clock wait (try_lock_for) does not, and it
    // would take every unlock for a fault. A clock step only lengthens or ends one short wait.
    std::unique_lock lock(importantLock, std::chrono::system_clock::now() + kImportantWait);
    if (!lock.owns_lock())
        return false;
    importantTexts.addStringEx2(&text, StringArrayStoreW::kPtrStore, nullptr,
                                StringArrayStoreW::kAppend | StringArrayStoreW::kAllowEmpty |
                                    StringArrayStoreW::kCaseSensitive);
    // Counted under the lock that guards the texts, so repeatImportantMessages reads both numbers
    // in step.
    if (isError)
        ++importantErrors;
    return true;
}

// With 3 errors in 2 documents and 1 bad link in 1 document this gives "3 errors (in 2 documents)
// and 1 bad link (in 1 document)"; with neither it gives an empty string, which the caller takes
// as nothing found.
std::u16string BatchWizardJobClass::documentProblemsText()
{
    std::lock_guard lock(countsLock);
    const auto counted = [](const char16_t *noun, int32_t total, int32_t documents) {
        return formatText(u"%d ", {total}) + pluralText(noun, total) +
               formatText(u" (in %d ", {documents}) + pluralText(u"document", documents) + u")";
    };
    std::u16string found;
    if (docsWithErrors > 0)
        found = counted(u"error", errorTotal, docsWithErrors);
    if (docsWithBadLinks > 0)
        found +=
            (found.empty() ? u"" : u" and ") + counted(u"bad link", badLinkTotal, docsWithBadLinks);
    return found;
}

void BatchWizardJobClass::repeatImportantMessages()
{
    // Before the important messages' lock: the workers take the counts' lock on their own.
    const std::u16string found = documentProblemsText();
    // Held for the whole repeat, so the count in the summary matches the lines listed. addMessage
    // takes progressLock inside this lock; code that took the two in the opposite order could
    // deadlock.
    std::lock_guard lock(importantLock);
    try {
        const int32_t count = static_cast<int32_t>(importantTexts.getInArray());
        addMessage(1, u"-----------", kLinePlain);
        if (count == 0 && found.empty()) {
            addMessage(1, u"No important messages or errors were generated for this job.",
                       kLinePlain);
        } else if (count == 0) {
            // Errors and bad links of the documents are no messages of the run; a run that
            // found some never ends saying there were none.
            addMessage(1,
                       (u"No important messages were generated for this job, but the documents "
                        u"it checked have " +
                        found + u"; the report lists them.")
                           .c_str(),
                       kLinePlain);
        } else {
            // With 5 texts, 2 of them errors, this reads "Error messages: 2 (out of 5 important
            // messages)".
            const std::u16string summary =
                formatText(u"Error messages: %d (out of %d important ", {importantErrors, count}) +
                pluralText(u"message", count) + u")";
            addMessage(1, summary.c_str(),
                       importantErrors > 0 ? kLineError | kLineNotCollected : 0);
            const std::u16string opening =
                count == 1 ? std::u16string(u"The following is a repeat of the 1 important "
                                            u"message (or error) that was generated:")
                           : formatText(u"The following is a repeat of the %d important messages "
                                        u"and errors that were generated:",
                                        {count});
            addMessage(1, opening.c_str(), kLinePlain);
            for (int32_t i = 0; i < count; ++i) {
                const std::u16string line =
                    formatText(u"%d: ", {i + 1}) +
                    std::u16string(importantTexts.entry(static_cast<uint32_t>(i))->text().view());
                addMessage(1, line.c_str(), kLinePlain);
            }
            const std::u16string closing =
                count == 1 ? std::u16string(u"The above is a repeat of the 1 important message "
                                            u"(or error) that was generated.")
                           : formatText(u"The above is a repeat of %d important messages and "
                                        u"errors that were generated.",
                                        {count});
            addMessage(1, closing.c_str(), kLinePlain);
        }
        addMessage(1, u"-----------", kLinePlain);
    } catch (const Exception &caught) {
        StrStoreW line(u"2011120605: ");
        StrStoreW::appendExceptionText(line, caught);
        addMessage(1, line.getString(), kLineError | kLinePlain | kLineNow);
        // The failure is logged and then passed on, so the caller still has to deal with it.
        throw;
    }
}

void BatchWizardJobClass::requestOverallProgress(int32_t value, int32_t mode)
{
    std::unique_lock lock(progressLock, std::try_to_lock);
    if (!lock.owns_lock())
        return; // the next request replaces it anyway
    // One value is kept, not a queue: a new request overwrites one that has not been read yet.
    statusValue = value;
    statusMode = mode;
    statusPending = true;
}

void BatchWizardJobClass::requestStatus(int32_t bits)
{
    std::unique_lock lock(progressLock, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    // Separate from statusValue and statusPending, which requestOverallProgress sets, so neither
    // request overwrites the other.
    stateValue = bits;
    statePending = true;
}

void BatchWizardJobClass::requestTitleProgress(int32_t first, int32_t second, int32_t third,
                                               uint32_t flags)
{
    std::unique_lock lock(progressLock, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    // The four values change under one lock, so a reader that holds it gets them from the same
    // request.
    progressArgs[0] = first;
    progressArgs[1] = second;
    progressArgs[2] = third;
    progressArgs[3] = static_cast<int32_t>(flags);
    progressPending = true;
}

void BatchWizardJobClass::pauseControlThread()
{
    std::u16string line = u"Control thread paused.";
    if (vyxFn.VyxGetInteger3EZ != nullptr && vyxFn.VyxGetInteger3EZ(16002) != 0)
        line += u" NOTE: The link checker cannot be paused and will continue in the background.";
    // Sent at once, because this thread stands still in the next call and would not flush the line
    // itself.
    addMessage(1, line.c_str(), kLinePlain | kLineNow | kLineStatus);
    waitWhilePaused();
}

bool BatchWizardJobClass::checkMemoryLow()
{
    if (!memoryIsLow())
        return false;
    addMessage(1,
               u"Memory is low. Attempting to minimize memory usage. Please make sure that the "
               u"system's virtual memory and pagefile settings are appropriate.",
               kLinePlain | kLineError);
    // Asked again after the line is logged: true means that memory was low both times.
    return memoryIsLow();
}
