#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class BatchWizardJobClass;
class QsciScintilla;

// The Batch Progress log: lines of a run in a read-only editor view, a "% complete" line
// replaced by the next one, error and notice lines coloured, important lines collected for
// the job's summary, and the oldest lines dropped once the log grows past its cap.
//
// Interface thread only.
class BatchProgressLog
{
public:
    // Line marks and their colours.
    static constexpr int kMarkError = 1;  // white on maroon
    static constexpr int kMarkYellow = 2; // black on yellow
    static constexpr int kMarkNotice = 3; // white on navy
    // Above this many lines after a hand-over the oldest kTrimLines go.
    static constexpr int kMaxLines = 11000;
    static constexpr int kTrimLines = 1000;

    explicit BatchProgressLog(QsciScintilla &view);

    // Empties the log and its marks; the view stays read-only.
    void clear();
    // Adds one line by the log's rules (flags of BatchWizardJobClass::addMessage). status
    // receives the text of a 0x100 line; job, when given, collects important lines.
    void addLine(const char16_t *text, uint32_t flags, BatchWizardJobClass *job,
                 const std::function<void(const QString &)> &status);
    // Brackets the lines of one hand-over: one repaint, and the cap applied at its end.
    void beginHandOver();
    void endHandOver();
    // Caret and view to the start of the last line.
    void scrollToEnd();

    int lineCount() const;
    QString lineText(int line) const; // without its line end
    int markOf(int line) const;       // 0 when the line has none

private:
    void append(const QString &text);
    void replaceLine(int line, const QString &text);
    void setMark(int line, int mark);
    int lastNonEmptyLine() const;
    void trimOldest();

    QsciScintilla &m_view; // not owned; the window's log view
};
