#include "mainwindow/interfacerefreshplan.h"

namespace {

using S = InterfaceStep;

constexpr InterfaceStep kOrder[] = {
    S::ValidateDropDown,
    S::TemplateMenu,
    S::OpenDocumentsCaption,
    S::WrapRulerColumn,
    S::MaxLineLengthToParse,
    S::ViewFonts,
    S::LineHighlighting,
    S::BrowserPanel,
    S::ViewButtons,
    S::RememberWindow,
    S::ResultsTabs,
    S::BoldItalicKeys,
    S::Menus,
    S::DocumentTabs,
    S::ResultsFonts,
    S::ToolbarLock,
    S::LinksColumns,
    S::LiveSpelling,
    S::RepaintEditors,
};

uint32_t maskBitOf(InterfaceStep step)
{
    return step == S::ViewButtons ? static_cast<uint32_t>(S::LineHighlighting)
                                  : static_cast<uint32_t>(step);
}

} // namespace

uint32_t expandInterfaceMask(uint32_t mask)
{
    return (mask & kInterfaceEverything) ? mask | kInterfaceEverythingAdds : mask;
}

std::vector<InterfaceStep> interfaceSteps(uint32_t mask)
{
    mask = expandInterfaceMask(mask);
    std::vector<InterfaceStep> steps;
    for (InterfaceStep step : kOrder) {
        if (mask & maskBitOf(step))
            steps.push_back(step);
    }
    return steps;
}

bool toolbarsLockedBy(uint32_t mask, bool lockSetting)
{
    return lockSetting && !(mask & kInterfaceToolbarsUnlocked);
}
