// A counting loop with integer arithmetic, a comparison and a branch in its body, in the
// script language and in python3, in the same run. Prints the best of three alternated
// rounds of each side and the ratio (goal: the script engine is no slower than python3).
//
// Usage: script_loop_bench [rounds]   (default 3000000)
#include "script_bench_support.h"

#include <cstdlib>

int main(int argc, char **argv)
{
    const std::string rounds = argc > 1 ? argv[1] : "3000000";
    const std::string script = "function loop() {\n"
                               "    $sum = 0; $odd = 0;\n"
                               "    for ($i = 0; $i < " +
                               rounds +
                               "; $i++) {\n"
                               "        $sum = $sum + $i % 7;\n"
                               "        if (($i % 2) == 1) $odd++;\n"
                               "    }\n"
                               "}\n";
    const std::string setup = "def loop():\n"
                              "    total = 0\n"
                              "    odd = 0\n"
                              "    for i in range(" +
                              rounds +
                              "):\n"
                              "        total = total + i % 7\n"
                              "        if i % 2 == 1:\n"
                              "            odd += 1\n"
                              "    return total, odd\n";
    InterpreterW interpreter;
    if (!scriptbench::loadScript(interpreter, script))
        return 1;
    const scriptbench::Times times =
        scriptbench::timeAlternately(interpreter, u"loop", setup, "    loop()\n");
    if (times.ours < 0 || times.python3 < 0)
        return 1; // the failed side said why
    std::printf("sum %d, odd %d\n", interpreter.getGlobals().findSymbol(u"sum", 0)->getInt(),
                interpreter.getGlobals().findSymbol(u"odd", 0)->getInt());
    return scriptbench::report(times.ours, times.python3);
}
