// Loading a large functions file: one function of a million statements (assignments,
// sums, index steps, calls and conditions), read and tokenized by the script engine,
// against python3 compiling the same program text, in alternated rounds of the same
// run. Prints the best time of each side, the memory the loaded program holds, and the
// ratio (goal: the script engine is no slower than python3).
//
// Usage: script_load_bench [statements]   (default 1000000)
#include "script_bench_support.h"

#include <sys/resource.h>

#include <cstdlib>

namespace {

// The resident memory of this process now, in kilobytes (0 when unknown).
long residentKilobytes()
{
    std::FILE *status = std::fopen("/proc/self/statm", "r");
    if (status == nullptr)
        return 0;
    long pages = 0;
    long resident = 0;
    const bool read = std::fscanf(status, "%ld %ld", &pages, &resident) == 2;
    std::fclose(status);
    return read ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

} // namespace

int main(int argc, char **argv)
{
    const long statements = argc > 1 ? std::atol(argv[1]) : 1000000;
    // Five kinds of statement, in turn.
    std::string script = "function big() {\n";
    std::string python = "def big():\n";
    for (long line = 0; line < statements; ++line) {
        const std::string n = std::to_string(line % 1000);
        switch (line % 5) {
        case 0:
            script += "    $v = $v + " + n + ";\n";
            python += "    v = v + " + n + "\n";
            break;
        case 1:
            script += "    $a[" + n + "] = \"text " + n + "\";\n";
            python += "    a[" + n + "] = 'text " + n + "'\n";
            break;
        case 2:
            script += "    $s = $s + $a[" + n + "].trim();\n";
            python += "    s = s + a[" + n + "].strip()\n";
            break;
        case 3:
            script += "    if ($v > " + n + ") $w = $w - 1;\n";
            python += "    if v > " + n + ": w = w - 1\n";
            break;
        default:
            script += "    $n = count();\n";
            python += "    n = count()\n";
            break;
        }
    }
    script += "}\n";
    const scriptbench::TempFile file(".tvs", script);
    const StrStoreW path(utf8ToUtf16(file.path()));
    const scriptbench::TempFile pythonFile("_source.py", python);

    double ours = -1.0;
    double python3 = -1.0;
    long heldKilobytes = 0;
    for (int round = 0; round < scriptbench::kRuns; ++round) {
        long before = 0;
        double seconds = 0;
        {
            InterpreterW interpreter;
            before = residentKilobytes();
            ErrorStoreW errors;
            const auto start = scriptbench::Clock::now();
            const uint8_t failed = interpreter.loadFunctionsFiles(errors, path, 0);
            seconds = std::chrono::duration<double>(scriptbench::Clock::now() - start).count();
            if (failed != 0 || errors.hasError()) {
                std::fprintf(stderr, "script load error: %s\n",
                             utf16ToUtf8(errors.getText().view()).c_str());
                return 1;
            }
            heldKilobytes = std::max(heldKilobytes, residentKilobytes() - before);
        }
        ours = ours < 0 ? seconds : std::min(ours, seconds);
        const double theirs = scriptbench::timePython(
            "text = open('" + pythonFile.path() + "', encoding='utf-8').read()\n",
            "    compile(text, 'big', 'exec')\n", 1);
        if (theirs < 0)
            return 1; // said why
        python3 = python3 < 0 ? theirs : std::min(python3, theirs);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld statements, %zu bytes of text\n", statements, script.size());
    std::printf("loaded program holds %.1f MB; peak of this process %.1f MB\n",
                heldKilobytes / 1024.0, usage.ru_maxrss / 1024.0);
    return scriptbench::report(ours, python3);
}
