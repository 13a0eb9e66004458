#include "batchjob/batchwizardjobclass.h"

#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "app/productinfo.h"
#include "app/settings/batchwizclass.h"
#include "app/volatileclass.h"
#include "batchjob/batchhost.h"
#include "batchjob/batchwizclass2.h"
#include "batchjob/batchwiztargetclass.h"
#include "batchjob/wizardoptions.h"
#include "foundation/datetime.h"
#include "foundation/pathprocessorw.h"
#include "platform/curlapi.h"
#include "platform/exception.h"
#include "platform/formatter.h"

#include <string>
#include <system_error>

namespace {

// Flags40 bit: check links.
constexpr uint32_t kCheckLinks = 0x20;
// Tool 7 adds these to its option word (check links, reports for every target).
constexpr uint32_t kLinkCheckToolOptions = 0x28;
// The worker queue above which the busy wait of the pass loop is long.
constexpr uint32_t kLongWaitSlots = 20;
constexpr auto kBusyWait = std::chrono::milliseconds(250);
constexpr auto kLongBusyWait = std::chrono::milliseconds(1000);
// Flags2: the duplicate title and description reports.
constexpr uint32_t kPageVariableOptions = 0x80 | 0x100;
// Library globals.
constexpr int32_t kGlobalMainDone = 16006;
// Flags2: the Master Link Report.
constexpr uint32_t kMasterLinkReportOption = 0x40;

std::u16string nowText(bool date)
{
    char16_t buffer[64];
    const bool ok = date ? getDateString(nullptr, buffer, 64) : getTimeString(nullptr, buffer, 64);
    return ok ? std::u16string(buffer) : std::u16string();
}

// Logs an exception with the phase's prefix (error mark, at once) and passes it on.
[[noreturn]] void logAndRethrow(BatchWizardJobClass &job, const char16_t *prefix,
                                const Exception &caught)
{
    StrStoreW line(prefix);
    StrStoreW::appendExceptionText(line, caught);
    job.addMessage(1, line.getString(), 0x83);
    throw;
}

batchwizclass &wizardOptions()
{
    if (prg == nullptr || prg->batchWizard == nullptr)
        throw Exception(u"BatchWizardJobClass: no Batch Wizard options");
    return *prg->batchWizard;
}

// The workers end with the main phase whatever way it ends.
class WorkerEnd
{
public:
    explicit WorkerEnd(BatchWizardJobClass &job) : m_job(job) {}
    WorkerEnd(const WorkerEnd &) = delete;
    WorkerEnd &operator=(const WorkerEnd &) = delete;
    ~WorkerEnd()
    {
        if (m_job.workers.empty())
            return;
        m_job.abort();
        for (std::thread &worker : m_job.workers)
            if (worker.joinable())
                worker.join();
        m_job.workers.clear();
    }

private:
    BatchWizardJobClass &m_job;
};

} // namespace

bool BatchWizardJobClass::isStopped() const
{
    return runFlags != nullptr && (runFlags->load() & kRunStop);
}

void BatchWizardJobClass::setRunFlags(uint32_t bits)
{
    if (runFlags != nullptr)
        runFlags->fetch_or(bits);
    runFlagsChanged();
}

bool BatchWizardJobClass::isValidatingTool() const
{
    return tool == kToolValidate || tool == kToolLinkCheck || tool == kToolSpellCheck;
}

int32_t BatchWizardJobClass::linkCheckValue() const
{
    const int32_t value = linkCheck.load();
    return value == kLinkCheckUndefined ? 0 : value;
}

void BatchWizardJobClass::process_Start(const std::vector<fileinfoclass *> &documents,
                                        int32_t runMode)
{
    try {
        // runFlags was cleared by the run control before the thread started, so a Stop
        // pressed at once is not lost.
        mode = runMode;
        startTick = std::chrono::steady_clock::now();
        startDate.setString(nowText(true).c_str());
        startTime.setString(nowText(false).c_str());
        setJobVariable(u"startdate", startDate.view());
        setJobVariable(u"starttime", startTime.view());
        const std::u16string begin = u"Begin processing at " + std::u16string(startTime.view()) +
                                     u" on " + std::u16string(startDate.view()) +
                                     u" with Tessaline Professional v" + kEditorVersionText +
                                     u". Verbose messages are " +
                                     (isMessageLevelShown(2) ? u"enabled." : u"disabled.");
        addMessage(1, begin.c_str(), kLinePlain);

        batchwizclass &options = wizardOptions();
        prepareForJob(options, kPrepareSubtypeIndex);
        subtypeIndex = options.subtypeIndex;
        optionFlags = options.Flags40;
        optionFlags2 = options.Flags2;
        if (maxTargets == 0)
            maxTargets = static_cast<int32_t>(options.TargetListLimit);
        reportSourceSpread = options.ReportSourceSpread >= 1 && options.ReportSourceSpread <= 5000
                                 ? options.ReportSourceSpread
                                 : 150;
        const bool overDocuments = (mode & kModeOpenDocuments) != 0;
        batchwizclass2 *listOptions = currentListOptions();
        StrStoreW functionsFiles(userFunctionsFilesFor(options, listOptions));
        functionsFiles.trim(0);
        const bool wantsFunctions = !functionsFiles.isEmpty() && !overDocuments;
        listFileName.setString(u"");
        listFileNameHtml.setString(u"");
        if (!overDocuments && !options.currentListFile.isEmpty()) {
            PathProcessorW::getFileNamePart(listFileName, options.currentListFile.getString(),
                                            false);
            StrStoreW::escapeHtmlChars(listFileNameHtml, listFileName.getString(), nullptr, 0);
        }

        tool = overDocuments ? kToolValidate : options.tool;
        if (isValidatingTool() || overDocuments)
            checkReportFile(getOptionString(
                options, listOptions,
                overDocuments ? kOptionReportFile : kOptionReportFile | kOptionListOverride));
        // After the report check: that starts the deletion of old pages on a thread of its
        // own, and no thread can be started while the network library is being loaded.
        if (isValidatingTool() && ((optionFlags & kCheckLinks) || tool == kToolLinkCheck))
            openNetworkLibraryEarly();
        // A run that cannot start (its report cannot be written) loads no functions: it
        // says only why it cannot start.
        if (wantsFunctions && !isStopped()) {
            const int32_t configuration = editorConfigHandle();
            // The whole flag word must be 1.
            destructiveFunctions =
                configuration >= 0 && vyxFn.VyxGetFlag != nullptr &&
                vyxFn.VyxGetFlag(configuration, vyx::kCfgFlagsScriptDestructive, 0) == 1;
            loadUserFunctions(functionsFiles);
            awaitOldReportRemoval(); // the user's functions may look at the report's folder
        }
        if (isValidatingTool() && !isStopped()) {
            prepareReportStyleSheet();
            loadReportFooter();
        }

        if (overDocuments) {
            windowTargets = nullptr;
        } else {
            // The list strings exist only with list options; without them the lists stay
            // empty and the case rule is the wizard's.
            if (listOptions != nullptr) {
                setJobStringList(
                    kExcludeList,
                    getOptionString(options, listOptions, kOptionListExcludeStrings).getString());
            }
            setJobStringList(kCaseInsensitiveList,
                             getOptionString(options, listOptions,
                                             kOptionListOverride | kOptionCaseInsensitiveStrings)
                                 .getString());
            if (listOptions != nullptr) {
                setJobStringList(kExcludeLinkList, getOptionString(options, listOptions,
                                                                   kOptionListExcludeLinkStrings)
                                                       .getString());
                setJobStringList(
                    kCheckOnlyLinkList,
                    getOptionString(options, listOptions, kOptionListCheckOnlyLinkStrings)
                        .getString());
                setJobStringList(kProcessOnlyList, getOptionString(options, listOptions,
                                                                   kOptionListProcessOnlyStrings)
                                                       .getString());
            }
            if (tool == kToolLinkCheck)
                optionFlags |= kLinkCheckToolOptions;
        }
        if (!isStopped()) {
            const int64_t initial = overDocuments ? static_cast<int64_t>(documents.size())
                                    : windowTargets != nullptr ? windowTargets->getCount()
                                                               : 0;
            addMessage(1,
                       (formatText(u"%d initial ", {static_cast<long long>(initial)}) +
                        BatchWizardJobClass::pluralText(u"target", initial) + u" to process.")
                           .c_str(),
                       kLinePlain);
            if (overDocuments)
                addDocumentTargets(documents);
            else
                buildTemporaryTargetList(windowTargets, 0x38);
            findListOwners();
            const uint32_t active = targets->getCount();
            addMessage(2,
                       (formatText(u"%u active ", {active}) +
                        BatchWizardJobClass::pluralText(u"target", active) +
                        u" added to the temporary list.")
                           .c_str(),
                       kLinePlain);
        }
        if (!isStopped() && tool == kToolValidate && (optionFlags2 & kPageVariableOptions) &&
            pageVariables == nullptr)
            pageVariables = std::make_unique<PointerArrayManagerT<PageVariableClass>>();
    } catch (const Exception &caught) {
        logAndRethrow(*this, u"2011061700: ", caught);
    }
}

void BatchWizardJobClass::openNetworkLibraryEarly()
{
    // The link checker opens the network library (and its TLS chain) on its first link, which
    // took its first transfer tens of milliseconds; opened here on a thread of its own, it is
    // ready by then while the run deletes old reports and expands folders. A run that ends up
    // checking no link (a script turned it off) only mapped a library.
    if (networkWarmUp.joinable())
        return;
    try {
        networkWarmUp = std::jthread([] { curlApi(); });
    } catch (const std::system_error &) {
        // No thread: the checker opens the library itself, as before.
    }
}

void BatchWizardJobClass::process_BeforeMain(int32_t runMode)
{
    try {
        const bool overDocuments = (runMode & kModeOpenDocuments) != 0;
        // A stopped run takes no further step, so none is shown: a run that could not begin
        // (its report cannot be written) keeps its bar at 0 beside "Processing aborted.".
        const auto stepDone = [this](int32_t percent) {
            if (!isStopped())
                requestOverallProgress(percent, 4);
        };
        stepDone(3);
        callUserFunction(u"onBeforeMainStart", nullptr, nullptr, kHookOncePerRun);
        if (!overDocuments && !isStopped())
            initiateHTTPDownloads();
        stepDone(10);
        if (!overDocuments && !isStopped()) {
            addMessage(1, u"Expanding any folder targets into file targets...", kLinePlain);
            expandFolderTargets();
            const uint32_t now = targets->getCount();
            targetsSize = now;
            addMessage(2,
                       (formatText(u"%u ", {now}) +
                        BatchWizardJobClass::pluralText(u"target", now) +
                        u" now in temporary list.")
                           .c_str(),
                       kLinePlain);
        }
        if (!overDocuments && !isStopped())
            waitForHttpDownloads();
        stepDone(15);
        if (isStopped())
            abortHttpRequestsInFlight();
    } catch (const Exception &caught) {
        logAndRethrow(*this, u"2011061702: ", caught);
    }
}

void BatchWizardJobClass::prepareMainPass()
{
    // Pages may link to the old report files, and their checks must find them gone.
    awaitOldReportRemoval();
    static std::atomic<int32_t> lastPathRun{0};
    pathRun = ++lastPathRun;
    findGivenFolders();
    addMessage(1, u"Processing targets...", kLinePlain);
    for (uint32_t i = 0; i < targets->getCount(); ++i)
        if (BatchWizTargetClass *target = targets->getAt(i))
            target->resetResults(BatchWizTargetClass::kResetCounts |
                                 BatchWizTargetClass::kResetProcessed);
    readLinkCheck();
    if (!isValidatingTool())
        setLinkCheck(0);
    else if (linkCheck.load() == kLinkCheckUndefined)
        setLinkCheck((optionFlags & kCheckLinks) ? 1 : 0);
    if (isStopped())
        return;
    if (linkCheckValue() != 0) {
        registerServices();
        const int32_t config =
            prg != nullptr && prg->runtime != nullptr ? prg->runtime->configHandle : -1;
        if (vyxFn.VyxSetFlag != nullptr && config >= 0) {
            vyxFn.VyxSetFlag(config, vyx::kCfgFlagsBatchLinkCheck, 1, 0);
            const batchwizclass2 *list = currentListOptions();
            if (list != nullptr && (list->optionWord & batchwizclass2::kNoLinkMediaTypeCheck))
                vyxFn.VyxSetFlag(config, vyx::kCfgFlagsBatchLinkCheck, 2, 1);
        }
    }
}

void BatchWizardJobClass::process_Main()
{
    if (targets == nullptr || isStopped())
        return;
    try {
        jobFlags.fetch_or(kJobMainPhase);
        progressScale = !isValidatingTool() && !(mode & kModeOpenDocuments) ? 85.0f : 80.0f;
        prepareMainPass();
        if (isStopped())
            return;
        WorkerEnd workersEnd(*this);
        startWorkers();
        auto pauseCheck = [this] {
            if (isPaused() && ((jobFlags.load() & kJobWorkerPaused) || !workersRunning()))
                pauseControlThread();
        };
        auto going = [this] {
            return !isStopped() && !(jobFlags.load() & kJobWorkerStop) && workersRunning();
        };
        anotherPass = true;
        while (going() && anotherPass) {
            anotherPass = false;
            pauseCheck();
            const uint32_t count = targets->getCount();
            for (uint32_t i = 0; i < count; ++i) {
                if (isStopped()) {
                    addMessage(1, nullptr, kLineAbortNotice);
                    abort();
                    break;
                }
                if ((jobFlags.load() & kJobWorkerStop) || !workersRunning())
                    break;
                BatchWizTargetClass *target = targets->getAt(i);
                if (target != nullptr && isTargetReady(target))
                    queueForDLL(target, true);
            }
            followNewTargets();
            if (!going())
                break;
            if (anotherPass || (jobFlags.load() & kJobMoreDownloads)) {
                addMessage(2,
                           u"Making another pass to validate the remaining and followed links...",
                           kLinePlain);
                pauseCheck();
                initiateHTTPDownloads();
                waitForHttpDownloads();
                anotherPass = true;
                continue;
            }
            // Idle: nothing queued, no worker busy, and no link found since the last move.
            const uint64_t seen = workerEventCount();
            if ((jobFlags.load() & kJobWorkerIdle) && newTargetsSize.load() == 0) {
                abort(); // the normal end of the main loop
                break;
            }
            // Busy: wait for a worker to finish something rather than walking the list again
            // at once.
            waitForWorkerEvent(seen,
                               readyQueueSlots() > kLongWaitSlots ? kLongBusyWait : kBusyWait);
            followNewTargets();
            pauseCheck();
            initiateHTTPDownloads();
            waitForHttpDownloads();
            anotherPass = true;
        }
        if (isStopped()) {
            addMessage(1, nullptr, kLineAbortNotice);
            abort();
        }
        joinWorkers();
        if (const std::u16string leftOut = targetsLeftOutText(); !leftOut.empty())
            addMessage(1, leftOut.c_str(), kLineError);
        callUserFunction(u"onFinishedMainProcessing", nullptr, nullptr, kHookOncePerRun);
        assignReportPages();
        if (tool == kToolValidate) {
            int32_t validated, reports;
            {
                std::lock_guard lock(countsLock);
                validated = validatedCount;
                reports = reportCount;
            }
            addMessage(1,
                       (formatText(u"%d ", {validated}) +
                        BatchWizardJobClass::pluralText(u"target", validated) +
                        formatText(u" validated, %d target ", {reports}) +
                        BatchWizardJobClass::pluralText(u"report", reports) + u" generated.")
                           .c_str(),
                       kLinePlain | kLineNow);
        }
        if (linkCheckValue() != 0) {
            if ((optionFlags2 & kMasterLinkReportOption) && masterLinkData == nullptr)
                masterLinkData = std::make_unique<MLRDataClass>();
            waitForLinkChecker();
        }
        if (vyxFn.VyxSetInteger3 != nullptr)
            vyxFn.VyxSetInteger3(kGlobalMainDone, 1);
    } catch (const Exception &caught) {
        logAndRethrow(*this, u"2011061703: ", caught);
    }
}

void BatchWizardJobClass::process_Finalize(int32_t runMode)
{
    try {
        const bool overDocuments = (runMode & kModeOpenDocuments) != 0;
        const bool noReport = runFlags != nullptr && (runFlags->load() & kRunNoReport);
        if (!noReport && (isValidatingTool() || overDocuments)) {
            requestOverallProgress(95, 4);
            reports_Generate();
        }
        if (!overDocuments && !isStopped() && isValidatingTool()) {
            requestOverallProgress(98, 4);
            addMessage(3,
                       u"Updating the original list of targets with the results of the temporary "
                       u"list...",
                       kLinePlain);
            auto merge = [this] {
                updateArrayFromArray(targets.get(), windowTargets);
                if (host != nullptr)
                    host->targetsUpdated(BatchHost::kResultsMerged);
            };
            if (host != nullptr)
                host->runOnUi(merge);
            else
                merge();
            setRunFlags(kRunListUpdated);
        }
        if (!overDocuments && !isStopped() && tool == kToolValidate && clearsProcessWhenClean()) {
            addMessage(3,
                       u"Setting process to 'No' for processed targets that have no errors or "
                       u"warnings...",
                       kLinePlain);
            if (host != nullptr)
                host->runOnUi([this] { setProcessFlag(); });
            else
                setProcessFlag();
        }
        addMessage(3, u"Deleting the temporary list of targets and cleaning up...", kLinePlain);
        addMessage(
            1, (u"End processing at " + nowText(false) + u" on " + nowText(true) + u".").c_str(),
            kLinePlain);
        endTick = std::chrono::steady_clock::now();
        StrStoreW duration;
        duration.setDuration(
            std::chrono::duration_cast<std::chrono::milliseconds>(endTick - startTick).count());
        addMessage(1,
                   (u"Total processing time was " + std::u16string(duration.view()) + u".").c_str(),
                   kLinePlain);
        if (isStopped())
            addMessage(1, nullptr, kLineAbortNotice);
        flushMessagesLocked(true);
        repeatImportantMessages();
        if (overDocuments && host != nullptr)
            host->runOnUi([this] { host->applyDocumentResults(*this); });
        if (linkCheckValue() != 0 && vyxFn.VyxSetFlag != nullptr && prg != nullptr &&
            prg->runtime != nullptr && prg->runtime->configHandle >= 0)
            vyxFn.VyxSetFlag(prg->runtime->configHandle, vyx::kCfgFlagsBatchLinkCheck, 1, 0);
    } catch (const Exception &caught) {
        logAndRethrow(*this, u"2011112800: ", caught);
    }
}

void BatchWizardJobClass::completeRun()
{
    // A run that was stopped, or could not go on, says so: never complete, and its bar stays
    // where the run left it.
    const bool aborted = isStopped();
    if (!aborted)
        requestOverallProgress(0, 8);
    requestStatus(aborted ? kStatusAborted : kStatusComplete);
    callUserFunction(u"onProcessingComplete", nullptr, nullptr, 0);
    addMessage(1, aborted ? u"Processing aborted." : u"Processing complete.",
               kLinePlain | kLineNow);
    openFilesInEditor();
    flushMessagesLocked(true);
    // The clients belong to this thread and its event loop, which end with the run.
    releaseHttpSlots();
}
