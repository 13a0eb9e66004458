/*
 * Checks density scaling, the fitting of rectangles to the desktop and the saving and restoring of
 * window geometry. The desktop and its density are passed in as fixed metrics, so results do not
 * depend on the real screen. A placement travels as a list of integers: left, top, width, height,
 * maximised flag and density. Two helpers turn plain vectors into such lists and back, so the
 * tests can state the numbers directly.
 */
#include "app/windows/screendensity.h"
#include "app/windows/windowplacement.h"
#include "appfakes/recordingservices.h"
#include "foundation/intstorew.h"
#include "foundation/strstoreexw.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

const ScreenMetrics kDesktop96{QRect(0, 0, 1920, 1080), 96};
const ScreenMetrics kDesktop144{QRect(0, 0, 1920, 1080), 144};

StrStoreExW listOf(const std::vector<int> &values)
{
    IntStoreW store;
    for (int value : values)
        store.append(value);
    StrStoreExW list;
    // The text form is left to setIntList, so only the unreadable-list test depends on how a list
    // is written.
    list.setIntList(store);
    return list;
}

std::vector<int> valuesOf(const StrStoreExW &list)
{
    IntStoreW store;
    list.getIntList(store);
    // The numbers are copied out because store and its buffer end with this function.
    return std::vector<int>(store.data(), store.data() + store.getCount());
}

} // namespace

TEST(ScreenDensity, ScalesFromTheDesignDensity)
{
    struct Case
    {
        int pixels;
        int dpi;
        int scaled;
    };
    // The result is pixels * dpi / 96 with the fraction dropped: 19 at 120 is 23.75 and gives 23,
    // 19 at 144 is 28.5 and gives 28, 5 at 72 is 3.75 and gives 3.
    const Case cases[] = {{19, 96, 19}, {19, 120, 23}, {19, 144, 28}, {5, 72, 3}, {0, 144, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dpi);
        EXPECT_EQ(ScaleForDpi(c.pixels, c.dpi), c.scaled);
    }
    // The limit is inclusive: 168, which is 1.75 times 96, counts as high and 167 does not.
    EXPECT_FALSE(IsHighDpi(167));
    EXPECT_TRUE(IsHighDpi(168));
    EXPECT_FALSE(IsNon96Dpi(96));
    EXPECT_TRUE(IsNon96Dpi(120));
}

TEST(ScreenDensity, ToolbarItemMargins)
{
    struct Case
    {
        bool vertical;
        bool caption;
        int dpi;
        int margin;
    };
    // At 144 the layout decides: 7 for a horizontal item without caption, 3 for a vertical one, 0
    // with a caption. The captioned item gets a margin at 192 again.
    const Case cases[] = {
        {false, false, 96, -1}, {true, false, 144, 3},  {false, false, 144, 7},
        {false, true, 144, 0},  {false, true, 192, 18},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dpi);
        EXPECT_EQ(toolbarItemMargin(c.vertical, c.caption, c.dpi), c.margin);
    }
}

TEST(ClampRectToDesktop, PullsRectanglesBackOntoTheDesktop)
{
    struct Case
    {
        QRect in;
        QRect out;
        bool moved;
    };
    // A rectangle may hang over an edge while enough of it shows: at x 1869, 51 pixels remain and
    // it stays; at y 1030 only 50 remain and it moves to 1080 - 300 = 780. A negative left or top
    // goes to 0, even when it is just 5 pixels out.
    const Case cases[] = {
        {QRect(100, 100, 400, 300), QRect(100, 100, 400, 300), false},
        // 30 pixels inside the right edge: its right edge meets the desktop's.
        {QRect(1890, 100, 400, 300), QRect(1520, 100, 400, 300), true},
        {QRect(1869, 100, 400, 300), QRect(1869, 100, 400, 300), false},
        {QRect(-20, -5, 400, 300), QRect(0, 0, 400, 300), true},
        {QRect(100, 1030, 400, 300), QRect(100, 780, 400, 300), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in.x());
        // The four values are passed by reference and corrected in place, so each case needs its
        // own copies.
        int left = c.in.x();
        int top = c.in.y();
        int width = c.in.width();
        int height = c.in.height();
        EXPECT_EQ(ClampRectToDesktop(left, top, width, height, kDesktop96.desktop), c.moved);
        EXPECT_EQ(QRect(left, top, width, height), c.out);
    }
    // Regression: a stored rectangle at the limits of int overflowed the arithmetic.
    int left = INT_MAX;
    int top = INT_MIN;
    int width = INT_MIN;
    int height = INT_MAX;
    // The true result goes with top being pulled to 0; left keeps its value here.
    EXPECT_TRUE(ClampRectToDesktop(left, top, width, height, kDesktop96.desktop));
    EXPECT_EQ(left, INT_MAX);
    EXPECT_EQ(top, 0);
}

TEST(WindowPlacement, ValuesOfEachWindowState)
{
    struct Case
    {
        const char *name;
        FormPlacementState state;
        uint32_t flags;
        std::vector<int> before;
        std::vector<int> after;
    };
    // The two rectangles differ in all four numbers, so a value taken from the wrong one shows up.
    const QRect current(10, 20, 300, 200);
    const QRect normal(5, 6, 70, 80);
    // Size only keeps the stored 1, 2 and takes the new 300 by 200, but an empty list still
    // receives a position. A maximised window stores its normal rectangle with flag 1. A minimised
    // one keeps the stored rectangle and renews just the density, 96 to 120. Values after the
    // sixth survive, as 42 does.
    const Case cases[] = {
        {"normal", {current, current, false, false}, 0, {}, {10, 20, 300, 200, 0, 120}},
        {"size only",
         {current, current, false, false},
         kPlacementSizeOnly,
         {1, 2, 3, 4},
         {1, 2, 300, 200, 0, 120}},
        {"maximised",
         {current, normal, true, false},
         kPlacementSizeOnly,
         {},
         {5, 6, 70, 80, 1, 120}},
        {"minimised", {current, normal, false, true}, 0, {1, 2, 3, 4, 0, 96}, {1, 2, 3, 4, 0, 120}},
        {"extra values kept",
         {current, current, false, false},
         0,
         {0, 0, 0, 0, 0, 0, 42},
         {10, 20, 300, 200, 0, 120, 42}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IntStoreW values;
        for (int value : c.before)
            values.append(value);
        updatePlacementValues(values, c.state, c.flags, 120);
        EXPECT_EQ(std::vector<int>(values.data(), values.data() + values.getCount()), c.after);
    }
}

TEST(WindowPlacement, SavedWindowComesBackWhereItWas)
{
    QWidget saved;
    saved.setGeometry(120, 130, 500, 400);
    StrStoreExW list;
    ASSERT_TRUE(SaveFormPlacement(list, &saved, 0, kDesktop96));
    EXPECT_EQ(valuesOf(list), (std::vector<int>{120, 130, 500, 400, 0, 96}));
    QWidget restored;
    // Density and desktop are those of the save and the rectangle lies inside, so neither scaling
    // nor clamping may change a number.
    ASSERT_TRUE(RestoreFormPlacement(list, &restored, kDesktop96));
    EXPECT_EQ(restored.geometry(), QRect(120, 130, 500, 400));
    EXPECT_FALSE(restored.isMaximized());
}

TEST(WindowPlacement, ShortListsSetOnlyWhatTheyHold)
{
    QWidget window;
    window.setGeometry(1, 2, 300, 200);
    // Four values are the least a restore accepts; with three, nothing is applied, not even the
    // position.
    StrStoreExW three = listOf({50, 60, 700});
    EXPECT_FALSE(RestoreFormPlacement(three, &window, kDesktop96));
    EXPECT_EQ(window.geometry(), QRect(1, 2, 300, 200));

    // Without a fifth value the list says nothing about the maximised state, so the window keeps
    // its own and the four numbers become its normal rectangle.
    window.setWindowState(Qt::WindowMaximized);
    StrStoreExW four = listOf({50, 60, 700, 500});
    EXPECT_TRUE(RestoreFormPlacement(four, &window, kDesktop96));
    EXPECT_TRUE(window.isMaximized());
    EXPECT_EQ(window.normalGeometry(), QRect(50, 60, 700, 500));

    StrStoreExW empty;
    EXPECT_FALSE(RestoreFormPlacement(empty, nullptr, kDesktop96));
}

TEST(WindowPlacement, MaximisedWindowScalesToANewDensity)
{
    StrStoreExW list = listOf({100, 50, 600, 400, 1, 96});
    QWidget window;
    ASSERT_TRUE(RestoreFormPlacement(list, &window, kDesktop144));
    EXPECT_TRUE(window.isMaximized());
    // The factor is 144 / 96 = 1.5: 100 becomes 150, 50 becomes 75, 600 becomes 900 and 400
    // becomes 600.
    EXPECT_EQ(window.normalGeometry(), QRect(150, 75, 900, 600));
}

TEST(WindowPlacement, UnreadableListIsResetAndTheWindowStillOpens)
{
    // None of these texts reads as an integer list. The restore then reports false, empties the
    // list and leaves the geometry alone.
    const char16_t *broken[] = {u"garbage", u"1,6,10,20,", u"2,1,5,", u"1,2,3,x,"};
    for (const char16_t *text : broken) {
        StrStoreExW list;
        list.setString(text);
        QWidget window;
        window.setGeometry(1, 2, 300, 200);
        EXPECT_FALSE(RestoreFormPlacement(list, &window, kDesktop96));
        EXPECT_TRUE(list.isEmpty());
        EXPECT_EQ(window.geometry(), QRect(1, 2, 300, 200));
        window.show();
        EXPECT_TRUE(window.isVisible());
    }
}

TEST(WindowPlacement, ExtremeStoredValuesDoNotOverflow)
{
    // Regression: the scaled normal rectangle of an absurd list overflowed int.
    StrStoreExW list = listOf({INT_MAX, INT_MAX, INT_MAX, INT_MAX, 1, 1});
    QWidget window;
    // Going from density 1 to 144 multiplies by 144, which takes INT_MAX far out of int range; the
    // restore must still succeed and maximise.
    EXPECT_TRUE(RestoreFormPlacement(list, &window, kDesktop144));
    EXPECT_TRUE(window.isMaximized());
    StrStoreExW negative = listOf({INT_MIN, INT_MIN, 300, 200});
    EXPECT_TRUE(RestoreFormPlacement(negative, &window, kDesktop96));
    // A stored density of 0 cannot serve as a divisor, so the rectangle is used unscaled although
    // the screen is at 144.
    StrStoreExW zeroDensity = listOf({10, 10, 300, 200, 1, 0});
    EXPECT_TRUE(RestoreFormPlacement(zeroDensity, &window, kDesktop144));
    EXPECT_EQ(window.normalGeometry(), QRect(10, 10, 300, 200));
}

TEST(WindowPlacement, BatchWizardRefreshesItsStateBeforeSaving)
{
    QWidget wizardWindow;
    RecordingBatchWizard wizard;
    wizard.wizardWindow = &wizardWindow;
    StrStoreExW list;
    // The wizard is not an argument: the fake is found through its registration, and wizardWindow
    // ties it to the window being saved.
    SaveFormPlacement(list, &wizardWindow, 0, kDesktop96);
    ASSERT_EQ(wizard.calls.size(), 1u);
    EXPECT_EQ(wizard.calls[0], "refreshWindowState()");
}

TEST(WindowPlacement, DefaultWindowSizeFollowsTheDesktop)
{
    struct Case
    {
        QRect desktop;
        int width;
        int height;
    };
    // Width and height both count: 1050 high is enough at 1280 wide, 1049 is not, and 1200 high
    // does not help at 1024 wide.
    const Case cases[] = {{QRect(0, 0, 1280, 1050), 850, 650},
                          {QRect(0, 0, 1280, 1049), 750, 442},
                          {QRect(0, 0, 1024, 1200), 750, 442}};
    for (const Case &c : cases) {
        int width = 0;
        int height = 0;
        GetDefaultWindowSize(width, height, ScreenMetrics{c.desktop, 96});
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

TEST(WindowPlacement, BoundsOnDesktopTakeTheWindowsOwnForMissingValues)
{
    QWidget window;
    window.setGeometry(10, 20, 300, 200);
    // Top 20 and height 200 come from the window. Left 1900 would show only 20 pixels, so it
    // becomes 1920 - 500 = 1420.
    SetFormBoundsOnDesktop(&window, 1900, std::nullopt, 500, std::nullopt, kDesktop96);
    EXPECT_EQ(window.geometry(), QRect(1420, 20, 500, 200));
    window.setGeometry(-100, -100, 300, 200);
    KeepFormOnDesktop(&window, kDesktop96);
    EXPECT_EQ(window.geometry(), QRect(0, 0, 300, 200));
}
