#pragma once

#include "foundation/pcre2pattern.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;
struct pcre2_real_match_context_8;

// A regular expression compiled by PCRE2 for UTF-8 text, matching as Pcre2Pattern does (its
// options, limits and machine code), for searching text kept in UTF-8 without converting it.
// Offsets are bytes.
class Pcre2Utf8Pattern
{
public:
    using Outcome = Pcre2Pattern::Outcome;
    static constexpr size_t kUnset = Pcre2Pattern::kUnset;

    // Null for a pattern PCRE2 refuses (Pcre2Pattern says why). Throws EOutOfMemoryError
    // when memory runs out.
    static std::unique_ptr<Pcre2Utf8Pattern> compile(std::string_view pattern, uint32_t options);
    Pcre2Utf8Pattern(const Pcre2Utf8Pattern &) = delete;
    Pcre2Utf8Pattern &operator=(const Pcre2Utf8Pattern &) = delete;
    ~Pcre2Utf8Pattern();

    // As Pcre2Pattern::match; an empty match refused at start steps on a whole character.
    Outcome match(std::string_view subject, size_t start, bool notEmptyAtStart = false);
    size_t groupStart(uint32_t group) const;
    size_t groupEnd(uint32_t group) const;
    // With kOffsetLimit compiled in: no match found starts past limit (kUnset: none).
    void setOffsetLimit(size_t limit);

private:
    Pcre2Utf8Pattern() = default;
    int matchOnce(std::string_view subject, size_t start, uint32_t options);

    pcre2_real_code_8 *m_code = nullptr;
    pcre2_real_match_data_8 *m_data = nullptr;
    pcre2_real_match_context_8 *m_context = nullptr;
};
