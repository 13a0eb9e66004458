#include "batchjob/batchhost.h"

#include "app/services/desktoplauncher.h"
#include "batchjob/batchwizardjobclass.h"
#include "batchjob/progresslog.h"

#include <QString>

namespace {

void appendFlattened(std::u16string &line, const std::u16string &text)
{
    if (text.empty())
        return;
    if (!line.empty() && line.back() != u' ')
        line.push_back(u' ');
    bool lastWasBreak = false;
    for (char16_t c : text) {
        const bool isBreak = c == u'\n' || c == u'\r';
        if (isBreak) {
            if (!lastWasBreak && !line.empty() && line.back() != u' ')
                line.push_back(u' ');
        } else {
            line.push_back(c);
        }
        lastWasBreak = isBreak;
    }
}

} // namespace

std::u16string HeadlessHost::logLine(const BatchMessage &message)
{
    std::u16string line = message.caption;
    line += u":";
    appendFlattened(line, message.instruction);
    appendFlattened(line, message.text);
    appendFlattened(line, message.footer);
    return line;
}

void HeadlessHost::notice(const BatchMessage &message)
{
    std::lock_guard lock(m_mutex);
    if (m_sink)
        m_sink(logLine(message));
    flush();
}

bool HeadlessHost::askYesNo(const BatchMessage &message, bool defaultAnswer)
{
    std::lock_guard lock(m_mutex);
    if (m_sink)
        m_sink(logLine(message) + (defaultAnswer ? u" [Yes]" : u" [No]"));
    flush();
    return defaultAnswer;
}

int HeadlessHost::editTargetProperties(BatchWizTargetClass &)
{
    return 0;
}

HeadlessHost::HeadlessHost(LineSink sink, std::function<void()> flush)
    : m_sink(std::move(sink)), m_flush(std::move(flush)),
      m_log(std::make_unique<ProgressLog>(m_sink))
{
}

void HeadlessHost::flush()
{
    if (m_flush)
        m_flush();
}

HeadlessHost::~HeadlessHost() = default;

void HeadlessHost::handOver(BatchWizardJobClass &job)
{
    std::lock_guard lock(m_mutex);
    // Titles and the progress bar have no place in a log; the requests are only taken.
    job.statusPending = false;
    job.statePending = false;
    job.progressPending = false;
    const int32_t count = job.messageCount.load();
    for (int32_t i = 0; i < count; ++i)
        if (const ProgressCacheClass *line = job.messages[static_cast<uint32_t>(i)])
            m_log->add(line->text.getString(), line->flags | BatchWizardJobClass::kLineHandedOver,
                       &job);
    job.messageCount = 0;
    flush();
}

void HeadlessHost::showError(const BatchMessage &message)
{
    std::lock_guard lock(m_mutex);
    // Between log lines, so a held-back progress line keeps its place.
    m_log->finish();
    if (m_sink)
        m_sink(logLine(message));
    flush();
}

void HeadlessHost::finishLog()
{
    std::lock_guard lock(m_mutex);
    m_log->finish();
    flush();
}

void HeadlessHost::openReport(const std::u16string &path)
{
    if (!m_opensReports)
        return;
    // Started detached: the run does not wait for the viewer, and no shell reads the path.
    (void)desktopLauncher().startDetached(
        QStringLiteral("xdg-open"),
        {QString::fromUtf16(path.data(), static_cast<qsizetype>(path.size()))});
}
