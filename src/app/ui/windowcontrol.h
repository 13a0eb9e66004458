#pragma once

#include "app/ui/windowsystemservices.h"
#include "foundation/strstorew.h"

#include <cstdint>
#include <memory>

class QLabel;
class QWidget;

// Scope object of a long operation: saves the screen cursor, a control's text and the
// control's cursor as the flags ask, and restores them when the scope ends, also when
// an exception leaves it. The window system does the work; without windows there is
// nothing to save.
class WindowControl
{
public:
    static constexpr uint32_t kScreenCursor = 1;
    static constexpr uint32_t kControlText = 2;
    static constexpr uint32_t kStatusItem = 4; // passed with an item; no effect of its own
    static constexpr uint32_t kControlCursor = 8;

    WindowControl(uint32_t flags, QWidget *control);
    // The item is kept for the caller, which writes progress into it; never restored.
    WindowControl(uint32_t flags, QWidget *control, QLabel *item);
    WindowControl(const WindowControl &) = delete;
    WindowControl &operator=(const WindowControl &) = delete;
    ~WindowControl();

    // The callers' busy step: the screen cursor becomes the hourglass unless it is one (or the
    // program has no screen cursor).
    void setBusyCursor();

    QWidget *control() const { return m_control; }
    QLabel *item() const { return m_item; }
    // Created on first use; deleted with the scope.
    StrStoreW &extraText();

private:
    QWidget *m_control; // not owned; may be null
    QLabel *m_item;     // not owned; may be null
    StrStoreW *m_extraText = nullptr; // owned
    // What the window system saved; null without one (no windows, nothing to save).
    std::unique_ptr<SavedWindowState> m_saved;
};
