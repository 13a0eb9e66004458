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

// After a shutdown sequence that went to its end, whether nothing left alive would reach
// beyond the process as it is taken apart (no transfer, browser engine, Batch Wizard,
// printer or link check; nothing of the program's on the clipboard; no session manager), and
// the build is not one whose sanitizers check the teardown.
bool MayEndWithoutTeardown();
// Ends the process at once: the open documents go (with their temporary copies), output is
// flushed, open settings batches are written and temporary-folder claims let go; the windows,
// the application object and the static objects are not taken apart.
[[noreturn]] void EndWithoutTeardown(int status);

// Waits while the library's link-check threads run, a pass at a time (pause: one pass; by
// default 200 ms of event processing). After 25 passes and again after 300 the user may
// force the shutdown. Returns the passes waited.
int WaitForLinkChecks(const std::function<void()> &pause = {});

// SIGTERM and SIGINT quit as "-Quit" does, so that a session that ends still saves the
// settings, whatever box or dialog is open. Once per program; the program's event loop
// delivers them. A second signal ends the process at once (status 128 + the signal's number).
void installQuitSignals();
