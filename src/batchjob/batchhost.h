#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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
    // then sets messageCount to 0. Called with the job's progressLock held.
    virtual void handOver(BatchWizardJobClass &job) = 0;
};

// The host of a run without a window: messages become log lines and every question takes
// its default answer.
class HeadlessHost : public BatchHost
{
public:
    using LineSink = std::function<void(const std::u16string &line)>;

    explicit HeadlessHost(LineSink sink);
    ~HeadlessHost() override;

    void notice(const BatchMessage &message) override;
    bool askYesNo(const BatchMessage &message, bool defaultAnswer) override;
    int editTargetProperties(BatchWizTargetClass &target) override;
    // Writes the lines by the window's log rules (see ProgressLog) and the pending overall
    // progress as "Overall: N% Complete" lines.
    void handOver(BatchWizardJobClass &job) override;
    // Writes a progress line still held back; call when the run has ended.
    void finishLog();

    // "<caption>: <instruction> <text>" on one line, line breaks made spaces.
    static std::u16string logLine(const BatchMessage &message);

private:
    LineSink m_sink;
    std::unique_ptr<ProgressLog> m_log;
};
