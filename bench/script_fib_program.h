#pragma once

// The recursive Fibonacci of the script benchmarks, in the script language and in python3.
// Functions have no parameters or locals, so both pass n in a global and keep the partial
// sums in the operands of one expression.

#include <string>

namespace scriptbench {

// fib(), dec() and inc2() of the script language; fib() reads $n.
inline std::string fibFunctions()
{
    return "function dec() { $n = $n - 1; 0; }\n"
           "function inc2() { $n = $n + 2; 0; }\n"
           "function fib() {\n"
           "    if ($n < 2) return $n;\n"
           "    $n = $n - 1;\n"
           "    return fib() + dec() + fib() + inc2();\n"
           "}\n";
}

// The same in python3; fib() reads the global n.
inline std::string fibPython()
{
    return "n = 0\n"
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
}

} // namespace scriptbench
