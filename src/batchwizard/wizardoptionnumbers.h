#pragma once

#include <QString>

#include <cstdint>

class batchwizclass;

// The number fields of the Batch Wizard Options dialog as typed, read into the options with
// their limits.
struct WizardOptionNumbers
{
    QString reportsPerPage;
    QString navigationSpread;
    QString sourceSpread;
    QString targetLimit;
    QString httpRequests;
    QString urlTimeout;
    QString preRequestWait;
};

// What applyWizardOptionNumbers found to tell the user about the target limit.
struct TargetLimitNotes
{
    bool overMaximum = false; // cut to the maximum
    bool large = false;       // changed and above 1000
};

// A field that is not a number keeps its option; the others are stored with their limits.
TargetLimitNotes applyWizardOptionNumbers(batchwizclass &options, const WizardOptionNumbers &texts);
// The fields from the options (the target limit as an unsigned number).
WizardOptionNumbers wizardOptionNumbers(const batchwizclass &options);
