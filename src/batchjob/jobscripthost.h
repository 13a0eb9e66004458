#pragma once

#include "script/scripthost.h"

class BatchWizardJobClass;

// What the script built-ins reach of a batch job: its log, the target of the running hook
// with its result counts and document name, the validator library's cookies and script
// check, and the program's folder. Called on the thread that runs the hook, under the job's
// interpreterLock.
class JobScriptHost : public ScriptHost
{
public:
    explicit JobScriptHost(BatchWizardJobClass &job) : m_job(job) {}

    bool isMessageLevelShown(int level) override;
    void addMessage(int level, const StrStoreW &text, uint32_t flags) override;
    bool hasCurrentTarget() override;
    bool getCurrentTargetDisplayName(StrStoreW &out) override;
    bool getCurrentTargetEffectiveAddress(StrStoreW &out) override;
    int32_t getCurrentTargetResultInteger(int32_t id) override;
    bool getCurrentTargetJobString(int32_t id, StrStoreW &out) override;
    int32_t getScriptCheckAnswer(std::u16string_view text) override;
    void clearCookies() override;
    void getProgramFolder(StrStoreW &out) override;

private:
    BatchWizardJobClass &m_job;
};
