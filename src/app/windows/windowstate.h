#pragma once

#include <cstdint>

class QObject;
class QWidget;

// BringFormToFront flags.
constexpr uint32_t kFrontDefaults = 0x1; // shorthand for the usual set
constexpr uint32_t kFrontShow = 0x2;
constexpr uint32_t kFrontFocus = 0x4;
constexpr uint32_t kFrontForeground = 0x8;
constexpr uint32_t kFrontActivate = 0x10;
constexpr uint32_t kFrontUnminimize = 0x20;
constexpr uint32_t kFrontRestoreApplication = 0x40;
constexpr uint32_t kFrontKeepRestore = 0x80; // with kFrontDefaults: no application restore

// Restores, shows, raises, focuses and activates a window as the flags ask. A null
// window does nothing.
void BringFormToFront(QWidget *form, uint32_t flags);

// SetFormWindowState states.
constexpr int kFormRestore = 0;
constexpr int kFormMinimize = 1;
constexpr int kFormMaximize = 2;
// Minimises, maximises or restores a window (a normal window is left alone by a restore);
// other states are ignored. 0, -1 for a null window; nothing happens and 0 is returned
// without the program state or while the program shuts down.
int SetFormWindowState(QWidget *form, int state);
// Keeps a window above the others, or stops doing so, without activating, moving or
// sizing it; with show it is shown too. Always true.
bool SetWindowTopmost(QWidget *window, bool topmost, bool show);
// Shows a window without activating it.
void ShowFormNoActivate(QWidget *form);

// Focuses the control when it can take the focus: it exists, is visible and enabled, and
// the application is not closing.
void SafeSetFocus(QWidget *control);
// The same, but never while the program starts up or shuts down.
void SafeFocusControl(QWidget *control);
// Makes the control the focus of its window (which must be form) under the conditions of
// SafeFocusControl, even while that window is not active; 1 when done, else 0.
int SafeSetActiveControl(QWidget *form, QWidget *control);
// The focused widget lies inside the control (or is it); false for a null control.
bool ContainsFocus(const QWidget *control);

// GetCommandOwnerWindow flag: the command has an owner window.
constexpr uint32_t kOwnerWindowWanted = 0x1;
// The window that owns a command: null without the flag; the Batch Wizard window for its
// About item; otherwise the main window (null while there is none).
QWidget *GetCommandOwnerWindow(const QObject *sender, uint32_t flags);
