#pragma once

#include <QObject>
#include <QTimer>

class EditorView;

// Underlines the misspelled words of the lines an editor view shows, a moment after the text
// changed or the view scrolled. Only the lines in view are checked, so typing in a long
// document never waits for it; scrolling on restarts the wait and drops the work.
class LiveSpelling : public QObject
{
    Q_OBJECT

public:
    // The squiggle's indicator number in the views.
    static constexpr int kIndicator = 14;
    // How long the text must rest before its lines are checked, in milliseconds.
    static constexpr int kRestMilliseconds = 350;

    explicit LiveSpelling(EditorView &view);

    // Off clears the underlining; on checks the lines in view soon.
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    // Checks the lines in view now; the number of words underlined.
    int checkLinesInView();
    // Whether a check is waiting for the text to rest.
    bool isPending() const { return m_timer.isActive(); }

private:
    void defineIndicator();
    void clearAll();
    void schedule();

    EditorView &m_view;
    QTimer m_timer;
    bool m_enabled = false;
};
