/*
 * Checks the results sheet helpers without a window: the stored pane height is brought within its
 * limits, sheets map to names and captions, and settings words decide which tabs show. The
 * visibility tests build their own interfaceclass and overwrite Flags3, Flags4 and Flags5 first,
 * so the defaults have no influence. Toggling and asking are tested together on the same object.
 */
#include "results/resultssheet.h"

#include "app/settings/interfaceclass.h"

#include <gtest/gtest.h>

// The cap of 85 % of the area outranks the minimum of 150: a stored 0 in an area of 100 gives 85,
// not 150. In the last case 2147483647 times 85 would overflow 32 bits.
TEST(ResultsPaneHeight, KeepsWithinTheMinimumAndTheAreaShare)
{
    struct Case
    {
        int stored;
        int area;
        int height;
    };
    const Case cases[] = {
        {0, 1000, 150},   // never shown: the minimum
        {-40, 1000, 150}, // a broken setting
        {149, 1000, 150}, {150, 1000, 150},
        {300, 1000, 300}, {850, 1000, 850},
        {851, 1000, 850}, // above 85 % of the area
        {5000, 777, 660}, // 660.45 truncated
        {0, 100, 85},     // a tiny area: its share wins over the minimum
        {0, 0, 0},        {2147483647, 2147483647, 1825361099}, // no overflow
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " in " << c.area);
        EXPECT_EQ(resultsPaneHeight(c.stored, c.area), c.height);
    }
}

TEST(ResultsSheet, TabsInOrderWithTheirNames)
{
    const char *names[] = {"MessagesSheet",  "ErrorsSheet",        "WarningsSheet", "LineSheet",
                           "GroupedSheet",   "AccessibilitySheet", "StylesSheet",   "LinksSheet",
                           "StructureSheet", "ScratchSheet"};
    // A fatal check, because the loop below uses the count to index names.
    ASSERT_EQ(std::size(names), static_cast<size_t>(kResultsSheetCount));
    for (int i = 0; i < kResultsSheetCount; ++i)
        EXPECT_STREQ(resultsSheetName(static_cast<ResultsSheet>(i)), names[i]);
    EXPECT_EQ(std::u16string(resultsSheetCaption(ResultsSheet::Main)), u"Main");
    EXPECT_EQ(std::u16string(resultsSheetCaption(ResultsSheet::Accessibility)), u"Accessibility");
}

TEST(ResultsSheet, VisibilityFollowsEachTabsOwnBit)
{
    struct Case
    {
        ResultsSheet sheet;
        // The mask alone doesn't name a tab: 0x200000 is Warnings in Flags5 but Grouped in Flags3.
        uint32_t interfaceclass::*word;
        uint32_t bit;
    };
    const Case cases[] = {
        {ResultsSheet::Warnings, &interfaceclass::Flags5, 0x200000},
        {ResultsSheet::Line, &interfaceclass::Flags4, 0x200},
        {ResultsSheet::Grouped, &interfaceclass::Flags3, 0x200000},
        {ResultsSheet::Accessibility, &interfaceclass::Flags3, 0x100000},
        {ResultsSheet::Styles, &interfaceclass::Flags3, 0x80000},
        {ResultsSheet::Links, &interfaceclass::Flags3, 0x40000},
        {ResultsSheet::Structure, &interfaceclass::Flags3, 0x20000},
        {ResultsSheet::Scratch, &interfaceclass::Flags3, 0x10000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(resultsSheetName(c.sheet));
        interfaceclass settings{ScreenGeometry{}};
        settings.Flags3 = settings.Flags4 = settings.Flags5 = 0;
        EXPECT_FALSE(isSheetShownBySettings(settings, c.sheet));
        toggleSheetSetting(settings, c.sheet);
        EXPECT_EQ(settings.*c.word, c.bit);
        EXPECT_TRUE(isSheetShownBySettings(settings, c.sheet));
        toggleSheetSetting(settings, c.sheet);
        EXPECT_EQ(settings.*c.word, 0u);
    }
    // Main and Errors have no bit: they show with all three words at zero, and toggling Errors
    // changes nothing.
    interfaceclass none{ScreenGeometry{}};
    none.Flags3 = none.Flags4 = none.Flags5 = 0;
    EXPECT_TRUE(isSheetShownBySettings(none, ResultsSheet::Main));
    EXPECT_TRUE(isSheetShownBySettings(none, ResultsSheet::Errors));
    toggleSheetSetting(none, ResultsSheet::Errors);
    EXPECT_EQ(none.Flags3 | none.Flags4 | none.Flags5, 0u);
}

TEST(ResultsSheet, AllTabsLeavesTheWarningsTabAsItIs)
{
    interfaceclass settings{ScreenGeometry{}};
    // Each word starts with an unrelated bit that has to survive.
    settings.Flags3 = 0x1;
    settings.Flags4 = 0x2;
    settings.Flags5 = 0x4;
    showAllSheetsSetting(settings);
    // The six Flags3 sheet bits from 0x10000 to 0x200000 add up to 0x3F0000, and the 0x1 set above
    // stays.
    EXPECT_EQ(settings.Flags3, 0x3F0001u);
    EXPECT_EQ(settings.Flags4, 0x202u);
    EXPECT_EQ(settings.Flags5, 0x4u);
    EXPECT_FALSE(isSheetShownBySettings(settings, ResultsSheet::Warnings));
}
