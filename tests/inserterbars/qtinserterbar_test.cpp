/*
 * Drives the tag inserter's menu bar through real Qt widgets on a main window of its own. SetUp
 * writes a tag configuration to a temporary file; updateInserters() or Update2() then has a
 * QToolBar built from it, which the tests reach by its object name. The user's part is played by
 * triggering actions and emitting menu signals, and the effects are read from log, recordingWindow
 * and TextInserterFlags, which holds whether the bar is switched on.
 */
#include "app/prgclass.h"
#include "app/settings/interfaceclass.h"
#include "app/volatileclass.h"
#include "appfakes/recordingservices.h"
#include "appfakes/scriptedpresenter.h"
#include "inserterbars/qtinserterbar.h"
#include "inserterbars/qtinserterbarhost.h"
#include "model/inserterclass.h"
#include "platform/utf.h"
#include "support/tempfolder.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The expected menus follow from these tags: the one with flags="4" and no caption turns into a
// separator, and the one with a submenu and a hint but no caption gives the Headings submenu its
// status tip. So "&Text" shows "&Bold", "-" and "Headings".
const char *kConfiguration = R"(<vyxtaginserterconfiguration>
<tag menu="&amp;Text" caption="&amp;Bold" inserttext="&lt;b&gt;|&lt;/b&gt;" hint="Bold text" image="3"/>
<tag menu="&amp;Text" flags="4"/>
<tag menu="&amp;Text" submenu="Headings" caption="H1" inserttext="&lt;h1&gt;|&lt;/h1&gt;"/>
<tag menu="&amp;Text" submenu="Headings" hint="All headings"/>
<tag menu="Lists" caption="li" inserttext="&lt;li&gt;|&lt;/li&gt;" shiftprependtext="&lt;ul&gt;"/>
</vyxtaginserterconfiguration>
)";

QStringList texts(const QList<QAction *> &actions)
{
    QStringList list;
    for (const QAction *action : actions)
        list << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return list;
}

// A main window with the image actions, the program state and a host recording what the
// user did with the bars.
class InserterBars : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto *reload = new QAction(QIcon::fromTheme("view-refresh"), "Reload", &mainWindow);
        reload->setObjectName("FileReload");
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::red);
        // Replaces the theme icon, which is null where the icon theme lacks it, so that the action
        // has an image whatever the theme.
        reload->setIcon(QIcon(pixmap));
        recordingWindow.mainWindow = &mainWindow;
        list = &makeInserters(*program.runtime);
        program.runtime->configHandle = 1;
        // Switches on just the first inserter, hence the single bar that RendersTheMenusAsAToolbar
        // counts.
        program.interfaceSettings->TextInserterFlags = 1;
        tagInserter().configurationFile =
            StrStoreW(utf8ToUtf16(folder.write("tags.txt", kConfiguration)));
        mainWindow.show();
    }
    // Drops the bars while host and mainWindow still exist. Members are destroyed in reverse
    // order, so those two go before program, whose runtime the inserters were made for.
    void TearDown() override
    {
        for (uint32_t i = 0; i < list->getCount(); ++i)
            list->getAt(i)->toolbar.reset();
    }

    inserterclass &tagInserter() { return *list->getAt(0); }
    QToolBar *toolBar() { return mainWindow.findChild<QToolBar *>("TagInserterMenuSPX"); }
    // The bar's menu as it shows once opened.
    QMenu *menu(int index)
    {
        const QList<QAction *> actions = toolBar()->actions();
        return opened(actions.at(index)->menu());
    }
    static QMenu *opened(QMenu *menu)
    {
        // The menus fill themselves on this signal, so reading actions() before it finds an empty
        // menu.
        if (menu != nullptr)
            emit menu->aboutToShow();
        return menu;
    }

    ScriptedPresenter presenter;
    RecordingMainWindow recordingWindow;
    prgclass program;
    TempFolder folder;
    QMainWindow mainWindow;
    // Declared before host, whose callbacks append to it, so that it outlives them.
    std::vector<std::string> log;
    QtInserterBarHost host{&mainWindow,
                           {[this](inserterclass &, ticlass &item) {
                                log.push_back("execute " + utf16ToUtf8(item.caption->view()));
                            },
                            [this](inserterclass &, ticlass *item) {
                                log.push_back(item ? "select " + utf16ToUtf8(item->caption->view())
                                                   : std::string("select none"));
                            },
                            {}}};
    PointerArrayManagerT<inserterclass> *list = nullptr;
};

} // namespace

TEST_F(InserterBars, RendersTheMenusAsAToolbar)
{
    updateInserters(list, kInsertersShow);
    QToolBar *bar = toolBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->windowTitle(), "HTML Inserter");
    EXPECT_EQ(mainWindow.toolBarArea(bar), Qt::TopToolBarArea);
    EXPECT_EQ(texts(bar->actions()), (QStringList{"&Text", "Lists", "Close"}));
    // Menu buttons open at once and show no mnemonic, so they take no Alt keys.
    auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(bar->actions().at(0)));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(button->text(), "Text");

    // A menu's items are made as it first opens, once.
    EXPECT_TRUE(bar->actions().at(0)->menu()->actions().isEmpty());
    QMenu *text = menu(0);
    ASSERT_NE(text, nullptr);
    opened(text);
    EXPECT_EQ(texts(text->actions()), (QStringList{"&Bold", "-", "Headings"}));
    QAction *bold = text->actions().at(0);
    EXPECT_EQ(bold->statusTip(), "Bold text");
    EXPECT_FALSE(bold->icon().isNull());
    QAction *headings = text->actions().at(2);
    EXPECT_EQ(headings->statusTip(), "All headings");
    ASSERT_NE(headings->menu(), nullptr);
    EXPECT_EQ(texts(opened(headings->menu())->actions()), QStringList{"H1"});
    QAction *li = menu(1)->actions().at(0);
    EXPECT_EQ(li->text(), "\"  li");
    // This tag has no hint, so the tip is made from its caption and shiftprependtext.
    EXPECT_EQ(li->statusTip(), "li (SHIFT prepends \"<ul>\")");

    // Only the switched-on inserter got a bar.
    EXPECT_EQ(mainWindow.findChildren<QToolBar *>().size(), 1);
}

TEST_F(InserterBars, ItemsReportClicksAndSelection)
{
    updateInserters(list, kInsertersShow);
    QMenu *text = menu(0);
    text->actions().at(0)->trigger();
    // The Headings item has no caption of its own, so it logs "select " with nothing after it;
    // hiding the menu then passes a null item, logged as "select none".
    emit text->hovered(text->actions().at(2));
    emit text->aboutToHide();
    const std::vector<std::string> expected = {"execute &Bold", "select ", "select none"};
    EXPECT_EQ(log, expected);
}

TEST_F(InserterBars, UserCloseSwitchesOffButHidingDoesNot)
{
    updateInserters(list, kInsertersShow);
    uint32_t &shown = program.interfaceSettings->TextInserterFlags;

    updateInserters(list, kInsertersHide);
    EXPECT_FALSE(toolBar()->isVisible());
    EXPECT_EQ(shown, 1u);
    // Saved while the bar is hidden, so restoring it hides the bar that was just shown again. That
    // is not the user closing it, and the flag has to stay 1.
    const QByteArray layout = mainWindow.saveState();
    updateInserters(list, kInsertersShow);
    ASSERT_TRUE(mainWindow.restoreState(layout)); // a restored layout hides it again
    EXPECT_FALSE(toolBar()->isVisible());
    EXPECT_EQ(shown, 1u);

    updateInserters(list, kInsertersShow);
    toolBar()->toggleViewAction()->trigger(); // the window's toolbar menu
    EXPECT_FALSE(toolBar()->isVisible());
    EXPECT_EQ(shown, 0u);
    EXPECT_EQ(recordingWindow.calls.back(), "UpdateViewButtons()");

    // The toggle above cleared the flag, so it is set again before updateInserters() is asked to
    // show the bar.
    shown = 1;
    updateInserters(list, kInsertersShow);
    ASSERT_TRUE(toolBar()->isVisible());
    toolBar()->actions().last()->trigger(); // the close button
    EXPECT_FALSE(toolBar()->isVisible());
    EXPECT_EQ(shown, 0u);
}

TEST_F(InserterBars, DestroyRemovesTheBarAndReloadRebuilds)
{
    updateInserters(list, kInsertersShow);
    tagInserter().Update2(inserterclass::kDestroyBar);
    // The widget is gone at once, not just hidden. The flag stays 1 all the same, as the user
    // closed nothing.
    EXPECT_EQ(toolBar(), nullptr);
    EXPECT_EQ(program.interfaceSettings->TextInserterFlags, 1u);

    folder.write("tags.txt", "<vyxtaginserterconfiguration><tag menu=\"Only\" caption=\"x\"/>"
                             "</vyxtaginserterconfiguration>");
    tagInserter().Update2(inserterclass::kLoadAndShow);
    ASSERT_NE(toolBar(), nullptr);
    EXPECT_EQ(texts(toolBar()->actions()), (QStringList{"Only", "Close"}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr); // the busy cursor is gone
}

TEST_F(InserterBars, ABarOutlivingItsWindowIsHarmless)
{
    auto window = std::make_unique<QMainWindow>();
    QtInserterBarHost otherHost(window.get(), {});
    tagInserter().Update2(inserterclass::kLoadAndShow);
    ASSERT_TRUE(tagInserter().toolbar);
    // Deletes the window's child widgets with it. The inserter still holds its toolbar object, and
    // both show() and kDestroyBar must cope with the missing widget.
    window.reset();
    tagInserter().toolbar->show();
    tagInserter().Update2(inserterclass::kDestroyBar);
    EXPECT_FALSE(tagInserter().toolbar);
}
