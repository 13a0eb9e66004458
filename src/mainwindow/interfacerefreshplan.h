#pragma once

#include <cstdint>
#include <vector>

// The work of one UpdateInterface pass, in the order it is done. Each step is named after its
// mask bit.
enum class InterfaceStep : uint32_t {
    ValidateDropDown = 0x20,
    TemplateMenu = 0x2000,
    OpenDocumentsCaption = 0x10,
    WrapRulerColumn = 0x2,
    MaxLineLengthToParse = 0x4,
    ViewFonts = 0x8,
    LineHighlighting = 0x80, // the highlighting state; the buttons follow at ViewButtons
    BrowserPanel = 0x100,
    ViewButtons = 0x80000000, // the second step of bit 0x80
    RememberWindow = 0x800,
    ResultsTabs = 0x10000,
    BoldItalicKeys = 0x40000,
    Menus = 0x80000,
    DocumentTabs = 0x100000,
    ResultsFonts = 0x200000,
    ToolbarLock = 0x400000,
    LinksColumns = 0x800000,
    LiveSpelling = 0x1000000,
    RepaintEditors = 0x4000000,
};

// UpdateInterface mask bits beyond the steps.
constexpr uint32_t kInterfaceEverything = 0x1; // every step but 0x10, 0x20, 0x2000, 0x4000
constexpr uint32_t kInterfaceEverythingAdds = 0x3ff9fce;
constexpr uint32_t kInterfaceToolbarsUnlocked =
    0x8000000; // with 0x400000: unlock for a layout load

// The mask with bit 0x1 expanded.
uint32_t expandInterfaceMask(uint32_t mask);
// The steps of the mask, in order.
std::vector<InterfaceStep> interfaceSteps(uint32_t mask);
// Whether the toolbars are locked after a ToolbarLock step.
bool toolbarsLockedBy(uint32_t mask, bool lockSetting);

// The Links list's column widths after the Links columns step: a hidden column 0 wide, a
// shown one of width 0 its default scaled to the screen (dpi / 96), others kept. Column 3 is
// never changed. widths holds the current ones (missing columns count as 0).
std::vector<int> linksColumnWidths(const std::vector<int> &widths, uint32_t flags3, uint32_t flags4,
                                   int dpi);
