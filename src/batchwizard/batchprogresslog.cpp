/*
 * Shows the lines of a run in a read-only editor view and keeps that view from growing without
 * limit. addLine either rewrites the last progress line or gathers the line in m_pending; flush
 * then moves the gathered lines into the view in one edit, colours them, trims the oldest and
 * scrolls if asked. The public queries flush first, so their line numbers include gathered lines.
 * Each edit has to lift the view's read-only state and put it back, because a read-only document
 * ignores changes.
 */
#include "batchwizard/batchprogresslog.h"

#include "batchjob/batchwizardjobclass.h"
#include "app/qstringadapter.h"

#include <Qsci/qsciscintilla.h>

#include <QColor>

#include <algorithm>

namespace {

using Job = BatchWizardJobClass;

// The style of a marked line: its colours over the whole line.
void defineMarkStyle(QsciScintilla &view, int mark, const QColor &fore, const QColor &back)
{
    // The mark number serves as both marker number and style number. The end-of-line fill carries
    // the background past the last character to the edge of the view.
    view.SendScintilla(QsciScintilla::SCI_STYLESETFORE, mark, fore);
    view.SendScintilla(QsciScintilla::SCI_STYLESETBACK, mark, back);
    view.SendScintilla(QsciScintilla::SCI_STYLESETEOLFILLED, mark, 1L);
}

} // namespace

BatchProgressLog::BatchProgressLog(QsciScintilla &view) : m_view(view)
{
    // Marks are kept as markers (to read them back) and drawn as text styles (markers cannot
    // colour the text itself).
    for (int mark : {kMarkError, kMarkYellow, kMarkNotice})
        m_view.markerDefine(QsciScintilla::Invisible, mark);
    defineMarkStyle(m_view, kMarkError, Qt::white, QColor(0x80, 0, 0));
    defineMarkStyle(m_view, kMarkYellow, Qt::black, QColor(0xff, 0xff, 0));
    defineMarkStyle(m_view, kMarkNotice, Qt::white, QColor(0, 0, 0x80));
    m_view.setUtf8(true);
    // Nobody undoes a log; kept undo steps would hold every trimmed line in memory.
    m_view.SendScintilla(QsciScintilla::SCI_SETUNDOCOLLECTION, 0L);
    m_view.setReadOnly(true);
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kFlushMs);
    m_flushTimer.callOnTimeout([this] { flush(); });
}

void BatchProgressLog::clear()
{
    // Gathered lines and a wanted scroll are dropped too; otherwise the next flush would put old
    // lines into the emptied view.
    m_pending.clear();
    m_scrollWanted = false;
    m_flushTimer.stop();
    m_view.setReadOnly(false);
    m_view.clear();
    m_view.markerDeleteAll();
    m_view.setReadOnly(true);
}

int BatchProgressLog::lineCount()
{
    flush();
    return m_view.lines();
}

QString BatchProgressLog::lineText(int line)
{
    flush();
    return viewLine(line);
}

QString BatchProgressLog::viewLine(int line) const
{
    QString text = m_view.text(line);
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    return text;
}

int BatchProgressLog::markOf(int line)
{
    flush();
    // Bit n of the mask stands for marker n, so a mask of 8 means mark 3, a notice. A line with
    // several markers reports the first one in the order of the loop.
    const unsigned mask = m_view.markersAtLine(line);
    for (int mark : {kMarkError, kMarkYellow, kMarkNotice})
        if (mask & (1u << mark))
            return mark;
    return 0;
}

int BatchProgressLog::lastNonEmptyViewLine() const
{
    for (int line = m_view.lines() - 1; line >= 0; --line)
        if (!viewLine(line).isEmpty())
            return line;
    return -1;
}

void BatchProgressLog::appendToView(const QString &text)
{
    // The document always ends in an empty last line after the first append.
    const bool empty = m_view.length() == 0;
    m_view.setReadOnly(false);
    m_view.append(empty ? text : QStringLiteral("\n") + text);
    m_view.setReadOnly(true);
}

void BatchProgressLog::replaceLine(int line, const QString &text)
{
    m_view.setReadOnly(false);
    // The length leaves out the line end, so the selection keeps the line break and the following
    // lines stay where they are.
    const int lineLength = viewLine(line).size();
    m_view.setSelection(line, 0, line, lineLength);
    m_view.replaceSelectedText(text);
    m_view.setReadOnly(true);
}

void BatchProgressLog::setMark(int line, int mark)
{
    m_view.markerAdd(line, mark);
    // Styling works on byte positions, not characters, so the length is taken from the view's own
    // positions; an accented letter can take two bytes in UTF-8. The text must already be in the
    // view.
    const long start = m_view.positionFromLineIndex(line, 0);
    const long length = m_view.SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, line) - start;
    m_view.SendScintilla(QsciScintilla::SCI_STARTSTYLING, start);
    m_view.SendScintilla(QsciScintilla::SCI_SETSTYLING, length, static_cast<long>(mark));
}

void BatchProgressLog::addLine(const char16_t *text, uint32_t flags, Job *job,
                               const std::function<void(const QString &)> &status)
{
    if (flags & Job::kLineSuppressed)
        return;
    QString line = text != nullptr ? QString::fromUtf16(text) : QStringLiteral("No message.");
    // The prefix goes on before the text is used anywhere, so the status, the log and the job's
    // messages all show it.
    if (flags & Job::kLineScript)
        line.prepend(QStringLiteral("User: "));
    if ((flags & Job::kLineStatus) && status)
        status(line);
    bool important = (flags & Job::kLineImportant) != 0;
    int mark = 0;
    if (flags & Job::kLineError) {
        mark = kMarkError;
        important = true;
    } else if (flags & Job::kLineNotice) {
        mark = kMarkNotice;
    }
    bool placed = false;
    // The test is on the line already there, not the new one: after "10% complete", a progress
    // line "20% complete" takes its place instead of adding a second. Empty lines in between are
    // skipped and stay. When the last non-empty gathered line is no progress line, the view is not
    // searched, since that line comes later.
    if (flags & Job::kLineProgress) {
        // The last non-empty line is a gathered one when any is, else the view's.
        auto last = std::find_if(m_pending.rbegin(), m_pending.rend(),
                                 [](const PendingLine &pending) { return !pending.text.isEmpty(); });
        if (last != m_pending.rend()) {
            if (last->text.contains(QStringLiteral("% complete"), Qt::CaseInsensitive)) {
                last->text = line;
                last->mark = mark != 0 ? mark : last->mark;
                placed = true;
            }
        } else if (const int viewLast = lastNonEmptyViewLine();
                   viewLast >= 0 &&
                   viewLine(viewLast).contains(QStringLiteral("% complete"), Qt::CaseInsensitive)) {
            replaceLine(viewLast, line);
            if (mark != 0)
                setMark(viewLast, mark);
            placed = true;
        }
    }
    if (!placed)
        m_pending.push_back({line, mark});
    // A line the window could not record waits for no one: it is in the log either way.
    if (important && !(flags & Job::kLineNotCollected) && job != nullptr)
        (void)job->addImportantMessage(toStrStoreW(line), (flags & Job::kLineError) != 0);
    // Flushing everything, not just this line, keeps it behind the lines gathered earlier.
    if (!(flags & Job::kLineHandedOver)) {
        flush();
        if (flags & Job::kLineNow)
            scrollToEnd();
    } else if (static_cast<int>(m_pending.size()) > kMaxLines) {
        flush(); // never more gathered than the view may hold
    }
}

void BatchProgressLog::endHandOver()
{
    if (!m_pending.empty())
        scheduleFlush();
}

void BatchProgressLog::requestScrollToEnd()
{
    m_scrollWanted = true;
    scheduleFlush();
}

void BatchProgressLog::scheduleFlush()
{
    // A running timer is not restarted, so a steady stream of lines cannot put off the flush:
    // requests at 0 and 90 ms are both served at about 100 ms.
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void BatchProgressLog::flush()
{
    m_flushTimer.stop();
    if (!m_pending.empty()) {
        const bool empty = m_view.length() == 0;
        const int first = empty ? 0 : m_view.lines();
        QString text;
        for (size_t i = 0; i < m_pending.size(); ++i) {
            if (i > 0 || !empty)
                text += u'\n';
            text += m_pending[i].text;
        }
        const QByteArray bytes = text.toUtf8();
        m_view.setReadOnly(false);
        m_view.SendScintilla(QsciScintilla::SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()),
                             bytes.constData());
        m_view.setReadOnly(true);
        // Marks go on before trimming, which shifts the line numbers.
        for (size_t i = 0; i < m_pending.size(); ++i)
            if (m_pending[i].mark != 0)
                setMark(first + static_cast<int>(i), m_pending[i].mark);
        m_pending.clear();
        // Each round removes 1000 lines and adds one note, so 11001 lines become 10002. A large
        // batch can need several rounds.
        while (m_view.lines() > kMaxLines) {
            trimOldest();
            appendToView(QStringLiteral("Deleted first 1000 lines of progress history."));
        }
    }
    if (m_scrollWanted) {
        m_scrollWanted = false;
        scrollToEnd();
    }
}

void BatchProgressLog::trimOldest()
{
    m_view.setReadOnly(false);
    const long end = m_view.positionFromLineIndex(kTrimLines, 0);
    m_view.SendScintilla(QsciScintilla::SCI_DELETERANGE, 0L, end);
    m_view.setReadOnly(true);
}

void BatchProgressLog::scrollToEnd()
{
    const int last = m_view.lines() - 1;
    if (last < 0)
        return;
    m_view.setCursorPosition(last, 0);
    m_view.ensureLineVisible(last);
}
