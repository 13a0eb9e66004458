/*
 * Turns the texts of the two boxes into a cursor offset and a validity flag for each box. The line
 * box is resolved first, because the position then counts from that line, or from the cursor's
 * line when no valid line was given.
 */
#include "mainwindow/gotolineinput.h"

#include "model/editdocument.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace {

// The whole box as a decimal integer with an optional sign; none when it is not one or does not
// fit 32 bits.
std::optional<int64_t> boxNumber(std::u16string_view box)
{
    size_t i = 0;
    bool negative = false;
    if (!box.empty() && (box[0] == u'-' || box[0] == u'+')) {
        negative = box[0] == u'-';
        i = 1;
    }
    // An empty box and a lone sign have no digits and give no number.
    if (i == box.size())
        return std::nullopt;
    int64_t value = 0;
    for (; i < box.size(); ++i) {
        if (box[i] < u'0' || box[i] > u'9')
            return std::nullopt;
        value = value * 10 + (box[i] - u'0');
        // Checked after each digit, so the 64-bit value can't overflow however long the text is;
        // 2147483648 is refused at its last digit.
        if (value > INT32_MAX)
            return std::nullopt;
    }
    return negative ? -value : value;
}

} // namespace

GoToLineOutcome resolveGoToLine(std::u16string_view lineBox, std::u16string_view positionBox,
                                const EditDocument &document, int32_t cursorLine)
{
    GoToLineOutcome outcome;
    const int32_t lines = document.lineCount();
    int32_t line = -1; // 0-based, once the line box gave one
    if (!lineBox.empty()) {
        const std::optional<int64_t> number = boxNumber(lineBox);
        if (!number || *number <= 0 || *number > lines) {
            outcome.lineValid = false;
        } else {
            line = static_cast<int32_t>(*number - 1);
            outcome.target = document.lineStart(line);
        }
    }
    if (!positionBox.empty()) {
        const std::optional<int64_t> number = boxNumber(positionBox);
        if (!number || *number <= 0) {
            // A valid line has already set the target to its start, and that target stays although
            // the position is refused.
            outcome.positionValid = false;
            return outcome;
        }
        const int32_t inLine = line >= 0 ? line : cursorLine;
        const int32_t start = document.lineStart(inLine);
        if (start < 0)
            return outcome;
        // Position 1 is the line's start and length + 1 its end. In a line of 20 units that starts
        // at 100, position 50 becomes 21 and the target 120.
        const int64_t position = std::min<int64_t>(*number, document.lineLength(inLine) + 1);
        outcome.target = start + static_cast<int32_t>(position - 1);
    }
    return outcome;
}
