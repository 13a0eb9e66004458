#pragma once

#include "validator/handletable.h"
#include "validator/markupscan.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace validator {

struct SpellCounts
{
    int32_t misspellings = 0;
    int32_t repeatedWords = 0;
    bool checked = false; // false when the editor registered no spell-check service
};

// Checks the words of a document's text through the editor's spell-check service. In markup
// only the text between tags is checked. Iterations are serialised: the service keeps one.
SpellCounts spellCheckText(std::u16string_view text, bool markup, bool repeatedWords,
                           const LineIndex &lines, std::vector<Message> &messages);

} // namespace validator
