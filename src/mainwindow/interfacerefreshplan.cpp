/*
 * Decides what an interface refresh does, without touching a widget. A bit mask is expanded and
 * turned into an ordered list of steps, and two helpers work out the toolbar lock and the Links
 * column widths for their steps.
 */
#include "mainwindow/interfacerefreshplan.h"

#include <cstddef>

namespace {

using S = InterfaceStep;

// The order of this table is the order of the work, whatever the numeric values of the bits. A
// step missing here would never run.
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

// ViewButtons has no mask bit of its own, so mask 0x80 gives two steps: LineHighlighting, then
// ViewButtons after the place of BrowserPanel.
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

std::vector<int> linksColumnWidths(const std::vector<int> &widths, uint32_t flags3, uint32_t flags4,
                                   int dpi)
{
    struct Column
    {
        std::size_t index;
        bool shown;
        int defaultWidth;
    };
    const Column columns[] = {
        {0, (flags4 & 0x1000) != 0, 50},   {1, (flags4 & 0x2000) != 0, 150},
        {2, (flags4 & 0x4000) != 0, 200},  {4, (flags4 & 0x8000) != 0, 100},
        {5, (flags4 & 0x10000) != 0, 60},  {6, (flags3 & 0x8) != 0, 150},
        {7, (flags4 & 0x20000) != 0, 600},
    };
    std::vector<int> result = widths;
    // The table below indexes up to column 7, so there must be eight entries; further ones are
    // kept.
    if (result.size() < 8)
        result.resize(8, 0);
    for (const Column &column : columns) {
        int &width = result[column.index];
        if (!column.shown)
            width = 0;
        else if (width == 0)
            width = column.defaultWidth * dpi / 96;
    }
    return result;
}
