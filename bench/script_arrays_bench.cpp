// Arrays in the script language against python3's list and dict, in the same run:
// appends a million strings to an array, files each under a string key, then reads
// every one back by position and by key with a method call on the element. Prints
// the best of three alternated rounds of each and the ratio (goal: no slower than python3).
//
// Usage: script_arrays_bench [elements]   (default 1000000)
#include "script_bench_support.h"

#include <cstdlib>

int main(int argc, char **argv)
{
    const std::string count = argc > 1 ? argv[1] : "1000000";
    const std::string script = "function arrays() {\n"
                               "    $a.resetArray();\n"
                               "    $d.resetArray();\n"
                               "    $n = 0;\n"
                               "    for ($i = 0; $i < " +
                               count +
                               "; $i++) { $a[] = \"item\" + $i; }\n"
                               "    for ($i = 0; $i < " +
                               count +
                               "; $i++) { $d[$a[$i]] = $i; }\n"
                               "    for ($i = 0; $i < " +
                               count +
                               "; $i++) { $n += ($d[$a[$i]] == $i) + $a[$i].stringLength(); }\n"
                               "}\n";
    const std::string setup = "def arrays():\n"
                              "    a = []\n"
                              "    d = {}\n"
                              "    n = 0\n"
                              "    for i in range(" +
                              count +
                              "):\n"
                              "        a.append('item' + str(i))\n"
                              "    for i in range(" +
                              count +
                              "):\n"
                              "        d[a[i]] = i\n"
                              "    for i in range(" +
                              count +
                              "):\n"
                              "        n += (d[a[i]] == i) + len(a[i])\n"
                              "    return n\n";
    const std::string work = "    n = arrays()\n";
    InterpreterW interpreter;
    if (!scriptbench::loadScript(interpreter, script))
        return 1;
    const scriptbench::Times times =
        scriptbench::timeAlternately(interpreter, u"arrays", setup, work);
    const double ours = times.ours;
    const double python3 = times.python3;
    if (ours < 0 || python3 < 0)
        return 1; // the failed side said why
    std::printf("keys found plus lengths: %d\n",
                interpreter.getGlobals().findSymbol(u"n", 0)->getInt());
    std::printf("script: %.3f s\npython3: %.3f s\n", ours, python3);
    std::printf("ratio (script / python3): %.2f\n", ours / python3);
    return 0;
}
