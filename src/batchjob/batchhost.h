#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class BatchWizTargetClass;
class BatchWizardJobClass;
class ProgressLog;

// A box the batch core wants shown: the window shows a task dialog, a headless run logs it.
struct BatchMessage
{
    enum class Icon { Information, Warning, Error, Question };

    std::u16string caption;
    std::u16string instruction;
    std::u16string text;
    std::u16string footer; // a warning footer; empty: none
    Icon icon = Icon::Information;
};

// Everything the batch core asks of whoever runs it: the Batch Wizard window or the
// headless command. The core never reaches a window any other way.
class BatchHost
{
public:
    virtual ~BatchHost() = default;

    // Shows a message and returns when it was seen.
    virtual void notice(const BatchMessage &message) = 0;
    // A Yes/No question; true for Yes.
    virtual bool askYesNo(const BatchMessage &message, bool defaultAnswer) = 0;
    // The properties question for a new web-address target; 1 when cancelled, else 0.
    virtual int editTargetProperties(BatchWizTargetClass &target) = 0;
    // Takes the job's queued lines (the first messageCount records) and its pending requests,
    // then sets messageCount to 0. Called with the job's progressLock held, from any thread of
    // the run; never while the caller holds the job's readyLock.
    virtual void handOver(BatchWizardJobClass &job) = 0;

    // The members below have defaults that suit a run without a window.

    // Runs work that touches the window's targets or documents on the thread that owns them
    // and returns when it is done. Called on the control thread.
    virtual void runOnUi(const std::function<void()> &work) { work(); }
    // An exception that ended a phase or a worker: the window shows a box, a headless run
    // logs it. Any thread of the run.
    virtual void showError(const BatchMessage &message) { notice(message); }
    // targetsUpdated bits.
    static constexpr uint32_t kResultsMerged = 0x4;        // counts went back to the list
    static constexpr uint32_t kProcessFlagsChanged = 0x10; // Process cleared on clean targets
    // The run changed the window's targets (inside runOnUi work): refresh the rows, re-sort.
    virtual void targetsUpdated(uint32_t /*changes*/) {}
    // A run over open documents ended: each document gets its target's result handle (inside
    // runOnUi work).
    virtual void applyDocumentResults(BatchWizardJobClass & /*job*/) {}
    // The finished report is to be shown (path of its first page). Control thread.
    virtual void openReport(const std::u16string & /*path*/) {}
    // Whether the run's settings outlive it (the window's do), so a written report is
    // remembered for Reopen Last Report.
    virtual bool keepsSettings() const { return true; }
};

// The host of a run without a window: messages become log lines and every question takes
// its default answer. Any thread; the lines reach the sink one at a time, and `flush` (when
// given) is called once the lines of one call have all reached it.
class HeadlessHost : public BatchHost
{
public:
    using LineSink = std::function<void(const std::u16string &line)>;

    explicit HeadlessHost(LineSink sink, std::function<void()> flush = {});
    ~HeadlessHost() override;

    void notice(const BatchMessage &message) override;
    bool askYesNo(const BatchMessage &message, bool defaultAnswer) override;
    int editTargetProperties(BatchWizTargetClass &target) override;
    // Writes the lines by the window's log rules (see ProgressLog) and the pending overall
    // progress as "Overall: N% Complete" lines.
    void handOver(BatchWizardJobClass &job) override;
    // Writes a progress line still held back; call when the run has ended.
    void finishLog();
    // "<caption>: <text>" as one log line.
    void showError(const BatchMessage &message) override;
    // Hands the report to the desktop's opener (xdg-open) once opening was allowed.
    void openReport(const std::u16string &path) override;
    void setOpensReports(bool opens) { m_opensReports = opens; }
    // A run without a window never writes the settings.
    bool keepsSettings() const override { return false; }

    // "<caption>: <instruction> <text>" on one line, line breaks made spaces.
    static std::u16string logLine(const BatchMessage &message);

private:
    std::recursive_mutex m_mutex; // the run's threads share the log
    // The lines handed over so far are written out; m_mutex held.
    void flush();

    LineSink m_sink;
    std::function<void()> m_flush;
    std::unique_ptr<ProgressLog> m_log;
    bool m_opensReports = false; // a run without a window shows nothing unless asked
};
