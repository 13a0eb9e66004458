#pragma once

#include <cstdint>

// Script errors of the guards that keep a runaway script or value from
// crashing or hanging the engine.
namespace ScriptGuards {

// Arrays inside arrays nested more deeply than VariableStore::kMaxNesting.
constexpr int32_t kValueNestingCode = 2025060104;
constexpr char16_t kValueNestingText[] =
    u"value nested too deeply; arrays may nest at most 1000 levels";

// The one integer quotient that does not fit 32 bits (-2147483648 / -1).
constexpr int32_t kDivisionOverflowCode = 2025060103;
constexpr char16_t kDivisionOverflowText[] = u"integer overflow in division";

// Evaluations or function calls nested too deeply (runaway recursion).
constexpr int kMaxEvaluationDepth = 5000;
constexpr int32_t kNestingCode = 2025060105;
constexpr char16_t kNestingText[] =
    u"nesting too deep; evaluations and function calls may nest at most 5000 levels";

// The host asked the running scripts to stop.
constexpr int32_t kStopCode = 2025060106;
constexpr char16_t kStopText[] = u"script stopped on request";

// A call from the host ran past the time the host gave it.
constexpr int32_t kTimeLimitCode = 2025060107;
constexpr char16_t kTimeLimitText[] = u"script ran past its time limit";

// A call from the host would have held more memory than the host allows its scripts.
constexpr int32_t kMemoryLimitCode = 2025060108;
constexpr char16_t kMemoryLimitText[] = u"script ran past its memory limit of ";

} // namespace ScriptGuards
