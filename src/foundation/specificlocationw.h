#pragma once

#include <cstdint>

class StrStoreW;

// A position in source text. Each part is -1 when the text has no such value.
struct SpecificLocationW
{
    SpecificLocationW() = default;
    SpecificLocationW(int32_t spanChars, int32_t lineNumber, int32_t columnNumber)
        : span(spanChars), line(lineNumber), column(columnNumber)
    {
    }

    // A heap copy; the clone function of location lists.
    static SpecificLocationW *clone(const SpecificLocationW *source);

    bool operator==(const SpecificLocationW &other) const = default;

    int32_t span = -1;   // characters covered
    int32_t line = -1;   // from 1
    int32_t column = -1; // from 1, in UTF-16 code units
};

// Appends "line:column" in decimal.
void appendLocation(StrStoreW &out, const SpecificLocationW &location);
