#pragma once

#include "validator/deadline.h"
#include "validator/handletable.h"
#include "validator/markupscan.h"

#include <string_view>

namespace validator {

// The document structure of the results window: one outline line per element, indented by
// its depth ("div#main.wide", headings and the title with their text), with the source line
// and column of its start tag, and the count of each element's start and end tags. End tags
// that HTML lets a page leave out (p, li, td ...) are implied, so such pages do not drift.
// When the deadline passes, the structure stops where the scan got to.
void buildStructure(std::u16string_view text, const LineIndex &lines, Deadline &deadline,
                    ResultObject &result);

// Builds the structure a result deferred (from its deferred text), with the outline and
// tag-count totals (6004, 6006); nothing when it is not pending.
void completeStructure(ResultObject &result);

} // namespace validator
