#pragma once

#include "foundation/pointerarraymanagert.h"

#include <cstdint>
#include <vector>

class BatchWizTargetClass;

// The edits the window's target commands make to the list, without the window: flag
// changes on a selection or on every target, and deleting a selection.

using WizardTargetList = PointerArrayManagerExT<BatchWizTargetClass>;

// setTargetFlags bits.
constexpr uint32_t kSetProcess = 0x1;
constexpr uint32_t kClearProcess = 0x2;
constexpr uint32_t kSetSubfolders = 0x4;   // folders only
constexpr uint32_t kClearSubfolders = 0x8; // folders only
constexpr uint32_t kSetNeverValidate = 0x20;
constexpr uint32_t kClearNeverValidate = 0x40;

struct FlagEdit
{
    bool changed = false; // some target changed; the list is then marked changed
    bool resort = false;  // the view's order depends on what changed
};

// Applies the bits to the selected targets. The view is re-sorted when a Process change
// meets a Proc sort or an I change meets a Flags sort.
FlagEdit setTargetFlags(WizardTargetList &list, const std::vector<BatchWizTargetClass *> &selection,
                        uint32_t bits, int32_t sortState);
// Sets or clears Process on every target that differs.
FlagEdit setProcessOnAll(WizardTargetList &list, bool on, int32_t sortState);
// Whether a selected target is a file or a web address (what Open in Editor can open).
bool hasFileOrAddress(const std::vector<BatchWizTargetClass *> &selection);

// Takes the targets out of the list in one pass and deletes them; their rows must have been
// detached first. Targets not in the list are left alone. The number deleted.
uint32_t deleteTargets(WizardTargetList &list, const std::vector<BatchWizTargetClass *> &targets);
