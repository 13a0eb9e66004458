/*
 * Compiles a script's pattern once, then tests subjects with it or replaces in them. The
 * constructor maps the script's flag bits to pattern options, and both operations reuse the
 * compiled pattern. search goes through the pattern's own match, while replaceAll hands its code,
 * match data and context to pcre2_substitute. Reaching a match limit is an outcome; a refused
 * pattern or replacement throws.
 */
#include "script/scriptregex.h"

#include "platform/exception.h"
#include "platform/formatter.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

namespace {

PCRE2_SPTR16 units(std::u16string_view text)
{
    // A default-built view has a null data pointer; PCRE2 gets a real one even for an empty text.
    static const char16_t kEmpty[] = u"";
    return reinterpret_cast<PCRE2_SPTR16>(text.data() != nullptr ? text.data() : kEmpty);
}

// From this length on a subject is matched by machine code: compiling it costs more than
// matching a short line, but a large page is then matched at the speed of a bare scan.
constexpr size_t kMachineCodeFrom = 4096;

} // namespace

ScriptRegex::ScriptRegex(std::u16string_view pattern, int32_t flags)
{
    uint32_t options = 0;
    if (flags & kIgnoreCase)
        options |= Pcre2Pattern::kIgnoreCase;
    if (flags & kMultiLine)
        options |= Pcre2Pattern::kMultiLine;
    if (flags & kSingleLine)
        options |= Pcre2Pattern::kDotAll;
    std::u16string message;
    size_t offset = 0;
    m_pattern = Pcre2Pattern::compile(pattern, options, message, offset);
    if (!m_pattern)
        throw ScriptRegexError(formatText(u"regular expression error: %s at offset %d in '%s'",
                                   {std::u16string_view(message), int(offset), pattern}));
}

ScriptRegex::~ScriptRegex() = default;

ScriptRegex::Outcome ScriptRegex::search(std::u16string_view subject)
{
    if (subject.size() >= kMachineCodeFrom)
        m_pattern->useMachineCode();
    switch (m_pattern->match(subject, 0)) {
    case Pcre2Pattern::Outcome::Match:
        return Outcome::Match;
    case Pcre2Pattern::Outcome::NoMatch:
        return Outcome::NoMatch;
    case Pcre2Pattern::Outcome::LimitReached:
        break;
    }
    return Outcome::LimitReached;
}

ScriptRegex::Outcome ScriptRegex::replaceAll(std::u16string_view subject,
                                             std::u16string_view replacement, std::u16string &out)
{
    if (subject.size() >= kMachineCodeFrom)
        m_pattern->useMachineCode();
    uint32_t options = PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
    // Room for half as much growth plus 64 units: a subject of 1000 units starts with 1564, and a
    // result that fits needs no second pass.
    PCRE2_SIZE length = subject.size() + subject.size() / 2 + 64;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // subject and replacement must not view out, since this resize can move the text under
        // them.
        out.resize(length);
        int result = pcre2_substitute(m_pattern->code(), units(subject), subject.size(), 0,
                                      options, m_pattern->data(), m_pattern->context(),
                                      units(replacement), replacement.size(),
                                      reinterpret_cast<PCRE2_UCHAR16 *>(out.data()), &length);
        if (result >= 0) {
            // On success length leaves out the terminator, so this cuts off the unused tail.
            out.resize(length);
            return result > 0 ? Outcome::Match : Outcome::NoMatch;
        }
        if (result == PCRE2_ERROR_NOMEMORY)
            continue; // length now holds the size needed (with its terminator)
        if (result == PCRE2_ERROR_JIT_STACKLIMIT && !(options & PCRE2_NO_JIT)) {
            options |= PCRE2_NO_JIT; // the interpreter, within its own limits
            // After this error length no longer holds a buffer size, so it is set again for the
            // next resize.
            length = out.size();
            continue;
        }
        // out may hold part of a result here; the subject goes back in before either exit.
        out.assign(subject);
        if (Pcre2Pattern::isLimit(result))
            return Outcome::LimitReached;
        throw ScriptRegexError(u"regular expression replacement error: " +
                        Pcre2Pattern::errorText(result));
    }
    throw ScriptRegexError(u"regular expression replacement error: the result kept growing");
}
