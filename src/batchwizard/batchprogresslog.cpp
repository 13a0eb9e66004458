#include "batchwizard/batchprogresslog.h"

#include "batchjob/batchwizardjobclass.h"
#include "app/qstringadapter.h"

#include <Qsci/qsciscintilla.h>

#include <QColor>

namespace {

using Job = BatchWizardJobClass;

// The style of a marked line: its colours over the whole line.
void defineMarkStyle(QsciScintilla &view, int mark, const QColor &fore, const QColor &back)
{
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
}

void BatchProgressLog::clear()
{
    m_view.setReadOnly(false);
    m_view.clear();
    m_view.markerDeleteAll();
    m_view.setReadOnly(true);
}

int BatchProgressLog::lineCount() const
{
    return m_view.lines();
}

QString BatchProgressLog::lineText(int line) const
{
    QString text = m_view.text(line);
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    return text;
}

int BatchProgressLog::markOf(int line) const
{
    const unsigned mask = m_view.markersAtLine(line);
    for (int mark : {kMarkError, kMarkYellow, kMarkNotice})
        if (mask & (1u << mark))
            return mark;
    return 0;
}

int BatchProgressLog::lastNonEmptyLine() const
{
    for (int line = lineCount() - 1; line >= 0; --line)
        if (!lineText(line).isEmpty())
            return line;
    return -1;
}

void BatchProgressLog::append(const QString &text)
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
    const int lineLength = lineText(line).size();
    m_view.setSelection(line, 0, line, lineLength);
    m_view.replaceSelectedText(text);
    m_view.setReadOnly(true);
}

void BatchProgressLog::setMark(int line, int mark)
{
    m_view.markerAdd(line, mark);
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
    if (flags & Job::kLineScript)
        line.prepend(QStringLiteral("User: "));
    if ((flags & Job::kLineStatus) && status)
        status(line);
    int placed = -1;
    if (flags & Job::kLineProgress) {
        const int last = lastNonEmptyLine();
        if (last >= 0 &&
            lineText(last).contains(QStringLiteral("% complete"), Qt::CaseInsensitive)) {
            replaceLine(last, line);
            placed = last;
        }
    }
    if (placed < 0) {
        append(line);
        placed = lineCount() - 1;
    }
    bool important = (flags & Job::kLineImportant) != 0;
    if (flags & Job::kLineError) {
        setMark(placed, kMarkError);
        important = true;
    } else if (flags & Job::kLineNotice) {
        setMark(placed, kMarkNotice);
    }
    // A line the window could not record waits for no one: it is in the log either way.
    if (important && !(flags & Job::kLineNotCollected) && job != nullptr)
        (void)job->addImportantMessage(toStrStoreW(line), (flags & Job::kLineError) != 0);
    if ((flags & Job::kLineNow) && !(flags & Job::kLineHandedOver))
        scrollToEnd();
}

void BatchProgressLog::beginHandOver()
{
    m_view.setUpdatesEnabled(false);
}

void BatchProgressLog::endHandOver()
{
    if (lineCount() > kMaxLines) {
        trimOldest();
        addLine(u"Deleted first 1000 lines of progress history.", Job::kLinePlain, nullptr, {});
    }
    m_view.setUpdatesEnabled(true);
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
    const int last = lineCount() - 1;
    if (last < 0)
        return;
    m_view.setCursorPosition(last, 0);
    m_view.ensureLineVisible(last);
}
