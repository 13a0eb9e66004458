/*
 * Filters log lines on their way to the sink, holding back a "% complete" line and the empty lines
 * after it. The next other line with text releases them in order, and finish() must be called at
 * the end or the held lines are lost.
 */
#include "batchjob/progresslog.h"

#include "batchjob/batchwizardjobclass.h"
#include "platform/charclass.h"

namespace {

bool isReplaceable(const std::u16string &line)
{
    return containsNoCase(line, u"% complete");
}

} // namespace

void ProgressLog::emitHeld()
{
    for (const std::u16string &line : m_held)
        if (m_sink)
            m_sink(line);
    m_held.clear();
}

void ProgressLog::finish()
{
    emitHeld();
}

void ProgressLog::add(const char16_t *text, uint32_t flags, BatchWizardJobClass *job)
{
    if (flags & BatchWizardJobClass::kLineSuppressed)
        return;
    std::u16string line = text != nullptr ? text : u"No message.";
    if (flags & BatchWizardJobClass::kLineScript)
        line.insert(0, u"User: ");
    // Only the front is replaced: with "40% complete" and an empty line held, "50% complete" takes
    // the first place and the empty line stays behind it.
    if ((flags & BatchWizardJobClass::kLineProgress) && !m_held.empty()) {
        m_held.front() = line;
    } else if (line.empty()) {
        // While something is held, an empty line has to queue too, or it would be written ahead of
        // the line it follows.
        if (m_held.empty() && m_sink)
            m_sink(line);
        else
            m_held.push_back(line);
    } else {
        emitHeld();
        if (isReplaceable(line))
            m_held.push_back(line);
        else if (m_sink)
            m_sink(line);
    }
    const bool important =
        (flags & (BatchWizardJobClass::kLineError | BatchWizardJobClass::kLineImportant)) != 0;
    if (important && !(flags & BatchWizardJobClass::kLineNotCollected) && job != nullptr)
        job->addImportantMessage(StrStoreW(line), (flags & BatchWizardJobClass::kLineError) != 0);
}
