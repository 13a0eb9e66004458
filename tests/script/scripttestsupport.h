#pragma once

#include "script/scripthost.h"

#include "foundation/strstorew.h"
#include "platform/processlauncher.h"

#include <gtest/gtest.h>

#include <clocale>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Test helpers of the script engine's suites.
namespace scripttest {

// Runs the work once under the C locale and once under a decimal-comma locale,
// which the engine must ignore; the C locale is restored afterwards.
template <class Work> void underEachLocale(Work work)
{
    for (const char *locale : {"C", "de_DE.UTF-8"}) {
        // A locale that is not installed would leave the C locale in place unnoticed.
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale << " is not installed";
        work(locale);
    }
    std::setlocale(LC_ALL, "C");
}

inline std::u16string text(const StrStoreW &s)
{
    return std::u16string(s.view());
}

// A UTF-16 text as UTF-8 for trace messages (non-ASCII shown as '?').
inline std::string ascii(std::u16string_view text)
{
    std::string out;
    for (const char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// A launcher that starts nothing: it records each request and answers as told.
class FakeLauncher : public ProcessLauncher
{
public:
    struct Call
    {
        std::string how; // "detached" or "run"
        std::string executable;
        std::vector<std::string> arguments;
        std::string folder;
    };

    std::string findExecutable(const std::string &program, int &error) override
    {
        const auto found = executables.find(program);
        error = found != executables.end() ? 0 : missingError;
        return found != executables.end() ? found->second : std::string();
    }
    int startDetached(const std::string &executable, const std::vector<std::string> &arguments,
                      const std::string &folder) override
    {
        calls.push_back({"detached", executable, arguments, folder});
        return startError;
    }
    int run(const std::string &executable, const std::vector<std::string> &arguments) override
    {
        calls.push_back({"run", executable, arguments, {}});
        return exitStatus;
    }

    std::map<std::string, std::string> executables; // name -> path found
    int missingError = 2;                           // ENOENT
    int startError = 0;
    int exitStatus = 0;
    std::vector<Call> calls;
};

// A host with an optional current target, a library that answers from tables,
// and a log kept as "level text flags" lines.
class FakeHost : public ScriptHost
{
public:
    bool isMessageLevelShown(int level) override { return level <= shownLevel; }
    void addMessage(int level, const StrStoreW &line, uint32_t flags) override
    {
        lines.push_back(std::to_string(level) + " " + ascii(line.view()) + " " +
                        std::to_string(flags));
    }
    bool hasCurrentTarget() override { return hasTarget; }
    bool getCurrentTargetDisplayName(StrStoreW &out) override
    {
        return answer(out, displayName);
    }
    bool getCurrentTargetEffectiveAddress(StrStoreW &out) override
    {
        return answer(out, effectiveAddress);
    }
    int32_t getCurrentTargetResultInteger(int32_t id) override
    {
        if (!hasTarget)
            return -1;
        const auto found = resultIntegers.find(id);
        return found != resultIntegers.end() ? found->second : 0;
    }
    bool getCurrentTargetJobString(int32_t id, StrStoreW &out) override
    {
        const auto found = jobStrings.find(id);
        return answer(out, found != jobStrings.end() ? found->second : std::u16string());
    }
    int32_t getScriptCheckAnswer(std::u16string_view text) override
    {
        checkedTexts.emplace_back(text);
        return scriptCheckAnswer;
    }
    void clearCookies() override { ++cookieClears; }
    void getProgramFolder(StrStoreW &out) override
    {
        out.setStringAndStringLength(u"", 0);
        out.append(programFolder);
    }
    ProcessLauncher &processLauncher() override { return launcher; }

    int shownLevel = 3;
    std::vector<std::string> lines;
    bool hasTarget = false;
    std::u16string displayName;
    std::u16string effectiveAddress;
    std::map<int32_t, int32_t> resultIntegers;
    std::map<int32_t, std::u16string> jobStrings;
    int32_t scriptCheckAnswer = 0;
    std::vector<std::u16string> checkedTexts;
    int cookieClears = 0;
    std::u16string programFolder = u"/opt/tessaline";
    FakeLauncher launcher;

private:
    bool answer(StrStoreW &out, std::u16string_view text)
    {
        out.setStringAndStringLength(u"", 0);
        if (!hasTarget)
            return false;
        out.append(text);
        return true;
    }
};

} // namespace scripttest
