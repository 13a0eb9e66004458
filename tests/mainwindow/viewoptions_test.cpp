/*
 * Tests how the main window's view commands, stored flag words and visible parts keep in step.
 * Some tests set bits and call ApplyViewOptions or UpdateInterface, then look at the editors,
 * toolbars and panels; others trigger an action and check that the bit, the check mark and the
 * widgets have followed. Menu checks and enabled states are brought up to date by aboutToShow,
 * which the tests emit themselves. The geometry tests show the window first, because sizes and
 * scroll positions mean little before layout. One test goes through a full exit and restart to
 * compare the settings loaded with those saved.
 */
#include "mainwindowfixture.h"

#include "app/addnewfiletabparmclass.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/prgconfigclass.h"
#include "app/settings/settingsregistry.h"
#include "editor/editorview.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/mainstatusbar.h"
#include "mainwindow/viewsettingwords.h"

#include <QAction>
#include <map>
#include <string>
#include <QCoreApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QToolBar>

namespace {

using Sci = QsciScintillaBase;

// An ASSERT in a helper leaves only the helper: a disabled action is reported and not triggered,
// but the calling test goes on.
void trigger(TVYXQEForm &form, ActionId id)
{
    QAction *action = form.commands().action(id);
    ASSERT_TRUE(action->isEnabled()) << action->objectName().toStdString();
    action->trigger();
}

bool checked(TVYXQEForm &form, ActionId id)
{
    return form.commands().action(id)->isChecked();
}

// The request has no file name, so a blank document is opened. The 120 letters at the end of each
// line give word wrap long lines to break, which changes how many screen rows a line takes.
void openLongDocument(TVYXQEForm &form)
{
    AddNewFileTabParmClass request;
    ASSERT_EQ(form.AddNewFileTab(request), 0);
    QString text;
    for (int line = 0; line < 400; ++line)
        text += QStringLiteral("line %1 %2\n").arg(line).arg(QString(120, QLatin1Char('x')));
    form.editView(0)->setText(text);
}

// Caret, selection and the document line at the top of a view.
struct Place
{
    long anchor;
    long caret;
    // A document line and not a screen row, since rows are renumbered when word wrap goes on or
    // off.
    long topLine;

    static Place of(EditorView &view)
    {
        return {view.SendScintilla(Sci::SCI_GETANCHOR), view.SendScintilla(Sci::SCI_GETCURRENTPOS),
                view.SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE,
                                   view.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE))};
    }
    bool operator==(const Place &) const = default;
};

// Selects from column 3 of one line to column 5 of another; an anchor line after the caret line
// makes a backward selection. The scroll position comes last because setting a selection scrolls
// the caret into view. It is converted first, as Scintilla scrolls by screen row.
void placeView(EditorView &view, int anchorLine, int caretLine, int topLine)
{
    view.setSelection(anchorLine, 3, caretLine, 5);
    view.SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE,
                       view.SendScintilla(Sci::SCI_VISIBLEFROMDOCLINE, topLine));
}

QToolBar *toolbar(TVYXQEForm &form, ToolbarId id)
{
    return form.commands().toolbar(id);
}

} // namespace

TEST_F(MainWindowTest, ViewCommandsChangeTheViewsTheirChecksAndTheSettings)
{
    EditorView *first = form->editView(0);
    EditorView *second = form->editView(1);
    // The bit is set first, so that the trigger below is known to switch line numbers off.
    prg->interfaceSettings->Flags40 |= 0x80;
    form->ApplyViewOptions(0);
    ASSERT_TRUE(checked(*form, ActionId::ViewLineNumbers));
    ASSERT_GT(first->marginWidth(0), 0);

    trigger(*form, ActionId::ViewLineNumbers);
    // One command has to reach four places: the bit, the check mark and the margins of both views.
    EXPECT_FALSE(prg->interfaceSettings->Flags40 & 0x80);
    EXPECT_FALSE(checked(*form, ActionId::ViewLineNumbers));
    EXPECT_EQ(first->marginWidth(0), 0);
    EXPECT_EQ(second->marginWidth(0), 0);

    // The default is read, and the checks below expect its opposite. White space is checked in one
    // view and line ends in the other.
    const bool symbols = prg->interfaceSettings->Flags2V45 & 0x8;
    trigger(*form, ActionId::ViewSpecialSymbols);
    EXPECT_EQ(first->whitespaceVisibility() == QsciScintilla::WsVisible, !symbols);
    EXPECT_EQ(second->eolVisibility(), !symbols);
    EXPECT_EQ(checked(*form, ActionId::ViewSpecialSymbols), !symbols);

    prg->interfaceSettings->Flags40 &= ~0x200u;
    trigger(*form, ActionId::ViewRightMargin);
    EXPECT_EQ(first->edgeMode(), QsciScintilla::EdgeLine);
    EXPECT_EQ(first->edgeColumn(), prg->preferences->RightMargin);

    prg->preferences->Flags40 |= 0x20000000;
    prg->interfaceSettings->Flags40 |= 0x400; // the results pane: the lines may be coloured
    form->UpdateInterface(0x80);
    ASSERT_TRUE(form->LineHighlightingActive);
    trigger(*form, ActionId::ViewLineHighlighting);
    EXPECT_FALSE(form->LineHighlightingActive);
    EXPECT_FALSE(first->lineHighlighting());
    EXPECT_FALSE(checked(*form, ActionId::ViewLineHighlighting));
}

TEST_F(MainWindowTest, SubmenusSetTheirChecksAsTheyOpen)
{
    prg->interfaceSettings->Flags4 |= 0x800;
    prg->interfaceSettings->Flags4 &= ~0x08000000u;
    prg->interfaceSettings->Flags40 |= 0x8 | 0x8000 | 0x400000;
    // The three check marks are set against their bits on purpose, so they can only come right if
    // opening the menus corrects them.
    form->commands().action(ActionId::ViewBookmarkGutter)->setChecked(false);
    form->commands().action(ActionId::ViewMenusTag)->setChecked(true);
    form->commands().action(ActionId::ViewStatusBar)->setChecked(false);
    emit form->commands().menu(MenuId::ViewEditor)->aboutToShow();
    emit form->commands().menu(MenuId::ViewMenus)->aboutToShow();
    emit form->commands().menu(MenuId::View)->aboutToShow();
    EXPECT_TRUE(checked(*form, ActionId::ViewBookmarkGutter));
    EXPECT_FALSE(checked(*form, ActionId::ViewMenusTag));
    EXPECT_TRUE(checked(*form, ActionId::ViewStatusBar));
    EXPECT_TRUE(form->commands().action(ActionId::ViewHorzSplit)->isEnabled());
    // The choice of direction is open only while the view is split, and it is worked out when the
    // menu opens.
    prg->interfaceSettings->Flags40 &= ~0x8000u;
    emit form->commands().menu(MenuId::ViewEditor)->aboutToShow();
    EXPECT_FALSE(form->commands().action(ActionId::ViewHorzSplit)->isEnabled());
}

TEST_F(MainWindowTest, WindowPartsFollowTheirBits)
{
    interfaceclass &settings = *prg->interfaceSettings;
    settings.Flags40 = (settings.Flags40 | 0x400) & ~0x4u;
    settings.Flags3 = (settings.Flags3 | 0x800 | 0x02000000) & ~0x20u & ~0x4000u;
    settings.Flags4 &= ~0x02000000u;
    form->ApplyViewOptions(0);
    EXPECT_FALSE(form->resultsPanel()->isHidden());
    EXPECT_TRUE(toolbar(*form, ToolbarId::Main)->isHidden());
    EXPECT_TRUE(toolbar(*form, ToolbarId::File)->isHidden());
    EXPECT_FALSE(toolbar(*form, ToolbarId::Editor)->isHidden());
    EXPECT_FALSE(form->findChild<QDockWidget *>(QStringLiteral("MessagePanelSPX"))->isHidden());
    EXPECT_TRUE(settings.Flags3 & 0x20) << "a forced Message Window is a shown one";
    EXPECT_FALSE(
        form->findChild<QDockWidget *>(QStringLiteral("StructureDockablePanelSPX"))->isHidden());
    EXPECT_TRUE(form->mainPageControl()->tabBar()->isHidden());

    settings.Flags40 &= ~0x400u;
    // Both bits have to go: 0x800 forces the Message Window, and the pass before has set 0x20
    // again, which alone would keep it shown.
    settings.Flags3 &= ~(0x800u | 0x20u);
    form->ApplyViewOptions(0);
    EXPECT_TRUE(form->resultsPanel()->isHidden());
    EXPECT_TRUE(form->findChild<QDockWidget *>(QStringLiteral("MessagePanelSPX"))->isHidden());

    settings.Flags4 |= 0x4;
    // 0x8400000 is 0x400000, the step that applies the lock, together with 0x8000000, which leaves
    // the toolbars movable although the lock bit is set.
    form->UpdateInterface(0x8400000);
    EXPECT_TRUE(toolbar(*form, ToolbarId::Editor)->isMovable()) << "unlocked for a layout load";
    form->UpdateInterface(0x400000);
    EXPECT_FALSE(toolbar(*form, ToolbarId::Editor)->isMovable());
    EXPECT_FALSE(form->commands().menuBarToolbar()->isMovable());

    trigger(*form, ActionId::ViewMultiLineTabs);
    EXPECT_EQ(form->tabControl(0)->usesScrollButtons(), !(settings.Flags5 & 0x4000));

    settings.Flags40 |= 0x100000; // no browser exists: the setting goes off again
    form->ApplyViewOptions(0);
    EXPECT_FALSE(settings.Flags40 & 0x100000);
    EXPECT_TRUE(form->findChild<QDockWidget *>(QStringLiteral("WebBrowserPanelSPX"))->isHidden());
}

TEST_F(MainWindowTest, ShutdownLeavesTheWindowAsItIs)
{
    prg->runtime->shuttingDown = true;
    prg->interfaceSettings->Flags40 |= 0x400;
    // The result 2 comes back and the results panel stays hidden although its bit is set.
    EXPECT_EQ(form->ApplyViewOptions(0), 2);
    EXPECT_TRUE(form->resultsPanel()->isHidden());
    prg->runtime->shuttingDown = false;
}

TEST_F(MainWindowTest, SplitViewSizesTheFirstViewFromTheStoredRatio)
{
    // The first view's share of the splitter: a height of 600 would give it 150 pixels.
    prg->interfaceSettings->EditorSplitPosition = 0.25f;
    prg->interfaceSettings->Flags40 &= ~0x8000u;
    prg->interfaceSettings->Flags40 |= 0x400000;
    form->ApplyViewOptions(0);
    form->resize(900, 700);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QSplitter *split = form->editsSplitter();

    trigger(*form, ActionId::ViewSplitView);
    ASSERT_TRUE(split->widget(1)->isVisible());
    EXPECT_EQ(split->orientation(), Qt::Vertical) << "horizontal split: one above the other";
    EXPECT_EQ(split->sizes()[0], static_cast<int>(0.25f * static_cast<float>(split->height())));

    trigger(*form, ActionId::ViewHorzSplit);
    EXPECT_EQ(split->orientation(), Qt::Horizontal);
    EXPECT_EQ(split->sizes()[0], static_cast<int>(0.25f * static_cast<float>(split->width())));
    EXPECT_FALSE(checked(*form, ActionId::ViewHorzSplit));

    trigger(*form, ActionId::ViewSplitView);
    EXPECT_FALSE(split->widget(1)->isVisible());
    EXPECT_FALSE(form->commands().action(ActionId::ViewHorzSplit)->isEnabled());
}

TEST_F(MainWindowTest, FullScreenWaitsForStartAndRestoresTheEarlierState)
{
    prg->runtime->startupCompleted = false;
    // Maximized, so that going back to the earlier state can be told from going back to a normal
    // window.
    form->showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    trigger(*form, ActionId::ViewFullScreen);
    EXPECT_FALSE(form->isFullScreen());
    // A checkable action flips its own check before its slot runs, so a refusal has to set it
    // back.
    EXPECT_FALSE(checked(*form, ActionId::ViewFullScreen)) << "the click was refused";

    prg->runtime->startupCompleted = true;
    prg->interfaceSettings->Flags40 |= 0x8 | 0x400 | 0x1;
    form->ApplyViewOptions(0);
    trigger(*form, ActionId::ViewFullScreen);
    EXPECT_TRUE(form->isFullScreen());
    EXPECT_TRUE(checked(*form, ActionId::ViewFullScreen));
    EXPECT_TRUE(form->statusBar()->isHidden());
    EXPECT_FALSE(form->resultsPanel()->isHidden()) << "0x1 keeps the results in full screen";
    form->ApplyViewOptions(0);
    EXPECT_TRUE(form->isFullScreen()) << "applying again changes nothing";

    trigger(*form, ActionId::ViewFullScreen);
    EXPECT_FALSE(form->isFullScreen());
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(form->statusBar()->isHidden());
}

TEST_F(MainWindowTest, WrapAtTheMarginSwitchesWordWrapOnWithANote)
{
    prg->interfaceSettings->Flags40 &= ~(0x2u | 0x200000u);
    // Column 30 is well inside a window 900 pixels wide, which leaves room for a right margin to
    // take up.
    prg->preferences->RightMargin = 30;
    form->ApplyViewOptions(0);
    form->resize(900, 600);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EditorView *view = form->editView(0);
    ASSERT_EQ(view->wrapMode(), QsciScintilla::WrapNone);

    // Wrapping at the margin needs word wrap, so the command switches that on as well and says so.
    trigger(*form, ActionId::ViewWrapAtMargin);
    EXPECT_EQ(form->statusBarItems().StatusTextStatusBarLabel->text(),
              QStringLiteral("Turning on word wrap too."));
    EXPECT_EQ(view->wrapMode(), QsciScintilla::WrapWord);
    EXPECT_TRUE(checked(*form, ActionId::ViewWordWrap));
    // Scintilla wraps at the edge of the text area, so a wider blank margin on the right makes
    // lines break at the column. The column stays put, so a wider window must give a wider margin.
    const long margin = view->SendScintilla(Sci::SCI_GETMARGINRIGHT);
    EXPECT_GT(margin, 1) << "the text ends at the margin column, not the window's edge";
    const int width = view->viewport()->width();
    form->resize(1100, 600);
    // Delivers the layout and resize events still waiting, on which the new margin depends.
    QCoreApplication::sendPostedEvents();
    ASSERT_GT(view->viewport()->width(), width);
    EXPECT_GT(view->SendScintilla(Sci::SCI_GETMARGINRIGHT), margin) << "fitted to the new width";

    trigger(*form, ActionId::ViewWrapAtMargin);
    EXPECT_EQ(view->wrapMode(), QsciScintilla::WrapWord) << "word wrap stays";
    EXPECT_EQ(view->SendScintilla(Sci::SCI_GETMARGINRIGHT), 1);
}

TEST_F(MainWindowTest, RefreshKeepsCaretSelectionAndScrollOfBothViews)
{
    prg->interfaceSettings->Flags40 |= 0x8000;
    prg->interfaceSettings->Flags40 &= ~0x2u;
    form->ApplyViewOptions(0);
    openLongDocument(*form);
    form->resize(900, 700);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EditorView *first = form->editView(0);
    EditorView *second = form->editView(1);
    placeView(*first, 200, 201, 150);
    placeView(*second, 12, 10, 5);
    const Place firstPlace = Place::of(*first);
    const Place secondPlace = Place::of(*second);
    // Makes sure the scroll took effect; otherwise the later comparisons would prove little.
    ASSERT_EQ(firstPlace.topLine, 150);

    const auto expectKept = [&](const char *after) {
        // Names the step in a failure message, as the same checks run after each one.
        SCOPED_TRACE(after);
        EXPECT_EQ(Place::of(*first), firstPlace);
        EXPECT_EQ(Place::of(*second), secondPlace);
    };
    form->ApplyViewOptions(TVYXQEForm::kViewOptionsRefreshAll);
    expectKept("a whole refresh");
    trigger(*form, ActionId::ViewWordWrap);
    ASSERT_EQ(first->wrapMode(), QsciScintilla::WrapWord);
    expectKept("word wrap on");
    trigger(*form, ActionId::ViewLineNumbers);
    trigger(*form, ActionId::ViewFoldBar);
    expectKept("gutter changes");
    form->UpdateInterface(1);
    expectKept("every interface step");
    trigger(*form, ActionId::ViewWordWrap);
    expectKept("word wrap off");
}

TEST_F(MainWindowTest, ViewOptionsComeBackExactlyAfterARestart)
{
    // Split view and wrapping at the margin start off, so the triggers below turn them on; the
    // checks at the end count on that.
    prg->interfaceSettings->Flags40 &= ~(0x8000u | 0x200000u);
    form->ApplyViewOptions(0);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // ViewSplitView has to come before ViewHorzSplit, which is disabled while the view is not
    // split.
    for (ActionId id :
         {ActionId::ViewLineNumbers, ActionId::ViewSpecialSymbols, ActionId::ViewSplitView,
          ActionId::ViewHorzSplit, ActionId::ViewFoldBar, ActionId::ViewWrapAtMargin,
          ActionId::ViewMultiLineTabs, ActionId::ViewWrapSymbol})
        trigger(*form, id);
    trigger(*form, ActionId::FileExit);
    // Read after the exit, so that changes the exit itself makes are part of the comparison.
    const ViewSettingWords before =
        ViewSettingWords::of(*prg->interfaceSettings, *prg->preferences);
    const float ratio = prg->interfaceSettings->EditorSplitPosition;

    // The window goes before the program object it uses. The new ones are made the other way
    // round, with the settings loaded in between, so the constructor already finds them.
    form.reset();
    root.reset();
    root = std::make_unique<prgclass>();
    ASSERT_TRUE(LoadSettingsFromRegistry());
    form = std::make_unique<TVYXQEForm>(editor);
    CloseSplashWindow();
    const ViewSettingWords after = ViewSettingWords::of(*prg->interfaceSettings, *prg->preferences);
    for (FlagWord word : {FlagWord::Flags40, FlagWord::Flags2V45, FlagWord::Flags3,
                          FlagWord::Flags4, FlagWord::Flags5, FlagWord::Options40})
        EXPECT_EQ(after.word(word), before.word(word)) << static_cast<int>(word);
    EXPECT_EQ(prg->interfaceSettings->EditorSplitPosition, ratio);

    EditorView *view = form->editView(0);
    EXPECT_EQ(view->marginWidth(0) > 0, after.flags40.lineNumbers());
    EXPECT_EQ(view->eolVisibility(), after.flags2V45.specialSymbols());
    EXPECT_EQ(view->wrapMode(), QsciScintilla::WrapWord);
    EXPECT_TRUE(view->property("tessalineWrapColumn").toInt() > 0) << "wrapping at the margin";
    EXPECT_FALSE(form->editsSplitter()->widget(1)->isHidden());
    // A horizontal split has a horizontal divider, which Qt calls a vertical splitter because the
    // views are stacked.
    EXPECT_EQ(form->editsSplitter()->orientation(),
              after.flags40.horizontalSplit() ? Qt::Vertical : Qt::Horizontal);
    EXPECT_EQ(checked(*form, ActionId::ViewSplitView), true);
    EXPECT_EQ(checked(*form, ActionId::ViewLineNumbers), after.flags40.lineNumbers());
}

TEST_F(MainWindowTest, CtrlBAndCtrlIGoToStrongAndEmWhenAsked)
{
    // The Tags menu's items.
    std::map<std::string, QAction *> items = {
        {"TagsBold", form->commands().action(ActionId::TagsBold)},
        {"TagsItalic", form->commands().action(ActionId::TagsItalic)},
        {"TagsTextSTRONG", form->commands().action(ActionId::TagsTextSTRONG)},
        {"TagsTextEM", form->commands().action(ActionId::TagsTextEM)},
    };
    // The bit gives the two keys to STRONG and EM. The other pair must lose them, because Qt
    // triggers neither action when two share a key.
    prg->interfaceSettings->Flags3 |= 0x04000000;
    form->UpdateInterface(0x40000);
    EXPECT_EQ(items["TagsTextSTRONG"]->shortcut(), QKeySequence(QStringLiteral("Ctrl+B")));
    EXPECT_EQ(items["TagsTextEM"]->shortcut(), QKeySequence(QStringLiteral("Ctrl+I")));
    EXPECT_TRUE(items["TagsBold"]->shortcut().isEmpty());
    prg->interfaceSettings->Flags3 &= ~0x04000000u;
    form->UpdateInterface(0x40000);
    EXPECT_EQ(items["TagsBold"]->shortcut(), QKeySequence(QStringLiteral("Ctrl+B")));
    EXPECT_EQ(items["TagsItalic"]->shortcut(), QKeySequence(QStringLiteral("Ctrl+I")));
    EXPECT_TRUE(items["TagsTextEM"]->shortcut().isEmpty());
}

TEST_F(MainWindowTest, EnterDropsTheBlanksBeforeItUnlessTheyAreKept)
{
    AddNewFileTabParmClass request;
    ASSERT_EQ(form->AddNewFileTab(request), 0);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EditorView *view = form->editView(0);
    view->setFocus();

    // With the bit clear, the blank, tab and blank after abc go when Enter is pressed.
    prg->interfaceSettings->Flags3 &= ~0x1u;
    form->ApplyViewOptions(TVYXQEForm::kViewOptionsEditorsOnly);
    QTest::keyClicks(view, QStringLiteral("abc \t "));
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(view->text(0), QStringLiteral("abc\n"));
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(view->text(), QStringLiteral("abc \t ")) << "one undo takes back both";

    prg->interfaceSettings->Flags3 |= 0x1;
    form->ApplyViewOptions(TVYXQEForm::kViewOptionsEditorsOnly);
    // The undo has left the three blanks in place, so the same text now shows the other setting.
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(view->text(0), QStringLiteral("abc \t \n"));
}

TEST_F(MainWindowTest, ToolbarsAndTheStatusBarFollowTheirCommandsAndTheUsersHides)
{
    interfaceclass &settings = *prg->interfaceSettings;
    settings.Flags40 |= 0x4 | 0x8;
    // Toolbars start unlocked, with Main and the status bar shown, so the commands below switch in
    // a known direction.
    settings.Flags4 &= ~0x4u;
    form->ApplyViewOptions(0);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QToolBar *main = toolbar(*form, ToolbarId::Main);
    ASSERT_TRUE(main->isVisible());

    trigger(*form, ActionId::ViewToolbarsMain);
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(settings.Flags40 & 0x4);
    trigger(*form, ActionId::ViewToolbarsNone);
    EXPECT_FALSE(toolbar(*form, ToolbarId::File)->isVisible());
    EXPECT_FALSE(toolbar(*form, ToolbarId::Editor)->isVisible());
    EXPECT_TRUE(checked(*form, ActionId::ViewToolbarsNone));
    trigger(*form, ActionId::ViewToolbarsAll);
    EXPECT_TRUE(main->isVisible() && toolbar(*form, ToolbarId::File)->isVisible());
    EXPECT_TRUE(checked(*form, ActionId::ViewToolbarsAll));

    // Hidden from the toolbar area's own menu: the setting follows, and stays after a refresh.
    toolbar(*form, ToolbarId::Editor)->toggleViewAction()->trigger();
    EXPECT_FALSE(settings.Flags2V45 & 0x08000000);
    // Had the bit not followed the user's hide, this pass would show the toolbar again.
    form->ApplyViewOptions(0);
    EXPECT_FALSE(toolbar(*form, ToolbarId::Editor)->isVisible());

    trigger(*form, ActionId::ViewToolbarsLockToolbars);
    EXPECT_TRUE(settings.Flags4 & 0x4);
    EXPECT_FALSE(main->isMovable());

    trigger(*form, ActionId::ViewStatusBar);
    EXPECT_FALSE(form->statusBar()->isVisible());
    EXPECT_FALSE(settings.Flags40 & 0x8);
}

TEST_F(MainWindowTest, ViewMenuStepsThroughDocumentsOnlyWithTwoTabs)
{
    AddNewFileTabParmClass first;
    ASSERT_EQ(form->AddNewFileTab(first), 0);
    QMenu *view = form->commands().menu(MenuId::View);
    emit view->aboutToShow();
    EXPECT_FALSE(form->commands().action(ActionId::ViewNextDocument)->isEnabled());
    EXPECT_FALSE(form->commands().action(ActionId::ViewPreviousDocument)->isEnabled());
    AddNewFileTabParmClass second;
    ASSERT_EQ(form->AddNewFileTab(second), 0);
    // The actions' states are worked out when the menu opens, so it has to open again after the
    // second tab.
    emit view->aboutToShow();
    EXPECT_TRUE(form->commands().action(ActionId::ViewNextDocument)->isEnabled());
    EXPECT_TRUE(form->commands().action(ActionId::ViewPreviousDocument)->isEnabled());
}
