#pragma once

#include <QString>

#include <cstdint>

class QCollator;

// The sort state of the Open Documents list (the OpenedFilesSortBy setting): a direction bit
// and one key bit.
namespace OpenedSort {
constexpr uint32_t kAscending = 0x1;
constexpr uint32_t kName = 0x2;
constexpr uint32_t kParser = 0x4;
constexpr uint32_t kFullName = 0x8;
constexpr uint32_t kResults = 0x10;
} // namespace OpenedSort

// The texts of one row of the list, by column.
struct OpenedRowTexts
{
    QString name;
    QString parser;
    QString results; // "%02de,%02dw"; empty without results
    QString fullName;
};

// The state after a click on the column (0 Name, 1 Parser, 2 Results, 3 Full Name): a second
// click on Name flips the direction; other columns start over in their first direction
// (Results descending, the rest ascending). Other columns leave the state as it is.
uint32_t openedSortAfterClick(uint32_t state, int column);

// Below 0 when a sorts before b under the state; names and parsers by the collator (the
// user's locale, case-sensitive), results without case with documents without results always
// last.
int compareOpenedRows(const OpenedRowTexts &a, const OpenedRowTexts &b, uint32_t state,
                      const QCollator &collator);
