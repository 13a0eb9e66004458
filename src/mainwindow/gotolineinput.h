#pragma once

#include <cstdint>
#include <string_view>

class EditDocument;

// Where the Go to Line/Char boxes lead in a document. Lines and positions are typed 1-based;
// the target is a 0-based offset in UTF-16 units.
struct GoToLineOutcome
{
    int32_t target = -1; // -1: the cursor stays
    bool lineValid = true;
    bool positionValid = true;
};

// Reads the two boxes (either may be empty). A line outside 1..lineCount and a position below 1
// or not a number (overflow included) are invalid. A position alone, or beside an invalid
// line, counts within cursorLine (0-based); a position past its line's end stops at the end.
GoToLineOutcome resolveGoToLine(std::u16string_view lineBox, std::u16string_view positionBox,
                                const EditDocument &document, int32_t cursorLine);
