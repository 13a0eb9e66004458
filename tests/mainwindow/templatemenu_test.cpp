/*
 * Tests the submenu for new documents made from templates, first as a plain list of entries built
 * from file names, then as the real menu of the main window. The window test points the runtime at
 * two temporary folders, clears the flag that says the menu is built and has UpdateInterface fill
 * it. After that the menu stays as it is until its Refresh item reads the folders again.
 */
#include "mainwindowfixture.h"

#include "app/qstringadapter.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/templatemenu.h"
#include "support/tempfolder.h"

#include <QAction>
#include <QMenu>

namespace {

using Kind = TemplateMenuEntry::Kind;

// The submenu's captions; separators as "-".
QStringList captions(TVYXQEForm &form)
{
    QStringList texts;
    for (QAction *action : form.commands().menu(MenuId::FileNewFromTemplate)->actions()) {
        if (action->isVisible())
            texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return texts;
}

// Matches the exact action text, so an ampersand has to be given doubled. Gives null when nothing
// matches; the callers use the result unchecked, so a missing item crashes the test instead of
// failing it.
QAction *item(TVYXQEForm &form, const QString &caption)
{
    for (QAction *action : form.commands().menu(MenuId::FileNewFromTemplate)->actions()) {
        if (action->text() == caption)
            return action;
    }
    return nullptr;
}

} // namespace

TEST(TemplateMenu, UserTemplatesComeFirstAndHyphenNamesAreSeparators)
{
    // The extension is matched without regard to case, and a base name ending in a hyphen, such as
    // "x-", becomes a separator.
    const auto entries = templateMenuEntries(
        {QStringLiteral("Page.txt"), QStringLiteral("-.txt"), QStringLiteral("x-.TXT")},
        {QStringLiteral("Shipped.txt")});
    // Each folder that has files adds its entries and then one closing separator: 3 + 1 for the
    // user's, 1 + 1 for the shipped one. With the four fixed entries that makes ten. The bool
    // tells the user's folder from the shipped one.
    const std::vector<TemplateMenuEntry> expected = {
        {Kind::BlankDocument, {}, false},
        {Kind::Separator, {}, false},
        {Kind::Template, QStringLiteral("Page"), true},
        {Kind::Separator, {}, true},
        {Kind::Separator, {}, true},
        {Kind::Separator, {}, true},
        {Kind::Template, QStringLiteral("Shipped"), false},
        {Kind::Separator, {}, false},
        {Kind::Refresh, {}, false},
        {Kind::QuickHelp, {}, false},
    };
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(templateMenuEntries({}, {}).size(), 4u) << "no separators for empty folders";
    EXPECT_EQ(templateHint(QStringLiteral("Page")),
              QStringLiteral("New document using \"Page.txt\" as a template."));
}

TEST_F(MainWindowTest, TemplateSubmenuListsBothFoldersOnceAndRefreshReadsThemAgain)
{
    TempFolder user;
    TempFolder shipped;
    user.write("zeta.txt", "z");
    user.write("Alpha & Beta.txt", "a");
    user.write("notes.md", "not a template");
    shipped.write("HTML5 Page.txt", "<!doctype html>");
    prg->runtime->userTemplatesFolder = toStrStoreW(QString::fromStdString(user.path()));
    prg->runtime->templatesFolder = toStrStoreW(QString::fromStdString(shipped.path()));
    // With the flag still set, UpdateInterface would keep the menu and not look at the new
    // folders.
    prg->runtime->runState &= ~volatileclass::kTemplatesMenuBuilt;

    form->UpdateInterface(0x2000);
    // Names are sorted within each folder, and notes.md is left out. The ampersand is doubled
    // because Qt takes a single one as the mark of a shortcut key.
    const QStringList expected = {QStringLiteral("Blank Document"),
                                  QStringLiteral("-"),
                                  QStringLiteral("Alpha && Beta"),
                                  QStringLiteral("zeta"),
                                  QStringLiteral("-"),
                                  QStringLiteral("HTML5 Page"),
                                  QStringLiteral("-"),
                                  QStringLiteral("Refresh"),
                                  QStringLiteral("Quick Help")};
    EXPECT_EQ(captions(*form), expected);
    EXPECT_EQ(item(*form, QStringLiteral("zeta"))->statusTip(),
              QStringLiteral("New document using \"zeta.txt\" as a template."));

    QString opened;
    bool fromUser = false;
    // Captures locals of this test, so no template may be triggered on the form once the test body
    // has ended.
    form->openTemplate = [&](const QString &file, bool userFolder) {
        opened = file;
        fromUser = userFolder;
    };
    item(*form, QStringLiteral("HTML5 Page"))->trigger();
    EXPECT_EQ(opened, QString::fromStdString(shipped.file("HTML5 Page.txt")));
    EXPECT_FALSE(fromUser);
    item(*form, QStringLiteral("zeta"))->trigger();
    EXPECT_TRUE(fromUser);

    user.write("beta.txt", "b");
    form->UpdateInterface(0x2000);
    EXPECT_EQ(captions(*form), expected) << "built once until Refresh";
    item(*form, QStringLiteral("Refresh"))->trigger();
    EXPECT_TRUE(captions(*form).contains(QStringLiteral("beta")));
    // Exactly one Refresh shows that the old items were replaced and not added to.
    EXPECT_EQ(captions(*form).count(QStringLiteral("Refresh")), 1);
}
