/*
 * Changes flags on targets and removes targets from a list, keeping the list's changed mark in
 * step. The flag edits report whether anything really changed and whether the view's order is now
 * out of date; the caller does the repainting and sorting. Deletion rebuilds the list from the
 * survivors and frees the rest afterwards.
 */
#include "batchwizard/targetlistedits.h"

#include "batchjob/batchwiztargetclass.h"
#include "batchjob/targetorder.h"

#include <unordered_set>

namespace {

using Target = BatchWizTargetClass;

// Sets or clears bit; true when the word changed.
bool applyBit(Target &target, uint32_t bit, bool on)
{
    const uint32_t before = target.flags;
    target.flags = on ? (before | bit) : (before & ~bit);
    return target.flags != before;
}

} // namespace

FlagEdit setTargetFlags(WizardTargetList &list, const std::vector<Target *> &selection,
                        uint32_t bits, int32_t sortState)
{
    FlagEdit edit;
    bool processChanged = false;
    bool subfoldersChanged = false;
    for (Target *target : selection) {
        if (target == nullptr)
            continue;
        // When both the set and the clear bit are given, set wins, here and for the two flags
        // below.
        if (bits & (kSetProcess | kClearProcess))
            processChanged |= applyBit(*target, Target::kProcess, (bits & kSetProcess) != 0);
        if ((bits & (kSetSubfolders | kClearSubfolders)) && target->isFolder())
            subfoldersChanged |=
                applyBit(*target, Target::kSubfolders, (bits & kSetSubfolders) != 0);
        if (bits & (kSetNeverValidate | kClearNeverValidate))
            edit.changed |=
                applyBit(*target, Target::kNeverValidate, (bits & kSetNeverValidate) != 0);
    }
    edit.changed |= processChanged || subfoldersChanged;
    if (edit.changed)
        list.setUnchanged(false);
    // A sort is asked for just when the flag that changed is the one the view is sorted by. A
    // Never Validate change alone does not ask for one.
    edit.resort = (processChanged && (sortState & kSortProc)) ||
                  (subfoldersChanged && (sortState & kSortFlags));
    return edit;
}

FlagEdit setProcessOnAll(WizardTargetList &list, bool on, int32_t sortState)
{
    FlagEdit edit;
    for (uint32_t i = 0; i < list.getInArray(); ++i)
        if (Target *target = list[i])
            edit.changed |= applyBit(*target, Target::kProcess, on);
    if (edit.changed)
        list.setUnchanged(false);
    edit.resort = edit.changed && (sortState & kSortProc);
    return edit;
}

bool hasFileOrAddress(const std::vector<Target *> &selection)
{
    for (const Target *target : selection)
        if (target != nullptr && (target->isFile() || target->isUrl()))
            return true;
    return false;
}

uint32_t deleteTargets(WizardTargetList &list, const std::vector<Target *> &targets)
{
    if (targets.empty())
        return 0;
    // The set makes the test per list entry constant in time and makes duplicates harmless: a
    // target named twice is still found once in the list and deleted once.
    const std::unordered_set<Target *> doomed(targets.begin(), targets.end());
    // One pass: a removal per target would shift the tail every time.
    std::vector<Target *> kept;
    std::vector<Target *> removed;
    kept.reserve(list.getInArray());
    for (uint32_t i = 0; i < list.getInArray(); ++i) {
        // Null entries go to neither vector, so they disappear from the list when it is rebuilt.
        Target *target = list[i];
        if (target == nullptr)
            continue;
        (doomed.count(target) ? removed : kept).push_back(target);
    }
    if (removed.empty())
        return 0;
    // Ownership is switched off while the list is emptied, since deleteAll on an owning list would
    // free the targets that are added back below. The old setting returns before the refill.
    const bool owns = list.ownsElements();
    list.setOwns(false);
    list.deleteAll();
    list.setOwns(owns);
    for (Target *target : kept)
        list.add(target);
    list.setUnchanged(false);
    // Freed last, when the list no longer holds them. A list that does not own its targets leaves
    // them to their owner.
    if (owns)
        for (Target *target : removed)
            delete target;
    return static_cast<uint32_t>(removed.size());
}
