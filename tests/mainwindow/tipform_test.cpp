/*
 * Tests the tip window in its two roles: a notice tied to one bit of a settings word, and the
 * start-up tips that page through a numbered list. NoticePolicy decides from the word, the bit and
 * the start-up state whether a notice is due and what the word becomes on closing; TQvTipForm
 * shows it and writes the answer back. The later tests cover what the windows share with the rest
 * of the program: the stored placement, the keyboard focus, and the welcome dialog that waits for
 * the tips to go.
 */
#include "mainwindowfixture.h"

#include "app/addnewfiletabparmclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/settingsregistry.h"
#include "app/startup/commandqueue.h"
#include "app/windows/windowplacement.h"
#include "appfakes/scripteddialogs.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "mainwindow/noticepolicy.h"
#include "mainwindow/tipform.h"

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The bit of TipFlags that the notice in these tests belongs to; while it is set, the notice may
// be shown.
constexpr uint32_t kLongLineBit = 0x400000;

} // namespace

TEST(NoticePolicy, DueWhileTheBitIsSetOnceStartedOrWhenForced)
{
    struct Case
    {
        uint32_t word;
        bool started;
        uint32_t flags;
        bool due;
    };
    // A notice needs its bit and a finished start-up; kForce overrides both. kModal does not: in
    // the last row the word 0x20 lacks the bit 0x10, so nothing is due.
    const Case cases[] = {
        {0x10, true, 0, true},
        {0x10, false, 0, false}, // during the start-up
        {0x00, true, 0, false},
        {0x00, false, NoticePolicy::kForce, true},
        {0x20, true, NoticePolicy::kModal, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(NoticePolicy::isDue(c.word, 0x10, c.started, c.flags), c.due);
    }
    // Closing with the box checked clears the bit, 0x11 to 0x01; closing with it unchecked sets
    // the bit, 0x01 to 0x11. The other bits of the word stay as they are.
    EXPECT_EQ(NoticePolicy::afterClose(0x11, 0x10, true), 0x01u);
    EXPECT_EQ(NoticePolicy::afterClose(0x01, 0x10, false), 0x11u) << "a forced notice comes back";
}

TEST(NoticePolicy, TipIndexesWrapAndClamp)
{
    EXPECT_EQ(NoticePolicy::nextTipIndex(32, 33), 0);
    EXPECT_EQ(NoticePolicy::previousTipIndex(0, 33), 32);
    EXPECT_EQ(NoticePolicy::clampedTipIndex(100, 33), 32);
    // -1 is kept because it means that no tip has been shown yet; the next one is then index 0.
    EXPECT_EQ(NoticePolicy::clampedTipIndex(-1, 33), -1);
}

namespace {

class NoticeTest : public MainWindowTest
{
protected:
    void TearDown() override
    {
        // The notice was given the address of TipFlags, so it goes before the fixture takes down
        // its own things. Deleting null does nothing, so tests without a notice need no check.
        delete TQvTipForm::currentNotice();
        MainWindowTest::TearDown();
    }
    uint32_t &tipFlags() { return prg->interfaceSettings->TipFlags; }
    void showNotice(uint32_t flags = 0, QWidget *owner = nullptr)
    {
        TQvTipForm::ShowNotice(owner, u"*** IMPORTANT! ***", &tipFlags(), kLongLineBit, flags);
    }
};

} // namespace

TEST_F(NoticeTest, ShownWhileItsBitIsSetAndGoneForGoodOnceChecked)
{
    tipFlags() &= ~kLongLineBit;
    showNotice();
    EXPECT_EQ(TQvTipForm::currentNotice(), nullptr);

    tipFlags() |= kLongLineBit;
    showNotice();
    TQvTipForm *notice = TQvTipForm::currentNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->windowTitle(), QStringLiteral("Tip"));
    EXPECT_EQ(notice->TipTextBox->toPlainText(), QStringLiteral("\n*** IMPORTANT! ***"));
    // isVisibleTo asks whether the button itself is hidden, whatever the state of the window
    // around it.
    EXPECT_FALSE(notice->NextTipButton->isVisibleTo(notice));
    EXPECT_EQ(notice->NotAgainCheckBox->text(), QStringLiteral("&Do not show this again"));
    notice->NotAgainCheckBox->setChecked(true);
    notice->OKBtn->click();
    EXPECT_EQ(tipFlags() & kLongLineBit, 0u);

    // The bit is kept with the settings: after a restart the notice stays away.
    ASSERT_TRUE(SaveSettingsToRegistry());
    // Sets the bit in memory again, so that finding it clear after loading proves the stored value
    // was read back.
    tipFlags() |= kLongLineBit;
    ASSERT_TRUE(LoadSettingsFromRegistry());
    EXPECT_EQ(tipFlags() & kLongLineBit, 0u);
    // Takes the first notice away, so the null below shows that no new one was made.
    delete TQvTipForm::currentNotice();
    showNotice();
    EXPECT_EQ(TQvTipForm::currentNotice(), nullptr);
}

TEST_F(NoticeTest, ForcedNoticeLeftUncheckedSetsItsBitAgain)
{
    tipFlags() &= ~kLongLineBit;
    showNotice(NoticePolicy::kForce);
    ASSERT_NE(TQvTipForm::currentNotice(), nullptr);
    // The box was left unchecked, so closing sets the bit that was clear before.
    TQvTipForm::currentNotice()->OKBtn->click();
    EXPECT_NE(tipFlags() & kLongLineBit, 0u);
}

TEST_F(NoticeTest, NothingDuringTheStartUpUnlessForced)
{
    prg->runtime->startupCompleted = false;
    showNotice();
    EXPECT_EQ(TQvTipForm::currentNotice(), nullptr);
    showNotice(NoticePolicy::kForce);
    EXPECT_NE(TQvTipForm::currentNotice(), nullptr);
}

TEST_F(NoticeTest, ANoticeWithAnOwnerIsModalAndGoesWhenClosed)
{
    ScriptedDialogs dialogs;
    // Queued before the notice is shown, because a modal notice returns to the caller only after
    // it has closed.
    dialogs.then([](QDialog &dialog) {
        auto &notice = static_cast<TQvTipForm &>(dialog);
        notice.NotAgainCheckBox->setChecked(true);
        notice.OKBtn->click();
    });
    showNotice(0, form.get());
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(TQvTipForm::currentNotice(), nullptr);
    EXPECT_EQ(tipFlags() & kLongLineBit, 0u);
}

TEST_F(NoticeTest, ANewNoticeReplacesTheOldOne)
{
    showNotice();
    // A QPointer turns null when its object is deleted, which is how the test sees the old notice
    // go.
    QPointer<TQvTipForm> first = TQvTipForm::currentNotice();
    // OK is never clicked on this notice; being replaced has to apply the answer all the same.
    first->NotAgainCheckBox->setChecked(true);
    tipFlags() |= 0x1;
    TQvTipForm::ShowNotice(nullptr, u"Double-click on a link", &tipFlags(), 0x1, 0);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(tipFlags() & kLongLineBit, 0u) << "the replaced notice kept its answer";
}

TEST_F(NoticeTest, AStoredPlacementThatCannotBeReadIsResetOnce)
{
    // Showing the notice empties a placement it cannot read, and closing it stores the current
    // one.
    prg->interfaceSettings->TipFormPosition.setString(u"left,top,garbage");
    showNotice();
    EXPECT_TRUE(prg->interfaceSettings->TipFormPosition.isEmpty());
    TQvTipForm::currentNotice()->OKBtn->click();
    EXPECT_FALSE(prg->interfaceSettings->TipFormPosition.isEmpty()) << "a good one is kept";
}

TEST_F(NoticeTest, TheTipsOpenOnTheTipAfterTheLastOneAndWrap)
{
    struct Case
    {
        int stored;
        const char *caption;
    };
    // The stored index is clamped, then moved on by one, and the caption counts from one. 4
    // becomes index 5, shown as #6; 100 is clamped to 32, which wraps to 0 and is shown as #1.
    const Case cases[] = {
        {-1, "Tip #1 of 33"}, {4, "Tip #6 of 33"}, {100, "Tip #1 of 33"}, {32, "Tip #1 of 33"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        // Drops the tip window of the case before, so the stored index is read afresh.
        setTipWindow(nullptr);
        prg->interfaceSettings->TipCurrentIndex = c.stored;
        ShowStartupTips(kTipsForce);
        ASSERT_NE(tipWindow(), nullptr);
        auto *tips = static_cast<TQvTipForm *>(tipWindow()->widget());
        EXPECT_TRUE(tips->isVisible());
        EXPECT_EQ(tips->windowTitle(), QString::fromLatin1(c.caption));
    }
    auto *tips = static_cast<TQvTipForm *>(tipWindow()->widget());
    EXPECT_TRUE(tips->TipTextBox->toPlainText().startsWith(
        QStringLiteral("\nDocument tabs can be re-ordered.")));
    // The last case left tip #1 showing, so going back wraps to index 32, shown as #33. The new
    // index reaches the settings at once, not only on closing.
    tips->PreviousTipButton->click();
    EXPECT_EQ(tips->windowTitle(), QStringLiteral("Tip #33 of 33"));
    EXPECT_EQ(prg->interfaceSettings->TipCurrentIndex, 32);
    // The same check box has the opposite sense here: checked keeps the tips at startup, and
    // unchecking it clears their bit 0x2, while on a notice checking it clears the bit.
    EXPECT_EQ(tips->NotAgainCheckBox->text(), QStringLiteral("&Show tips at startup"));
    EXPECT_TRUE(tips->NotAgainCheckBox->isChecked());
    tips->NotAgainCheckBox->setChecked(false);
    tips->OKBtn->click();
    EXPECT_EQ(prg->interfaceSettings->TipFlags & 0x2, 0u);
}

// The tips came up without the focus: on a first start the Enter meant for them typed a line
// break into the document under them. They take the focus; when they go, the editor has it.
TEST_F(NoticeTest, TheStartupTipsTakeTheKeysAndGiveThemBack)
{
    AddNewFileTabParmClass request;
    ASSERT_EQ(form->AddNewFileTab(request), 0);
    form->show();
    form->activateWindow();
    form->editView(0)->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_EQ(QApplication::focusWidget(), form->editView(0));
    const std::u16string text = form->editView(0)->editDocument()->text();

    // Set before the queue is worked off, because the queued command that opens the tips depends
    // on it.
    prg->interfaceSettings->TipFlags |= 0x2;
    ProcessQueuedCommands();
    ASSERT_NE(tipWindow(), nullptr);
    auto *tips = static_cast<TQvTipForm *>(tipWindow()->widget());
    ASSERT_TRUE(tips->isVisible());
    // The window system activates windows in its own time, so the test waits instead of checking
    // at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == tips; }));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // Goes to whichever widget has the focus, as a real key press would; had the editor kept it, a
    // line break would have been typed there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(tips->isVisible()) << "Enter closed the tips";
    EXPECT_TRUE(form->editView(0)->editDocument()->text() == text) << "and typed nothing";
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == form->editView(0); }));
}

// The tips and the notices keep one placement: after a restart with the browser panel open, the
// browser notice stood exactly over the tips. Either one shown over the other steps aside.
TEST_F(NoticeTest, TheTipsAndANoticeShownTogetherDoNotCoverEachOther)
{
    for (const bool tipsFirst : {true, false}) {
        SCOPED_TRACE(tipsFirst ? "tips first" : "notice first");
        // Both windows go before each pass, so that each order starts with neither on the screen.
        setTipWindow(nullptr);
        delete TQvTipForm::currentNotice();
        tipFlags() |= kLongLineBit;
        if (tipsFirst)
            ShowStartupTips(kTipsForce);
        showNotice(NoticePolicy::kForce);
        if (!tipsFirst)
            ShowStartupTips(kTipsForce);
        ASSERT_NE(tipWindow(), nullptr);
        QWidget *tips = tipWindow()->widget();
        QWidget *notice = TQvTipForm::currentNotice();
        ASSERT_NE(notice, nullptr);
        ASSERT_TRUE(tips->isVisible() && notice->isVisible());
        // The window shown second is the one that moves, down and to the right, with its corner
        // still on the desktop.
        const QRect later = (tipsFirst ? notice : tips)->geometry();
        const QRect earlier = (tipsFirst ? tips : notice)->geometry();
        EXPECT_GT(later.top(), earlier.top());
        EXPECT_GT(later.left(), earlier.left());
        EXPECT_TRUE(currentScreenMetrics().desktop.contains(later.topLeft()));
    }
}

// A first start: the tips (on top) come first; the welcome dialog waits until they have closed,
// so each is answerable in turn. Its "&Show this at startup" shows the stored option, and an
// answer that leaves it alone keeps it.
TEST_F(NoticeTest, TheWelcomeDialogComesAfterTheTipsAndKeepsItsOption)
{
    constexpr uint32_t kWelcomeBit = 0x40000;
    prg->interfaceSettings->Flags5 |= kWelcomeBit;
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Activates the main window and puts the focus in its editor, waiting until the window is
    // active. With the focus there, only the tips being visible can hold the welcome dialog back.
    const auto focusEditor = [&] {
        form->activateWindow();
        form->editView(0)->setFocus();
        return QTest::qWaitForWindowActive(form.get()) &&
               QApplication::focusWidget() == form->editView(0);
    };
    // The tips come from the command the window queued as it was made.
    prg->interfaceSettings->TipFlags |= 0x2;
    ProcessQueuedCommands();
    ASSERT_NE(tipWindow(), nullptr);
    auto *tips = static_cast<TQvTipForm *>(tipWindow()->widget());
    ASSERT_TRUE(tips->isVisible());
    ASSERT_TRUE(focusEditor());
    form->StartWelcomeTimer();
    // Calls the timer's handler directly instead of waiting for the interval to run out.
    form->WelcomeTimerTimer();
    EXPECT_TRUE(presenter.dialogs.empty()) << "no modal dialog under the tips";
    ASSERT_NE(form->welcomeTimer(), nullptr);
    EXPECT_FALSE(form->welcomeTimer()->isActive()) << "the timer waits for the tips to go";

    const QString before = tips->windowTitle();
    // Paging through the tips must not count as closing them.
    tips->NextTipButton->click();
    EXPECT_NE(tips->windowTitle(), before);
    ASSERT_TRUE(focusEditor());
    tips->OKBtn->click();
    EXPECT_FALSE(tips->isVisible());
    // The handler is not called by hand this time: closing the tips has to bring the dialog within
    // five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !presenter.dialogs.empty(); }, 5000));
    EXPECT_EQ(presenter.dialogs[0].title, QStringLiteral("Tessaline: Welcome!"));
    EXPECT_TRUE(presenter.dialogs[0].verificationChecked);
    EXPECT_NE(prg->interfaceSettings->Flags5 & kWelcomeBit, 0u) << "Cancel left the option on";

    // Unticked, it shows unticked.
    prg->interfaceSettings->Flags5 &= ~kWelcomeBit;
    // Opened directly, without the timer, to see how a cleared option is shown; the answer must
    // leave it cleared.
    form->ShowWelcomeDialog();
    ASSERT_EQ(presenter.dialogs.size(), 2u);
    EXPECT_FALSE(presenter.dialogs[1].verificationChecked);
    EXPECT_EQ(prg->interfaceSettings->Flags5 & kWelcomeBit, 0u);

    // Tips that are only hidden, never finished, still let the dialog come.
    ShowStartupTips(kTipsForce);
    tips = static_cast<TQvTipForm *>(tipWindow()->widget());
    ASSERT_TRUE(tips->isVisible());
    ASSERT_TRUE(focusEditor());
    form->StartWelcomeTimer();
    form->WelcomeTimerTimer();
    // Still the two dialogs from before, since the tips are visible again.
    EXPECT_EQ(presenter.dialogs.size(), 2u);
    // Hidden without OK, so the wait has to end on the window being out of sight and not on its
    // button.
    tips->hide();
    ASSERT_TRUE(focusEditor());
    EXPECT_TRUE(QTest::qWaitFor([&] { return presenter.dialogs.size() == 3u; }, 5000));
}
