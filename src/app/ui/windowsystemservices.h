#pragma once

#include "app/services/serviceregistration.h"

#include <QString>

#include <cstdint>
#include <memory>

class QWidget;
struct ScreenGeometry;

// What a WindowControl scope saved of the screen cursor and its control; puts it back when
// deleted.
class SavedWindowState
{
public:
    virtual ~SavedWindowState() = default;
    // The screen cursor becomes the hourglass unless it is one.
    virtual void setBusyCursor() = 0;
};

// What the core asks of the window system: the primary screen, the editor's default font, the
// active window and the cursor and caption of a long operation. The window part registers
// the Qt answers; a run without windows (the batch command) has none, so the core never loads
// the graphical libraries for them.
class WindowSystemServices
{
public:
    virtual ~WindowSystemServices() = default;
    // The primary screen; all zero when there is none.
    virtual ScreenGeometry primaryScreen() = 0;
    // The family the editor uses when the settings name none; empty: no font is known.
    virtual QString editorFontFamily() = 0;
    // The window that has the keyboard focus; null when none has.
    virtual QWidget *activeWindow() = 0;
    // The widget behind an owner handle the validator library passes back: a widget's
    // address, or a window id; null for a handle that is neither.
    virtual QWidget *widgetOfHandle(intptr_t handle) = 0;
    // Saves what the WindowControl flags name (screen cursor, control text, control cursor).
    virtual std::unique_ptr<SavedWindowState> saveWindowState(uint32_t flags, QWidget *control) = 0;
};

inline WindowSystemServices *windowSystemServices()
{
    return ServiceRegistration<WindowSystemServices>::get();
}
