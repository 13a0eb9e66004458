#pragma once

#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <vector>

class BatchWizardJobClass;
class QsciScintilla;

// The Batch Progress log: lines of a run in a read-only editor view, a "% complete" line
// replaced by the next one, error and notice lines coloured, important lines collected for
// the job's summary, and the oldest lines dropped once the log grows past its cap.
//
// Lines handed over by a run are gathered and put into the view at most every kFlushMs, in one
// edit: a run hands over every 30 lines, and an edit and a repaint of the view for each would
// hold the run up far longer than the work it reports.
//
// Interface thread only.
class BatchProgressLog
{
public:
    // Line marks and their colours.
    static constexpr int kMarkError = 1;  // white on maroon
    static constexpr int kMarkYellow = 2; // black on yellow
    static constexpr int kMarkNotice = 3; // white on navy
    // Above this many lines the oldest kTrimLines go.
    static constexpr int kMaxLines = 11000;
    static constexpr int kTrimLines = 1000;
    static constexpr int kFlushMs = 100;

    explicit BatchProgressLog(QsciScintilla &view);

    // Empties the log and its marks; the view stays read-only.
    void clear();
    // Adds one line by the log's rules (flags of BatchWizardJobClass::addMessage). status
    // receives the text of a 0x100 line; job, when given, collects important lines. A line
    // without 0x200 (not handed over by a run) is shown at once.
    void addLine(const char16_t *text, uint32_t flags, BatchWizardJobClass *job,
                 const std::function<void(const QString &)> &status);
    // The lines of one hand-over are in: they are shown at the next flush.
    void endHandOver();
    // Caret and view to the start of the last line at the next flush.
    void requestScrollToEnd();
    // Puts the gathered lines into the view and applies the cap.
    void flush();
    // Caret and view to the start of the last line, now.
    void scrollToEnd();

    // What the view holds once the gathered lines are in.
    int lineCount();
    QString lineText(int line); // without its line end
    int markOf(int line);       // 0 when the line has none

private:
    struct PendingLine
    {
        QString text;
        int mark = 0; // 0: none
    };

    QString viewLine(int line) const;
    void appendToView(const QString &text);
    void replaceLine(int line, const QString &text);
    void setMark(int line, int mark);
    int lastNonEmptyViewLine() const;
    void trimOldest();
    void scheduleFlush();

    QsciScintilla &m_view; // not owned; the window's log view
    std::vector<PendingLine> m_pending;
    bool m_scrollWanted = false;
    QTimer m_flushTimer;
};
