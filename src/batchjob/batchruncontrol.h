#pragma once

#include "foundation/pointerarraymanagert.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class BatchHost;
class BatchWizTargetClass;
class BatchWizardJobClass;
class fileinfoclass;

// What a run did, kept after its job is gone.
struct BatchRunSummary
{
    int32_t targets = 0; // slots of the run's own list at the end
    int32_t validated = 0;
    int32_t clean = 0;
    int32_t errorTotal = 0, docsWithErrors = 0;
    int32_t warningTotal = 0, docsWithWarnings = 0;
    int32_t badLinkTotal = 0, docsWithBadLinks = 0;
    int32_t reports = 0;              // targets whose part the report holds
    int32_t reportFiles = 0;          // report files put in place
    int32_t reportWriteErrors = 0;    // report files that could not be written
    bool reportSetupFellBack = false; // a footer, or a stylesheet to copy, could not be used
    int32_t userFunctionErrors = 0;   // user function calls that failed (defaults applied)
    int32_t failed = 0;               // targets whose processing failed (the problem line)
    int32_t rewritesRefused = 0;      // of them, pages left unwritten: they changed under the tool
    int32_t missingFolders = 0;       // folder targets that could not be expanded
    int32_t targetsLeftOut = 0;       // found but not checked at the target limit
    int64_t elapsedMs = 0;
    uint32_t runFlags = 0;       // the word when the run ended
    std::u16string startRefusal; // why the run did not begin (a log line); empty when it did
    bool exceptionEnded = false; // an exception ended the phases
    bool outOfMemory = false;    // memory ran out and the run ended for it
    bool ranToEnd = false;       // the phases ran (a stop may still have cut them short)
    // Files a rule left unread (those a list named itself are in failed too).
    int32_t skipped = 0;
    // The log lines of the report files that could not be written or used.
    std::vector<std::u16string> reportFileFailures;
};

// Starts and stops Batch Wizard runs for whoever owns the runs (the window or the headless
// command) and holds what the window's fields held: the run-flag word, the running bit and the
// job. A run is one control thread that makes the job, drives it through its phases and
// completion, and ends; the job is shared, so whoever reads it keeps it alive. Threads are
// joined, never left to end on their own.
class BatchRunControl
{
public:
    // runFlags bits (BatchWizardJobClass::kRun*).
    static constexpr uint32_t kStop = 0x1;
    static constexpr uint32_t kNoReport = 0x2;
    static constexpr uint32_t kListUpdated = 0x4;
    static constexpr uint32_t kPaused = 0x8;
    static constexpr uint32_t kLinkCheckWait = 0x10;
    // windowFlags bit: a run is active.
    static constexpr uint32_t kRunActive = 0x1;

    // Pages checked at once: more threads than this only wait for each other (100,000 of them
    // made a half-second run take a minute and half a gigabyte).
    static constexpr int32_t kMaxWorkers = 256;

    struct Request
    {
        int32_t mode = 0; // bit 0: over the editor's open documents
        // Not owned; the list whose targets the run copies and merges the results into. The
        // owner leaves it alone while the run is active (the merge runs through the host's
        // runOnUi).
        PointerArrayManagerExT<BatchWizTargetClass> *windowTargets = nullptr;
        std::vector<fileinfoclass *> documents; // for mode bit 0; not owned
        int32_t workers = 1;                    // threads that process targets, 1 to kMaxWorkers
        int32_t maxTargets = 0;                 // 0: the options' target limit
        // Processes one target instead of the real work (tests).
        std::function<void(BatchWizardJobClass &, BatchWizTargetClass &)> processTarget;
    };

    // The host outlives the control.
    explicit BatchRunControl(BatchHost &host);
    BatchRunControl(const BatchRunControl &) = delete;
    BatchRunControl &operator=(const BatchRunControl &) = delete;
    // Stops a run still active and joins it.
    ~BatchRunControl();

    // Starts a run; false when one is active. The run-flag word starts at 0. Joins the thread
    // of an earlier run first.
    bool start(Request request);
    // Stop: the phases and the workers end at their next test; the final phase still runs.
    void stop();
    void setPaused(bool paused);
    bool isPaused() const { return (runFlags.load() & kPaused) != 0; }
    // windowFlags bit 0x1.
    bool isRunning() const { return (windowFlags.load() & kRunActive) != 0; }
    // The running job; null when none. Hold the pointer only while reading it.
    std::shared_ptr<BatchWizardJobClass> job() const;
    // Waits up to limit for the active run to end; true when none is active.
    bool waitForEnd(std::chrono::milliseconds limit);
    // Waits for the run to end and joins its thread.
    void join();
    // The last run's summary (valid once it ended).
    BatchRunSummary lastSummary() const;

    // Called on the control thread when the job exists, before its first phase.
    std::function<void(const std::shared_ptr<BatchWizardJobClass> &)> onJobCreated;
    // Called on the control thread after the run ended and the running bit was cleared.
    std::function<void()> onRunEnded;

    std::atomic<uint32_t> runFlags = 0;
    std::atomic<uint32_t> windowFlags = 0;

private:
    void runThread(Request request);
    // A phase ran out of memory: the job stops, and a run that got past its start still
    // writes its report.
    static void endOnOutOfMemory(BatchWizardJobClass *job, int32_t mode, bool started,
                                 const std::u16string &cause) noexcept;

    BatchHost &m_host;
    mutable std::mutex m_mutex; // m_job, m_summary, m_thread's start
    std::condition_variable m_ended;
    std::shared_ptr<BatchWizardJobClass> m_job;
    BatchRunSummary m_summary;
    std::thread m_thread;
};
