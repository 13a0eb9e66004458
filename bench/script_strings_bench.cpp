// A loop that builds a long text piece by piece, in the script language and in python3,
// in the same run. Prints the best of three times of each and the ratio (goal: the script
// engine is no slower than python3).
//
// Usage: script_strings_bench [pieces]   (default 1000000)
#include "script_bench_support.h"

#include <cstdlib>

int main(int argc, char **argv)
{
    const std::string pieces = argc > 1 ? argv[1] : "1000000";
    const std::string script = "function build() {\n"
                               "    $s = \"\";\n"
                               "    for ($i = 0; $i < " +
                               pieces +
                               "; $i++) { $s += \"item \" + $i + \";\"; }\n"
                               "}\n";
    const std::string setup = "def build():\n"
                              "    s = ''\n"
                              "    for i in range(" +
                              pieces +
                              "):\n"
                              "        s += 'item ' + str(i) + ';'\n"
                              "    return s\n";
    const std::string work = "    s = build()\n";
    InterpreterW interpreter;
    const double ours = scriptbench::timeScript(interpreter, script, u"build");
    const double python3 = scriptbench::timePython(setup, work);
    if (ours < 0 || python3 < 0)
        return 1; // the failed side said why
    std::printf("text built: %u units\n",
                interpreter.getGlobals().findSymbol(u"s", 0)->getText().getLength());
    return scriptbench::report(ours, python3);
}
