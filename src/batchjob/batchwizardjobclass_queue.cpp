/*
 * Runs the work queue between the code that supplies targets and the worker threads that process
 * them. queueForDLL puts a target into a slot, takeNextDLLJob gives it to a worker in workerMain,
 * and finishedTarget and workerEnded report back. The slots and the byte total are guarded by
 * readyLock; changes raise readyEvents and signal readyChanged, so a waiter can tell whether
 * something happened since it last looked. throttleJobQueue holds the supplying side back while
 * the queue is too long or too heavy. abort empties the queue and tells the workers to stop, after
 * which joinWorkers can collect them.
 */
#include "batchjob/batchwizardjobclass.h"

#include "app/productinfo.h"
#include "batchjob/batchhost.h"
#include "batchjob/batchwiztargetclass.h"
#include "model/fileinfoextraclass.h"
#include "platform/exception.h"
#include "platform/formatter.h"

#include <QByteArray>

#include <cassert>
#include <cstdlib>
#include <new>
#include <string>

namespace {

// Upper bounds of the waits; each ends earlier when the other side signals.
constexpr auto kIdleWait = std::chrono::milliseconds(250);
constexpr auto kPauseStep = std::chrono::milliseconds(500);
constexpr auto kThrottleStep = std::chrono::milliseconds(500);
constexpr auto kThrottleLong = std::chrono::milliseconds(3000);
constexpr auto kThrottleShort = std::chrono::milliseconds(1000);
constexpr auto kDownloadStep = std::chrono::milliseconds(200);
// The download wait runs the time-out sweep about every fifth step.
constexpr auto kSweepEvery = std::chrono::milliseconds(1000);
// The log line in throttleJobQueue spells this number out, as it does the 300 of kQueueBreak; a
// change here has to be made there too.
constexpr uint64_t kQueuedByteLimit = 25000000;
// Above 100 waiting targets the supplier waits once for up to a second, above 200 for up to three
// seconds, and above 300 until no more than 275 are left. The gap between 300 and 275 keeps a
// break from starting again with the very next target.
constexpr int32_t kQueueBrake = 100;
constexpr int32_t kQueueLongBrake = 200;
constexpr int32_t kQueueBreak = 300;
constexpr int32_t kQueueBreakEnd = 275;

// Kept per thread because a std::mutex cannot say which thread holds it.
thread_local int t_readyLockDepth = 0;

// readyLock held; marks the thread so that logging inside it is caught in debug builds.
class ReadyLock
{
public:
    explicit ReadyLock(std::mutex &mutex) : m_lock(mutex) { ++t_readyLockDepth; }
    ReadyLock(const ReadyLock &) = delete;
    ReadyLock &operator=(const ReadyLock &) = delete;
    ~ReadyLock() { --t_readyLockDepth; }
    // For waits on readyChanged. The mutex is released during such a wait while the thread's depth
    // stays raised, and the wait's test runs with the mutex held, so a test must not log.
    std::unique_lock<std::mutex> &lock() { return m_lock; }

private:
    std::unique_lock<std::mutex> m_lock;
};

// Has to give the same size when a target is queued and when it is taken, or queuedBytes drifts
// away from what is really waiting.
uint64_t queuedSize(const BatchWizTargetClass &target)
{
    if (target.webRequest == nullptr || target.webRequest->receivedData == nullptr)
        return 0;
    return static_cast<uint32_t>(target.webRequest->receivedData->size());
}

std::u16string exceptionLine(const char16_t *prefix, const Exception &caught)
{
    StrStoreW line(prefix);
    StrStoreW::appendExceptionText(line, caught);
    return std::u16string(line.view());
}

// The inner try keeps the failure of one target from ending the worker; the outer one catches what
// the inner handlers throw themselves. After either outer handler the thread still reaches
// workerEnded.
void workerMain(BatchWizardJobClass &job)
{
    try {
        while (!job.mustStopWorking()) {
            BatchWizTargetClass *target = nullptr;
            try {
                target = job.takeNextDLLJob();
                // A null target means stop. It was not counted as busy, so leaving without
                // finishedTarget is right.
                if (target == nullptr)
                    break;
                if (job.processTarget)
                    job.processTarget(job, *target);
                else
                    BatchWizTargetClass::ProcessJob(&job, target);
                target->releaseResults();
                job.spillReportPart(*target);
            } catch (const EOutOfMemoryError &caught) {
                // The reserve goes back before the lines are made: they need memory too.
                job.releaseMemoryReserve();
                job.stopAddingTargets();
                job.endOnOutOfMemory(exceptionLine(u"2011032000: ", caught).c_str());
            } catch (const std::bad_alloc &) {
                job.releaseMemoryReserve();
                job.stopAddingTargets();
                // A fixed text, so no line has to be put together while memory is short.
                job.endOnOutOfMemory(u"2011032000: EOutOfMemoryError: Out of memory");
            } catch (const Exception &caught) {
                // Costs only this target: the loop goes on with the next one.
                job.addMessage(1, exceptionLine(u"2011032001: ", caught).c_str(), 0x83);
            }
            // Also reached after a handled failure. takeNextDLLJob counted this worker as busy,
            // and without this call busyWorkers would not get back to 0 and the queue would never
            // be marked idle.
            if (target != nullptr)
                job.finishedTarget();
        }
    } catch (const std::bad_alloc &) {
        // Out of memory where even its handling needed more: the run still ends in order.
        job.endOnOutOfMemory(nullptr);
    } catch (const Exception &caught) {
        if (job.host != nullptr) {
            BatchMessage box;
            box.caption = u"Batch Wizard Job Exception (DLL Work Thread) (v15.0401)";
            box.text = exceptionLine(u"2011031800: ", caught) + u"\n\nPlease report this to " +
                       kSupportEmailAddress + u".";
            box.icon = BatchMessage::Icon::Error;
            job.host->showError(box);
        }
    }
    // The thread's last use of the job.
    job.workerEnded();
}

} // namespace

bool BatchWizardJobClass::threadHoldsReadyLock()
{
    return t_readyLockDepth > 0;
}

bool BatchWizardJobClass::mustStopWorking() const
{
    return isStopped() || (jobFlags.load() & kJobWorkerStop);
}

void BatchWizardJobClass::queueForDLL(BatchWizTargetClass *target, bool throttle)
{
    if (target == nullptr)
        return;
    {
        ReadyLock guard(readyLock);
        // Cleared in the same locked section that stores the target, so the idle flag is not left
        // standing while work waits.
        jobFlags.fetch_and(~kJobWorkerIdle);
        target->typeFlags.fetch_or(BatchWizTargetClass::kTypeQueued);
        // Tickets rise in the order of queueing. assignReportPages sorts by them, since slots are
        // reused and their order says nothing about age.
        target->runTicket = static_cast<int64_t>(nextTicket++);
        size_t slot = 0;
        // The first empty slot is used again: with A, empty, C the new target goes between them
        // and the vector does not grow.
        while (slot < readyforDLL_q.size() && readyforDLL_q[slot] != nullptr)
            ++slot;
        if (slot == readyforDLL_q.size())
            readyforDLL_q.push_back(target);
        else
            readyforDLL_q[slot] = target;
        ++readyCount;
        queuedBytes += queuedSize(*target);
        ++readyEvents;
    }
    readyChanged.notify_all();
    // After the lock is released, because throttleJobQueue takes it again and may log. A worker
    // may already have the target by now.
    if (throttle)
        throttleJobQueue();
}

BatchWizTargetClass *BatchWizardJobClass::takeNextDLLJob(uint64_t *ticket)
{
    for (;;) {
        // Looked at before readyLock is taken, because the pause logs a line and addMessage must
        // not be called under that lock.
        if (isPaused())
            waitWhileDLLThreadPaused();
        ReadyLock guard(readyLock);
        for (BatchWizTargetClass *&slot : readyforDLL_q) {
            if (slot == nullptr)
                continue;
            BatchWizTargetClass *target = slot;
            slot = nullptr;
            --readyCount;
            const uint64_t size = queuedSize(*target);
            // The total is unsigned: taking 500 from 300 would wrap to a huge number and hold the
            // throttle, so it stops at 0.
            queuedBytes = queuedBytes >= size ? queuedBytes - size : 0;
            // Raised in the locked section that empties the slot. Otherwise another thread could
            // see an empty queue and no busy worker while this target is still in hand.
            ++busyWorkers;
            if (ticket != nullptr)
                *ticket = static_cast<uint64_t>(target->runTicket);
            ++readyEvents;
            readyChanged.notify_all(); // the throttle waits for the queue to shrink
            return target;
        }
        // Only the first worker to find the work done says so: idle workers that woke each
        // other for every empty look would keep every processor busy while one page is slow.
        if (busyWorkers.load() == 0 && !(jobFlags.fetch_or(kJobWorkerIdle) & kJobWorkerIdle)) {
            ++readyEvents;
            readyChanged.notify_all();
        }
        if (mustStopWorking())
            return nullptr;
        // No test is given: a signal or the time limit simply starts the loop again, which looks
        // at the pause, the slots and the stop once more.
        readyChanged.wait_for(guard.lock(), kIdleWait);
    }
}

void BatchWizardJobClass::finishedTarget()
{
    {
        ReadyLock guard(readyLock);
        --busyWorkers;
        bool empty = true;
        for (BatchWizTargetClass *slot : readyforDLL_q)
            empty = empty && slot == nullptr;
        // Only the last busy worker can mark the queue idle, and only with no target left in a
        // slot.
        if (empty && busyWorkers.load() == 0)
            jobFlags.fetch_or(kJobWorkerIdle);
        ++readyEvents;
    }
    readyChanged.notify_all();
}

void BatchWizardJobClass::workerEnded()
{
    {
        ReadyLock guard(readyLock);
        // Lowered under readyLock, so a thread that tests runningWorkers and then waits cannot
        // miss the signal in between.
        --runningWorkers;
        ++readyEvents;
    }
    readyChanged.notify_all();
}

void BatchWizardJobClass::startWorkers()
{
    const int32_t count = workerCount < 1 ? 1 : workerCount;
    for (int32_t i = 0; i < count; ++i) {
        // Counted before the thread exists: a quick worker could otherwise end and lower the count
        // before it was raised.
        ++runningWorkers;
        try {
            workers.emplace_back(workerMain, std::ref(*this));
        } catch (...) {
            --runningWorkers;
            // With no worker at all the failure goes to the caller. If 4 are wanted and the third
            // cannot start, the run goes on with 2.
            if (workers.empty())
                throw;
            break; // the workers already running do the work
        }
    }
}

bool BatchWizardJobClass::workersRunning() const
{
    return runningWorkers.load() > 0;
}

// Take seen from workerEventCount before looking at the state: an event that comes in between
// makes the numbers differ, and the wait returns at once. True can also mean that the work must
// stop or no worker is left; false means the limit passed with none of these.
bool BatchWizardJobClass::waitForWorkerEvent(uint64_t seen, std::chrono::milliseconds limit)
{
    ReadyLock guard(readyLock);
    return readyChanged.wait_for(guard.lock(), limit, [&] {
        return readyEvents != seen || mustStopWorking() || runningWorkers.load() == 0;
    });
}

uint64_t BatchWizardJobClass::workerEventCount()
{
    ReadyLock guard(readyLock);
    return readyEvents;
}

// Does not ask the workers to stop. They leave takeNextDLLJob only once mustStopWorking is true,
// so that has to be arranged first or the joins keep waiting.
void BatchWizardJobClass::joinWorkers()
{
    // The workers see the end of the work at once; the line is for one still busy after
    // the Part's 250 ms.
    {
        ReadyLock guard(readyLock);
        readyChanged.wait_for(guard.lock(), kIdleWait,
                              [this] { return runningWorkers.load() == 0; });
    }
    if (workersRunning())
        addMessage(1, u"Waiting for DLL thread to finish...", kLinePlain | kLineNow);
    for (std::thread &worker : workers)
        if (worker.joinable())
            worker.join();
    // An empty list also tells the destructor that there is nothing left to stop or join.
    workers.clear();
}

void BatchWizardJobClass::waitWhileDLLThreadPaused()
{
    assert(!threadHoldsReadyLock());
    int32_t count = 0;
    uint64_t bytes = 0;
    bool mismatch = false;
    {
        ReadyLock guard(readyLock);
        for (BatchWizTargetClass *slot : readyforDLL_q)
            count += slot != nullptr ? 1 : 0;
        bytes = queuedBytes;
        // After the pause the first worker to find no work sets the flag again and signals it.
        jobFlags.fetch_and(~kJobWorkerIdle);
        mismatch = count != readyCount.load();
    }
    // Thrown once the lock is released. In a worker it ends up in workerMain's inner handler as a
    // log line, and the loop goes on.
    if (mismatch)
        throw Exception(u"2011032401: readyforDLL_q_count mismatch");
    const std::u16string line =
        formatText(u"DLL work thread paused with %d ", {count}) +
        BatchWizardJobClass::pluralText(u"job", count) +
        formatText(u" (with %u bytes) waiting in the work queue.", {static_cast<uint32_t>(bytes)});
    addMessage(1, line.c_str(), kLinePlain | kLineNow);
    jobFlags.fetch_or(kJobWorkerPaused);
    waitWhilePaused();
    jobFlags.fetch_and(~kJobWorkerPaused);
}

void BatchWizardJobClass::waitWhilePaused()
{
    std::unique_lock lock(pauseMutex);
    // A stop ends the wait even while the pause flag is still set.
    while (isPaused() && !isStopped())
        pauseChanged.wait_for(lock, kPauseStep);
}

void BatchWizardJobClass::runFlagsChanged()
{
    {
        // Looks idle but is needed: a waiter has either not tested the flags yet and will see the
        // new ones, or is already waiting and gets the signal. Without it the signal could fall
        // between test and wait. Change the flags before calling this.
        std::lock_guard lock(pauseMutex);
    }
    pauseChanged.notify_all();
    readyChanged.notify_all();
}

bool BatchWizardJobClass::isPaused() const
{
    return runFlags != nullptr && (runFlags->load() & kRunPaused);
}

void BatchWizardJobClass::throttleJobQueue()
{
    // With no worker running the queue cannot shrink, and waiting for it would be pointless.
    if (mustStopWorking() || !workersRunning())
        return;
    auto waitUntil = [this](std::chrono::milliseconds limit, auto done) {
        ReadyLock guard(readyLock);
        readyChanged.wait_for(guard.lock(), limit, [&] {
            return done() || mustStopWorking() || runningWorkers.load() == 0;
        });
    };
    uint64_t bytes;
    {
        ReadyLock guard(readyLock);
        bytes = queuedBytes;
    }
    if (bytes > kQueuedByteLimit) {
        const std::u16string line =
            formatText(u"Taking a break because over 25,000,000 bytes (%u) to work on in the job "
                       u"queue.",
                       {static_cast<unsigned long long>(bytes)});
        addMessage(2, line.c_str(), kLinePlain | kLineNow);
        while (!mustStopWorking() && workersRunning()) {
            bool under = false;
            waitUntil(kThrottleStep, [&] {
                // Tested inside the wait because queuedBytes may only be read under readyLock. An
                // empty queue ends the break whatever the total says.
                under = queuedBytes <= kQueuedByteLimit || readyCount.load() < 1;
                return under;
            });
            if (under)
                break;
        }
        return;
    }
    const int32_t count = readyCount.load();
    if (count > kQueueBreak) {
        const std::u16string line = formatText(
            u"Taking a break because over 300 jobs (%d) to work on in the job queue.", {count});
        addMessage(2, line.c_str(), kLinePlain | kLineNow);
        // With 301 waiting, the supplier stands here until 275 or fewer are left, a stop comes or
        // the workers are gone.
        while (!mustStopWorking() && workersRunning() && readyCount.load() > kQueueBreakEnd)
            waitUntil(kThrottleStep, [&] { return readyCount.load() <= kQueueBreakEnd; });
    } else if (count > kQueueBrake) {
        // The Part's fixed pauses are upper bounds: the wait ends once the queue is short.
        waitUntil(count > kQueueLongBrake ? kThrottleLong : kThrottleShort,
                  [&] { return readyCount.load() <= kQueueBrake; });
    }
}

void BatchWizardJobClass::waitForHttpDownloads()
{
    if (downloadsInFlight.load() > 0) {
        addMessage(1, u"Waiting for all (if any) HTTP downloads to finish...",
                   kLinePlain | kLineNow);
        int32_t lastShown = -1;
        bool abortNoticed = false;
        auto lastSweep = std::chrono::steady_clock::now();
        while (downloadsInFlight.load() > 0) {
            const int32_t left = downloadsInFlight.load();
            if (left != lastShown && isMessageLevelShown(2)) {
                addMessage(2, formatText(u"%d left to go.", {left}).c_str(), kLinePlain);
                lastShown = left;
            }
            if (isStopped() && !abortNoticed) {
                addMessage(1, nullptr, kLineAbortNotice);
                abortNoticed = true;
                // A stopped run waits for no server: what is still running ends now.
                abortHttpRequestsInFlight();
                // Goes back to read the count again; abortNoticed keeps the notice and the abort
                // from being repeated on later rounds.
                continue;
            }
            // The transfers run on this thread's event loop: it runs while waiting, and a
            // finished request ends the step early.
            pumpHttp(kDownloadStep, true);
            if (std::chrono::steady_clock::now() - lastSweep >= kSweepEvery) {
                abortTimedOutHttpRequests(0x1);
                lastSweep = std::chrono::steady_clock::now();
            }
        }
    }
    throttleJobQueue();
}

void BatchWizardJobClass::stopAddingTargets()
{
    // Several workers may get here: the first logs the line, while abort runs for each of them.
    if (!noMoreTargets.exchange(true))
        addMessage(1,
                   u"Memory is too low. Assuming that the maximum number of targets has been "
                   u"reached; no more targets will be processed. Please make sure that the "
                   u"system's virtual memory and pagefile settings are appropriate.",
                   kLinePlain | kLineError);
    abort();
}

void BatchWizardJobClass::abort()
{
    // Set before the slots are emptied, so a worker that finds no target also sees that it has to
    // end.
    jobFlags.fetch_or(kJobWorkerStop);
    {
        ReadyLock guard(readyLock);
        for (BatchWizTargetClass *&slot : readyforDLL_q)
            slot = nullptr;
        readyCount = 0;
        queuedBytes = 0;
        ++readyEvents;
    }
    readyChanged.notify_all();
}

// Counts empty slots too, so it tells how far the queue has grown, not how many targets wait now.
uint32_t BatchWizardJobClass::readyQueueSlots()
{
    ReadyLock guard(readyLock);
    return static_cast<uint32_t>(readyforDLL_q.size());
}
