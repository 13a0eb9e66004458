#pragma once

#include <cstdint>
#include <string>

class StrStoreW;
class batchwizclass;

// The window's texts that depend only on a count, a name or a page.

// "Tessaline Pro Batch Wizard", and " - " with the list file when one is named.
std::u16string wizardTitle(const StrStoreW &listFile);
// "1 target.", "12 targets."
std::u16string targetCountText(uint32_t count);
// "Target List (12)"
std::u16string targetPageCaption(uint32_t count);

// The pages of the window, in tab order.
enum class WizardPage { TargetList, TargetListOptions, Exclusions, Advanced, BatchProgress };
// The help topic of a page.
const char16_t *helpTopicFor(WizardPage page);
// The Confirm Job dialog's summary of the job the options describe.
std::u16string jobSummaryText(const batchwizclass &options);
