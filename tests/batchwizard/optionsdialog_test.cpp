/*
 * Tests the wizard's options dialog: the limits put on its number fields, the messages on OK, its
 * placement, and what OK and Cancel do to the settings. The limits are tested without a window, by
 * turning settings into texts, changing a text and applying the texts again. The other tests queue
 * a step, open the dialog, and let the step edit and close it. Their checks after that read the
 * fixture's settings, so they see what outlived the dialog.
 */
#include "wizardfixture.h"

#include "app/settings/interfaceclass.h"
#include "app/windows/windowplacement.h"
#include "batchwizard/twizoptform.h"
#include "batchwizard/wizardoptionnumbers.h"
#include "support/accelerators.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTreeWidget>

namespace {

class OptionsDialog : public WizardWindowTest
{
protected:
    // Opens the dialog as the menu does; step plays the user.
    void open(std::function<void(TWizOptForm &)> step)
    {
        // The step is copied into the queue and runs inside OptionsWizardClick(). The cast to a
        // reference throws std::bad_cast if another kind of dialog opens, so a step never works on
        // the wrong one.
        dialogs.then([step](QDialog &dialog) { step(dynamic_cast<TWizOptForm &>(dialog)); });
        form->OptionsWizardClick();
    }
};

} // namespace

TEST(WizardOptionNumbers, LimitsOfTheFields)
{
    batchwizclass options;
    struct Case
    {
        const char *field;
        QString text;
        int64_t expected;
    };
    // Numbers outside a field's range go to the nearest limit, so 20000 targets become 9999, while
    // text that is no number keeps the old value. The 23-digit wait is too large for 64 bits and
    // still has to end at the upper limit of 1000000. A source spread of -1 gives 10, but a
    // navigation spread of -1 gives 0.
    const Case cases[] = {
        {"target", QStringLiteral("0"), 1},
        {"target", QStringLiteral("20000"), 9999},
        {"target", QStringLiteral("500"), 500},
        {"timeout", QString(), 60}, // not a number: kept
        {"timeout", QStringLiteral("0"), 1},
        {"timeout", QStringLiteral("5000"), 1000},
        {"http", QStringLiteral("0"), 1},
        {"http", QStringLiteral("101"), 100},
        {"wait", QStringLiteral("-3"), 0},
        {"wait", QStringLiteral("99999999999999999999999"), 1000000},
        {"source", QStringLiteral("-1"), 10},
        {"nav", QStringLiteral("-1"), 0},
        {"perPage", QStringLiteral("0"), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text.toStdString());
        // Fresh settings for each row, so a value applied by one case can't be the starting value
        // of the next.
        batchwizclass fresh;
        WizardOptionNumbers texts = wizardOptionNumbers(fresh);
        const std::string field = c.field;
        // The chain yields a reference to the chosen member, so the assignment below changes texts
        // itself. A field name that matches none of the tests falls through to reportsPerPage; a
        // new case needs its own branch here and in the chain that reads the value back.
        QString &slot = field == "target"    ? texts.targetLimit
                        : field == "timeout" ? texts.urlTimeout
                        : field == "http"    ? texts.httpRequests
                        : field == "wait"    ? texts.preRequestWait
                        : field == "source"  ? texts.sourceSpread
                        : field == "nav"     ? texts.navigationSpread
                                             : texts.reportsPerPage;
        slot = c.text;
        applyWizardOptionNumbers(fresh, texts);
        // The first branch is widened to int64_t so that the whole chain has one signed type to
        // compare with expected.
        const int64_t value = field == "target"    ? int64_t{fresh.TargetListLimit}
                              : field == "timeout" ? fresh.URLDownloadTimeout
                              : field == "http"    ? fresh.MaxConcurrentHTTPRequests
                              : field == "wait"    ? fresh.PreRequestWait_ms
                              : field == "source"  ? fresh.ReportSourceSpread
                              : field == "nav"     ? fresh.ReportNavSpread
                                                   : fresh.ReportsPerPage;
        EXPECT_EQ(value, c.expected);
    }
    WizardOptionNumbers texts = wizardOptionNumbers(options);
    texts.targetLimit = QStringLiteral("20000");
    // 20000 is over the maximum and also large, so both notes are set and 9999 is stored. Applying
    // the stored 9999 again sets neither, although it is still above 1000: the notes are for a
    // value that changed.
    const TargetLimitNotes notes = applyWizardOptionNumbers(options, texts);
    EXPECT_TRUE(notes.overMaximum);
    EXPECT_TRUE(notes.large);
    const TargetLimitNotes again = applyWizardOptionNumbers(options, wizardOptionNumbers(options));
    EXPECT_FALSE(again.overMaximum);
    EXPECT_FALSE(again.large); // unchanged
}

TEST_F(OptionsDialog, TargetLimitMessagesAndOk)
{
    open([](TWizOptForm &dialog) {
        EXPECT_EQ(dialog.currentPageName(), QStringLiteral("LimitsSheet"));
        dialog.MaximumTargetsEdit->setText(QStringLiteral("20000"));
        dialog.URLTimeout->clear();
        dialog.checkBox("VerboseCheckBox")->click();
        dialog.OKBtnClick();
    });
    // Both messages come from one press of OK: 20000 is first cut to 9999, and 9999 is still
    // greater than 1000. The size check is fatal because the lines below index the dialogs.
    ASSERT_EQ(presenter.dialogs.size(), 2u);
    EXPECT_EQ(presenter.dialogs[0].instruction, QStringLiteral("Maximum targets is over the limit."));
    EXPECT_TRUE(presenter.dialogs[0].content.contains(QStringLiteral("limit of 9999. It has been "
                                                                     "changed to 9999.")));
    EXPECT_EQ(presenter.dialogs[1].instruction,
              QStringLiteral("The maximum number of targets is greater than 1000."));
    EXPECT_EQ(wizard().TargetListLimit, 9999u);
    // The time-out field was cleared, which is not a number, so the earlier 60 stays.
    EXPECT_EQ(wizard().URLDownloadTimeout, 60);
    EXPECT_TRUE(wizard().Flags40 & 0x200);
}

// Each accelerator of the dialog names one control, on every page.
TEST_F(OptionsDialog, EachAcceleratorNamesOneControl)
{
    // The starting text makes the test fail if the step never runs; an empty string would look
    // like a dialog without duplicates.
    std::string twice = "(not shown)";
    open([&twice](TWizOptForm &dialog) {
        twice = duplicateAccelerators(dialog);
        dialog.reject();
    });
    EXPECT_EQ(twice, "");
}

// The dialog is wider than the Batch Wizard window it was centred on: it went to the screen's
// left edge, and its pages took all but a sliver of its width from the tree. On a first open it
// lines up with the wizard's left edge, whole on the screen, with every node of the tree whole.
TEST_F(OptionsDialog, OpensOverTheWizardWithTheWholeTree)
{
    form->setGeometry(40, 40, 650, 600);
    QCoreApplication::processEvents();
    // No stored position may exist, or the dialog could be restored to it instead of being placed
    // as on a first open.
    ASSERT_TRUE(prg->interfaceSettings->BatchWizardOptionsFormPosition.isEmpty());
    QRect placed;
    int treeWidth = 0;
    int treeNeeds = 0; // the right end of the longest node's text
    open([&](TWizOptForm &dialog) {
        dialog.show();
        // The sizes are read after the pending show and layout events, when the tree has its final
        // width.
        QCoreApplication::processEvents();
        placed = dialog.geometry();
        QTreeWidget &tree = *dialog.WizardOptionsTreeView;
        treeWidth = tree.viewport()->width();
        // Each item needs its left edge, indentation included, plus the width of its text. A node
        // that starts at 40 with a text 150 wide needs 190, and the largest such sum has to fit
        // the viewport.
        for (QTreeWidgetItemIterator item(&tree); *item != nullptr; ++item)
            treeNeeds =
                std::max(treeNeeds, tree.visualItemRect(*item).left() +
                                        tree.fontMetrics().horizontalAdvance((*item)->text(0)));
        dialog.reject();
    });
    const QRect desktop = currentScreenMetrics().desktop;
    EXPECT_GE(placed.left(), form->geometry().left()) << placed.left();
    EXPECT_GE(placed.top(), form->geometry().top()) << placed.top();
    EXPECT_TRUE(desktop.contains(placed)) << placed.right() << " " << placed.bottom();
    EXPECT_GE(treeWidth, treeNeeds);
}

TEST_F(OptionsDialog, CancelDropsTheCopy)
{
    // A copy, not a pointer: the stored string is compared with it after the dialog, and a pointer
    // would show the same string on both sides.
    const StrStoreW before = *wizard().getString(batchwizclass::kGetReportStyleSheet);
    files.openAnswers.push_back({QStringLiteral("/styles/new.css")});
    open([](TWizOptForm &dialog) {
        dialog.browseFile(1);
        EXPECT_EQ(dialog.HTMLReportCSSFilenameEdit->text(), QStringLiteral("/styles/new.css"));
        // The click turns the multiple-page report off in the dialog, which greys the pages field.
        // After the cancel, flag 0x10 has to be set as before.
        dialog.checkBox("MultipleHTMLPageReport")->click();
        EXPECT_FALSE(dialog.ReportsPerPageEdit->isEnabled());
        dialog.reject();
    });
    EXPECT_EQ(wizard().getString(batchwizclass::kGetReportStyleSheet)->view(), before.view());
    EXPECT_TRUE(wizard().Flags40 & 0x10);
}

TEST_F(OptionsDialog, ToolLabelOpensTheToolPage)
{
    // A subtype that the dialog doesn't know has to show as "Full" rather than as an empty choice.
    wizard().JobSubtype.setString(u"No such mode");
    dialogs.then([](QDialog &dialog) {
        auto &options = dynamic_cast<TWizOptForm &>(dialog);
        EXPECT_EQ(options.currentPageName(), QStringLiteral("ToolSheet"));
        EXPECT_EQ(options.BWOTopLabel->text(), QStringLiteral("Tool to Use"));
        EXPECT_EQ(options.ToolSubtypeComboBox->currentText(), QStringLiteral("Full"));
        options.ToolComboBox->setCurrentIndex(options.ToolComboBox->findText("Link check"));
        EXPECT_FALSE(options.ToolSubtypeComboBox->isEnabled());
        options.selectPage(QStringLiteral("Link Report"));
        EXPECT_EQ(options.BWOTopLabel->text(), QStringLiteral("Report Options > Link Report"));
        options.OKBtnClick();
    });
    // The label is given a left button release. sendEvent() delivers it at once, so the queued
    // step has run and the dialog is closed when the call returns.
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form->BatchWizardStatusBarToolLabel, &click);
    EXPECT_EQ(wizard().tool, 7);
    EXPECT_EQ(form->BatchWizardStatusBarToolLabel->text(), QStringLiteral("Link check"));

    // The menu's opening keeps the last page.
    open([](TWizOptForm &dialog) {
        EXPECT_EQ(dialog.currentPageName(), QStringLiteral("ReportingLinksSheet"));
        dialog.reject();
    });
    // Counts the openings, so a step that never ran can't pass unnoticed.
    EXPECT_EQ(dialogs.shown.size(), 2u);
}
