/*
 * Builds a run's target list, feeds it while the run goes on and carries the results back to the
 * window's list. At the start buildTemporaryTargetList copies the listed targets, or
 * addDocumentTargets wraps the open documents. In the main loop isTargetReady picks what can be
 * queued, and followNewTargets moves what was found meanwhile from newTargets into targets under
 * targetPassLock. At the end updateArrayFromArray passes counts up the parent links, and
 * setProcessFlag then reads those counts in windowTargets, so the merge has to come first. The
 * target limit is kept both when building and when following, and what it excludes is counted in
 * targetsLeftOut.
 */
#include "batchjob/batchwizardjobclass.h"

#include "app/prgclass.h"
#include "app/settings/batchwizclass.h"
#include "batchjob/batchhost.h"
#include "batchjob/batchwiztargetclass.h"
#include "batchjob/targetorder.h"
#include "model/fileinfoclass.h"
#include "platform/exception.h"
#include "platform/formatter.h"
#include "platform/pathnames.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace {

// The copy a run makes of a listed target: no display data, its own job, a normalised
// address.
constexpr uint32_t kRunCopy = BatchWizTargetClass::kCloneForJob |
                              BatchWizTargetClass::kCloneNoDisplayData |
                              BatchWizTargetClass::kCloneNormaliseUrl;
// buildTemporaryTargetList flag: no target filter.
constexpr uint32_t kNoFilter = 0x8;
// Flags40: clear Process of the clean targets after a validation.
constexpr uint32_t kClearProcessWhenClean = 0x20000;

// Falls back to 1 when there are no wizard options, so a list can still be built without them.
int32_t wizardTool()
{
    return prg != nullptr && prg->batchWizard != nullptr ? prg->batchWizard->tool : 1;
}

// Measured on the steady clock, so a change of the system time during the merge cannot distort the
// figure.
std::u16string seconds(std::chrono::steady_clock::time_point since)
{
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    return formatFixed(elapsed, 2);
}

void appendException(StrStoreW &line, const Exception &caught)
{
    StrStoreW::appendExceptionText(line, caught);
}

} // namespace

// Goes over the source twice: the first pass settles which name stands for each file, the second
// copies the targets. One pass would not do, because the preferred name may come later in the
// source than its duplicates. A null source leaves the run's list as it was.
void BatchWizardJobClass::buildTemporaryTargetList(TargetList *source, uint32_t flags)
{
    if (source == nullptr)
        return;
    const int32_t currentTool = wizardTool();
    const bool validating = currentTool == kToolValidate || currentTool == kToolLinkCheck ||
                            currentTool == kToolSpellCheck;
    const uint32_t count = source->getCount();
    auto taken = [&](const BatchWizTargetClass *target) {
        if (target == nullptr || !(target->flags & BatchWizTargetClass::kProcess))
            return false;
        // Addresses take part only with the three validating tools; with another tool they are
        // passed over without a message.
        if (target->isUrl() && !validating)
            return false;
        if ((target->flags & BatchWizTargetClass::kNeverValidate) && currentTool == kToolValidate)
            return false;
        // Without 0x8 the target filters would apply; the run passes 0x38 (the listed targets
        // are not filtered), and the filters come with the script hooks.
        return (flags & kNoFilter) != 0;
    };
    // One page named several ways is checked once, under the first of its names in the list's
    // own order (the window's list is sorted; a name read from no list comes after).
    std::unordered_map<TargetFiles::Entry, const BatchWizTargetClass *, TargetFiles::EntryHash>
        firstNames;
    // A negative position means the target has no place in a list, so it is ranked behind every
    // target that has one.
    auto listOrder = [](const BatchWizTargetClass *target) {
        return target->listPosition >= 0 ? target->listPosition : INT64_MAX;
    };
    for (uint32_t i = 0; i < count; ++i) {
        const BatchWizTargetClass *target = source->getAt(i);
        if (!taken(target) || !target->isFile())
            continue;
        const TargetFiles::Entry entry = targetFiles.entryOf(pathToBytes(target->text.view()));
        // A file without a known entry cannot be compared with others, so it claims no name here.
        if (!entry.known)
            continue;
        // The first target seen holds the entry until one with a lower position replaces it. If
        // the same file is met at position 7 and then at position 3, the name at 3 wins; on equal
        // positions the one met first stays.
        auto [first, added] = firstNames.try_emplace(entry, target);
        if (!added && listOrder(target) < listOrder(first->second))
            first->second = target;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const BatchWizTargetClass *target = source->getAt(i);
        if (!taken(target))
            continue;
        TargetFiles::Entry entry;
        if (target->isFile()) {
            entry = targetFiles.entryOf(pathToBytes(target->text.view()));
            const auto first = firstNames.find(entry);
            // A name already taken in targetFiles goes before the choice made in the first pass.
            // Only when there is none is the target compared with the chosen one, and any other
            // name of that file is skipped with a message naming the winner.
            const std::u16string *earlier = targetFiles.takenBy(entry);
            std::u16string firstName;
            if (earlier == nullptr && first != firstNames.end() && first->second != target) {
                firstName = first->second->text.view();
                earlier = &firstName;
            }
            if (earlier != nullptr) {
                if (isMessageLevelShown(2))
                    addMessage(2,
                               skippingText(target->text.view(), sameFileReason(*earlier)).c_str(),
                               kLinePlain);
                continue;
            }
        }
        // The limit holds for the pages and addresses a list names one by one as for those
        // found in its folders; folders do not count.
        if (!target->isFolder() && reachedTargetLimit()) {
            leaveOutTargets(1);
            continue;
        }
        BatchWizTargetClass *copy = BatchWizTargetClass::cloneForJob(target, kRunCopy);
        if (copy == nullptr)
            continue;
        copy->job = this;
        // The file is claimed only after the limit check and the cloning have succeeded, so a
        // target that was left out does not block another name of the same file.
        targetFiles.take(entry, copy->text.view());
        if (copy->isFolder())
            ++folderTargets;
        insertTarget(this, *targets, copy);
        if (copy->isUrl())
            rememberTargetAuth(*copy);
    }
    targetsSize = targets->getCount();
}

// Open documents are added as they come: no filter, duplicate check or target limit applies, and
// null entries are skipped.
void BatchWizardJobClass::addDocumentTargets(const std::vector<fileinfoclass *> &documents)
{
    for (fileinfoclass *document : documents) {
        if (document == nullptr)
            continue;
        auto target = std::make_unique<BatchWizTargetClass>(this);
        target->editorDocument = document;
        document->getFileName(target->text, fileinfoclass::kNamePath | fileinfoclass::kNameUrl |
                                                fileinfoclass::kNameNoUntitled);
        target->flags |= BatchWizTargetClass::kFile;
        // Until this point the unique_ptr frees the target if reading the name throws; from here
        // the list holds it.
        targets->add(target.release());
        targets->setUnchanged(false);
    }
    targetsSize = targets->getCount();
}

// This is more than a test: a target that needs no work is marked as processed and counted here,
// so the pass loop must not call it merely to look.
bool BatchWizardJobClass::isTargetReady(BatchWizTargetClass *target)
{
    // The queued bit first: once set, a worker owns the target's other fields.
    if (target == nullptr || (target->typeFlags.load() & BatchWizTargetClass::kTypeQueued))
        return false;
    const bool processed = (target->flags & BatchWizTargetClass::kProcessed) != 0;
    // An address has to wait until its download has been requested. Until then it is neither ready
    // nor marked, and a later pass asks again.
    const bool pending =
        target->isUrl() ? !processed && (target->flags & BatchWizTargetClass::kDownloadRequested)
                        : !processed;
    if (!pending)
        return false;
    if ((target->flags & BatchWizTargetClass::kProcess) && !target->isFolder())
        return true;
    // Folders and targets not set to Process end here. The mark makes the next call return early,
    // so doneCount rises once for each of them.
    target->flags |= BatchWizTargetClass::kProcessed;
    ++doneCount;
    return false;
}

void BatchWizardJobClass::reportTargetLimitReached()
{
    // The exchange lets a single caller through even if several threads reach the limit together,
    // so the message appears once. The flag also keeps followNewTargets from moving further
    // targets.
    if (noMoreTargets.exchange(true))
        return;
    addMessage(1,
               formatText(u"No more new targets will be added for processing because maximum "
                          u"number of targets (%d) has been reached.",
                          {maxTargets})
                   .c_str(),
               kLinePlain | kLineImportant | kLineNotice);
}

void BatchWizardJobClass::leaveOutTargets(int32_t count)
{
    // A count of zero must not announce the limit, since nothing was left out; followNewTargets
    // passes zero when the remaining slots are all null.
    if (count <= 0)
        return;
    reportTargetLimitReached();
    targetsLeftOut += count;
}

// Empty when nothing was left out, which process_Main takes as no line to log. With a limit of 100
// and one target left out, the text says 1 more was found; with two it says were.
std::u16string BatchWizardJobClass::targetsLeftOutText() const
{
    const int32_t left = targetsLeftOut.load();
    if (left <= 0)
        return {};
    return formatText(u"The limit of %d targets was reached: %d more ", {maxTargets, left}) +
           pluralText(u"target", left) + (left == 1 ? u" was" : u" were") +
           u" found and not checked. To check them, raise the maximum number of targets "
           u"(--max-targets N on the command line, or the option in the Batch Wizard).";
}

// The lock is held from the count to the clearing, so that no target added under it can slip in
// between and be deleted uncounted. With 5 new targets and room for 3, three are moved, two are
// counted as left out, and the message says 3 of 5.
void BatchWizardJobClass::followNewTargets()
{
    uint32_t slotCount = 0;
    uint32_t moved = 0;
    {
        std::lock_guard lock(targetPassLock);
        slotCount = newTargets->getCount();
        // Stays true even if the limit lets nothing move. That cannot loop for ever on the same
        // targets, because the list is emptied below and the next call finds no slots.
        anotherPass = slotCount > 0;
        if (isStopped() || (jobFlags.load() & kJobWorkerStop) || !workersRunning())
            anotherPass = false;
        if (anotherPass && !noMoreTargets.load()) {
            // Taken from the front: a detached slot closes up, so the next one moves to 0.
            while (newTargets->getCount() > 0) {
                if (reachedTargetLimit())
                    break;
                BatchWizTargetClass *target = newTargets->getAt(0);
                // Detached before it is inserted, so that deleteAll below does not take a target
                // that now belongs to the run's list.
                newTargets->detachAt(0);
                if (target == nullptr)
                    continue;
                target->resetResults(BatchWizTargetClass::kResetForRun |
                                     BatchWizTargetClass::kResetSetProcess);
                insertTarget(this, *targets, target);
                ++moved;
            }
        }
        // What the limit kept out of the run is counted before it goes.
        if (anotherPass && newTargets->getCount() > 0 && reachedTargetLimit()) {
            int32_t left = 0;
            for (uint32_t i = 0; i < newTargets->getCount(); ++i)
                left += newTargets->getAt(i) != nullptr ? 1 : 0;
            leaveOutTargets(left);
        }
        newTargets->deleteAll();
        newTargets->deleteCounters();
        // process_Main ends its loop only when this is zero and the workers are idle, so it has to
        // be cleared together with the list.
        newTargetsSize = 0;
        targetsSize = targets->getCount();
    }
    // Logged after the lock is released, from the counts saved before the list was emptied.
    if (slotCount > 0 && isMessageLevelShown(2))
        addMessage(2,
                   (formatText(u"Following %u of %u ", {moved, slotCount}) +
                    BatchWizardJobClass::pluralText(u"new target", slotCount) + u" from last pass.")
                       .c_str(),
                   kLinePlain);
}

// Here source is the run's list and destination the window's; process_Finalize runs it through the
// host's UI call when there is a host. Unlike the building loops, it treats a null slot as an
// error.
void BatchWizardJobClass::updateArrayFromArray(TargetList *source, TargetList *destination)
{
    try {
        if (source == nullptr || destination == nullptr)
            throw Exception(u"BatchWizTargetClass::updateArrayFromArray(): src or dest is NULL");
        const auto started = std::chrono::steady_clock::now();
        const uint32_t destinationCount = destination->getCount();
        for (uint32_t i = 0; i < destinationCount; ++i) {
            BatchWizTargetClass *target = destination->getAt(i);
            if (target == nullptr)
                throw Exception(u"BatchWizardJobClass::updateArrayFromArray(): 2011120601");
            // Old counts are cleared before merging, or the new results would be added to those of
            // an earlier run. Targets not set to Process keep what they had.
            if (target->flags & BatchWizTargetClass::kProcess)
                target->resetResults(BatchWizTargetClass::kResetCounts);
        }
        // Counts climb through chains of parents (a file from a folder from a listed folder),
        // one step a sweep.
        bool movedAny = true;
        // Ends with a sweep in which no merge reports a move. If a folder stands before its file
        // in the list, the first sweep brings the file's counts to the folder and the second takes
        // them on to the folder's parent.
        while (movedAny) {
            movedAny = false;
            const uint32_t count = source->getCount();
            for (uint32_t i = 0; i < count; ++i) {
                BatchWizTargetClass *target = source->getAt(i);
                if (target == nullptr)
                    throw Exception(u"BatchWizardJobClass::updateArrayFromArray(): 2011120602");
                if (target->parent != nullptr &&
                    BatchWizTargetClass::mergeResultsInto(target, target->parent))
                    movedAny = true;
            }
        }
        addMessage(3, (u"Updated target list in " + seconds(started) + u" seconds.").c_str(),
                   kLinePlain);
    } catch (const Exception &caught) {
        StrStoreW line(u"2011120600 in updateArrayFromArray(): ");
        appendException(line, caught);
        addMessage(1, line.getString(), kLinePlain | kLineError | kLineNow);
        // Passed on after logging, so that process_Finalize does not go on to set kRunListUpdated
        // for a merge that broke off.
        throw;
    }
}

void BatchWizardJobClass::setProcessFlag()
{
    try {
        if (windowTargets == nullptr)
            return;
        int32_t changed = 0;
        const uint32_t count = windowTargets->getCount();
        for (uint32_t i = 0; i < count; ++i) {
            BatchWizTargetClass *target = windowTargets->getAt(i);
            if (target == nullptr)
                throw Exception(u"BatchWizardJobClass::setProcessFlag(): 2011120604");
            // All three counts must be zero: a single warning is enough to keep the target set to
            // Process for the next run.
            if ((target->flags & BatchWizTargetClass::kProcess) && target->badLinks == 0 &&
                target->errors == 0 && target->warnings == 0) {
                // The whole flag word is handed over with one bit removed, which leaves the
                // target's other flags as they were.
                target->setValue(windowTargets, target->flags & ~BatchWizTargetClass::kProcess,
                                 BatchWizTargetClass::kValueFlags);
                ++changed;
            }
        }
        // The host is told once after the loop, and not at all if no flag changed.
        if (host != nullptr && changed > 0)
            host->targetsUpdated(BatchHost::kProcessFlagsChanged);
        addMessage(3,
                   formatText(u"Changed %d targets from process 'Yes' to process 'No'.", {changed})
                       .c_str(),
                   kLinePlain);
    } catch (const Exception &caught) {
        StrStoreW line(u"*** An exception occurred in process_Finalize() (2011120603): ");
        appendException(line, caught);
        line.append(u". ***");
        addMessage(1, line.getString(), kLinePlain | kLineError | kLineNow);
        throw;
    }
}

// Reads the wizard's present options, not the optionFlags copied when the run began, so a change
// made during the run counts. Without wizard options the answer is no.
bool BatchWizardJobClass::clearsProcessWhenClean()
{
    return prg != nullptr && prg->batchWizard != nullptr &&
           (prg->batchWizard->Flags40 & kClearProcessWhenClean);
}
