#pragma once

#include <QCollatorSortKey>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class BatchWizTargetClass;

// The order of targets: the kind rank, the list order and the orders of the list view's
// columns. Paths compare with case (two names that differ in case are two files); URL
// schemes and hosts compare without.

// 1 URL, 2 folder, 3 file, 0 none.
int getKindRank(const BatchWizTargetClass &target);
// Negative, 0 or positive. Mode bit 1 compares whole URLs without case.
int compare(const BatchWizTargetClass &a, const BatchWizTargetClass &b, uint32_t mode);
// The window list's order: compare in mode 0. Fits PointerArrayManagerT's comparator.
int compareTargetsForList(const BatchWizTargetClass *a, const BatchWizTargetClass *b);

// Bits of the list sort state (the wizard's sortState, default 33).
constexpr uint32_t kSortAscending = 0x1;
constexpr uint32_t kSortTarget = 0x2;
constexpr uint32_t kSortProc = 0x4;
constexpr uint32_t kSortFlags = 0x8;
constexpr uint32_t kSortResults = 0x10;
constexpr uint32_t kSortFullTarget = 0x20;

// The state after a click on column 0..4 (Target, Proc, Flags, Results, Full Target): the
// sorted column flips its direction, another column takes its first state. Null for
// another column.
std::optional<int32_t> nextSortState(int32_t state, int column);

// What the sorted column of one row compares, computed once per row.
struct TargetRowTexts
{
    TargetRowTexts(BatchWizTargetClass &target, uint32_t state);

    BatchWizTargetClass *target; // not owned
    int kindRank;
    std::optional<QCollatorSortKey> text; // Target, Proc or Flags: user's locale, with case
    std::u16string results;               // Results, case folded
};

// The column order for the state; descending unless bit 1 is set. Rows without results
// come last in both directions.
int compareTargetRows(const TargetRowTexts &a, const TargetRowTexts &b, uint32_t state);
// Sorts the targets as the list view does for the state (stable).
void sortTargets(std::vector<BatchWizTargetClass *> &targets, uint32_t state);
