#pragma once

#include <cstdint>

class interfaceclass;

// The tabs of the results window, in their order on the page control; the value is the tab's
// index there.
enum class ResultsSheet : uint8_t {
    Main,
    Errors,
    Warnings,
    Line,
    Grouped,
    Accessibility,
    Styles,
    Links,
    Structure,
    Scratch,

    Count // not a tab
};

constexpr int kResultsSheetCount = static_cast<int>(ResultsSheet::Count);

constexpr int sheetIndex(ResultsSheet sheet)
{
    return static_cast<int>(sheet);
}

// The sheet's object name ("MessagesSheet", "ErrorsSheet" ...) and tab caption ("Main" ...).
const char *resultsSheetName(ResultsSheet sheet);
const char16_t *resultsSheetCaption(ResultsSheet sheet);

// Where an optional tab keeps its visibility in the interface settings; Main and Errors are
// always shown and have none.
struct SheetVisibilityBit
{
    enum class Word : uint8_t { None, Flags3, Flags4, Flags5 };
    Word word = Word::None;
    uint32_t bit = 0;
};
SheetVisibilityBit sheetVisibilityBit(ResultsSheet sheet);
bool isSheetShownBySettings(const interfaceclass &settings, ResultsSheet sheet);
// Flips the tab's bit; nothing for a tab that is always shown.
void toggleSheetSetting(interfaceclass &settings, ResultsSheet sheet);
// "All Tabs": every optional tab of Flags3 and the Line tab; the Warnings bit stays.
void showAllSheetsSetting(interfaceclass &settings);

// The pane's height when it is shown: the stored height, at least 150 and at most 85 % of the
// editor-and-results area (whole pixels, the upper limit winning on a small area).
int resultsPaneHeight(int storedHeight, int areaHeight);
