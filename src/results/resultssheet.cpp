/*
 * Describes each results tab in one constant table (name, caption, settings bit) and works out the
 * pane's height. The lookups go through row(); the visibility functions then find the flag word in
 * the settings with settingsWord(). No state is kept here: the toggles change only the settings
 * object they are given.
 */
#include "results/resultssheet.h"

#include "app/settings/interfaceclass.h"

#include <array>

namespace {

// An empty visibility (word None, bit 0) marks a tab that has no setting to hide it.
struct SheetRow
{
    ResultsSheet sheet;
    const char *name;
    const char16_t *caption;
    SheetVisibilityBit visibility;
};

using W = SheetVisibilityBit::Word;

constexpr std::array<SheetRow, kResultsSheetCount> kSheets = {{
    {ResultsSheet::Main, "MessagesSheet", u"Main", {}},
    {ResultsSheet::Errors, "ErrorsSheet", u"Errors", {}},
    {ResultsSheet::Warnings, "WarningsSheet", u"Warnings", {W::Flags5, 0x200000}},
    {ResultsSheet::Line, "LineSheet", u"Line", {W::Flags4, 0x200}},
    {ResultsSheet::Grouped, "GroupedSheet", u"Grouped", {W::Flags3, 0x200000}},
    {ResultsSheet::Accessibility, "AccessibilitySheet", u"Accessibility", {W::Flags3, 0x100000}},
    {ResultsSheet::Styles, "StylesSheet", u"Styles", {W::Flags3, 0x80000}},
    {ResultsSheet::Links, "LinksSheet", u"Links", {W::Flags3, 0x40000}},
    {ResultsSheet::Structure, "StructureSheet", u"Structure", {W::Flags3, 0x20000}},
    {ResultsSheet::Scratch, "ScratchSheet", u"Scratch", {W::Flags3, 0x10000}},
}};

// Makes the build fail when table and enum order differ, since row() indexes by position and would
// answer with another tab's data.
constexpr bool rowsInOrder()
{
    for (int i = 0; i < kResultsSheetCount; ++i)
        if (sheetIndex(kSheets[static_cast<size_t>(i)].sheet) != i)
            return false;
    return true;
}
static_assert(rowsInOrder(), "one row per tab, in tab order");

const SheetRow &row(ResultsSheet sheet)
{
    // The remainder keeps the index inside the table: Count, which is 10, would give row 0.
    return kSheets[static_cast<size_t>(sheetIndex(sheet)) % kSheets.size()];
}

// The flag word of the settings that holds the bit; null for None.
template <class Settings>
auto settingsWord(Settings &settings, W word) -> decltype(&settings.Flags3)
{
    switch (word) {
    case W::Flags3:
        return &settings.Flags3;
    case W::Flags4:
        return &settings.Flags4;
    case W::Flags5:
        return &settings.Flags5;
    case W::None:
        break;
    }
    return nullptr;
}

// The bits of the six Flags3 tabs together, Grouped 0x200000 down to Scratch 0x10000; a further
// tab there needs its bit here too.
constexpr uint32_t kFlags3AllSheets = 0x3F0000;
constexpr uint32_t kFlags4LineSheet = 0x200;
constexpr int kMinimumPaneHeight = 150;

} // namespace

const char *resultsSheetName(ResultsSheet sheet)
{
    return row(sheet).name;
}

const char16_t *resultsSheetCaption(ResultsSheet sheet)
{
    return row(sheet).caption;
}

SheetVisibilityBit sheetVisibilityBit(ResultsSheet sheet)
{
    return row(sheet).visibility;
}

bool isSheetShownBySettings(const interfaceclass &settings, ResultsSheet sheet)
{
    const SheetVisibilityBit visibility = sheetVisibilityBit(sheet);
    const uint32_t *word = settingsWord(settings, visibility.word);
    return word == nullptr || (*word & visibility.bit) != 0;
}

void toggleSheetSetting(interfaceclass &settings, ResultsSheet sheet)
{
    const SheetVisibilityBit visibility = sheetVisibilityBit(sheet);
    if (uint32_t *word = settingsWord(settings, visibility.word))
        *word ^= visibility.bit;
}

void showAllSheetsSetting(interfaceclass &settings)
{
    settings.Flags3 |= kFlags3AllSheets;
    settings.Flags4 |= kFlags4LineSheet;
}

int resultsPaneHeight(int storedHeight, int areaHeight)
{
    // The lower limit goes first so that the upper one can override it. An area of 600 has the
    // limit 510: a stored 100 gives 150, a stored 700 gives 510. An area of 100 has the limit 85,
    // so even the minimum of 150 drops to 85. A negative area gives 0.
    int height = storedHeight < kMinimumPaneHeight ? kMinimumPaneHeight : storedHeight;
    // 85 % in integers, truncated, without overflowing for any area.
    const int64_t limit = static_cast<int64_t>(areaHeight) * 85 / 100;
    if (height > limit)
        height = static_cast<int>(limit < 0 ? 0 : limit);
    return height;
}
