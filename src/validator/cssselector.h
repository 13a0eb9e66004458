#pragma once

#include "validator/csstoken.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace validator {

// Where a selector stands: a rule of the style sheet, a rule nested in another (it may start
// with a combinator), or a keyframe inside "@keyframes".
enum class SelectorPlace { TopLevel, Nested, Keyframe };

// What is wrong with a selector list, and where (offsets into the checked text).
struct SelectorProblem
{
    size_t start = 0;
    size_t length = 1;
    std::u16string reason;
};

// Functional pseudo-classes such as ":not()" hold selector lists of their own; deeper nesting
// than this is refused.
inline constexpr size_t kSelectorNestingLimit = 32;

// The first problem of the selector list made of `tokens` (a rule's prelude without its "{"),
// or none when it is well formed. Works without recursion, however deep the input nests.
std::optional<SelectorProblem> findSelectorProblem(std::span<const CssToken> tokens,
                                                   std::u16string_view source, SelectorPlace place);

} // namespace validator
