#pragma once

#include "foundation/strstorew.h"

#include <functional>
#include <string>
#include <string_view>

// Runs the queued commands (volatileclass::postCommand) on the user-interface
// thread. A pass stops at "-Quit", "-PAUSE" or a started Batch Wizard run; a pass
// already under way (also one that opened a modal box) is not entered again.
void ProcessQueuedCommands();

// The fresh random choice of the integrated-browser notice: 0 or 1. Tests replace it.
extern std::function<int()> chooseBrowserNotice;

// Which arguments of a command text name files, by its first argument: a list of files,
// the files after "-o" or "-v", the options file after "-veofile...", the list file and the
// file options of a "-b..." command, or none (the arguments of other command words are not
// files).
enum class CommandFiles { AllTokens, AfterWord, FirstArgument, BatchCommand, None };
CommandFiles commandFileArguments(const StrStoreW &word);

// Unless it is an http or https address, name becomes its absolute, clean path.
void expandLocalPath(StrStoreW &name);
// The same for each file of a list separated by ";".
std::u16string absoluteFileList(std::u16string_view files);
