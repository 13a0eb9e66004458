#pragma once

#include "app/services/serviceregistration.h"

#include <cstdint>

class BatchWizTargetClass;
class batchwiztargetextraclass;

// The Batch Wizard window's target list view as the targets see it. The window implements
// it and registers itself while it exists; without it targets have no rows and no icons.
class TargetListViewServices
{
public:
    virtual ~TargetListViewServices() = default;

    // Takes the display data's row out of the view and clears its row pointer.
    virtual void removeRow(batchwiztargetextraclass &displayData) = 0;
    // The small-icon index of the target's path or address; -1 when there is none.
    virtual int32_t lookUpIcon(const BatchWizTargetClass &target) = 0;
    // Adds or rewrites the target's row: bit 1 a new row, 8 re-sort, 0x20 the Flags column.
    virtual void updateRow(BatchWizTargetClass &target, uint32_t bits) = 0;
};

inline TargetListViewServices *targetListViewServices()
{
    return ServiceRegistration<TargetListViewServices>::get();
}
