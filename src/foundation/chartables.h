#pragma once

#include <cstddef>
#include <cstdint>

// Which code points a document may hold: the graphic and format characters of
// Unicode 7.0, TAB, LF, CR, the surrogates and the BMP private-use area.

struct CodePointRange
{
    uint32_t first;
    uint32_t last; // inclusive
};

// Sorted, ended by {0, 0} (generated data in unicoderanges_data.cpp).
extern const CodePointRange kAllowedCodePointRanges[];

constexpr size_t kAllowedTableSize = 0x800;
constexpr size_t kControlTableSize = 0x80;

// Builds the two tables below. They are also built on first use, so calling
// this is optional and idempotent; the program entry calls it before any
// thread starts.
void initCharacterTables();

// Whether the range list holds cp.
bool isAllowedCodePoint(uint32_t cp);

// One byte per code point U+0000..U+07FF: 1 when the list holds it.
const uint8_t *allowedCharacterTable();
// One byte per code point U+0000..U+007F: 1 for the C0 controls and DEL,
// except TAB, LF and FF (CR counts as a control here).
const uint8_t *controlCharacterTable();
