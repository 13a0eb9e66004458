#include "script/scriptregex.h"

#include "platform/exception.h"
#include "platform/formatter.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <vector>

namespace {

// Enough for any sensible pattern on a large page, far too little for
// catastrophic backtracking ("(a+)+$" on forty a's and a b).
constexpr uint32_t kMatchLimit = 1000000;
constexpr uint32_t kDepthLimit = 10000;

std::u16string errorText(int code)
{
    std::vector<PCRE2_UCHAR16> buffer(256);
    const int length = pcre2_get_error_message(code, buffer.data(), buffer.size());
    if (length < 0)
        return u"unknown regular expression error";
    return std::u16string(reinterpret_cast<const char16_t *>(buffer.data()), size_t(length));
}

PCRE2_SPTR16 units(std::u16string_view text)
{
    static const char16_t kEmpty[] = u"";
    return reinterpret_cast<PCRE2_SPTR16>(text.data() != nullptr ? text.data() : kEmpty);
}

bool isLimit(int code)
{
    return code == PCRE2_ERROR_MATCHLIMIT || code == PCRE2_ERROR_DEPTHLIMIT ||
           code == PCRE2_ERROR_HEAPLIMIT;
}

} // namespace

ScriptRegex::ScriptRegex(std::u16string_view pattern, int32_t flags)
{
    uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    if (flags & kIgnoreCase)
        options |= PCRE2_CASELESS;
    if (flags & kMultiLine)
        options |= PCRE2_MULTILINE;
    if (flags & kSingleLine)
        options |= PCRE2_DOTALL;
    int error = 0;
    PCRE2_SIZE offset = 0;
    m_code = pcre2_compile(units(pattern), pattern.size(), options, &error, &offset, nullptr);
    if (m_code == nullptr) {
        const std::u16string message = errorText(error);
        throw Exception(formatText(u"regular expression error: %s at offset %d in '%s'",
                                   {std::u16string_view(message), int(offset), pattern}));
    }
    m_data = pcre2_match_data_create_from_pattern(m_code, nullptr);
    m_context = pcre2_match_context_create(nullptr);
    if (m_data == nullptr || m_context == nullptr) {
        pcre2_match_data_free(m_data);
        pcre2_match_context_free(m_context);
        pcre2_code_free(m_code);
        throw EOutOfMemoryError(u"ScriptRegex: failed to allocate memory");
    }
    pcre2_set_match_limit(m_context, kMatchLimit);
    pcre2_set_depth_limit(m_context, kDepthLimit);
}

ScriptRegex::~ScriptRegex()
{
    pcre2_match_context_free(m_context);
    pcre2_match_data_free(m_data);
    pcre2_code_free(m_code);
}

ScriptRegex::Outcome ScriptRegex::search(std::u16string_view subject)
{
    const int result =
        pcre2_match(m_code, units(subject), subject.size(), 0, 0, m_data, m_context);
    if (result >= 0)
        return Outcome::Match;
    if (result == PCRE2_ERROR_NOMATCH)
        return Outcome::NoMatch;
    if (isLimit(result))
        return Outcome::LimitReached;
    throw Exception(u"regular expression error: " + errorText(result));
}

ScriptRegex::Outcome ScriptRegex::replaceAll(std::u16string_view subject,
                                             std::u16string_view replacement, std::u16string &out)
{
    constexpr uint32_t kOptions = PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
    PCRE2_SIZE length = subject.size() + subject.size() / 2 + 64;
    for (int attempt = 0; attempt < 2; ++attempt) {
        out.resize(length);
        int result = pcre2_substitute(m_code, units(subject), subject.size(), 0, kOptions, m_data,
                                      m_context, units(replacement), replacement.size(),
                                      reinterpret_cast<PCRE2_UCHAR16 *>(out.data()), &length);
        if (result >= 0) {
            out.resize(length);
            return result > 0 ? Outcome::Match : Outcome::NoMatch;
        }
        if (result == PCRE2_ERROR_NOMEMORY)
            continue; // length now holds the size needed (with its terminator)
        out.assign(subject);
        if (isLimit(result))
            return Outcome::LimitReached;
        throw Exception(u"regular expression replacement error: " + errorText(result));
    }
    throw Exception(u"regular expression replacement error: the result kept growing");
}
