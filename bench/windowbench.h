#pragma once

// Helpers of the benchmarks that drive the main window offscreen.

#include <QTimer>

#include <chrono>
#include <memory>
#include <string>

class EditorInstallation;
class EditorView;
class TVYXQEForm;
class prgclass;

namespace bench {

// The longest time the window's events waited while work ran: a timer that should fire every
// few milliseconds notes the longest gap between its turns, up to the stop.
class PauseWatch
{
public:
    PauseWatch();
    void start();
    // The longest gap since start, in seconds.
    double stop();

private:
    void tick();

    QTimer m_ticks;
    std::chrono::steady_clock::time_point m_last;
    double m_longest = 0;
};

// The program's root and its main window, shown at the size of a screen's, started as after
// its first idle pass, with every box answered at once.
class ShownMainWindow
{
public:
    ShownMainWindow();
    ~ShownMainWindow();
    ShownMainWindow(const ShownMainWindow &) = delete;
    ShownMainWindow &operator=(const ShownMainWindow &) = delete;

    // Opens the file in a tab and gives its view the focus; null when it did not open.
    EditorView *open(const std::string &path);
    TVYXQEForm &form() { return *m_form; }

private:
    class AnsweringPresenter;

    std::unique_ptr<AnsweringPresenter> m_presenter;
    std::unique_ptr<prgclass> m_root;
    std::unique_ptr<EditorInstallation> m_editor;
    std::unique_ptr<TVYXQEForm> m_form;
};

} // namespace bench
