#pragma once

#include <span>

// A hint given to a command when the start-up finishes, by the command's object name.
struct CommandHint
{
    const char *objectName;
    const char16_t *hint;
};

// The hints of the Tags menu's items, one sentence on the element each, and the fixed hints of
// the validate and inserter commands. Commands that do not exist yet are skipped.
std::span<const CommandHint> startupCommandHints();
