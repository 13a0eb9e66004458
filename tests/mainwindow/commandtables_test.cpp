/*
 * Checks the command, menu and toolbar tables against one another, then the code that works with
 * keys and commands: the hint text, the reader of key texts, the mapping of shifted US symbols and
 * the router. The table tests walk whole tables instead of samples, so a new row that lacks its
 * counterpart or takes a used name or key fails with its name or number in the trace.
 * ActionId::Count is both the end of the id range and the answer for "no such command". The tests
 * share no state and can run in any order.
 */
#include "mainwindow/actiontable.h"
#include "mainwindow/commandrouter.h"
#include "mainwindow/keytext.h"
#include "mainwindow/menutables.h"
#include "mainwindow/usshiftedkeys.h"

#include <QKeySequence>
#include <QString>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

TEST(ActionTable, EveryCommandHasExactlyOneRow)
{
    // Reading a map with [] creates a missing entry as 0, so a command without a row shows up
    // below as 0 instead of 1, and one with two rows as 2.
    std::map<int, int> rows;
    for (const ActionRow &row : actionTable())
        ++rows[actionIndex(row.id)];
    for (int id = 0; id < kActionCount; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(rows[id], 1);
        // This has to be an ASSERT, because the next line dereferences the result.
        ASSERT_NE(findAction(static_cast<ActionId>(id)), nullptr);
        EXPECT_EQ(actionIndex(findAction(static_cast<ActionId>(id))->id), id);
    }
    // The loop has created an entry for each valid id by now, so a larger size means that some row
    // carries an id outside 0 to kActionCount - 1.
    EXPECT_EQ(rows.size(), static_cast<size_t>(kActionCount));
}

TEST(ActionTable, NamesAndCaptionsAreThere)
{
    // The set holds std::string and not const char *, so two rows with equal text clash even when
    // their literals lie at different addresses.
    std::set<std::string> names;
    for (const ActionRow &row : actionTable()) {
        SCOPED_TRACE(row.objectName);
        EXPECT_TRUE(names.insert(row.objectName).second) << "name used twice";
        EXPECT_EQ(findActionNamed(row.objectName), row.id);
        ASSERT_NE(row.caption, nullptr);
        EXPECT_NE(*row.caption, u'\0');
        ASSERT_NE(row.hint, nullptr);
        EXPECT_NE(*row.hint, u'\0');
    }
    // Unknown and empty names both answer Count, which is not a command; a caller has to compare
    // with it before using the result as one.
    EXPECT_EQ(findActionNamed("ValidateBtn"), ActionId::Count);
    EXPECT_EQ(findActionNamed(""), ActionId::Count);
}

TEST(ActionTable, NoTwoCommandsShareAKey)
{
    // Maps each key's text to the first command that claimed it, so that a clash can name both
    // sides.
    std::map<QString, std::string> owners;
    for (const ActionRow &row : actionTable()) {
        // A null shortcut means that the command has no key; any number of rows may have none.
        if (row.shortcut == nullptr)
            continue;
        const QKeySequence key(QString::fromLatin1(row.shortcut));
        SCOPED_TRACE(row.objectName);
        ASSERT_FALSE(key.isEmpty()) << row.shortcut << " is no key";
        // The portable text round-trips, so the hints show what the key really is.
        EXPECT_EQ(key.toString(QKeySequence::PortableText), QString::fromLatin1(row.shortcut));
        // When the key is taken, emplace changes nothing and returns the earlier entry, so
        // where->second is the other owner.
        const auto [where, added] = owners.emplace(key.toString(), row.objectName);
        EXPECT_TRUE(added) << row.shortcut << " is also the key of " << where->second;
    }
}

TEST(ActionTable, HintEndsWithTheKey)
{
    // The two cases show both forms: the key follows the hint in parentheses, and without a key
    // the hint stands alone, with no empty parentheses.
    EXPECT_EQ(actionHintText(*findAction(ActionId::FileNew)),
              u"Create a new, blank document in the editor. (Ctrl+N)");
    EXPECT_EQ(actionHintText(*findAction(ActionId::FileReloadAll)),
              u"Load every open document again from its file.");
}

TEST(ActionTable, BookmarkItemsCarryTheirDigits)
{
    // For i = 3 the expected values are Ctrl+3 to go there, Ctrl+Shift+3 to toggle, and the
    // caption "Bookmark &3".
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const std::string digit = std::to_string(i);
        // Wrapping the shortcut in std::string compares characters; comparing the bare pointers
        // would compare addresses.
        EXPECT_EQ(std::string(findAction(gotoBookmarkAction(i))->shortcut), "Ctrl+" + digit);
        EXPECT_EQ(std::string(findAction(toggleBookmarkAction(i))->shortcut),
                  "Ctrl+Shift+" + digit);
        const std::u16string caption = findAction(toggleBookmarkAction(i))->caption;
        EXPECT_EQ(caption, u"Bookmark &" + std::u16string(1, char16_t(u'0' + i)));
    }
}

TEST(MenuTable, EveryMenuHasOneTableAndOneHome)
{
    // A Submenu entry is the place where a menu is made and counts as a home. A Linked entry only
    // refers to a menu made elsewhere, so it is collected apart and does not count.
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
    // Popups, drop-downs and the menu bar stand on their own; every other menu is made in one
    // place.
    for (const MenuRow &row : menuTable()) {
        SCOPED_TRACE(row.objectName);
        // The menu bar is recognised by its id as well as by the flag, as it also must not appear
        // inside another menu.
        const bool standAlone = row.standAlone || row.id == MenuId::MenuBar;
        EXPECT_EQ(homes[int(row.id)], standAlone ? 0 : 1);
    }
    // A link to a stand-alone popup fails here too, since such a menu has 0 homes.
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
    // Walks the slots and not the entries found, so a slot that no menu uses is reported as 0 as
    // well as one used twice.
    for (int slot = 0; slot < int(DynamicSlot::Count); ++slot)
        EXPECT_EQ(uses[slot], 1) << slot;
}

namespace {

// The key the menu bar's caption gives its menu: Alt and the letter after the '&'.
QString menuBarKey(const char16_t *caption)
{
    const QString text = QString::fromUtf16(caption);
    // The bound keeps text[i + 1] inside the text, so a trailing '&' gives no key and an empty
    // caption skips the loop. "&File" gives "Alt+F".
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'&' && text[i + 1] != u'&')
            return QStringLiteral("Alt+") + text[i + 1].toUpper();
    }
    // An empty result means the caption has no key; the caller treats that as a failure.
    return QString();
}

} // namespace

TEST(MenuTable, EveryCommandShowsSomewhereUnlessHidden)
{
    // Gathers the commands from menus and toolbars alike; being in either one is enough.
    std::set<int> placed;
    for (const MenuRow &row : menuTable()) {
        for (const MenuEntry &entry : row.entries) {
            if (entry.kind == MenuEntry::Kind::Action)
                placed.insert(actionIndex(entry.action));
        }
    }
    for (const ToolbarRow &toolbar : toolbarTable()) {
        for (const ToolbarEntry &entry : toolbar.entries) {
            // A toolbar entry with Count carries no command, so it must not enter the set.
            if (entry.action != ActionId::Count)
                placed.insert(actionIndex(entry.action));
        }
    }
    for (const ActionRow &row : actionTable()) {
        SCOPED_TRACE(row.objectName);
        if (!(row.flags & ActionRow::kHidden)) {
            EXPECT_TRUE(placed.count(actionIndex(row.id))) << "in no menu or toolbar";
        }
    }
}

TEST(MenuTable, MenusAndCommandsHaveNamesOfTheirOwn)
{
    // Command names go in first and unchecked, as another test already compares them with each
    // other. A failure below is therefore a menu that repeats a command's name or another menu's.
    std::set<std::string> names;
    for (const ActionRow &row : actionTable())
        names.insert(row.objectName);
    for (const MenuRow &row : menuTable()) {
        SCOPED_TRACE(row.objectName);
        EXPECT_TRUE(names.insert(row.objectName).second) << "name used twice";
    }
}

// Alt with a letter opens a menu of the bar; the Tags and the Validate drop-down keys are Alt
// and Alt+Shift keys too, and the dynamic help item of the bar takes F1. None may meet another.
TEST(MenuTable, NoWindowKeyMeetsAMenuBarKeyOrARunTimeKey)
{
    std::map<QString, std::string> owners;
    // Every key passes through QKeySequence first, so two spellings of one key meet under the same
    // text. The ASSERT inside leaves only the lambda, and the test goes on with the next key.
    auto claim = [&](const QString &key, const std::string &owner) {
        const QString text = QKeySequence(key).toString(QKeySequence::PortableText);
        ASSERT_FALSE(text.isEmpty()) << key.toStdString();
        const auto [where, added] = owners.emplace(text, owner);
        EXPECT_TRUE(added) << key.toStdString() << " of " << owner << " is also the key of "
                           << where->second;
    };
    for (const ActionRow &row : actionTable()) {
        if (row.shortcut != nullptr)
            claim(QString::fromLatin1(row.shortcut), row.objectName);
    }
    for (const MenuEntry &entry : findMenu(MenuId::MenuBar)->entries) {
        const MenuRow *menu = findMenu(entry.menu);
        const QString key = menuBarKey(menu->caption);
        SCOPED_TRACE(menu->objectName);
        ASSERT_FALSE(key.isEmpty()) << "a menu of the bar without its key";
        claim(key, menu->objectName);
    }
    // These keys are in no table, so they are claimed by hand: Alt+0 to Alt+9, then Alt+L and F1.
    // Another key made at run time is compared with the rest only if it is claimed here as well.
    for (int digit = 0; digit <= 9; ++digit)
        claim(QStringLiteral("Alt+%1").arg(digit), "a validation mode");
    claim(QStringLiteral("Alt+L"), "Link check only");
    claim(QStringLiteral("F1"), "dynamic help");
    // Ctrl+B and Ctrl+I may go to strong and em; those have no key of their own.
    EXPECT_EQ(findAction(ActionId::TagsTextSTRONG)->shortcut, nullptr);
    EXPECT_EQ(findAction(ActionId::TagsTextEM)->shortcut, nullptr);
}

TEST(ActionTable, AltF6StaysWithValidateAll)
{
    // STREQ compares the characters and also fails cleanly on a null shortcut.
    EXPECT_STREQ(findAction(ActionId::ToolsValidateAll)->shortcut, "Alt+F6");
    EXPECT_EQ(findAction(ActionId::ViewValidationLog)->shortcut, nullptr);
}

TEST(UsShiftedKeys, SymbolsGoBackToTheirKeys)
{
    const Qt::KeyboardModifiers shiftAlt = Qt::ShiftModifier | Qt::AltModifier;
    const struct
    {
        // The symbol as the key event reports it, with Shift still among the modifiers:
        // Shift+Alt+& has to become Shift+Alt+7, the modifiers unchanged.
        QKeyCombination pressed;
        // Empty means that there is nothing to translate and the pressed combination stands as it
        // is.
        std::optional<QKeyCombination> wanted;
    } cases[] = {
        {QKeyCombination(shiftAlt, Qt::Key_Ampersand), QKeyCombination(shiftAlt, Qt::Key_7)},
        {QKeyCombination(shiftAlt, Qt::Key_Exclam), QKeyCombination(shiftAlt, Qt::Key_1)},
        {QKeyCombination(shiftAlt, Qt::Key_AsciiCircum), QKeyCombination(shiftAlt, Qt::Key_6)},
        {QKeyCombination(shiftAlt, Qt::Key_QuoteDbl), QKeyCombination(shiftAlt, Qt::Key_Apostrophe)},
        {QKeyCombination(shiftAlt, Qt::Key_Less), QKeyCombination(shiftAlt, Qt::Key_Comma)},
        {QKeyCombination(shiftAlt, Qt::Key_Greater), QKeyCombination(shiftAlt, Qt::Key_Period)},
        {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_ParenRight),
         QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_0)},
        // Without Shift the symbol was typed by a key of its own; letters keep their key.
        {QKeyCombination(Qt::AltModifier, Qt::Key_Ampersand), std::nullopt},
        {QKeyCombination(shiftAlt, Qt::Key_N), std::nullopt},
        {QKeyCombination(shiftAlt, Qt::Key_7), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QKeySequence(c.pressed).toString().toStdString());
        EXPECT_EQ(usUnshiftedKey(c.pressed), c.wanted);
    }
}

namespace {

// Counts its calls, so the test can tell that the router reached this very object and how often.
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
    // The count is read from the test's own object at the end, so the route works on counter
    // itself and not on a copy; a routed object has to outlive its route.
    router.route(counter, routes);
    EXPECT_TRUE(router.hasRoute(ActionId::FileNew));
    EXPECT_TRUE(router.run(ActionId::FileNew));
    EXPECT_FALSE(router.hasRoute(ActionId::FileOpen));
    EXPECT_FALSE(router.run(ActionId::FileOpen));
    // Count lies just past the last command, so run() has to refuse it like a command without a
    // handler.
    EXPECT_FALSE(router.run(ActionId::Count));
    router.unroute(ActionId::FileNew);
    EXPECT_FALSE(router.run(ActionId::FileNew));
    EXPECT_EQ(counter.news, 1);
}

TEST(CommandRouter, AHandlerMayRebindItsOwnCommand)
{
    CommandRouter router;
    int runs = 0;
    // The handler removes its own route while it is still running. That first run must finish and
    // report true; only the next one finds no handler.
    router.route(ActionId::FileNew, [&] {
        ++runs;
        router.unroute(ActionId::FileNew);
    });
    EXPECT_TRUE(router.run(ActionId::FileNew));
    EXPECT_FALSE(router.run(ActionId::FileNew));
    EXPECT_EQ(runs, 1);
}

// The commands' keys are read without Qt's key-name lookup; each must come out as Qt reads it.
TEST(KeyText, ReadsEveryKeyAsQtDoes)
{
    std::vector<const char *> texts;
    for (const ActionRow &row : actionTable()) {
        if (row.shortcut != nullptr)
            texts.push_back(row.shortcut);
    }
    // Beyond the table: what Qt's reader must still take (other names, other spellings, a
    // '+' key, sequences, nonsense) and edge cases of the direct reading.
    const char *const others[] = {"Ctrl++",
                                  "Ctrl+PgDown",
                                  "Ctrl+Home",
                                  "Esc",
                                  "Meta+Shift+X",
                                  "ctrl+x",
                                  "CTRL+X",
                                  "Ctrl+Shift",
                                  "Ctrl+",
                                  "+",
                                  "F1",
                                  "F35",
                                  "F36",
                                  "F0",
                                  "F01",
                                  "Alt+F10",
                                  "Ctrl+K, Ctrl+C",
                                  "Shift+;",
                                  "Ctrl+/",
                                  "Ctrl+[",
                                  "Ctrl+`",
                                  "x",
                                  "Ctrl+Alt+Shift+Meta+Z",
                                  "Ctrl+Ctrl+A",
                                  "Ctrl+Shift+",
                                  "Space",
                                  "Ctrl+Space",
                                  "Ctrl+Enter",
                                  "Delete",
                                  "Ins",
                                  ""};
    for (const char *text : others)
        texts.push_back(text);
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        // Qt's own reading is the expected value, so the odd texts need no results written down:
        // whatever Qt makes of "Ctrl+" is right here.
        EXPECT_EQ(keySequenceFromText(text), QKeySequence(QString::fromLatin1(text)));
    }
}
