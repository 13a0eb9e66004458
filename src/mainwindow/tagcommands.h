#pragma once

#include "mainwindow/actionid.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One insertion of a Tags command: what goes before and after the caret or the selection,
// with the insertion options (kInsert... of textinsertion.h).
struct TagInsertion
{
    std::u16string startText;
    std::u16string endText;
    uint32_t options = 0;
};

// The insertions of a Tags command in an XHTML or an HTML document, in order (a declaration
// inserts several lines); empty for a command that is not a plain insertion.
std::vector<TagInsertion> tagCommandInsertions(ActionId id, bool xhtml);
// Every command tagCommandInsertions answers.
std::span<const ActionId> tagInsertionCommands();
