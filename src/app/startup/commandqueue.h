#pragma once

#include "foundation/strstorew.h"

#include <functional>

// Runs the queued commands (volatileclass::postCommand) on the user-interface
// thread. A pass stops at "-Quit", "-PAUSE" or a started Batch Wizard run; a pass
// already under way (also one that opened a modal box) is not entered again.
void ProcessQueuedCommands();

// The fresh random choice of the integrated-browser notice: 0 or 1. Tests replace it.
extern std::function<int()> chooseBrowserNotice;

// Which tokens of a command text name files, by its first token: a list of files,
// the files after "-o" or "-v", the list file after "-b..." or the options file after
// "-veofile...", or none (the arguments of other command words are not files).
enum class CommandFiles { AllTokens, AfterWord, FirstArgument, None };
CommandFiles commandFileArguments(const StrStoreW &word);

// Unless it is an http or https address, name becomes its absolute, clean path.
void expandLocalPath(StrStoreW &name);
