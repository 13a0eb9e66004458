// A recursive Fibonacci in the script language and the same program in python3, in the
// same run. Functions have no parameters or locals, so both pass n in a global and keep
// the partial sums in the operands of one expression. Prints the best of three alternated
// rounds of each and the ratio (goal: the script engine is no slower than python3).
//
// Usage: script_fib_bench [n]   (default 25)
#include "script_bench_support.h"

#include <cstdlib>

int main(int argc, char **argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 25;
    const std::string script = "function dec() { $n = $n - 1; 0; }\n"
                               "function inc2() { $n = $n + 2; 0; }\n"
                               "function fib() {\n"
                               "    if ($n < 2) return $n;\n"
                               "    $n = $n - 1;\n"
                               "    return fib() + dec() + fib() + inc2();\n"
                               "}\n"
                               "function run() { $n = " +
                               std::to_string(n) + "; $result = fib(); }\n";
    const std::string setup = "n = 0\n"
                              "def dec():\n"
                              "    global n\n"
                              "    n = n - 1\n"
                              "    return 0\n"
                              "def inc2():\n"
                              "    global n\n"
                              "    n = n + 2\n"
                              "    return 0\n"
                              "def fib():\n"
                              "    global n\n"
                              "    if n < 2:\n"
                              "        return n\n"
                              "    n = n - 1\n"
                              "    return fib() + dec() + fib() + inc2()\n";
    const std::string work = "    n = " + std::to_string(n) + "\n    result = fib()\n";
    InterpreterW interpreter;
    if (!scriptbench::loadScript(interpreter, script))
        return 1;
    const scriptbench::Times times = scriptbench::timeAlternately(interpreter, u"run", setup, work);
    if (times.ours < 0 || times.python3 < 0)
        return 1; // the failed side said why
    std::printf("fib(%d) = %d\n", n,
                interpreter.getGlobals().findSymbol(u"result", 0)->integerForm());
    return scriptbench::report(times.ours, times.python3);
}
