#pragma once

// Shared by the script engine benchmarks: loads a functions file into an
// interpreter and times one function, and times the same work in python3.
#include "script/interpreterw.h"

#include "platform/utf.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace scriptbench {

using Clock = std::chrono::steady_clock;

// A file of this process under the temp folder, removed at scope end.
class TempFile
{
public:
    TempFile(const std::string &suffix, const std::string &text)
        : m_path(std::filesystem::temp_directory_path() /
                 ("script_bench_" + std::to_string(getpid()) + suffix))
    {
        std::ofstream(m_path, std::ios::binary) << text;
    }
    ~TempFile() { std::filesystem::remove(m_path); }
    std::string path() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

// Each side is timed this many times and its best time kept, so that other work
// on the machine disturbs the comparison less.
constexpr int kRuns = 3;

// Loads the script as the interpreter's functions file; false (said why) after a load error.
inline bool loadScript(InterpreterW &interpreter, const std::string &script)
{
    const TempFile file(".tvs", script);
    ErrorStoreW errors;
    if (interpreter.loadFunctionsFiles(errors, StrStoreW(utf8ToUtf16(file.path())), 0) == 0)
        return true;
    std::fprintf(stderr, "script load error: %s\n", utf16ToUtf8(errors.getText().view()).c_str());
    return false;
}

// What a batch run gives each hook call: a stop word it watches, 60 s and, by default, 256 MB
// (a benchmark whose values need more sets what --hook-memory-limit would give it).
constexpr auto kRunTimeLimit = std::chrono::seconds(60);
inline size_t memoryLimit = size_t(256) << 20;

// Sets the interpreter up as a batch run does, with the run's limits.
inline void limitAsInARun(InterpreterW &interpreter)
{
    static std::atomic<uint32_t> runFlags{0};
    interpreter.setStopRequest(&runFlags, 0x1);
    interpreter.setDeadline(Clock::now() + kRunTimeLimit);
    interpreter.setMemoryLimit(memoryLimit);
}

// The seconds one run of the loaded named function takes, under the limits of a batch run;
// -1 after a script error.
inline double runScriptOnce(InterpreterW &interpreter, const char16_t *function)
{
    ErrorStoreW errors;
    VariableStore result;
    limitAsInARun(interpreter);
    const auto start = Clock::now();
    interpreter.runUserFunction(result, errors, StrStoreW(function), -1, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!errors.hasError())
        return seconds;
    std::fprintf(stderr, "script error: %s\n", utf16ToUtf8(errors.getText().view()).c_str());
    return -1.0;
}

// The best seconds the named function of the script takes; -1 after a script error.
inline double timeScript(InterpreterW &interpreter, const std::string &script,
                         const char16_t *function)
{
    if (!loadScript(interpreter, script))
        return -1.0;
    double best = -1.0;
    for (int run = 0; run < kRuns; ++run) {
        const double seconds = runScriptOnce(interpreter, function);
        if (seconds < 0)
            return -1.0;
        best = best < 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

// The peer is the system's own python3, whatever else PATH offers.
constexpr const char *kPython = "/usr/bin/python3";

// Seconds python3 reports for the program, which prints its own elapsed time
// as its last output; -1 when it does not run.
inline double runPython(const std::string &program)
{
    const TempFile file(".py", program);
    FILE *pipe = popen((std::string(kPython) + " " + file.path()).c_str(), "r");
    if (pipe == nullptr)
        return -1.0;
    double seconds = -1.0;
    if (std::fscanf(pipe, "%lf", &seconds) != 1)
        seconds = -1.0;
    pclose(pipe);
    if (seconds < 0)
        std::fprintf(stderr, "python3 did not run\n");
    return seconds;
}

// The best seconds python3 reports for the program, whose lines `work` (indented by
// four blanks) do the timed work; -1 when it does not run.
inline double timePython(const std::string &setup, const std::string &work, int runs = kRuns)
{
    const std::string program = "import time\n" + setup + "best = None\nfor run in range(" +
                                std::to_string(runs) + "):\n    start = time.perf_counter()\n" +
                                work +
                                "    elapsed = time.perf_counter() - start\n"
                                "    best = elapsed if best is None else min(best, elapsed)\n"
                                "print(best)\n";
    return runPython(program);
}

// The best times of both sides over rounds that alternate them (one script run, then
// one python3 run), so that a change in the machine's load weighs on both alike.
struct Times
{
    double ours = -1.0;
    double python3 = -1.0;
};
inline Times timeAlternately(InterpreterW &interpreter, const char16_t *function,
                             const std::string &setup, const std::string &work,
                             int rounds = kRuns)
{
    Times best;
    for (int round = 0; round < rounds; ++round) {
        const double ours = runScriptOnce(interpreter, function);
        const double python3 = timePython(setup, work, 1);
        if (ours < 0 || python3 < 0)
            return {};
        best.ours = best.ours < 0 ? ours : std::min(best.ours, ours);
        best.python3 = best.python3 < 0 ? python3 : std::min(best.python3, python3);
    }
    return best;
}

// Prints both times and their ratio, the benchmark's last line; the exit status.
inline int report(double ours, double python3)
{
    std::printf("script engine: %.3f s\npython3: %.3f s\n", ours, python3);
    std::printf("ratio (script engine / python3): %.2f (time; goal <= 1.00)\n", ours / python3);
    return 0;
}

} // namespace scriptbench
