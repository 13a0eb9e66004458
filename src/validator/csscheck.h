#pragma once

#include "validator/deadline.h"
#include "validator/handletable.h"
#include "validator/markupscan.h"

#include <string_view>
#include <vector>

namespace validator {

// The library's own CSS checker: syntax (blocks, strings, comments, declarations), unknown
// properties and at-rules, and the values of the common properties. It checks the part
// [begin, end) of `text`; positions are reported through `lines`, which indexes all of `text`.
// With `declarationsOnly` the part is the content of a style attribute. When the deadline
// passes, the rest is skipped.
void checkCss(std::u16string_view text, size_t begin, size_t end, bool declarationsOnly,
              const LineIndex &lines, Deadline &deadline, std::vector<Message> &messages);

bool isKnownCssProperty(std::u16string_view lowerName);

} // namespace validator
