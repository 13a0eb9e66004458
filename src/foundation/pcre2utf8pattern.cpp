/*
 * Compiles and searches with UTF-8 patterns through PCRE2's 8-bit library, sharing option
 * translation, limits and error texts with Pcre2Pattern. A search goes from match to matchOnce,
 * which leaves the group offsets in the object's match data for groupStart and groupEnd to read
 * until the next search overwrites them. An offset limit is kept in the match context and so
 * applies to later searches too.
 */
#include "foundation/pcre2utf8pattern.h"

#include "platform/exception.h"

// Must come before the include: it makes the unsuffixed PCRE2 names mean the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace {

PCRE2_SPTR8 bytes(std::string_view text)
{
    static const char kEmpty[] = "";
    return reinterpret_cast<PCRE2_SPTR8>(text.data() != nullptr ? text.data() : kEmpty);
}

} // namespace

std::unique_ptr<Pcre2Utf8Pattern> Pcre2Utf8Pattern::compile(std::string_view pattern,
                                                            uint32_t options)
{
    int code = 0;
    PCRE2_SIZE offset = 0;
    std::unique_ptr<Pcre2Utf8Pattern> made(new Pcre2Utf8Pattern);
    // The option bits are the same for every code unit width, so the UTF-16 class can translate
    // them.
    made->m_code = pcre2_compile(bytes(pattern), pattern.size(),
                                 Pcre2Pattern::compileFlags(options), &code, &offset, nullptr);
    if (made->m_code == nullptr)
        return nullptr;
    made->m_data = pcre2_match_data_create_from_pattern(made->m_code, nullptr);
    made->m_context = pcre2_match_context_create(nullptr);
    if (made->m_data == nullptr || made->m_context == nullptr)
        throw EOutOfMemoryError(u"Pcre2Utf8Pattern::compile(): failed to allocate memory");
    pcre2_set_match_limit(made->m_context, Pcre2Pattern::kMatchLimit);
    pcre2_set_depth_limit(made->m_context, Pcre2Pattern::kDepthLimit);
    // The result is ignored because the interpreter takes over when no machine code was made.
    if (options & Pcre2Pattern::kJit)
        pcre2_jit_compile(made->m_code, PCRE2_JIT_COMPLETE);
    return made;
}

Pcre2Utf8Pattern::~Pcre2Utf8Pattern()
{
    pcre2_match_context_free(m_context);
    pcre2_match_data_free(m_data);
    pcre2_code_free(m_code);
}

Pcre2Utf8Pattern::Outcome Pcre2Utf8Pattern::match(std::string_view subject, size_t start,
                                                  bool notEmptyAtStart)
{
    const uint32_t options = notEmptyAtStart ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
    int result = matchOnce(subject, start, options);
    if (notEmptyAtStart && result == PCRE2_ERROR_NOMATCH) {
        // At the end there is no character left to step over, which ends a global search.
        if (start >= subject.size())
            return Outcome::NoMatch;
        // Step over the whole character, never into it.
        size_t next = start + 1;
        // Continuation bytes have the form 10xxxxxx. For E2 82 AC at 0, next passes 82 and AC and
        // stops at 3.
        while (next < subject.size() && (static_cast<unsigned char>(subject[next]) & 0xC0) == 0x80)
            ++next;
        result = matchOnce(subject, next, 0);
    }
    if (result >= 0)
        return Outcome::Match;
    if (result == PCRE2_ERROR_NOMATCH)
        return Outcome::NoMatch;
    if (Pcre2Pattern::isLimit(result))
        return Outcome::LimitReached;
    throw Exception(u"regular expression error: " + Pcre2Pattern::errorText(result));
}

int Pcre2Utf8Pattern::matchOnce(std::string_view subject, size_t start, uint32_t options)
{
    const int result =
        pcre2_match(m_code, bytes(subject), subject.size(), start, options, m_data, m_context);
    if (result != PCRE2_ERROR_JIT_STACKLIMIT)
        return result;
    // The second run reuses the same match data, so the groups read afterwards are its own.
    return pcre2_match(m_code, bytes(subject), subject.size(), start, options | PCRE2_NO_JIT,
                       m_data, m_context);
}

void Pcre2Utf8Pattern::setOffsetLimit(size_t limit)
{
    // The limit itself is still allowed: with 3, a match may start at 3 but not at 4.
    pcre2_set_offset_limit(m_context, limit == kUnset ? PCRE2_UNSET : limit);
}

size_t Pcre2Utf8Pattern::groupStart(uint32_t group) const
{
    if (group >= pcre2_get_ovector_count(m_data))
        return kUnset;
    const PCRE2_SIZE value = pcre2_get_ovector_pointer(m_data)[2 * group];
    return value == PCRE2_UNSET ? kUnset : value;
}

size_t Pcre2Utf8Pattern::groupEnd(uint32_t group) const
{
    // Groups run from 0 to the count less one; a higher number reads as unset instead of past the
    // offsets.
    if (group >= pcre2_get_ovector_count(m_data))
        return kUnset;
    const PCRE2_SIZE value = pcre2_get_ovector_pointer(m_data)[2 * group + 1];
    return value == PCRE2_UNSET ? kUnset : value;
}
