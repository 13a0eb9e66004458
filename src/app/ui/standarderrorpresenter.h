#pragma once

#include "app/ui/taskmessagebox.h"

// Without windows each box is a line on standard error and the answer is the harmless one:
// OK for a box with only OK, Cancel otherwise.
class StandardErrorPresenter : public TaskDialogPresenter
{
public:
    bool runTaskDialog(const TaskDialogRequest &request, TaskDialogOutcome &outcome) override;
    int runPlainBox(const PlainBoxRequest &request) override;
};
