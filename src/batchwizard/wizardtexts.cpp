#include "batchwizard/wizardtexts.h"

#include "foundation/strstorew.h"

namespace {

std::u16string decimal(uint32_t value)
{
    const std::string digits = std::to_string(value);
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
    default:
        return u"wizard_main.htm";
    }
}
