#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class BatchWizardJobClass;

// The Batch Progress log's rules for adding a line, for a log written as it goes (the
// headless run's): a progress line replaces the last non-empty line when that holds
// "% complete", so such a line is held back until nothing can replace it any more. What is
// written equals what the window's log shows.
class ProgressLog
{
public:
    using LineSink = std::function<void(const std::u16string &line)>;

    explicit ProgressLog(LineSink sink) : m_sink(std::move(sink)) {}

    // Adds a line by the window's rules (0x20 dropped, "No message." for none, "User: " for a
    // script line, 0x8 replacing a "% complete" line). An important line (0x2 or 0x400,
    // without 0x40) goes to the job's important messages when a job is given.
    void add(const char16_t *text, uint32_t flags, BatchWizardJobClass *job);
    // Writes what is held back.
    void finish();

private:
    void emitHeld();

    LineSink m_sink;
    // The last non-empty line, when it holds "% complete", and the empty lines after it.
    std::vector<std::u16string> m_held;
};
