// The script engine as a batch run uses it: `tessaline -b PAGE --functions FILE` with the work
// in onFunctionsLoad (so under the run's stop word, time limit and memory limit), against
// /usr/bin/python3 running the same work, both started as processes in alternating rounds.
// Each side's time is its best run with the work less its best run without it (the start, the
// library, the run's phases; python3's start). Prints a ratio for each workload and, last,
// the largest of them (goal: at most 1.00).
//
// Usage: script_run_bench [rounds]   (default 5)
#include "benchprocess.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
    // Functions have no parameters or locals: n is a global, the partial sums are operands.
    return "function dec() { $n = $n - 1; 0; }\n"
           "function inc2() { $n = $n + 2; 0; }\n"
           "function fib() {\n"
           "    if ($n < 2) return $n;\n"
           "    $n = $n - 1;\n"
           "    return fib() + dec() + fib() + inc2();\n"
           "}\n"
           "function onFunctionsLoad() { $n = " +
           std::to_string(n) + "; $result = fib(); }\n";
}

std::string fibPython(int n)
{
    return "n = 0\n"
           "def dec():\n    global n\n    n = n - 1\n    return 0\n"
           "def inc2():\n    global n\n    n = n + 2\n    return 0\n"
           "def fib():\n    global n\n    if n < 2:\n        return n\n    n = n - 1\n"
           "    return fib() + dec() + fib() + inc2()\n"
           "n = " +
           std::to_string(n) + "\nresult = fib()\n";
}

std::string additionsScript(long count)
{
    return "function onFunctionsLoad() {\n    $sum = 0;\n    for ($i = 0; $i < " +
           std::to_string(count) + "; $i++) { $sum = $sum + $i % 10; }\n}\n";
}

std::string additionsPython(long count)
{
    // In a function, where python3 is at its fastest.
    return "def work():\n    total = 0\n    for i in range(" + std::to_string(count) +
           "):\n        total = total + i % 10\n    return total\nwork()\n";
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
    std::ofstream(page) << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                           "<title>t</title></head><body><p>fine</p></body></html>\n";
    const std::string program = programFolder() + "/tessaline";
    auto ours = [&](const std::string &script) {
        const std::string functions = folder + "/work.tvs";
        std::ofstream(functions) << script;
        return bench::timed({program, "--headless", "-b", page, "--no-settings", "--report",
                             folder + "/report.html", "--workers", "1", "--functions",
                             functions});
    };
    auto python = [&](const std::string &source) {
        const std::string file = folder + "/work.py";
        std::ofstream(file) << source;
        return bench::timed({"/usr/bin/python3", file});
    };
    const std::vector<Workload> workloads = {
        {"fib(27)", fibScript(27), fibPython(27)},
        {"5 M additions", additionsScript(5000000), additionsPython(5000000)},
        {"30 M additions", additionsScript(30000000), additionsPython(30000000)},
    };
    const std::string emptyScript = "function onFunctionsLoad() { $sum = 0; }\n";
    const std::string emptyPython = "total = 0\n";
    double worst = 0;
    for (const Workload &workload : workloads) {
        std::vector<double> oursWork, oursEmpty, pythonWork, pythonEmpty;
        for (int round = 0; round < rounds; ++round) {
            oursWork.push_back(ours(workload.script));
            pythonWork.push_back(python(workload.python));
            oursEmpty.push_back(ours(emptyScript));
            pythonEmpty.push_back(python(emptyPython));
        }
        for (const std::vector<double> *times : {&oursWork, &oursEmpty, &pythonWork, &pythonEmpty})
            if (std::find_if(times->begin(), times->end(), [](double t) { return t < 0; }) !=
                times->end()) {
                std::fprintf(stderr, "a run failed; see %s\n", folder.c_str());
                return 1;
            }
        const double script = best(oursWork) - best(oursEmpty);
        const double peer = best(pythonWork) - best(pythonEmpty);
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
