#pragma once

#include <cstdint>
#include <string_view>

class ProcessLauncher;
class StrStoreW;

// What the interpreter and its built-ins ask of the program that runs scripts
// (the batch job). The script library defines it; the host implements it. Every
// call comes from the thread that runs the interpreter, under the host's
// interpreter lock. An interpreter without a host behaves as a host with no
// current target whose library answers nothing.
class ScriptHost
{
public:
    virtual ~ScriptHost() = default;

    // Whether log lines of this level (1 always, 2 and 3 verbose) are shown.
    virtual bool isMessageLevelShown(int level) = 0;
    // Adds a line to the host's progress log (the job's message flags).
    virtual void addMessage(int level, const StrStoreW &text, uint32_t flags) = 0;

    // The current target is the one whose hook is running; there is none outside
    // the per-target hooks. Each getter below gives false (out emptied) without one.
    virtual bool hasCurrentTarget() = 0;
    // Its display name: its document's title ("[Untitled]" when that is empty)
    // when the document is held in memory, otherwise the target text.
    virtual bool getCurrentTargetDisplayName(StrStoreW &out) = 0;
    // Its effective address: the final address after redirections when the
    // download recorded one, otherwise the target text.
    virtual bool getCurrentTargetEffectiveAddress(StrStoreW &out) = 0;
    // An integer of its last validation result by the validator library's result
    // id (6000 errors, 6001 warnings, 6007 messages, 6008 comments), as the
    // library answers it; -1 without a current target.
    virtual int32_t getCurrentTargetResultInteger(int32_t id) = 0;
    // A string of the library job that validated it by job id (8000: the
    // document name the job gave the library).
    virtual bool getCurrentTargetJobString(int32_t id, StrStoreW &out) = 0;

    // The validator library's answer about a script text (global integer 25012).
    virtual int32_t getScriptCheckAnswer(std::u16string_view text) = 0;
    // Empties the validator library's cookie store for the following downloads.
    virtual void clearCookies() = 0;
    // The folder of the program file, without a trailing '/'.
    virtual void getProgramFolder(StrStoreW &out) = 0;
    // Starts programs and opens files for the built-ins. The default is the
    // system's launcher (systemProcessLauncher()); tests hand in a fake.
    virtual ProcessLauncher &processLauncher();
};
