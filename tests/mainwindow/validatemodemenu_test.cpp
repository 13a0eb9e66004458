/*
 * Checks the list of validation modes built by validateModeItems and the drop-down menu the main
 * window fills from such modes. The first test looks at names, keys and the checked entry without
 * a window. The second gives the form a menu and two callbacks, one for the chosen mode and one
 * that adds the fixed items, then rebuilds the menu with UpdateInterface(0x20).
 */
#include "mainwindowfixture.h"

#include "app/settings/interfaceclass.h"
#include "mainwindow/validatemodemenu.h"

#include <QAction>
#include <QMenu>

TEST(ValidateModeMenu, FullFirstThenTheLibrarysModesWithTheirKeys)
{
    QStringList names;
    // A name's place in the list is its mode less one; mode 3 gets an empty name.
    for (int mode = 1; mode <= 11; ++mode)
        names.append(mode == 3 ? QString() : QStringLiteral("Mode %1").arg(mode));
    const auto items = validateModeItems(names, true, 9);
    ASSERT_EQ(items.size(), 12u) << "Full, ten named modes, the link check";
    EXPECT_EQ(items[0], (ValidateModeItem{QStringLiteral("Full"), 0, QStringLiteral("Alt+1"),
                                          QStringLiteral("Validate showing all validation "
                                                         "messages (normal validation)."),
                                          false}));
    // The digit is the mode plus one, and mode 9 wraps round to 0. It comes from the mode, not the
    // place in the menu: mode 4 is item 3 and has Alt+5.
    EXPECT_EQ(items[1].shortcut, QStringLiteral("Alt+2"));
    EXPECT_EQ(items[2].mode, 2);
    EXPECT_EQ(items[3].mode, 4) << "a mode without a name is left out";
    EXPECT_EQ(items[3].shortcut, QStringLiteral("Alt+5"));
    EXPECT_EQ(items[8].mode, 9);
    EXPECT_EQ(items[8].shortcut, QStringLiteral("Alt+0"));
    EXPECT_TRUE(items[8].checked);
    EXPECT_TRUE(items[9].shortcut.isEmpty()) << "the tenth mode and later have no key";
    EXPECT_TRUE(items[10].shortcut.isEmpty());
    EXPECT_EQ(items[11], (ValidateModeItem{QStringLiteral("&Link check only"), -2,
                                           QStringLiteral("Alt+L"), QString(), false}));

    const auto single = validateModeItems({}, false, -1);
    ASSERT_EQ(single.size(), 1u) << "a library with one mode: Full only";
    EXPECT_TRUE(single[0].checked) << "no mode chosen counts as Full";
}

TEST_F(MainWindowTest, ValidateDropDownTakesTheLibrarysModesAboveItsFixedItems)
{
    QMenu dropDown;
    // A start value other than the 0 expected from Full, so the check proves that the callback
    // ran.
    int validated = -100;
    int fixedBuilt = 0;
    form->setValidateDropDown(
        &dropDown, [&](int mode) { validated = mode; },
        [&] {
            ++fixedBuilt;
            dropDown.addSeparator();
            QAction *message =
                dropDown.addAction(QStringLiteral("Display 'Validate All' Results Message"));
            message->setObjectName(QLatin1String(TVYXQEForm::kValidateAllResultsMessageItem));
        });
    form->UpdateInterface(0x20);
    ASSERT_EQ(fixedBuilt, 1);
    const QList<QAction *> first = dropDown.actions();
    // Full, the separator and the fixed item at the least.
    ASSERT_GE(first.size(), 3);
    EXPECT_EQ(first[0]->text(), QStringLiteral("Full"));
    EXPECT_TRUE(first[0]->isChecked());
    EXPECT_EQ(first[0]->shortcut(), QKeySequence(QStringLiteral("Alt+1")));
    EXPECT_TRUE(form->actions().contains(first[0])) << "its key works with the menu closed";
    first[0]->trigger();
    EXPECT_EQ(validated, 0);

    form->UpdateInterface(0x20);
    EXPECT_EQ(fixedBuilt, 1) << "the fixed items are built once";
    const QList<QAction *> again = dropDown.actions();
    EXPECT_EQ(again.size(), first.size()) << "the library's part is replaced, not added";
    EXPECT_EQ(again.back()->text(), QStringLiteral("Display 'Validate All' Results Message"));
    // Read here rather than assumed, so the test holds for either default.
    const bool shown = prg->interfaceSettings->Flags4 & 0x800000;
    EXPECT_EQ(again.back()->isChecked(), shown);
    form->ValidateAllResultsMessageClick();
    EXPECT_EQ(again.back()->isChecked(), !shown);
    EXPECT_EQ((prg->interfaceSettings->Flags4 & 0x800000) != 0, !shown);
}
