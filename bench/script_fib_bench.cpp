// A recursive Fibonacci in the script language and the same program in python3, in the
// same run. Functions have no parameters or locals, so both pass n in a global and keep
// the partial sums in the operands of one expression. Prints the best of three alternated
// rounds of each and the ratio (goal: the script engine is no slower than python3).
//
// Usage: script_fib_bench [n]   (default 25)
#include "script_bench_support.h"
#include "script_fib_program.h"

#include <cstdlib>

int main(int argc, char **argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 25;
    const std::string script = scriptbench::fibFunctions() + "function run() { $n = " +
                               std::to_string(n) + "; $result = fib(); }\n";
    const std::string setup = scriptbench::fibPython();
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
