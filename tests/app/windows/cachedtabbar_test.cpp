#include "app/windows/cachedtabbar.h"
#include "app/windows/documenttabcontrol.h"

#include <QCoreApplication>
#include <QTabBar>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

fileinfoclass *record(int &slot)
{
    return reinterpret_cast<fileinfoclass *>(&slot);
}

// One change, made the same way on both bars.
struct Step
{
    const char *what;
    std::function<void(QTabBar &bar, DocumentTabControl &control)> apply;
};

std::vector<QSize> tabSizes(const QTabBar &bar)
{
    std::vector<QSize> sizes;
    for (int i = 0; i < bar.count(); ++i)
        sizes.push_back(bar.tabRect(i).size());
    return sizes;
}

} // namespace

// Whatever happens to the tabs, the bar that keeps its sizes lays them out as a plain bar does:
// changes through the control (announced) and insertions or removals made on the bar itself.
TEST(CachedTabBar, LaysOutItsTabsAsAPlainBarDoes)
{
    int places[4] = {};
    const std::vector<Step> steps = {
        {"append through the control",
         [&](QTabBar &, DocumentTabControl &control) {
             control.addTab(u"index.html", u"", 0, record(places[0]));
             control.addTab(u"a.css", u"", 0, record(places[1]));
             control.addTab(u"a-much-longer-name.js", u"", 0, record(places[2]));
         }},
        {"longer caption",
         [](QTabBar &, DocumentTabControl &control) {
             control.setTabTexts(1, u"a-long-style-sheet.css", u"");
         }},
        {"same caption again",
         [](QTabBar &, DocumentTabControl &control) {
             control.setTabTexts(1, u"a-long-style-sheet.css", u"");
         }},
        {"modified mark",
         [](QTabBar &, DocumentTabControl &control) { control.setTabModified(0, true); }},
        // The icon size matters to a tab with an icon; it is set without any notice.
        {"bigger icons",
         [](QTabBar &bar, DocumentTabControl &) { bar.setIconSize(QSize(40, 40)); }},
        {"smaller icons just after a layout",
         [](QTabBar &bar, DocumentTabControl &) {
             bar.tabRect(0);
             bar.setIconSize(QSize(10, 10));
         }},
        {"mark taken off",
         [](QTabBar &, DocumentTabControl &control) { control.setTabModified(0, false); }},
        {"remove the first through the control",
         [](QTabBar &, DocumentTabControl &control) { control.removeTab(0); }},
        {"insert in the middle on the bar",
         [](QTabBar &bar, DocumentTabControl &) { bar.insertTab(1, QStringLiteral("x")); }},
        {"remove the middle on the bar",
         [](QTabBar &bar, DocumentTabControl &) { bar.removeTab(1); }},
        {"append after changes on the bar",
         [&](QTabBar &, DocumentTabControl &control) {
             control.addTab(u"last-one.html", u"", 0, record(places[3]));
         }},
        {"select the last",
         [](QTabBar &, DocumentTabControl &control) { control.setCurrentIndex(2); }},
        {"remove the last through the control",
         [](QTabBar &, DocumentTabControl &control) { control.removeTab(2); }},
    };
    CachedTabBar cached;
    QTabBar plain;
    DocumentTabControl cachedControl(&cached);
    DocumentTabControl plainControl(&plain);
    for (const Step &step : steps) {
        step.apply(cached, cachedControl);
        step.apply(plain, plainControl);
        ASSERT_EQ(cached.count(), plain.count()) << step.what;
        EXPECT_EQ(tabSizes(cached), tabSizes(plain)) << step.what;
        for (int i = 0; i < cached.count(); ++i)
            EXPECT_EQ(cached.tabText(i), plain.tabText(i)) << step.what;
    }
    // A new font is a new size for every tab.
    QFont bigger = cached.font();
    bigger.setPointSize(bigger.pointSize() * 2);
    cached.setFont(bigger);
    plain.setFont(bigger);
    EXPECT_EQ(tabSizes(cached), tabSizes(plain));
}

// Held tabs are hidden until shown again, and the ones shown again are the ones held, wherever
// insertions, removals and moves have taken them meanwhile; the current tab is never held.
TEST(CachedTabBar, ShowsAgainExactlyTheTabsItHeldWhereverTheyMoved)
{
    CachedTabBar bar;
    const auto captions = [&bar] {
        QStringList shown;
        QStringList hidden;
        for (int i = 0; i < bar.count(); ++i)
            (bar.isTabVisible(i) ? shown : hidden).append(bar.tabText(i));
        return std::make_pair(shown, hidden);
    };
    for (const char *caption : {"a", "b", "c", "d", "e"})
        bar.addTab(QString::fromLatin1(caption));
    bar.setCurrentIndex(0);
    bar.holdTab(0); // current: stays shown
    bar.holdTab(2);
    bar.holdTab(4);
    bar.holdTab(4); // held once
    EXPECT_EQ(captions().second, (QStringList{QStringLiteral("c"), QStringLiteral("e")}));
    EXPECT_TRUE(bar.holdsTabs());

    bar.insertTab(0, QStringLiteral("first"));
    bar.removeTab(2); // b
    bar.moveTab(4, 0); // e to the front
    bar.addTab(QStringLiteral("last"));
    bar.holdTab(bar.count() - 1);
    EXPECT_EQ(captions().second,
              (QStringList{QStringLiteral("e"), QStringLiteral("c"), QStringLiteral("last")}));

    bar.showHeldTabs();
    EXPECT_FALSE(bar.holdsTabs());
    EXPECT_TRUE(captions().second.isEmpty());
    EXPECT_EQ(captions().first,
              (QStringList{QStringLiteral("e"), QStringLiteral("first"), QStringLiteral("a"),
                           QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("last")}));

    // A tab hidden by its owner is not shown with the held ones; nothing stays held once the
    // events are processed.
    bar.setTabVisible(4, false);
    bar.holdTab(1);
    bar.holdTab(bar.currentIndex());
    EXPECT_EQ(captions().second, (QStringList{QStringLiteral("first"), QStringLiteral("d")}));
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar.holdsTabs());
    EXPECT_EQ(captions().second, QStringList{QStringLiteral("d")});
}

// Tabs shown again on a bar on the screen are laid out at once: selecting a tab that is already
// shown (the window does so after showing the held ones) must not leave them without a place.
TEST(CachedTabBar, TabsShownAgainHaveTheirPlaceOnABarOnTheScreen)
{
    CachedTabBar bar;
    bar.addTab(QStringLiteral("current"));
    bar.show();
    QCoreApplication::processEvents();
    for (const char *caption : {"a", "b"}) {
        bar.holdTab(bar.addTab(QString::fromLatin1(caption)));
        ASSERT_FALSE(bar.isTabVisible(bar.count() - 1));
    }
    EXPECT_TRUE(bar.tabRect(1).isEmpty());
    bar.showHeldTabs();
    bar.setTabVisible(0, true);
    int right = -1;
    for (int i = 0; i < bar.count(); ++i) {
        const QRect place = bar.tabRect(i);
        EXPECT_FALSE(place.isEmpty()) << bar.tabText(i).toStdString();
        EXPECT_GT(place.left(), right) << bar.tabText(i).toStdString();
        right = place.right();
    }
}
