#pragma once

#include "foundation/pcre2pattern.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What a search looks for.
struct SearchSpec
{
    std::u16string text;
    bool caseSensitive = false;
    bool regularExpression = false;
    bool substitute = false; // with regularExpression: "$1", "${1}" and "$$" in the replacement
    bool wholeWords = false;
};

// One match to replace: units start..end of the text become replacement.
struct SearchReplacement
{
    size_t start = 0;
    size_t end = 0;
    std::u16string replacement;
};

// Finds and replaces in UTF-16 text on PCRE2 (with its JIT); plain texts are matched as
// themselves. Offsets are UTF-16 units. A pattern that backtracks without end stops at
// PCRE2's limits and reports LimitReached; an empty match is stepped over, so a global
// replace of "x*" or "^" ends.
class SearchEngine
{
public:
    enum class Result { Found, NotFound, LimitReached };

    // False, with the reason (PCRE2's, with the offset in the pattern), for a bad pattern or
    // an empty text.
    [[nodiscard]] bool prepare(const SearchSpec &spec, std::u16string &error);
    const SearchSpec &spec() const { return m_spec; }

    // The first match starting at or after from.
    Result findForward(std::u16string_view text, size_t from, size_t &start, size_t &end);
    // The last match that ends at or before from.
    Result findBackward(std::u16string_view text, size_t from, size_t &start, size_t &end);

    // False, with the reason, for a replacement that names a group the pattern lacks.
    [[nodiscard]] bool checkReplacement(std::u16string_view replacement,
                                        std::u16string &error) const;
    // The replacement of the last match found: its groups filled in when substituting.
    std::u16string expand(std::u16string_view text, std::u16string_view replacement) const;
    // Every match within from..to, in order, with its replacement.
    Result collectReplacements(std::u16string_view text, size_t from, size_t to,
                               std::u16string_view replacement,
                               std::vector<SearchReplacement> &out);

    // The text with the replacements (in order, not overlapping) made.
    static std::u16string applied(std::u16string_view text,
                                  const std::vector<SearchReplacement> &replacements);

private:
    SearchSpec m_spec;
    std::unique_ptr<Pcre2Pattern> m_pattern;
};
