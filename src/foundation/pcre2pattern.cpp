/*
 * Compiles UTF-16 patterns with PCRE2 and searches with them, turning PCRE2's result codes into a
 * match, no match, a limit reached or an exception. compile builds the code, match data and match
 * context together, and the destructor frees them. match runs through matchOnce, which writes
 * group offsets into the one match data block that groupStart and groupEnd read. Each search
 * therefore replaces the offsets of the one before, and one object cannot serve two searches at
 * once.
 */
#include "foundation/pcre2pattern.h"

#include "platform/exception.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <vector>

namespace {

// A default-constructed view has a null pointer, which PCRE2 may refuse even with length 0, so it
// gets the address of an empty string instead.
PCRE2_SPTR16 units(std::u16string_view text)
{
    static const char16_t kEmpty[] = u"";
    return reinterpret_cast<PCRE2_SPTR16>(text.data() != nullptr ? text.data() : kEmpty);
}

} // namespace

// kJit has no flag here: machine code is made by a separate call after compiling.
uint32_t Pcre2Pattern::compileFlags(uint32_t options)
{
    uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    if (options & kIgnoreCase)
        flags |= PCRE2_CASELESS;
    if (options & kMultiLine)
        flags |= PCRE2_MULTILINE;
    if (options & kDotAll)
        flags |= PCRE2_DOTALL;
    if (options & kUnicodeClasses)
        flags |= PCRE2_UCP;
    if (options & kOffsetLimit)
        flags |= PCRE2_USE_OFFSET_LIMIT;
    return flags;
}

std::unique_ptr<Pcre2Pattern> Pcre2Pattern::compile(std::u16string_view pattern,
                                                    uint32_t options, std::u16string &error,
                                                    size_t &errorOffset)
{
    const uint32_t flags = compileFlags(options);
    int code = 0;
    PCRE2_SIZE offset = 0;
    // Owned from the start, so the throw below frees whatever was already allocated.
    std::unique_ptr<Pcre2Pattern> made(new Pcre2Pattern);
    made->m_code = pcre2_compile(units(pattern), pattern.size(), flags, &code, &offset, nullptr);
    // error and errorOffset are written only on this path; success leaves them as the caller had
    // them.
    if (made->m_code == nullptr) {
        error = errorText(code);
        errorOffset = offset;
        return nullptr;
    }
    made->m_data = pcre2_match_data_create_from_pattern(made->m_code, nullptr);
    made->m_context = pcre2_match_context_create(nullptr);
    if (made->m_data == nullptr || made->m_context == nullptr)
        throw EOutOfMemoryError(u"Pcre2Pattern::compile(): failed to allocate memory");
    pcre2_set_match_limit(made->m_context, kMatchLimit);
    pcre2_set_depth_limit(made->m_context, kDepthLimit);
    // Without JIT support (or memory for it) the interpreter matches the same.
    if (options & kJit)
        made->useMachineCode();
    return made;
}

void Pcre2Pattern::useMachineCode()
{
    if (m_machineCode)
        return;
    // Set whatever the result below, so a failed attempt is not repeated.
    m_machineCode = true;
    pcre2_jit_compile(m_code, PCRE2_JIT_COMPLETE);
}

Pcre2Pattern::~Pcre2Pattern()
{
    // PCRE2's free functions accept null, which a compile that stopped halfway leaves here.
    pcre2_match_context_free(m_context);
    pcre2_match_data_free(m_data);
    pcre2_code_free(m_code);
}

Pcre2Pattern::Outcome Pcre2Pattern::match(std::u16string_view subject, size_t start,
                                          bool notEmptyAtStart)
{
    // With "a*" on "baa" the first match is empty at 0. Asked again with start 0 and
    // notEmptyAtStart, the anchored try fails on the b and the retry from 1 finds 1 to 3.
    const uint32_t options = notEmptyAtStart ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
    int result = matchOnce(subject.data(), subject.size(), start, options);
    // Anchored only rules out the empty match at start; a later match is looked for as usual.
    if (notEmptyAtStart && result == PCRE2_ERROR_NOMATCH) {
        if (start >= subject.size())
            return Outcome::NoMatch;
        // Step over a whole surrogate pair, never into it.
        size_t next = start + 1;
        // D83D DE00 at 0 moves next to 2; a lone D83D before an "a" leaves it at 1.
        if (next < subject.size() && (subject[start] & 0xFC00) == 0xD800 &&
            (subject[next] & 0xFC00) == 0xDC00)
            ++next;
        result = matchOnce(subject.data(), subject.size(), next, 0);
    }
    if (result >= 0)
        return Outcome::Match;
    if (result == PCRE2_ERROR_NOMATCH)
        return Outcome::NoMatch;
    if (isLimit(result))
        return Outcome::LimitReached;
    throw Exception(u"regular expression error: " + errorText(result));
}

int Pcre2Pattern::matchOnce(const char16_t *subject, size_t length, size_t start,
                           uint32_t options)
{
    const PCRE2_SPTR16 text = ::units(std::u16string_view(subject, length));
    const int result = pcre2_match(m_code, text, length, start, options, m_data, m_context);
    if (result != PCRE2_ERROR_JIT_STACKLIMIT)
        return result;
    // A pattern deeper than the machine-code stack still gets its answer, within the
    // interpreter's own limits.
    return pcre2_match(m_code, text, length, start, options | PCRE2_NO_JIT, m_data, m_context);
}

uint32_t Pcre2Pattern::captureCount() const
{
    uint32_t count = 0;
    pcre2_pattern_info(m_code, PCRE2_INFO_CAPTURECOUNT, &count);
    return count;
}

size_t Pcre2Pattern::groupStart(uint32_t group) const
{
    if (group >= pcre2_get_ovector_count(m_data))
        return kUnset;
    // Offsets lie in pairs, group 2 at slots 4 and 5. For "(a)|(b)" on "b", group 1 is unset and
    // group 2 starts at 0.
    const PCRE2_SIZE value = pcre2_get_ovector_pointer(m_data)[2 * group];
    return value == PCRE2_UNSET ? kUnset : value;
}

size_t Pcre2Pattern::groupEnd(uint32_t group) const
{
    if (group >= pcre2_get_ovector_count(m_data))
        return kUnset;
    const PCRE2_SIZE value = pcre2_get_ovector_pointer(m_data)[2 * group + 1];
    return value == PCRE2_UNSET ? kUnset : value;
}

std::u16string Pcre2Pattern::errorText(int code)
{
    std::vector<PCRE2_UCHAR16> buffer(256);
    const int length = pcre2_get_error_message(code, buffer.data(), buffer.size());
    // Negative for a code PCRE2 does not know or a message too long for the buffer.
    if (length < 0)
        return u"unknown regular expression error";
    return std::u16string(reinterpret_cast<const char16_t *>(buffer.data()), size_t(length));
}

bool Pcre2Pattern::isLimit(int code)
{
    return code == PCRE2_ERROR_MATCHLIMIT || code == PCRE2_ERROR_DEPTHLIMIT ||
           code == PCRE2_ERROR_HEAPLIMIT;
}
