#pragma once

#include <cstdint>

class StrStoreW;

// What the interpreter and its built-ins ask of the program that runs scripts
// (the batch job). The script library defines it; the host implements it.
class ScriptHost
{
public:
    virtual ~ScriptHost() = default;

    // Whether log lines of this level (1 always, 2 and 3 verbose) are shown.
    virtual bool isMessageLevelShown(int level) = 0;
    // Adds a line to the host's progress log.
    virtual void addMessage(int level, const StrStoreW &text, uint32_t flags) = 0;
};
