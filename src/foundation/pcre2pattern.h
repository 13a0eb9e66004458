#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct pcre2_real_code_16;
struct pcre2_real_match_data_16;
struct pcre2_real_match_context_16;

// A regular expression compiled by PCRE2 for UTF-16 text, with its match data and a match
// context whose match and depth limits stop a pattern that backtracks without end. Subjects
// may hold lone surrogates: they match as single characters and never fail the match.
class Pcre2Pattern
{
public:
    // Compile options.
    static constexpr uint32_t kIgnoreCase = 0x1;
    static constexpr uint32_t kMultiLine = 0x2;      // "^" and "$" also at line breaks
    static constexpr uint32_t kDotAll = 0x4;         // "." also matches a line break
    static constexpr uint32_t kUnicodeClasses = 0x8; // \w, \b and [:alpha:] know Unicode
    static constexpr uint32_t kJit = 0x10;           // compiled to machine code where possible
    static constexpr uint32_t kOffsetLimit = 0x20;   // a limit may keep matches from starting late

    // Enough for any sensible pattern on a large page, far too little for catastrophic
    // backtracking ("(a+)+$" on forty a's and a b).
    static constexpr uint32_t kMatchLimit = 1000000;
    static constexpr uint32_t kDepthLimit = 10000;
    // PCRE2's compile options (UTF, invalid UTF matched as such) for the options above.
    static uint32_t compileFlags(uint32_t options);

    enum class Outcome : uint8_t { Match, NoMatch, LimitReached };
    static constexpr size_t kUnset = static_cast<size_t>(-1);

    // Null for a pattern PCRE2 refuses; then error holds its reason and errorOffset the unit
    // of the pattern where it stopped. Throws EOutOfMemoryError when memory runs out.
    static std::unique_ptr<Pcre2Pattern> compile(std::u16string_view pattern, uint32_t options,
                                                 std::u16string &error, size_t &errorOffset);
    Pcre2Pattern(const Pcre2Pattern &) = delete;
    Pcre2Pattern &operator=(const Pcre2Pattern &) = delete;
    ~Pcre2Pattern();

    // A match starting at or after start; notEmptyAtStart refuses an empty match at start
    // (how a global search steps past an empty match). Throws Exception for a failure other
    // than the limits.
    Outcome match(std::u16string_view subject, size_t start, bool notEmptyAtStart = false);
    // The groups of the pattern (0, the whole match, not counted).
    uint32_t captureCount() const;
    // Start and end of a group of the last match; kUnset for a group that took no part.
    size_t groupStart(uint32_t group) const;
    size_t groupEnd(uint32_t group) const;

    // PCRE2's message for an error code.
    static std::u16string errorText(int code);
    static bool isLimit(int code);

    // Compiles the pattern to machine code (once): worth it for long subjects, where it
    // also keeps a global search linear; without JIT support matching goes on as before.
    void useMachineCode();

    // pcre2_match, taken again without machine code when that ran out of stack;
    // PCRE2's result.
    int matchOnce(const char16_t *subject, size_t length, size_t start, uint32_t options);

    // For direct PCRE2 calls (pcre2_substitute ...).
    pcre2_real_code_16 *code() const { return m_code; }
    pcre2_real_match_data_16 *data() const { return m_data; }
    pcre2_real_match_context_16 *context() const { return m_context; }

private:
    Pcre2Pattern() = default;

    pcre2_real_code_16 *m_code = nullptr;
    pcre2_real_match_data_16 *m_data = nullptr;
    pcre2_real_match_context_16 *m_context = nullptr;
    bool m_machineCode = false;
};
