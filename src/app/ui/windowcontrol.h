#pragma once

#include "foundation/strstorew.h"

#include <Qt>

#include <cstdint>

class QLabel;
class QWidget;

// Scope object of a long operation: saves the screen cursor, a control's text and the
// control's cursor as the flags ask, and restores them when the scope ends, also when
// an exception leaves it.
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
    static bool hasScreenCursor();
    static Qt::CursorShape currentScreenCursor();

    QWidget *m_control; // not owned; may be null
    QLabel *m_item;     // not owned; may be null
    uint32_t m_flags;
    StrStoreW *m_savedText = nullptr; // owned; the control's text with kControlText
    StrStoreW *m_extraText = nullptr; // owned
    Qt::CursorShape m_savedScreenCursor = Qt::ArrowCursor;
    Qt::CursorShape m_currentScreenCursor = Qt::ArrowCursor;
    Qt::CursorShape m_savedControlCursor = Qt::ArrowCursor;
    bool m_hadScreenCursor = false;  // an override cursor was set at construction
    bool m_hadControlCursor = false; // the control had a cursor of its own
    int m_pushedScreenCursors = 0;   // override cursors this scope pushed
};
