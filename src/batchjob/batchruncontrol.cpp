#include "batchjob/batchruncontrol.h"

#include "app/productinfo.h"
#include "batchjob/batchhost.h"
#include "batchjob/batchwizardjobclass.h"
#include "platform/exception.h"
#include "platform/heldfolders.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>

namespace {

std::u16string escapedText(const char16_t *prefix, const Exception &caught)
{
    StrStoreW line(prefix);
    StrStoreW::appendExceptionText(line, caught);
    return std::u16string(line.view());
}

BatchRunSummary summarise(BatchWizardJobClass &job, bool exceptionEnded)
{
    BatchRunSummary summary;
    {
        std::lock_guard lock(job.countsLock);
        summary.validated = job.validatedCount;
        summary.clean = job.cleanCount;
        summary.errorTotal = job.errorTotal;
        summary.docsWithErrors = job.docsWithErrors;
        summary.warningTotal = job.warningTotal;
        summary.docsWithWarnings = job.docsWithWarnings;
        summary.badLinkTotal = job.badLinkTotal;
        summary.docsWithBadLinks = job.docsWithBadLinks;
        summary.reports = job.reportPartsWritten.load();
        summary.failed = job.problemCount;
        summary.rewritesRefused = job.rewritesRefused;
        summary.skipped = job.skippedCount;
    }
    summary.targets = static_cast<int32_t>(job.targetsSize.load());
    summary.missingFolders = job.missingFolders;
    summary.targetsLeftOut = job.targetsLeftOut.load();
    summary.reportFiles = job.reportFilesWritten;
    {
        std::lock_guard lock(job.reportFilesLock);
        summary.reportWriteErrors = job.reportWriteErrors;
        summary.reportFileFailures = job.reportFileFailures;
    }
    summary.reportSetupFellBack = job.reportSetupFellBack.load();
    summary.userFunctionErrors = job.userFunctionErrors.load();
    summary.startRefusal = job.startRefusal;
    const auto end = job.endTick > job.startTick ? job.endTick : std::chrono::steady_clock::now();
    summary.elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - job.startTick).count();
    summary.exceptionEnded = exceptionEnded;
    summary.outOfMemory = job.outOfMemory.load();
    return summary;
}

} // namespace

BatchRunControl::BatchRunControl(BatchHost &host) : m_host(host)
{
}

BatchRunControl::~BatchRunControl()
{
    stop();
    join();
}

bool BatchRunControl::start(Request request)
{
    if (isRunning())
        return false;
    join(); // the thread of the run before, which has ended
    std::lock_guard lock(m_mutex);
    runFlags = 0;
    windowFlags.fetch_or(kRunActive);
    m_summary = BatchRunSummary();
    try {
        m_thread = std::thread(&BatchRunControl::runThread, this, std::move(request));
    } catch (...) {
        windowFlags.fetch_and(~kRunActive);
        throw;
    }
    return true;
}

void BatchRunControl::endOnOutOfMemory(BatchWizardJobClass *job, int32_t mode, bool started,
                                       const std::u16string &cause) noexcept
{
    // Not a fault of the program: no box, the run ends as a stopped one, with its report of
    // what was done when it got that far.
    if (job == nullptr)
        return;
    job->endOnOutOfMemory(cause.c_str());
    if (!started)
        return;
    try {
        job->jobFlags.fetch_and(~BatchWizardJobClass::kJobMainPhase);
        // Out of memory before the pages were numbered: the targets done still get theirs.
        job->assignReportPages();
        job->process_Finalize(mode);
    } catch (...) {
        // The report could not be made either; the run still ends.
    }
}

void BatchRunControl::runThread(Request request)
{
    // Each folder the run writes into is walked once and held to its end, whoever started it.
    const HeldFolders::Scope heldOutputFolders;
    std::shared_ptr<BatchWizardJobClass> job;
    bool exceptionEnded = false;
    bool ranToEnd = false;
    bool started = false; // process_Start ran through and the report is still to be made
    try {
        job = std::make_shared<BatchWizardJobClass>(&m_host, &runFlags);
        job->windowTargets = request.windowTargets;
        job->workerCount = std::clamp(request.workers, 1, kMaxWorkers);
        job->maxTargets = request.maxTargets;
        job->processTarget = std::move(request.processTarget);
        {
            std::lock_guard lock(m_mutex);
            m_job = job;
        }
        if (onJobCreated)
            onJobCreated(job);
        // A Stop pressed before the job existed reaches it here.
        if (runFlags.load() & kStop)
            job->abort();
        job->process_Start(request.documents, request.mode);
        started = true;
        job->process_BeforeMain(request.mode);
        job->process_Main();
        job->jobFlags.fetch_and(~BatchWizardJobClass::kJobMainPhase);
        started = false; // the report is being made: not once more
        job->process_Finalize(request.mode);
        ranToEnd = true;
    } catch (const EOutOfMemoryError &caught) {
        // The reserve goes back before the line is made: it needs memory too.
        if (job != nullptr)
            job->releaseMemoryReserve();
        endOnOutOfMemory(job.get(), request.mode, started, escapedText(u"2011031502: ", caught));
    } catch (const std::bad_alloc &) {
        // Before the cause's text is made.
        if (job != nullptr)
            job->releaseMemoryReserve();
        endOnOutOfMemory(job.get(), request.mode, started,
                         u"2011031502: EOutOfMemoryError: Out of memory");
    } catch (const Exception &caught) {
        exceptionEnded = true;
        BatchMessage box;
        box.caption = u"Batch Wizard Job Exception (v15.0401)";
        box.text = escapedText(u"2011031502: ", caught) + u"\n\nPlease report this to " +
                   kSupportEmailAddress + u".";
        box.icon = BatchMessage::Icon::Error;
        m_host.showError(box);
    } catch (const std::exception &caught) {
        // Not the class library's exception: still a box and a normal end, never a crash.
        exceptionEnded = true;
        BatchMessage box;
        box.caption = u"Batch Wizard Job Exception (v15.0401)";
        const std::string what = caught.what();
        box.text = u"2011031502: " + std::u16string(what.begin(), what.end()) +
                   u"\n\nPlease report this to " + kSupportEmailAddress + u".";
        box.icon = BatchMessage::Icon::Error;
        m_host.showError(box);
    }
    BatchRunSummary summary;
    if (job != nullptr) {
        try {
            job->completeRun();
        } catch (const std::exception &) {
            exceptionEnded = true;
        }
        summary = summarise(*job, exceptionEnded);
        // The report is free for the next run as this one ends, whoever keeps the job.
        job->reportLock.reset();
    } else {
        summary.exceptionEnded = exceptionEnded;
    }
    summary.ranToEnd = ranToEnd;
    summary.runFlags = runFlags.load();
    {
        std::lock_guard lock(m_mutex);
        m_summary = summary;
        m_job.reset();
        windowFlags.fetch_and(~kRunActive);
    }
    m_ended.notify_all();
    if (onRunEnded)
        onRunEnded();
}

void BatchRunControl::stop()
{
    runFlags.fetch_or(kStop);
    if (std::shared_ptr<BatchWizardJobClass> running = job()) {
        running->abort();
        running->runFlagsChanged();
    }
}

void BatchRunControl::setPaused(bool paused)
{
    if (paused)
        runFlags.fetch_or(kPaused);
    else
        runFlags.fetch_and(~kPaused);
    if (std::shared_ptr<BatchWizardJobClass> running = job())
        running->runFlagsChanged();
}

std::shared_ptr<BatchWizardJobClass> BatchRunControl::job() const
{
    std::lock_guard lock(m_mutex);
    return m_job;
}

bool BatchRunControl::waitForEnd(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    return m_ended.wait_for(lock, limit, [this] { return !isRunning(); });
}

void BatchRunControl::join()
{
    std::thread thread;
    {
        std::lock_guard lock(m_mutex);
        thread = std::move(m_thread);
    }
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
        thread.join();
    else if (thread.joinable())
        thread.detach(); // joined from its own onRunEnded: it is ending anyway
}

BatchRunSummary BatchRunControl::lastSummary() const
{
    std::lock_guard lock(m_mutex);
    return m_summary;
}
