#pragma once

#include "foundation/pcre2pattern.h"
#include "platform/exception.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// A pattern or replacement text that PCRE2 refuses: a fault of the script that gave it.
class ScriptRegexError : public Exception
{
public:
    explicit ScriptRegexError(std::u16string_view message) : Exception(message) {}
    std::u16string_view className() const override { return u"ScriptRegexError"; }
};

// A regular expression of the scripts (PCRE2, 16-bit units): compiled once, then
// used on any number of subjects. Subjects may hold lone surrogates: they match
// as single characters and never fail the match. Matching runs under match and
// depth limits, so a pattern that backtracks without end gives up at once.
class ScriptRegex
{
public:
    // Bits of the scripts' flags argument; other bits are ignored.
    static constexpr int32_t kIgnoreCase = 1;
    static constexpr int32_t kMultiLine = 2; // "^" and "$" also at line breaks
    static constexpr int32_t kSingleLine = 4; // "." also matches a line break

    enum class Outcome : uint8_t { Match, NoMatch, LimitReached };

    // Throws ScriptRegexError with PCRE2's message and the offset for an invalid pattern.
    ScriptRegex(std::u16string_view pattern, int32_t flags);
    ScriptRegex(const ScriptRegex &) = delete;
    ScriptRegex &operator=(const ScriptRegex &) = delete;
    ~ScriptRegex();

    // Whether the pattern matches somewhere in the subject.
    Outcome search(std::u16string_view subject);
    // out becomes the subject with every match replaced; "$1", "${name}" and "$$"
    // in the replacement refer to groups and a dollar sign. A replacement that
    // names no such group throws ScriptRegexError. On LimitReached out is the subject.
    Outcome replaceAll(std::u16string_view subject, std::u16string_view replacement,
                       std::u16string &out);

private:
    std::unique_ptr<Pcre2Pattern> m_pattern;
};
