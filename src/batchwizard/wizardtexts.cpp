/*
 * Builds the Batch Wizard's captions, count texts, help topics and job summary from the values
 * handed in, keeping no state between calls. The count texts share one conversion from number to
 * UTF-16.
 */
#include "batchwizard/wizardtexts.h"

#include "app/settings/batchwizclass.h"
#include "foundation/strstorew.h"

namespace {

constexpr uint32_t kLinkCheckingOption = 0x20; // Flags40

std::u16string decimal(uint32_t value)
{
    const std::string digits = std::to_string(value);
    // Widening each char is enough because the digits are ASCII.
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

std::u16string wizardTitle(const StrStoreW &listFile)
{
    std::u16string title = u"Tessaline Pro Batch Wizard";
    if (!listFile.isEmpty()) {
        title += u" - ";
        title += listFile.view();
    }
    return title;
}

std::u16string targetCountText(uint32_t count)
{
    // Only 1 takes the singular, so 0 gives "0 targets."
    return decimal(count) + (count == 1 ? u" target." : u" targets.");
}

std::u16string targetPageCaption(uint32_t count)
{
    return u"Target List (" + decimal(count) + u")";
}

const char16_t *helpTopicFor(WizardPage page)
{
    switch (page) {
    case WizardPage::TargetListOptions:
        return u"wizard_target_list_options_tab.htm";
    case WizardPage::Exclusions:
        return u"wizard_exclusions_tab.htm";
    case WizardPage::TargetList:
        return u"wizard_target_list_tab.htm";
    case WizardPage::Advanced:
        return u"wizard_advanced_tab.htm";
    // BatchProgress has no topic of its own and lands here.
    default:
        return u"wizard_main.htm";
    }
}

std::u16string jobSummaryText(const batchwizclass &options)
{
    StrStoreW tool;
    options.getToolDescription(tool);
    std::u16string text = u"Job: " + std::u16string(tool.view());
    // Tool 1 alone names its subtype, in brackets after the description.
    if (options.tool == 1)
        text += u" (" + std::u16string(options.JobSubtype.view()) + u")";
    // Only the validating tools check links and write reports.
    const bool validating = options.tool == 1 || options.tool == 7 || options.tool == 8;
    // The flag counts for the validating tools alone; for the others it is ignored, even when set.
    if (validating)
        text += (options.Flags40 & kLinkCheckingOption) ? u"\nLink checking: Enabled"
                                                         : u"\nLink checking: Disabled";
    else
        text += u"\nLink checking: (not relevant)";
    text += validating ? u"\nReport type: HTML"
                       : u"\nReport type: (no report generated for this job type)";
    return text;
}
