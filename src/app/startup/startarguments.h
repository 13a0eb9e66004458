#pragma once

#include "app/services/batchwizardservices.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a start's arguments hold besides file names: the switches the start takes for itself and
// the options of a "-b" command the Batch Wizard window takes.

// What a "-b" command gives after its word, in any order: the list file, folder or address
// (the first argument that is no option) and the options the Batch Wizard window takes.
struct BatchCommand
{
    struct Option
    {
        std::u16string name;  // with its "--"
        std::u16string value; // a file, or files separated by ";"
        size_t valueIndex = 0; // in the arguments; 0: the option takes none, or none was given
    };
    std::u16string path;
    size_t pathIndex = 0; // in the arguments; 0: none given
    std::vector<Option> options;
};
// Reads the arguments from index first on; an option of the window is followed by its value.
BatchCommand parseBatchCommand(const std::vector<std::u16string> &arguments, size_t first);
// The option of a "-b" command ("--report" ...) the Batch Wizard window takes: the open list's
// own report file, stylesheet, footer and functions files, and --allow-modify, which the window
// does not need (no list option). Null for the options only a run without a window takes.
struct WindowBatchOption
{
    const char16_t *name;
    std::optional<BatchWizardServices::ListOption> listOption; // none: a switch, no value
};
const WindowBatchOption *windowBatchOption(std::u16string_view name);

// The switches a start takes for itself before its command: "-quietstart" and "-minimize"
// anywhere (whole arguments, any case), and the leading options "-inifile" and "-msgwindow"
// with a value (the rest of the argument, or else the next one).
struct StartSwitches
{
    bool quietStart = false;
    bool minimize = false;
    std::optional<std::u16string> optionsFile;
    std::optional<std::u16string> messageWindowCaption;
};
// Takes them off the arguments.
StartSwitches takeStartSwitches(std::vector<std::u16string> &arguments);
