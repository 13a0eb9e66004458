/*
 * Checks how the window notices that an open file has changed on disk, and what it then does. Each
 * test opens files from a temporary folder, rewrites or removes them, queues the button to press
 * in the presenter and runs the check, either for one document or for all of them. The outcome is
 * read from the result code, the recorded dialogs, the first line of the text and the status bar.
 * The tests cover declined changes, nested checks, the setting for changed documents, unsaved
 * edits, files that cannot be read and reloading everything.
 */
#include "mainwindowfixture.h"

#include "app/addnewfiletabparmclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/prgconfigclass.h"
#include "mainwindow/documenttabscontroller.h"
#include "mainwindow/mainstatusbar.h"
#include "model/fileinfoclass.h"
#include "support/tempfolder.h"

#include <QLabel>

#include <filesystem>
#include <unistd.h>

namespace {

// Custom buttons are numbered from here in the order they are shown: in the change question kFirst
// is Yes, kFirst + 1 is No and kFirst + 2 is Reload All (No Prompts).
constexpr int kFirst = kFirstCustomButtonResult;

class ReloadTest : public MainWindowTest
{
protected:
    DocumentTabsController &tabs() { return *form->documentTabsController(); }
    fileinfoclass *open(const std::string &name, const std::string &text)
    {
        return openFile(folder.write(name, text));
    }
    // The first line is enough to tell versions apart, as the tests change that line each time.
    static std::u16string text(fileinfoclass *document)
    {
        return document->editDocument->lineText(0);
    }
    int check(fileinfoclass *document, uint32_t flags = 0)
    {
        return tabs().CheckForFileTimeChange(document, flags, nullptr);
    }
    std::string status() const
    {
        return form->statusBarItems().StatusTextStatusBarLabel->text().toStdString();
    }
    TempFolder folder;
};

TEST_F(ReloadTest, AChangeOnDiskIsReloadedOnYesAndForgottenOnNo)
{
    fileinfoclass *page = open("page.html", "<p>one</p>\n");
    EXPECT_EQ(check(page), 0) << "nothing changed";

    folder.write("page.html", "<p>two two</p>\n");
    // Reporting must not use up the change: the next check, without the flag, still has to ask
    // about it.
    EXPECT_EQ(check(page, 0x1), 1) << "flag 1 only reports";
    EXPECT_TRUE(presenter.dialogs.empty());
    presenter.answer(kFirst);
    EXPECT_EQ(check(page), 2);
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].content,
              QStringLiteral("Document \"page.html\" has changed on disk. Reload?"));
    EXPECT_EQ(text(page), u"<p>two two</p>");
    EXPECT_NE(status().find("Reloaded \"page.html\""), std::string::npos) << status();

    folder.write("page.html", "<p>three three three</p>\n");
    // Declining leaves the text alone but remembers this state of the file, so the check after it
    // stays silent until the file changes again.
    presenter.answer(kFirst + 1);
    EXPECT_EQ(check(page), 0);
    EXPECT_EQ(text(page), u"<p>two two</p>");
    presenter.dialogs.clear();
    EXPECT_EQ(check(page), 0) << "the declined change is not asked about again";
    EXPECT_TRUE(presenter.dialogs.empty());
}

// Regression: the editor taking the focus and the queued check both asked, the second box
// opening from the first one's event loop.
TEST_F(ReloadTest, OneChangeIsAskedAboutOnce)
{
    fileinfoclass *page = open("page.html", "<p>one</p>\n");
    folder.write("page.html", "<p>two two</p>\n");
    // The callback runs while the question is on screen and enters the check by both routes,
    // through the form for all documents (100 is 0x64) and through the tabs with no document
    // given. Neither may open a second box for the change already being asked about.
    presenter.whileShown = [this] {
        form->CheckForFileTimeChange(100);
        check(nullptr);
    };
    presenter.answer(kFirst + 1);
    EXPECT_EQ(check(page), 0);
    EXPECT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(text(page), u"<p>one</p>");
    presenter.dialogs.clear();
    EXPECT_EQ(check(page), 0);
    EXPECT_TRUE(presenter.dialogs.empty()) << "the declined change is not asked about again";
}

TEST_F(ReloadTest, TheSettingDecidesAndChangesInTheEditorStillAsk)
{
    fileinfoclass *page = open("page.html", "<p>one</p>\n");
    prg->preferences->DocChangeAction = 3; // do not prompt, do not reload
    folder.write("page.html", "<p>changed</p>\n");
    EXPECT_EQ(check(page), 0);
    // The change was skipped, not loaded, so the editor still holds the text it opened with.
    EXPECT_EQ(text(page), u"<p>one</p>");
    EXPECT_TRUE(presenter.dialogs.empty());

    prg->preferences->DocChangeAction = 2; // reload without prompting
    folder.write("page.html", "<p>changed again</p>\n");
    // The edit makes the document modified, and that overrides the setting: a reload would lose
    // typed text, so a question comes up even though prompting is off.
    ASSERT_TRUE(page->editDocument->insertText(0, u"typed "));
    presenter.answer(kFirst + 1); // Don't Reload
    // The result is 2 although the reload was declined, so the code alone does not prove a reload;
    // the text compared below does.
    EXPECT_EQ(check(page), 2);
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].content,
              QStringLiteral("Lose changes and reload \"page.html\"?"));
    EXPECT_EQ(text(page), u"typed <p>one</p>");
}

// The change question said nothing of the user's edits and Yes was its default: Enter threw
// them away. With unsaved edits it says so and No is the default; without, Yes stays.
TEST_F(ReloadTest, TheChangeQuestionWarnsOfUnsavedEditsAndDefaultsToNo)
{
    fileinfoclass *page = open("page.html", "<p>one</p>\n");
    folder.write("page.html", "<p>two two</p>\n");
    presenter.answer(kFirst + 1);
    EXPECT_EQ(check(page), 0);
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_NE(presenter.dialogs[0].defaultButton, kFirst + 1);
    EXPECT_TRUE(presenter.dialogs[0].footer.isEmpty());

    // The file has to change once more, because the change declined above would not be asked about
    // again.
    folder.write("page.html", "<p>three three three</p>\n");
    ASSERT_TRUE(page->editDocument->insertText(0, u"typed "));
    presenter.answer(kFirst + 1);
    EXPECT_EQ(check(page), 0);
    ASSERT_EQ(presenter.dialogs.size(), 2u);
    const TaskDialogRequest &asked = presenter.dialogs[1];
    EXPECT_EQ(asked.content,
              QStringLiteral("Document \"page.html\" has changed on disk. Reload?\n\nThis document "
                             "also has unsaved changes. If you reload, then your changes will be "
                             "lost."));
    EXPECT_EQ(asked.footer,
              QStringLiteral("The changes will be lost if the document is reloaded."));
    // The caption at index 1 belongs to the result kFirst + 1, so this ties the default button
    // checked next to No and not just to a number.
    ASSERT_EQ(ScriptedPresenter::captions(asked).value(1), QStringLiteral("&No"));
    EXPECT_EQ(asked.defaultButton, kFirst + 1);
    EXPECT_EQ(text(page), u"typed <p>one</p>");
}

TEST_F(ReloadTest, AFileThatWentOrCannotBeReadIsReportedOnce)
{
    fileinfoclass *gone = open("gone.html", "<p>a</p>\n");
    fileinfoclass *folderNow = open("folder.html", "<p>b</p>\n");
    fileinfoclass *locked = open("locked.html", "<p>c</p>\n");
    // Three different failures are set up: a file that is gone, a folder in a file's place and a
    // file without read permission.
    std::filesystem::remove(folder.file("gone.html"));
    std::filesystem::remove(folder.file("folder.html"));
    std::filesystem::create_directory(folder.file("folder.html"));
    // Root can read a file whatever its permission bits say, so for root the third problem does
    // not arise and two dialogs are expected instead of three.
    const bool root = ::geteuid() == 0;
    std::filesystem::permissions(folder.file("locked.html"), std::filesystem::perms::none);

    // Every document is looked at in all-documents mode; each problem is told once.
    for (int pass = 0; pass < 3; ++pass)
        form->CheckForFileTimeChange(0x64);
    ASSERT_EQ(presenter.dialogs.size(), root ? 2u : 3u);
    EXPECT_TRUE(
        presenter.dialogs[0].content.contains(QStringLiteral("appears to no longer exist")));
    EXPECT_TRUE(presenter.dialogs[1].content.contains(QStringLiteral("it is a folder")));
    if (!root) {
        EXPECT_TRUE(presenter.dialogs[2].content.contains(QStringLiteral("permission denied")));
    }
    // Their texts are now the only copies: they count as changed.
    EXPECT_TRUE(gone->editDocument->isModified());
    EXPECT_TRUE(folderNow->editDocument->isModified());
    if (!root) {
        EXPECT_TRUE(locked->editDocument->isModified());
    }
    std::filesystem::permissions(folder.file("locked.html"), std::filesystem::perms::owner_all);
}

TEST_F(ReloadTest, ReloadNeedsASourceAndReloadAllCounts)
{
    prg->runtime->startupCompleted = true;
    AddNewFileTabParmClass request;
    fileinfoclass *untitled = nullptr;
    request.result = &untitled;
    ASSERT_EQ(form->AddNewFileTab(request), 0);
    // An untitled document has no file to read from. Here the flag 0x1 does not silence the box,
    // unlike in CheckForFileTimeChange.
    EXPECT_EQ(tabs().ReloadDocument(untitled, 0x1), 2);
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].content, QStringLiteral("This document cannot be reloaded."));

    fileinfoclass *first = open("a.html", "<p>a</p>\n");
    fileinfoclass *second = open("b.html", "<p>b</p>\n");
    folder.write("a.html", "<p>a2 a2</p>\n");
    folder.write("b.html", "<p>b2 b2</p>\n");
    // The untitled document is still open but has no source, so the status text below counts two
    // documents, not three.
    tabs().ReloadAllDocuments(0);
    EXPECT_EQ(text(first), u"<p>a2 a2</p>");
    EXPECT_EQ(text(second), u"<p>b2 b2</p>");
    EXPECT_EQ(status(), "2 documents reloaded.");
    EXPECT_EQ(form->GetCurrentFileInfo(), second) << "the current document stays current";
}

} // namespace

namespace {

TEST_F(ReloadTest, ReloadAllWithoutPromptsOnTheFirstQuestionReloadsTheRestQuietly)
{
    prg->runtime->startupCompleted = true;
    // A braced list is evaluated from left to right, so c.html is opened last and is the current
    // document when the check starts.
    fileinfoclass *documents[] = {open("a.html", "a\n"), open("b.html", "b\n"),
                                  open("c.html", "c\n")};
    // All three files change before the check, so a single pass meets three changes.
    for (const char *name : {"a.html", "b.html", "c.html"})
        folder.write(name, std::string("changed ") + name + "\n");
    // One answer is queued for three changed documents: it must reload the one asked about and
    // hold for the others, which are then reloaded without a question.
    presenter.answer(kFirst + 2); // Reload All (No Prompts)
    form->CheckForFileTimeChange(0x64);
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(ScriptedPresenter::captions(presenter.dialogs[0]),
              (QStringList{"&Yes", "&No", "Reload All (No &Prompts)", "Cancel"}));
    EXPECT_EQ(text(documents[0]), u"changed a.html");
    EXPECT_EQ(text(documents[1]), u"changed b.html");
    EXPECT_EQ(text(documents[2]), u"changed c.html");
    EXPECT_EQ(form->GetCurrentFileInfo(), documents[2]) << "the current document again";
}

} // namespace
