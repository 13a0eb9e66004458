#pragma once

#include <cstddef>

// Named character reference tables (generated data in entitytables_data.cpp).

// The HTML 4.01 names plus "apos", each one UTF-16 unit, in the order of the
// HTML 4.01 entity sets after the five XML names. Each stands for the character HTML
// reads it as ("lang" U+27E8, where HTML 4 had U+2329).
struct Html4Entity
{
    const char16_t *name;
    char16_t value;
};

// The HTML5 names that HTML 4.01 lacks, sorted by name without case (upper
// case first on a tie). second is 0 for a single code point.
struct Html5Entity
{
    const char16_t *name;
    char32_t first;
    char32_t second;
};

extern const Html4Entity kHtml4Entities[];
extern const size_t kHtml4EntityCount;
extern const Html5Entity kHtml5Entities[];
extern const size_t kHtml5EntityCount;
// The names HTML also reads without their ';', in code-unit order; each is in a table above.
extern const char16_t *const kHtmlLegacyEntityNames[];
extern const size_t kHtmlLegacyEntityNameCount;
