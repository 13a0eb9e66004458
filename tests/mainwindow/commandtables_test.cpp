#include "mainwindow/actiontable.h"
#include "mainwindow/commandrouter.h"
#include "mainwindow/menutables.h"

#include <QKeySequence>
#include <QString>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

TEST(ActionTable, EveryCommandHasExactlyOneRow)
{
    std::map<int, int> rows;
    for (const ActionRow &row : actionTable())
        ++rows[actionIndex(row.id)];
    for (int id = 0; id < kActionCount; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(rows[id], 1);
        ASSERT_NE(findAction(static_cast<ActionId>(id)), nullptr);
        EXPECT_EQ(actionIndex(findAction(static_cast<ActionId>(id))->id), id);
    }
    EXPECT_EQ(rows.size(), static_cast<size_t>(kActionCount));
}

TEST(ActionTable, NamesAndCaptionsAreThere)
{
    std::set<std::string> names;
    for (const ActionRow &row : actionTable()) {
        SCOPED_TRACE(row.objectName);
        EXPECT_TRUE(names.insert(row.objectName).second) << "name used twice";
        ASSERT_NE(row.caption, nullptr);
        EXPECT_NE(*row.caption, u'\0');
        ASSERT_NE(row.hint, nullptr);
        EXPECT_NE(*row.hint, u'\0');
    }
}

TEST(ActionTable, NoTwoCommandsShareAKey)
{
    std::map<QString, std::string> owners;
    for (const ActionRow &row : actionTable()) {
        if (row.shortcut == nullptr)
            continue;
        const QKeySequence key(QString::fromLatin1(row.shortcut));
        SCOPED_TRACE(row.objectName);
        ASSERT_FALSE(key.isEmpty()) << row.shortcut << " is no key";
        // The portable text round-trips, so the hints show what the key really is.
        EXPECT_EQ(key.toString(QKeySequence::PortableText), QString::fromLatin1(row.shortcut));
        const auto [where, added] = owners.emplace(key.toString(), row.objectName);
        EXPECT_TRUE(added) << row.shortcut << " is also the key of " << where->second;
    }
}

TEST(ActionTable, HintEndsWithTheKey)
{
    EXPECT_EQ(actionHintText(*findAction(ActionId::FileNew)),
              u"Create a new, blank document in the editor. (Ctrl+N)");
    EXPECT_EQ(actionHintText(*findAction(ActionId::FileReloadAll)),
              u"Load every open document again from its file.");
}

TEST(ActionTable, BookmarkItemsCarryTheirDigits)
{
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const std::string digit = std::to_string(i);
        EXPECT_EQ(std::string(findAction(gotoBookmarkAction(i))->shortcut), "Ctrl+" + digit);
        EXPECT_EQ(std::string(findAction(toggleBookmarkAction(i))->shortcut),
                  "Ctrl+Shift+" + digit);
        const std::u16string caption = findAction(toggleBookmarkAction(i))->caption;
        EXPECT_EQ(caption, u"Bookmark &" + std::u16string(1, char16_t(u'0' + i)));
    }
}

TEST(MenuTable, EveryMenuHasOneTableAndOneHome)
{
    std::map<int, int> homes;
    std::set<int> linked;
    for (int id = 0; id < kMenuCount; ++id) {
        SCOPED_TRACE(id);
        ASSERT_NE(findMenu(static_cast<MenuId>(id)), nullptr);
    }
    for (const MenuRow &row : menuTable()) {
        for (const MenuEntry &entry : row.entries) {
            if (entry.kind == MenuEntry::Kind::Submenu)
                ++homes[int(entry.menu)];
            if (entry.kind == MenuEntry::Kind::Linked)
                linked.insert(int(entry.menu));
            if (entry.kind == MenuEntry::Kind::Action) {
                EXPECT_NE(findAction(entry.action), nullptr);
            }
        }
    }
    // Popups and the menu bar stand on their own; every other menu is made in one place.
    const std::set<MenuId> standAlone = {MenuId::MenuBar, MenuId::EditorPopup,
                                         MenuId::GenericEditViewPopup, MenuId::DockPopup};
    for (const MenuRow &row : menuTable()) {
        SCOPED_TRACE(row.objectName);
        EXPECT_EQ(homes[int(row.id)], standAlone.count(row.id) ? 0 : 1);
    }
    for (int id : linked)
        EXPECT_EQ(homes[id], 1) << "a linked menu needs its home";
}

TEST(MenuTable, DynamicSlotsAppearOnce)
{
    std::map<int, int> uses;
    for (const MenuRow &row : menuTable()) {
        for (const MenuEntry &entry : row.entries) {
            if (entry.kind == MenuEntry::Kind::Dynamic)
                ++uses[int(entry.slot)];
        }
    }
    for (int slot = 0; slot < int(DynamicSlot::Count); ++slot)
        EXPECT_EQ(uses[slot], 1) << slot;
}

namespace {

struct Counter
{
    int news = 0;
    void FileNewClick() { ++news; }
};

} // namespace

TEST(CommandRouter, RunsBoundHandlersOnly)
{
    CommandRouter router;
    Counter counter;
    static constexpr CommandRouter::Route<Counter> routes[] = {
        {ActionId::FileNew, &Counter::FileNewClick}};
    router.route(counter, routes);
    EXPECT_TRUE(router.hasRoute(ActionId::FileNew));
    EXPECT_TRUE(router.run(ActionId::FileNew));
    EXPECT_FALSE(router.hasRoute(ActionId::FileOpen));
    EXPECT_FALSE(router.run(ActionId::FileOpen));
    EXPECT_FALSE(router.run(ActionId::Count));
    router.unroute(ActionId::FileNew);
    EXPECT_FALSE(router.run(ActionId::FileNew));
    EXPECT_EQ(counter.news, 1);
}

TEST(CommandRouter, AHandlerMayRebindItsOwnCommand)
{
    CommandRouter router;
    int runs = 0;
    router.route(ActionId::FileNew, [&] {
        ++runs;
        router.unroute(ActionId::FileNew);
    });
    EXPECT_TRUE(router.run(ActionId::FileNew));
    EXPECT_FALSE(router.run(ActionId::FileNew));
    EXPECT_EQ(runs, 1);
}
