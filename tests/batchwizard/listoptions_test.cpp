/*
 * Drives the option pages of the Batch Wizard window through their own fields and buttons. An edit
 * has to reach the changed mark of the target list, the current list options and the saved list
 * file, and the tests check these by reading the options or by reopening the file. Answers for
 * file dialogs, questions and the list editor are queued in the fixture before the call that uses
 * them up.
 */
#include "wizardfixture.h"

#include "batchjob/batchwizclass2.h"
#include "batchjob/wizardoptions.h"
#include "batchwizard/batchprogresslog.h"
#include "batchwizard/listoptionspages.h"
#include "mainwindow/listeditorform.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

class ListOptionsPagesTest : public WizardWindowTest
{
protected:
    ListOptionsPages &pages() { return form->listOptionsPages(); }
};

} // namespace

TEST_F(ListOptionsPagesTest, EditsReachTheSavedListAndComeBack)
{
    form->addDroppedPaths({q(folder.file("a.html"))});
    files.saveAnswers.push_back(q(folder.file("first.lst")));
    form->FileSaveAsClick();
    ASSERT_TRUE(form->targetList().isUnchanged());

    // Typing marks the list changed; the program's own fill does not.
    QTest::keyClicks(pages().ExcludeStringsEdit, QStringLiteral("*/private/*"));
    EXPECT_FALSE(form->targetList().isUnchanged());
    pages().HTMLReportFilenameEdit->setText(q(folder.file("report.html")));
    pages().DisableLinkMediaTypeChecking->click();
    // A fatal check, because the next line reads through the pointer.
    ASSERT_NE(currentListOptions(), nullptr);
    EXPECT_TRUE(currentListOptions()->optionWord & batchwizclass2::kNoLinkMediaTypeCheck);

    form->FileSaveClick();
    EXPECT_TRUE(form->targetList().isUnchanged());
    EXPECT_EQ(currentListOptions()->excludeStrings.view(), u"*/private/*");

    presenter.answer(101);
    form->FileNewClick();
    // The fields have to be empty here, or the texts found after reopening could be leftovers
    // instead of values read from first.lst.
    EXPECT_TRUE(pages().ExcludeStringsEdit->text().isEmpty());
    EXPECT_FALSE(pages().DisableLinkMediaTypeChecking->isChecked());

    ASSERT_EQ(form->openListFile(u(folder.file("first.lst")).c_str(), 4), 0);
    EXPECT_EQ(pages().ExcludeStringsEdit->text(), QStringLiteral("*/private/*"));
    EXPECT_EQ(pages().HTMLReportFilenameEdit->text(), q(folder.file("report.html")));
    EXPECT_TRUE(pages().DisableLinkMediaTypeChecking->isChecked());
    EXPECT_EQ(getOptionString(kOptionReportFile | kOptionListOverride).view(),
              u(folder.file("report.html")));
}

TEST_F(ListOptionsPagesTest, ButtonsOfTheFields)
{
    // Starts from an unchanged list, so the check after the Yes answer shows that the button's own
    // fill marks the list changed.
    form->targetList().setUnchanged(true);
    // "All" asks first; No leaves the field.
    presenter.answer(IDNO);
    pages().setAllCaseInsensitive();
    EXPECT_TRUE(pages().CITargetStringsEdit->text().isEmpty());
    EXPECT_EQ(presenter.dialogs.back().title, QStringLiteral("Tessaline: Set Field to \"*\"?"));
    presenter.answer(IDYES);
    pages().setAllCaseInsensitive();
    EXPECT_EQ(pages().CITargetStringsEdit->text(), QStringLiteral("*"));
    EXPECT_FALSE(form->targetList().isUnchanged());

    // The functions files are joined with ";".
    files.openAnswers.push_back({QStringLiteral("/f/one.cfg"), QStringLiteral("/f/two.cfg")});
    // One queued answer is one dialog with two files chosen, not two dialogs.
    pages().browseFunctionsFiles();
    EXPECT_EQ(pages().FunctionsFilenameEdit->text(), QStringLiteral("/f/one.cfg;/f/two.cfg"));
    EXPECT_EQ(files.requests.back().title, QStringLiteral("Specify Batch Wizard Functions Files"));

    // The list editor: one string per line.
    pages().ExcludeLinkStringsEdit->setText(QStringLiteral("a;b"));
    // The step is queued first because editListField() runs the dialog before it returns. The
    // field's "a;b" becomes two lines, and the three lines accepted come back as "a;b;c".
    dialogs.then([](QDialog &dialog) {
        auto &editor = dynamic_cast<TQvListEditorForm &>(dialog);
        editor.FormShow();
        EXPECT_EQ(editor.Memo1->toPlainText(), QStringLiteral("a\nb"));
        editor.Memo1->setPlainText(QStringLiteral("a\nb\nc"));
        editor.accept();
    });
    pages().editListField(pages().ExcludeLinkStringsEdit);
    EXPECT_EQ(pages().ExcludeLinkStringsEdit->text(), QStringLiteral("a;b;c"));

    form->syncListOptions(0x2);
    EXPECT_EQ(currentListOptions()->excludeLinkStrings.view(), u"a;b;c");
    EXPECT_EQ(currentListOptions()->userFunctionsFiles.view(), u"/f/one.cfg;/f/two.cfg");
    EXPECT_EQ(currentListOptions()->caseInsensitiveStrings.view(), u"*");
}

TEST_F(ListOptionsPagesTest, TheLogStartsWithItsTwoLines)
{
    BatchProgressLog &log = form->progressLog();
    ASSERT_EQ(log.lineCount(), 2);
    EXPECT_EQ(log.lineText(0),
              QStringLiteral("When a Batch Wizard job is run, its progress is displayed here."));
}
