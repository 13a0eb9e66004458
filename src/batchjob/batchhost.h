#pragma once

#include <cstdint>
#include <functional>
#include <string>

class BatchWizTargetClass;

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
};

// The host of a run without a window: messages become log lines and every question takes
// its default answer.
class HeadlessHost : public BatchHost
{
public:
    using LineSink = std::function<void(const std::u16string &line)>;

    explicit HeadlessHost(LineSink sink) : m_sink(std::move(sink)) {}

    void notice(const BatchMessage &message) override;
    bool askYesNo(const BatchMessage &message, bool defaultAnswer) override;
    int editTargetProperties(BatchWizTargetClass &target) override;

    // "<caption>: <instruction> <text>" on one line, line breaks made spaces.
    static std::u16string logLine(const BatchMessage &message);

private:
    LineSink m_sink;
};
