// Runs from the Batch Wizard window: start, pause, resume and stop, the run state, and the
// progress the run hands over (log lines, bar, title, status).
#include "batchwizard/tbatchwizardform.h"

#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/services/mainwindowservices.h"
#include "app/services/resultsservices.h"
#include "app/settings/batchwizclass.h"
#include "app/settings/interfaceclass.h"
#include "app/ui/qvtdinfo.h"
#include "app/ui/taskmessagebox.h"
#include "app/ui/triggeringinput.h"
#include "app/volatileclass.h"
#include "batchjob/batchwizardjobclass.h"
#include "batchjob/batchwiztargetclass.h"
#include "batchwizard/batchprogresslog.h"
#include "batchwizard/progresstexts.h"
#include "batchwizard/targetlistmodel.h"
#include "batchwizard/taskbarprogress.h"
#include "batchwizard/wizardtexts.h"
#include "model/fileinfoclass.h"
#include "validator/vyx_api.h"

#include <QAction>
#include <QProgressBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <thread>

namespace {

using Job = BatchWizardJobClass;

// The run asks for the window's status texts by these bits.
static_assert(TBatchWizardForm::kStatusComplete == Job::kStatusComplete &&
              TBatchWizardForm::kStatusAborted == Job::kStatusAborted);

// A tick that finds the job's lock busy gives up after the shorter wait below, and the next tick
// tries again.
constexpr int kProgressTimerMs = 750;
constexpr auto kProgressLockWait = std::chrono::milliseconds(200);
constexpr auto kLinkCountInterval = std::chrono::seconds(5);
constexpr uint32_t kShowConfirmJob = 0x80000; // Flags5
constexpr uint32_t kStopLinkCheckBit = 1;     // of the library's global flags

// Confirm Job's command links.
constexpr int kConfirmStart = 100;
constexpr int kConfirmToolPage = 101;
constexpr int kConfirmOptions = 102;
constexpr int kConfirmEngineOptions = 103;

// hardware_concurrency() may return 0 when the count is unknown, so the result is raised to at
// least one worker.
int workerCount()
{
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace

// Starting.

void TBatchWizardForm::FileStartProcessingClick()
{
    toggleProcessing(StartSource::Other);
}

// One command serves three states: idle starts a run, paused resumes it, and running pauses it
// through FilePauseProcessingClick(). The paused bit has to be tested here first, because the
// pause method only reports "Already paused" when it finds that bit set.
void TBatchWizardForm::toggleProcessing(StartSource source)
{
    if (!isRunning()) {
        startProcessing(source, nullptr, 0);
        return;
    }
    if (runFlags.load() & BatchRunControl::kPaused) {
        taskbarProgress->setState(TaskbarProgress::State::Normal);
        addProgressLine(u"Resuming...", Job::kLinePlain | Job::kLineNow | Job::kLineStatus);
        runControl.setPaused(false);
        updateCommandStates();
        return;
    }
    FilePauseProcessingClick();
}

void TBatchWizardForm::startProcessing(PointerArrayManagerT<fileinfoclass> *documents,
                                       uint32_t options)
{
    (void)options; // a start with documents never asks
    startProcessing(StartSource::Other, documents, kStartWithDocuments);
}

// Both kinds of start end here. A start with documents needs a non-null list and never asks; a
// start from the window's list may ask through confirmJob(). A call made while a run is going
// returns before it touches the log, the bar or the caller's list.
void TBatchWizardForm::startProcessing(StartSource source,
                                       PointerArrayManagerT<fileinfoclass> *documents,
                                       uint32_t mode)
{
    if ((mode & kStartWithDocuments) && documents == nullptr)
        return;
    if (isRunning() || prg == nullptr || prg->runtime == nullptr || options() == nullptr)
        return;
    const uint32_t flags5 =
        prg->interfaceSettings != nullptr ? prg->interfaceSettings->Flags5 : kShowConfirmJob;
    // Holding Shift brings the dialog up even when its "Show this dialog" box was cleared earlier.
    // Only a start by command gets this far; other sources skip the question.
    const bool asked = (flags5 & kShowConfirmJob) || TriggeringInput::shiftHeld();
    if (!(mode & kStartWithDocuments) && source == StartSource::Command && asked) {
        if (!confirmJob())
            return;
    } else {
        // Edits made on the list-option pages reach every run, not only those confirmed.
        syncListOptions(0x2);
    }

    // The page, log, bar and link counts are reset before runControl.start(), so that nothing the
    // new run reports can be wiped by the clean-up for it.
    BatchWizardPageControl->setCurrentWidget(BatchProgressSheet);
    m_log->clear();
    showBatchStatus(kStatusProcessing);
    taskbarProgress->setState(TaskbarProgress::State::Normal);
    setProgress(0, 0x1);
    linksChecked = 0;
    linksTotal = 0;
    // Eleven seconds back is more than kLinkCountInterval (5 s), so the first refreshLinkCounts()
    // of the run asks the library at once instead of showing 0 of 0 until the interval has passed.
    linkCountTick = std::chrono::steady_clock::now() - std::chrono::seconds(11);

    BatchRunControl::Request request;
    request.mode = (mode & kStartWithDocuments) ? 1 : 0;
    request.windowTargets = &targetList();
    if (documents != nullptr) {
        // The pointers are copied into the request, without null entries, before the caller's list
        // is emptied. The request does not copy the documents, so they have to outlive their use
        // by the run.
        for (uint32_t i = 0; i < documents->getInArray(); ++i)
            if (fileinfoclass *document = (*documents)[i])
                request.documents.push_back(document);
        documents->deleteAll(); // the list is the caller's and not owning
    }
    request.workers = workerCount();
    request.processTarget = processTargetForTests;
    if (!runControl.start(std::move(request)))
        return;
    // Reached only when the control accepted the request. Blocking the pages and the main window
    // earlier would leave them blocked after a refused start, as no run would follow to release
    // them.
    setProcessingMode(true);
    // setProcessingMode(false) destroys the timer at the end of a run, so the next run makes and
    // connects a new one.
    if (!m_progressTimer) {
        m_progressTimer = std::make_unique<QTimer>();
        m_progressTimer->setInterval(kProgressTimerMs);
        connect(m_progressTimer.get(), &QTimer::timeout, this, [this] { onProgressTimer(); });
    }
    m_progressTimer->start();
}

// Shows the job summary until the user starts or cancels. Visits to the option dialogs come back
// to the top of the loop, where the list options are synced again and the summary is rebuilt, so
// the user confirms the settings that the run will use.
bool TBatchWizardForm::confirmJob()
{
    for (;;) {
        syncListOptions(0x2);
        const std::u16string summary = jobSummaryText(*options());
        QvTDInfo extras(this);
        extras.flags |= QvTDInfo::kCommandLinks | QvTDInfo::kAddCancel | QvTDInfo::kRemoveOk;
        // The answers 100 to 103 follow the order of these four calls. Adding or moving a button
        // means changing the kConfirm constants with it, or a click would run another button's
        // case.
        extras.AddButton(u"&Start processing now");
        extras.AddButton(u"Change &job or link checking setting");
        extras.AddButton(u"Check or change &Batch Wizard Options");
        extras.AddButton(u"Check or change &Validator Engine Options");
        extras.verification().setString(u"S&how this dialog");
        uint32_t &flags5 = prg->interfaceSettings->Flags5;
        if (flags5 & kShowConfirmJob)
            extras.flags |= QvTDInfo::kVerificationChecked;
        const int answer = TaskMessageBox(this, summary.c_str(), u"Tessaline: Confirm Job",
                                          MB_SETFOREGROUND | MB_ICONQUESTION,
                                          u"Please confirm this job.", &extras);
        // The check box is stored before the answer is looked at, so it counts for every button
        // and for Cancel too. It also has to be stored before the loop repeats, because the next
        // pass sets the box from Flags5 again.
        if (extras.flags & QvTDInfo::kVerificationChecked)
            flags5 |= kShowConfirmJob;
        else
            flags5 &= ~kShowConfirmJob;
        switch (answer) {
        case kConfirmStart:
            return true;
        case kConfirmToolPage:
            showOptionsDialog(true);
            break;
        case kConfirmOptions:
            showOptionsDialog(false);
            break;
        case kConfirmEngineOptions:
            (void)OpenValidatorOptions(this, 0);
            break;
        // Cancel, or closing the dialog, ends up here and the run does not start. Option changes
        // made on earlier passes stay.
        default:
            return false;
        }
    }
}

// Pause and stop.

void TBatchWizardForm::FilePauseProcessingClick()
{
    if (!isRunning())
        return;
    // One snapshot serves both tests, so they judge the same state even if another thread changes
    // the flags in between. Paused is tested first; a running link check refuses the pause and
    // leaves the paused bit clear.
    const uint32_t flags = runFlags.load();
    if (flags & BatchRunControl::kPaused) {
        setStatusText(QStringLiteral("Already paused. Start processing to resume."));
    } else if (flags & BatchRunControl::kLinkCheckWait) {
        addProgressLine(u"Sorry, can't pause a link check.",
                        Job::kLinePlain | Job::kLineNow | Job::kLineStatus);
    } else {
        runControl.setPaused(true);
        setStatusText(QStringLiteral("Pausing..."));
        taskbarProgress->setState(TaskbarProgress::State::Paused);
    }
    updateCommandStates();
}

void TBatchWizardForm::FileStopProcessingClick()
{
    if (TaskMessageBox(this, nullptr, u"Tessaline Batch Wizard: Stop Processing?",
                       MB_SETFOREGROUND | MB_ICONQUESTION | MB_YESNO,
                       u"Are you sure you want to stop processing?") != IDYES)
        return;
    stopRun();
}

// Stops without asking. It does nothing when a stop is already under way, so the aborting status
// and the library call are not repeated.
void TBatchWizardForm::stopForQuit()
{
    if (isRunning() && !(runFlags.load() & BatchRunControl::kStop))
        stopRun();
}

// Shared by the confirmed stop and the quit. The paused bit is cleared first, since the title and
// toggleProcessing() read it and would otherwise treat a stopping run as a paused one.
void TBatchWizardForm::stopRun()
{
    runFlags.fetch_and(~BatchRunControl::kPaused);
    showBatchStatus(kStatusAborting);
    // The control sets the stop bit even when the run has just ended, as the next run clears it.
    const std::shared_ptr<Job> job = runControl.job();
    // The shared pointer taken above keeps the job alive, so its flags can still be read below
    // even if the control lets go of it. It is null when there is no job.
    runControl.stop();
    // The links are checked by the validator library, which is told to stop through a global flag
    // of its own. The call is made only if this job handed links over and the loaded library
    // offers the function.
    if (job != nullptr && (job->jobFlags.load() & Job::kJobLinksSubmitted) &&
        vyxFn.VyxSetFlag2 != nullptr)
        vyxFn.VyxSetFlag2(vyx::kGlobalFlags, kStopLinkCheckBit, 1);
    updateCommandStates();
}

// The run state.

void TBatchWizardForm::setProcessingMode(bool running)
{
    // This is the window's own record that it is in the run state. runEnded() tests it, so the way
    // back below is not taken for a run that never got this far.
    m_inRunState = running;
    blockMainWindow(running);
    // The user cannot switch pages during a run; the window shows the progress itself.
    for (int page = 0; page < BatchWizardPageControl->count(); ++page)
        if (BatchWizardPageControl->widget(page) != BatchProgressSheet)
            BatchWizardPageControl->setTabEnabled(page, !running);
    // The run works on the same target list that this view shows, so the list's context menu is
    // switched off along with the tabs.
    TargetListView->setContextMenuPolicy(running ? Qt::NoContextMenu : Qt::CustomContextMenu);
    if (running) {
        BatchWizardPageControl->setCurrentWidget(BatchProgressSheet);
        updateCommandStates();
        return;
    }
    m_progressTimer.reset();
    // Rows are redrawn and sorted again only if the run marked the list as updated. This comes
    // before the deferred commands are released, so those find the view in step with the list.
    if (runFlags.load() & BatchRunControl::kListUpdated) {
        m_model->allRowsChanged();
        resortRows();
    }
    releaseDeferredCommands();
}

// Remembers exactly the parts it disabled. A part that was already disabled is not recorded and so
// stays disabled after the run, and a second blocking call adds nothing twice. The guarded
// pointers turn null when a part is destroyed during the run, and such parts are skipped on
// release.
void TBatchWizardForm::blockMainWindow(bool blocked)
{
    if (!blocked) {
        for (const QPointer<QWidget> &part : m_blockedMainParts)
            if (part)
                part->setEnabled(true);
        m_blockedMainParts.clear();
        return;
    }
    QWidget *main = parentWidget();
    if (main == nullptr)
        return;
    // The main window's own parts, not the whole window: disabling a window disables the
    // windows it owns, this one among them.
    for (QWidget *part : main->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!part->isWindow() && part->isEnabled()) {
            part->setEnabled(false);
            m_blockedMainParts.emplace_back(part);
        }
}

void TBatchWizardForm::releaseDeferredCommands()
{
    if (prg == nullptr || prg->runtime == nullptr)
        return;
    volatileclass &state = *prg->runtime;
    bool any = false;
    {
        // Both the test and the move to the command queue happen under one lock, so a command
        // deferred at the same moment under that lock is either moved now or kept, never lost.
        std::scoped_lock lock(state.commandDataLock);
        any = deferredCommands.getInArray() > 0;
        state.commandQueue.appendAll(deferredCommands);
        deferredCommands.deleteAll();
    }
    // Called after the lock is released, so that a pass which takes commandDataLock itself cannot
    // block here.
    if (any && state.requestIdlePass)
        state.requestIdlePass();
}

// Returns the window to its idle state. If another run is already going when this call arrives,
// nothing is touched, since the blocked pages and the timer then belong to that run.
void TBatchWizardForm::runEnded()
{
    if (m_destroying || isRunning())
        return;
    if (m_inRunState)
        setProcessingMode(false);
    m_log->flush();
    updateCommandStates();
}

// Progress.

void TBatchWizardForm::onProgressTimer()
{
    // The message count is read without the lock as a cheap test, so an idle tick costs next to
    // nothing. Only waiting lines cause a pull here; a changed bar or status alone does not. The
    // wait for the lock is limited, so a busy job cannot freeze the window.
    const std::shared_ptr<Job> job = runControl.job();
    if (job == nullptr || !isRunning() || job->messageCount.load() == 0)
        return;
    std::unique_lock lock(job->progressLock, kProgressLockWait);
    if (lock.owns_lock())
        pullJobProgress(*job);
}

// Pulls the job's progress through m_calls. It takes no lock itself, unlike onProgressTimer(),
// which holds progressLock around the same pull.
void TBatchWizardForm::handOver(BatchWizardJobClass &job)
{
    if (m_calls.run([this, &job] { pullJobProgress(job); }))
        return;
    // The window is going away: what was queued is dropped.
    job.messageCount = 0;
    job.statusPending = job.statePending = job.progressPending = false;
}

void TBatchWizardForm::pullJobProgress(BatchWizardJobClass &job)
{
    if (!isRunning())
        return;
    // Lines added while this is set are credited to the job being pulled rather than to whatever
    // runControl.job() returns. It has to be cleared on the way out, as it is a plain pointer that
    // does not keep the job alive.
    m_pullingJob = &job;
    if (job.jobFlags.load() & Job::kJobMainPhase) {
        // The sum is made in 64 bits so that two large 32-bit counts cannot overflow. For a
        // validating tool, the target limit caps it: 130 new and 40 present targets with a limit
        // of 100 give 100, not 170. The cap never goes below the targets already present.
        int64_t total = int64_t{job.newTargetsSize.load()} + job.targetsSize.load();
        if (job.isValidatingTool() && job.maxTargets > 0 && total > job.maxTargets)
            total = std::max<int64_t>(job.maxTargets, job.targetsSize.load());
        if (total > 0) {
            // The main phase starts at 15 percent. With a progressScale of 80, for example, 50 of
            // 200 targets done gives 15 + 0.25 * 80 = 35.
            const int32_t done = job.doneCount.load();
            const auto percent =
                static_cast<int32_t>(15 + static_cast<double>(done) / total * job.progressScale);
            updateTitleProgress(percent, done, static_cast<int32_t>(total), 0x24);
        }
    } else if (job.progressPending) {
        // Outside the main phase the job supplies its own numbers. Numbers posted during the main
        // phase are not shown then; they stay pending until the first pull after it.
        updateTitleProgress(job.progressArgs[0], job.progressArgs[1], job.progressArgs[2],
                            static_cast<uint32_t>(job.progressArgs[3]));
        job.progressPending = false;
    }
    if (job.statusPending) {
        setProgress(job.statusValue, static_cast<uint32_t>(job.statusMode));
        job.statusPending = false;
    }
    if (job.statePending) {
        showBatchStatus(static_cast<uint32_t>(job.stateValue));
        job.statePending = false;
    }
    const int32_t count = job.messageCount.load();
    if (count > 0) {
        // The lines are read by index up to the count, and resetting the count afterwards is what
        // marks them as taken. Ending the hand-over and scrolling are done once for the batch, not
        // for each line.
        for (int32_t i = 0; i < count; ++i)
            if (const ProgressCacheClass *line = job.messages[static_cast<uint32_t>(i)])
                addProgressLine(line->text.getString(), line->flags | Job::kLineHandedOver);
        job.messageCount = 0;
        m_log->endHandOver();
        if (windowFlags.load() & kWindowAutoScroll)
            m_log->requestScrollToEnd();
    }
    m_pullingJob = nullptr;
}

void TBatchWizardForm::addProgressLine(const char16_t *text, uint32_t flags)
{
    // Important lines go to the job being handed over, or to the running one.
    std::shared_ptr<Job> running;
    Job *job = m_pullingJob;
    if (job == nullptr) {
        // The shared pointer keeps the job alive until addLine() returns. Without a job, addLine()
        // gets null.
        running = runControl.job();
        job = running.get();
    }
    m_log->addLine(text, flags, job, [this](const QString &shown) { setStatusText(shown); });
}

// A negative result from progressBarValue() means that the bar stays as it is, and the title with
// it. Bit 0x10 moves the bar but leaves the title alone. At 100 the title goes back to the
// window's normal one.
void TBatchWizardForm::setProgress(int32_t value, uint32_t flags)
{
    const int32_t bar = progressBarValue(m_progressBar->value(), value, flags);
    if (bar < 0)
        return;
    m_progressBar->setValue(std::clamp(bar, 0, 100));
    taskbarProgress->setValue(std::clamp(bar, 0, 100), 100);
    if (flags & 0x10)
        return;
    if (bar >= 100)
        updateWindowTitle(0);
    else
        setWindowTitle(QString::fromStdU16String(overallProgressTitle(bar)));
}

// Moves the bar and composes the title. Bit 0x10 stops after the bar, 0x80 shows report pages from
// the first two numbers, 0x20 adds the second and third as counts, and 0x40 leaves the overall
// part out so that only link counts can appear. The main phase passes 0x24 and so gets the counts.
void TBatchWizardForm::updateTitleProgress(int32_t first, int32_t second, int32_t third,
                                           uint32_t flags)
{
    int32_t bar = progressBarValue(m_progressBar->value(), first, flags);
    if (bar >= 0) {
        m_progressBar->setValue(std::clamp(bar, 0, 100));
        taskbarProgress->setValue(std::clamp(bar, 0, 100), 100);
    } else {
        // The bar does not move, but the title still needs a percentage, so the present one is
        // used.
        bar = m_progressBar->value();
    }
    if (flags & 0x10)
        return;
    const bool paused = (runFlags.load() & BatchRunControl::kPaused) != 0;
    if (flags & 0x80) {
        if (second != 0)
            setWindowTitle(QString::fromStdU16String(reportPagesTitle(first, second) +
                                                     (paused ? u" (Paused)" : u"")));
        return;
    }
    if (bar >= 100) {
        updateWindowTitle(0);
        return;
    }
    std::u16string title;
    if (!(flags & 0x40))
        title = (flags & 0x20) ? overallCountsTitle(bar, second, third) : overallProgressTitle(bar);
    const std::shared_ptr<Job> job = runControl.job();
    if (job != nullptr && job->linkCheckValue() != 0) {
        // Asks the library at most once per interval; in between, the title repeats the last known
        // counts. The "; " is added only when an overall part stands before it.
        refreshLinkCounts();
        const std::u16string links = linkCheckTitle(linksChecked, linksTotal);
        if (!links.empty())
            title += (title.empty() ? u"" : u"; ") + links;
    }
    // A wait for the link check cannot be paused, so the title does not claim that it is.
    if (paused && !(runFlags.load() & BatchRunControl::kLinkCheckWait))
        title += u" (Paused)";
    if (title.empty())
        updateWindowTitle(0);
    else
        setWindowTitle(QString::fromStdU16String(title));
}

void TBatchWizardForm::refreshLinkCounts()
{
    // Exactly five seconds still counts as too soon. The tick is moved before the library is
    // asked, so a negative answer also waits for the next interval.
    const auto now = std::chrono::steady_clock::now();
    if (now - linkCountTick <= kLinkCountInterval || vyxFn.VyxGetInteger3EZ == nullptr)
        return;
    linkCountTick = now;
    // A negative answer keeps the count known before.
    if (const int32_t total = vyxFn.VyxGetInteger3EZ(vyx::kGlobalLinksQueued); total >= 0)
        linksTotal = total;
    if (const int32_t checked = vyxFn.VyxGetInteger3EZ(vyx::kGlobalLinksChecked); checked >= 0)
        linksChecked = checked;
}

// The rest of BatchHost.

void TBatchWizardForm::runOnUi(const std::function<void()> &work)
{
    (void)m_calls.run(work); // dropped once the window goes away
}

void TBatchWizardForm::showError(const BatchMessage &message)
{
    (void)m_calls.run([this, &message] { notice(message); });
}

void TBatchWizardForm::targetsUpdated(uint32_t)
{
    m_model->allRowsChanged();
    resortRows();
}

void TBatchWizardForm::openReport(const std::u16string &path)
{
    if (path.empty())
        return;
    // Queued, never waited for: the control thread ends its run while the viewer starts. The
    // window joins the run before it goes, so the call is posted while it still exists.
    QMetaObject::invokeMethod(
        this, [this, file = QString::fromStdU16String(path)] { showReportFile(file); },
        Qt::QueuedConnection);
}

// Hands each validation result to its editor document. Targets without a document, or with a
// negative handle, have nothing to hand over. The handle is set to -1 afterwards, so a second call
// passes over the target. The results view is refreshed once, after all documents have their
// handles.
void TBatchWizardForm::applyDocumentResults(BatchWizardJobClass &job)
{
    if (job.targets == nullptr)
        return;
    for (uint32_t i = 0; i < job.targets->getInArray(); ++i) {
        BatchWizTargetClass *target = (*job.targets)[i];
        if (target == nullptr || target->editorDocument == nullptr || target->resultHandle < 0)
            continue;
        target->editorDocument->setValidationHandle(target->resultHandle, 0);
        target->resultHandle = -1; // the document owns it now
    }
    if (ResultsServices *results = resultsServices())
        results->RefreshResults(nullptr, 4, 0);
}
