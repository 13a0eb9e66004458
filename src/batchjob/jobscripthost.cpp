/*
 * Answers script calls on behalf of one batch job. Log calls pass straight to the job, target
 * calls read m_job.hookTarget anew each time, and library calls go through the vyxFn function
 * pointers. Target and library calls first test for a null target or function pointer, and then
 * answer false, -1 or 0, or do nothing.
 */
#include "batchjob/jobscripthost.h"

#include "app/bridge/validatorfunctions.h"
#include "app/settings/programfolders.h"
#include "batchjob/batchwizardjobclass.h"
#include "batchjob/batchwiztargetclass.h"

#include <string>

namespace {

// Global integer of the library's answer about a script text.
constexpr int32_t kScriptCheck = 25012;

} // namespace

bool JobScriptHost::isMessageLevelShown(int level)
{
    return m_job.isMessageLevelShown(level);
}

void JobScriptHost::addMessage(int level, const StrStoreW &text, uint32_t flags)
{
    m_job.addMessage(level, text.getString(), flags);
}

bool JobScriptHost::hasCurrentTarget()
{
    return m_job.hookTarget != nullptr;
}

bool JobScriptHost::getCurrentTargetDisplayName(StrStoreW &out)
{
    // Emptied before the test, so a caller that overlooks the false result reads empty text and
    // not a value left from an earlier call.
    out.setString(u"");
    if (m_job.hookTarget == nullptr)
        return false;
    m_job.hookTarget->getDisplayName(out);
    return true;
}

bool JobScriptHost::getCurrentTargetEffectiveAddress(StrStoreW &out)
{
    out.setString(u"");
    if (m_job.hookTarget == nullptr)
        return false;
    out.assignFrom(m_job.hookTarget->getEffectiveTarget());
    return true;
}

int32_t JobScriptHost::getCurrentTargetResultInteger(int32_t id)
{
    const BatchWizTargetClass *target = m_job.hookTarget;
    // Without a target, a result handle or the library function the answer is -1, which a script
    // can tell from a count of zero.
    if (target == nullptr || target->resultHandle < 0 || vyxFn.VyxGetIntegerEZ == nullptr)
        return -1;
    return vyxFn.VyxGetIntegerEZ(target->resultHandle, id);
}

bool JobScriptHost::getCurrentTargetJobString(int32_t id, StrStoreW &out)
{
    out.setString(u"");
    const BatchWizTargetClass *target = m_job.hookTarget;
    if (target == nullptr || target->jobHandle < 0 || vyxFn.VyxGetStringW == nullptr)
        return false;
    // Strings are asked of the target's jobHandle, while the integers above come from its
    // resultHandle; the two handles are tested separately.
    const char16_t *text = vyxFn.VyxGetStringW(target->jobHandle, id);
    if (text == nullptr)
        return false;
    out.setString(text);
    return true;
}

int32_t JobScriptHost::getScriptCheckAnswer(std::u16string_view text)
{
    int32_t answer = 0;
    if (vyxFn.VyxGetInteger5W == nullptr)
        return 0;
    // A string_view need not end in a zero, but the library reads a C string, so a terminated copy
    // is made and kept until the call returns.
    const std::u16string terminated(text);
    vyxFn.VyxGetInteger5W(kScriptCheck, terminated.c_str(), &answer);
    return answer;
}

void JobScriptHost::clearCookies()
{
    if (vyxFn.VyxSetCookie != nullptr)
        vyxFn.VyxSetCookie(nullptr, u"*");
}

void JobScriptHost::getProgramFolder(StrStoreW &out)
{
    out = programFolderFromExecutable();
}
