#pragma once

#include "foundation/strstorew.h"

#include <functional>

// Runs the queued commands (volatileclass::postCommand) on the user-interface
// thread. A pass stops at "-Quit", "-PAUSE" or a started Batch Wizard run; a pass
// already under way (also one that opened a modal box) is not entered again.
void ProcessQueuedCommands();

// The fresh random choice of the integrated-browser notice: 0 or 1. Tests replace it.
extern std::function<int()> chooseBrowserNotice;

// Unless it is an http or https address, name becomes its absolute, clean path.
void expandLocalPath(StrStoreW &name);
