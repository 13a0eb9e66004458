// The script engine as a batch run uses it: `tessaline -b LIST --functions FILE` with the work
// in onFunctionsLoad (so under the run's stop word, time limit and memory limit), against
// /usr/bin/python3 running the same work, both started as processes in alternating rounds.
// Each side times its own work (the hook with the clock built-ins, python3 with
// time.perf_counter) and says it in its output, so that the start of either process is not
// measured; the best of the rounds counts. Prints a ratio for each workload and, last, the
// largest of them (goal: at most 1.00).
//
// Usage: script_run_bench [rounds]   (default 5)
#include "benchprocess.h"
#include "script_fib_program.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string programFolder()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

struct Workload
{
    const char *name;
    std::string script; // statements of onFunctionsLoad, and functions beside it
    std::string python; // the program
};

std::string fibScript(int n)
{
    return scriptbench::fibFunctions() + "function work() { $n = " + std::to_string(n) +
           "; $result = fib(); }\n";
}

std::string fibPython(int n)
{
    return scriptbench::fibPython() + "def work():\n    global n\n    n = " + std::to_string(n) +
           "\n    return fib()\n";
}

std::string additionsScript(long count)
{
    return "function work() {\n    $sum = 0;\n    for ($i = 0; $i < " +
           std::to_string(count) + "; $i++) { $sum = $sum + $i % 10; }\n}\n";
}

std::string additionsPython(long count)
{
    // In a function, where python3 is at its fastest.
    return "def work():\n    total = 0\n    for i in range(" + std::to_string(count) +
           "):\n        total = total + i % 10\n    return total\n";
}

// The clock of the hooks in milliseconds of the day, and the hook that times work() with it.
const char *const kTimedHook =
    "function clock() {\n"
    "    $clockH = getValueInt(103); $clockM = getValueInt(104);\n"
    "    $clockS = getValueInt(105); $clockMs = getValueInt(106);\n"
    "    return $clockMs + 1000 * ($clockS + 60 * ($clockM + 60 * $clockH));\n"
    "}\n"
    "function onFunctionsLoad() {\n"
    "    $start = clock(); work(); $end = clock();\n"
    "    ProgressMessage(\"elapsed ms \" + ($end - $start));\n"
    "}\n";
const char *const kTimedPython =
    "import time\nstart = time.perf_counter()\nwork()\n"
    "print('elapsed ms', (time.perf_counter() - start) * 1000)\n";

// Runs the program with its output into the file; the seconds after the last "elapsed ms"
// in it, -1 when it failed or said none.
double selfTimed(std::vector<std::string> words, const std::string &output)
{
    words.insert(words.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" > '" + output + "' 2>&1"});
    const pid_t child = bench::spawn(words);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    std::ifstream in(output);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.rfind("elapsed ms ");
    if (at == std::string::npos)
        return -1;
    const double ms = std::atof(text.c_str() + at + 11);
    return ms >= 0 ? ms / 1000 : -1; // a clock that passed midnight
}

double best(const std::vector<double> &times)
{
    return *std::min_element(times.begin(), times.end());
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    if (rounds <= 0) {
        std::fprintf(stderr, "usage: script_run_bench [rounds]\n");
        return 64;
    }
    char pattern[] = "/tmp/script-run-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const std::string folder = pattern;
    const std::string page = folder + "/page.html";
    const std::string list = folder + "/page.lst";
    std::ofstream(list) << "File: " << page << "\n";
    std::ofstream(page) << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                           "<title>t</title></head><body><p>fine</p></body></html>\n";
    const std::string program = programFolder() + "/tessaline";
    auto ours = [&](const std::string &script) {
        const std::string functions = folder + "/work.tvs";
        std::ofstream(functions) << script << kTimedHook;
        return selfTimed({program, "--headless", "-b", list, "--no-settings", "--report",
                          folder + "/report.html", "--workers", "1", "--functions", functions},
                         folder + "/ours.out");
    };
    auto python = [&](const std::string &source) {
        const std::string file = folder + "/work.py";
        std::ofstream(file) << source << kTimedPython;
        return selfTimed({"/usr/bin/python3", file}, folder + "/python.out");
    };
    const std::vector<Workload> workloads = {
        {"fib(27)", fibScript(27), fibPython(27)},
        {"5 M additions", additionsScript(5000000), additionsPython(5000000)},
        {"30 M additions", additionsScript(30000000), additionsPython(30000000)},
    };
    double worst = 0;
    for (const Workload &workload : workloads) {
        std::vector<double> oursTimes, pythonTimes;
        for (int round = 0; round < rounds; ++round) {
            oursTimes.push_back(ours(workload.script));
            pythonTimes.push_back(python(workload.python));
            if (oursTimes.back() < 0 || pythonTimes.back() < 0) {
                std::fprintf(stderr, "a run failed; see %s\n", folder.c_str());
                return 1;
            }
        }
        const double script = best(oursTimes);
        const double peer = best(pythonTimes);
        const double ratio = script / peer;
        worst = std::max(worst, ratio);
        std::printf("%s: script engine in a batch run %.3f s, python3 %.3f s, ratio %.2f\n",
                    workload.name, script, peer, ratio);
    }
    std::filesystem::remove_all(folder);
    std::printf("ratio (script engine in a batch run / python3): %.2f (time, largest of the "
                "workloads; goal <= 1.00)\n",
                worst);
    return 0;
}
