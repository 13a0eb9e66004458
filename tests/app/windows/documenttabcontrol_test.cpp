#include "app/windows/documenttabcontrol.h"

#include <QTabBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Stand-ins for records: the control only keeps and hands back their addresses.
fileinfoclass *record(int &slot)
{
    return reinterpret_cast<fileinfoclass *>(&slot);
}

} // namespace

TEST(DocumentTabControl, TabsCarryTheirDocumentsTextsAndColours)
{
    QTabBar tabs;
    DocumentTabControl control(&tabs);
    int a = 0, b = 0;
    EXPECT_EQ(control.addTab(u"a.html", u"/w/a.html", 0xFF00000F, record(a)), 0);
    EXPECT_EQ(control.addTab(u"b.css", u"/w/b.css", 0xA6A6FF, record(b)), 1);
    EXPECT_EQ(control.count(), 2);
    EXPECT_EQ(control.currentIndex(), 0); // the first tab is selected as it comes
    EXPECT_EQ(control.tabDocument(1), record(b));
    EXPECT_EQ(control.tabDocument(2), nullptr);
    EXPECT_EQ(tabs.tabToolTip(1).toStdString(), "/w/b.css");
    // A system colour keeps the bar's text colour; a light red tints the text dark red.
    EXPECT_FALSE(tabs.tabTextColor(0).isValid());
    const QColor tint = tabs.tabTextColor(1);
    EXPECT_GT(tint.red(), tint.green());
    EXPECT_LT(tint.lightness(), 128);

    control.setTabDocument(1, record(a));
    EXPECT_EQ(control.tabDocument(1), record(a));
    EXPECT_EQ(tabs.tabData(1).value<quintptr>(), reinterpret_cast<quintptr>(record(a)));
    control.setTabTexts(0, u"a.html**", u"/w/a.html");
    control.setTabModified(0, true);
    EXPECT_EQ(tabs.tabText(0).toStdString(), "a.html**");
    EXPECT_FALSE(tabs.tabIcon(0).isNull());
    control.setTabModified(0, false);
    EXPECT_TRUE(tabs.tabIcon(0).isNull());
    control.setTabColour(0, 0xA6FFA6);
    EXPECT_GT(tabs.tabTextColor(0).green(), tabs.tabTextColor(0).red());

    // Indexes outside the tabs change nothing.
    control.setTabTexts(5, u"x", u"x");
    control.removeTab(-1);
    control.setCurrentIndex(9);
    EXPECT_EQ(control.count(), 2);
    EXPECT_EQ(control.currentIndex(), 0);
}

TEST(DocumentTabControl, HeldChangesDoNotReachTheWindow)
{
    QTabBar tabs;
    DocumentTabControl control(&tabs);
    int places[3] = {};
    for (int &place : places)
        control.addTab(u"t", u"", 0, record(place));
    int changes = 0;
    QObject::connect(&tabs, &QTabBar::currentChanged, [&changes] { ++changes; });

    EXPECT_FALSE(control.holdChangeReports(true));
    EXPECT_TRUE(control.holdChangeReports(true)); // already held: told so, still held
    control.removeTab(0);                         // the selected tab goes
    control.setCurrentIndex(1);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(control.holdChangeReports(false));
    control.setCurrentIndex(0);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(control.holdChangeReports(false));
}

TEST(DocumentTabControl, OutlivesItsTabBar)
{
    auto tabs = std::make_unique<QTabBar>();
    DocumentTabControl control(tabs.get());
    int a = 0;
    control.addTab(u"t", u"", 0, record(a));
    control.holdChangeReports(true);
    tabs.reset();
    EXPECT_EQ(control.count(), 0);
    EXPECT_EQ(control.currentIndex(), -1);
    EXPECT_EQ(control.addTab(u"t", u"", 0, record(a)), -1);
    EXPECT_TRUE(control.holdChangeReports(false)); // was held; releasing touches no bar
}
