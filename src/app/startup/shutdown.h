#pragma once

#include <functional>

// Whether the program may close: runs the shutdown sequence with the dynamic-help timer
// stopped, and starts the timer again when the exit is refused.
bool CanExitProgram();
// Asks every party that may refuse the exit (a busy Batch Wizard, an update download, the
// validator library, unsaved target lists and documents), waits for the library's link
// checks, and saves positions, lists, scratch pads and all settings. False when the exit was
// refused or must wait; after the questions nothing refuses any more.
bool RunShutdownSequence();

// Waits while the library's link-check threads run, a pass at a time (pause: one pass; by
// default 200 ms of event processing). After 25 passes and again after 300 the user may
// force the shutdown. Returns the passes waited.
int WaitForLinkChecks(const std::function<void()> &pause = {});

// SIGTERM and SIGINT queue "-Quit", so that a session that ends still saves the settings.
// Once per program; the program's event loop delivers them.
void installQuitSignals();
