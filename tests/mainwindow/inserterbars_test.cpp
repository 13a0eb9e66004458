/*
 * Checks the inserter toolbars of the main window against the bits of TextInserterFlags, which the
 * View commands, window activation and the settings all share. UpdateInserters turns the bits into
 * bars: a bar is built when its bit is first on and hidden again when it goes off. Other tests
 * send the flags through the registry with the settings hooks installed, and measure the HTML bar
 * in a window that has no saved layout.
 */
#include "mainwindowfixture.h"

#include "app/settings/interfaceclass.h"
#include "app/settings/settingsregistry.h"
#include "foundation/qvregistryexw.h"
#include "mainwindow/actionregistry.h"
#include "model/inserterclass.h"
#include "model/insertersettings.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>
#include <QToolBar>

namespace {

// Gives nullptr for an inserter whose bar has not been built, which the tests use to tell "never
// loaded" from "hidden".
QToolBar *bar(TVYXQEForm &form, const char *name)
{
    return form.findChild<QToolBar *>(QString::fromLatin1(name));
}

// Uses isHidden and not isVisible, because a child of a window that is not shown is never visible.
// This way the answer is also right in tests that do not show the window.
bool barShown(TVYXQEForm &form, const char *name)
{
    QToolBar *toolbar = bar(form, name);
    return toolbar != nullptr && !toolbar->isHidden();
}

} // namespace

TEST_F(MainWindowTest, InserterBarsFollowTheViewInsertersCommands)
{
    interfaceclass &settings = *prg->interfaceSettings;
    settings.TextInserterFlags = 0x1;
    form->UpdateInserters();
    ASSERT_TRUE(barShown(*form, "TagInserterMenuSPX")) << "the shipped HTML inserter was built";
    // One action is the bar's close button, so more than one means that items were made from the
    // file.
    EXPECT_GT(bar(*form, "TagInserterMenuSPX")->actions().size(), 1);
    EXPECT_EQ(bar(*form, "CSSInserterMenuSPX"), nullptr) << "switched off: never loaded";

    // The command adds its bit to the one already set, 0x1 + 0x2 = 0x3, and shows the bar without
    // a further call to UpdateInserters.
    form->commands().action(ActionId::ViewCSSInserter)->trigger();
    EXPECT_EQ(settings.TextInserterFlags, 0x3u);
    EXPECT_TRUE(barShown(*form, "CSSInserterMenuSPX"));
    EXPECT_TRUE(form->commands().action(ActionId::ViewCSSInserter)->isChecked());

    form->commands().action(ActionId::ViewTagInserter)->trigger();
    EXPECT_FALSE(barShown(*form, "TagInserterMenuSPX"));
    EXPECT_FALSE(form->commands().action(ActionId::ViewTagInserter)->isChecked());

    form->commands().action(ActionId::ViewInsertersNone)->trigger();
    // 0x7003 is 0x1 + 0x2 + 0x1000 + 0x2000 + 0x4000, one bit for each of the five bars checked
    // below.
    EXPECT_EQ(settings.TextInserterFlags & 0x7003u, 0u);
    EXPECT_FALSE(barShown(*form, "CSSInserterMenuSPX"));
    form->commands().action(ActionId::ViewInsertersAll)->trigger();
    EXPECT_EQ(settings.TextInserterFlags & 0x7003u, 0x7003u);
    for (const char *name : {"TagInserterMenuSPX", "CSSInserterMenuSPX", "PHPInserterMenuSPX",
                             "UserInserterMenuSPX", "JavaScriptInserterMenuSPX"})
        EXPECT_TRUE(barShown(*form, name)) << name;
    EXPECT_TRUE(presenter.dialogs.empty()) << "every shipped file loads";

    // Writing the flags directly leaves the check marks as they were; they are brought up to date
    // when the menu is about to show.
    settings.TextInserterFlags = 0x2000;
    emit form->commands().menu(MenuId::ViewInserters)->aboutToShow();
    EXPECT_TRUE(form->commands().action(ActionId::ViewUserInserter)->isChecked());
    EXPECT_FALSE(form->commands().action(ActionId::ViewCSSInserter)->isChecked());
}

// UpdateInserters is not called here: activating the window has to be enough to show the bar.
TEST_F(MainWindowTest, ActivatingTheWindowShowsTheInsertersSwitchedOn)
{
    prg->interfaceSettings->TextInserterFlags = 0x2;
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_TRUE(barShown(*form, "CSSInserterMenuSPX"));
}

TEST_F(MainWindowTest, InserterSettingsHooksGiveTheInsertersTheirDefaultFiles)
{
    installInserterSettingsHooks();
    // The hooks are static and outlive the test. Clearing them in a destructor also works when an
    // ASSERT leaves the test early, so they do not reach the tests that follow.
    struct Uninstall
    {
        ~Uninstall()
        {
            SettingsHooks::inserterPlacements = nullptr;
            SettingsHooks::inserterConfigFiles = nullptr;
            SettingsHooks::updateInserters = nullptr;
        }
    } uninstall;
    prg->interfaceSettings->TextInserterFlags = 0x4000;
    ASSERT_TRUE(SaveSettingsToRegistry());
    ASSERT_TRUE(LoadSettingsFromRegistry());
    inserterclass *javaScript = findInserterByType(&makeInserters(*prg->runtime), 0x4000, 1);
    ASSERT_NE(javaScript, nullptr);
    EXPECT_TRUE(javaScript->configurationFile.endsWith(u"javascriptinsertercfg.txt", 0));
    EXPECT_EQ(prg->interfaceSettings->TextInserterFlags, 0x4000u);
}

// A first start: no window layout kept by the tests before.
class FreshLayoutTest : public MainWindowTest
{
protected:
    // The result of deleting the value is ignored, as a value that is not there is just the state
    // wanted.
    void prepareRuntime(volatileclass &) override
    {
        QvRegistryExW &registry = sharedRegistry();
        ASSERT_TRUE(registry.openKey(u"Software\\Brindlecote\\Tessaline v4\\Editor\\Interface",
                                     true));
        (void)registry.deleteValue(u"QtLayoutState");
        ASSERT_TRUE(registry.close());
    }
};

// On a fresh start the HTML inserter bar showed only its first item, the rest behind the
// overflow of the editor toolbar's row: at the default window size it shows each of its items.
TEST_F(FreshLayoutTest, TheHtmlInserterShowsAllItsItemsAtTheDefaultSize)
{
    ASSERT_EQ(prg->interfaceSettings->TextInserterFlags & 0x1u, 0x1u) << "shown by default";
    form->resize(780, 580); // the default size on a screen narrower than 1024 pixels
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->UpdateInserters();
    // Lets the pending layout work finish, since the buttons' positions are judged next.
    QCoreApplication::processEvents();
    QToolBar *inserter = bar(*form, "TagInserterMenuSPX");
    ASSERT_TRUE(inserter != nullptr && inserter->isVisible());
    int items = 0;
    for (QAction *item : inserter->actions()) {
        if (!item->isVisible() || item->isSeparator())
            continue;
        ++items;
        const QWidget *button = inserter->widgetForAction(item);
        // A button moved into the overflow is hidden or lies outside the bar. Its geometry is
        // relative to the bar, so it can be compared with the bar's own rect.
        EXPECT_TRUE(button != nullptr && button->isVisible() &&
                    inserter->rect().contains(button->geometry()))
            << item->text().toStdString() << " at " << form->width() << "x" << form->height();
    }
    // Without this the test would pass on a bar with no items, as the loop would check nothing.
    EXPECT_GT(items, 3);
}
