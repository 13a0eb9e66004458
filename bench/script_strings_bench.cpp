// Loops that build a long text piece by piece, in the script language and in python3,
// in the same run: compound appends of formatted pieces, and a text grown by assigning
// it to itself plus one character (`$r = $r + "x"`, which must not copy the whole text
// every time). Prints the best of three alternated rounds of each side and one ratio
// per part; the last line is the slower part's (goal: the script engine is no slower
// than python3).
//
// Usage: script_strings_bench [pieces] [characters]   (defaults 1000000 and 1000000)
#include "script_bench_support.h"

#include <algorithm>
#include <cstdlib>

int main(int argc, char **argv)
{
    const std::string pieces = argc > 1 ? argv[1] : "1000000";
    const std::string characters = argc > 2 ? argv[2] : "1000000";
    const std::string script = "function build() {\n"
                               "    $s = \"\";\n"
                               "    for ($i = 0; $i < " +
                               pieces +
                               "; $i++) { $s += \"item \" + $i + \";\"; }\n"
                               "}\n"
                               "function grow() {\n"
                               "    $r = \"\";\n"
                               "    for ($i = 0; $i < " +
                               characters +
                               "; $i++) { $r = $r + \"x\"; }\n"
                               "}\n";
    const std::string setup = "def build():\n"
                              "    s = ''\n"
                              "    for i in range(" +
                              pieces +
                              "):\n"
                              "        s += 'item ' + str(i) + ';'\n"
                              "    return s\n"
                              "def grow():\n"
                              "    r = ''\n"
                              "    for i in range(" +
                              characters +
                              "):\n"
                              "        r = r + 'x'\n"
                              "    return r\n";
    InterpreterW interpreter;
    if (!scriptbench::loadScript(interpreter, script))
        return 1;
    const scriptbench::Times build =
        scriptbench::timeAlternately(interpreter, u"build", setup, "    s = build()\n");
    const scriptbench::Times grow =
        scriptbench::timeAlternately(interpreter, u"grow", setup, "    r = grow()\n");
    if (build.ours < 0 || build.python3 < 0 || grow.ours < 0 || grow.python3 < 0)
        return 1; // the failed side said why
    std::printf("text built: %u units, text grown: %u units\n",
                interpreter.getGlobals().findSymbol(u"s", 0)->getText().getLength(),
                interpreter.getGlobals().findSymbol(u"r", 0)->getText().getLength());
    std::printf("pieces: script %.3f s, python3 %.3f s, ratio %.2f\n", build.ours, build.python3,
                build.ours / build.python3);
    std::printf("self plus one: script %.3f s, python3 %.3f s, ratio %.2f\n", grow.ours,
                grow.python3, grow.ours / grow.python3);
    const scriptbench::Times &slower =
        build.ours / build.python3 >= grow.ours / grow.python3 ? build : grow;
    return scriptbench::report(slower.ours, slower.python3);
}
