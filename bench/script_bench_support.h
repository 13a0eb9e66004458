#pragma once

// Shared by the script engine benchmarks: loads a functions file into an
// interpreter and times one function, and times the same work in python3.
#include "script/interpreterw.h"

#include "platform/utf.h"

#include <algorithm>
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

// The best seconds the named function of the script takes; -1 after a script error.
inline double timeScript(InterpreterW &interpreter, const std::string &script,
                         const char16_t *function)
{
    const TempFile file(".tvs", script);
    ErrorStoreW errors;
    if (interpreter.loadFunctionsFiles(errors, StrStoreW(utf8ToUtf16(file.path())), 0) != 0)
        return -1.0;
    double best = -1.0;
    for (int run = 0; run < kRuns; ++run) {
        VariableStore result;
        const auto start = Clock::now();
        interpreter.runUserFunction(result, errors, StrStoreW(function), -1, 0);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (errors.hasError()) {
            std::fprintf(stderr, "script error: %s\n",
                         utf16ToUtf8(errors.getText().view()).c_str());
            return -1.0;
        }
        best = best < 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

// Seconds python3 reports for the program, which prints its own elapsed time
// as its last output; -1 when it does not run.
inline double runPython(const std::string &program)
{
    const TempFile file(".py", program);
    FILE *pipe = popen(("python3 " + file.path()).c_str(), "r");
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
inline double timePython(const std::string &setup, const std::string &work)
{
    const std::string program = "import time\n" + setup + "best = None\nfor run in range(" +
                                std::to_string(kRuns) + "):\n    start = time.perf_counter()\n" +
                                work +
                                "    elapsed = time.perf_counter() - start\n"
                                "    best = elapsed if best is None else min(best, elapsed)\n"
                                "print(best)\n";
    return runPython(program);
}

// Prints both times and their ratio, the benchmark's last line; the exit status.
inline int report(double ours, double python3)
{
    std::printf("script engine: %.3f s\npython3: %.3f s\n", ours, python3);
    std::printf("ratio (script engine / python3): %.2f (time; goal <= 1.00)\n", ours / python3);
    return 0;
}

} // namespace scriptbench
