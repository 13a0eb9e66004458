#pragma once

#include "validator/handletable.h"

#include <string_view>
#include <vector>

namespace validator {

// Checks the syntax of a script with Duktape's compiler (ECMAScript 5.1 with some later
// syntax). `firstLine` is the document line the script starts on and `firstColumn` the column
// of its first character; only the first syntax error can be found.
void checkJavaScript(std::u16string_view script, int32_t firstLine, int32_t firstColumn,
                     std::vector<Message> &messages);

} // namespace validator
