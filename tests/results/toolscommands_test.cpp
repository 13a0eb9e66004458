/*
 * Runs the Tools actions of the main form on files in a temporary folder and checks the resulting
 * text, status line, settings and enabled states. The fixture replaces the form's open dialog with
 * a scripted one, so a tool that asks for a file gets its answers from a queue. Tools1Popup and
 * Edit1Popup work out which actions are enabled, so the tests call them before reading that state.
 * A rewriting tool leaves its output in a new record, so the current record has to be fetched
 * again after a trigger.
 */
#include "resultsfixture.h"
#include "optionswindowscript.h"

#include "app/addnewfiletabparmclass.h"
#include "app/qstringadapter.h"
#include "app/settings/toolsclass.h"
#include "editor/editorview.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/actiontable.h"
#include "mainwindow/documenttabscontroller.h"
#include "mainwindow/filedialogs.h"
#include "mainwindow/mainstatusbar.h"
#include "model/fileinfoclass.h"
#include "support/tempfolder.h"

#include <QAction>
#include <QLabel>

#include <deque>
#include <string>
#include <vector>

namespace {

// Answers the open dialog from a script: the file chosen, or nothing for Cancel.
class ScriptedOpenDialog : public FileDialogs
{
public:
    // Records the request before looking for an answer, so cancelled dialogs are counted too. An
    // empty queue and an empty name both return false; the difference is that the empty name is
    // taken from the queue.
    bool open(QWidget *, const FileDialogRequest &request, QStringList &files, int &) override
    {
        requests.push_back(request);
        if (answers.empty())
            return false;
        files = QStringList{answers.front()};
        answers.pop_front();
        return !files.first().isEmpty();
    }
    bool save(QWidget *, const FileDialogRequest &, QString &, int &) override { return false; }
    std::deque<QString> answers;
    std::vector<FileDialogRequest> requests;
};

class ToolsRun : public ResultsWindowTest
{
protected:
    void SetUp() override
    {
        ResultsWindowTest::SetUp();
        auto scripted = std::make_unique<ScriptedOpenDialog>();
        // The raw pointer has to be taken before the move below, which leaves the unique_ptr
        // empty. The base SetUp comes first because form is needed here.
        fileDialogs = scripted.get();
        form->documentTabsController()->setFileDialogs(std::move(scripted));
    }
    fileinfoclass *open(const std::string &name, const std::string &text)
    {
        return openFile(folder.write(name, text));
    }
    QAction *action(ActionId id) { return form->commands().action(id); }
    QString statusText() const { return form->statusBarItems().StatusTextStatusBarLabel->text(); }

    TempFolder folder;
    ScriptedOpenDialog *fileDialogs = nullptr; // owned by the document tabs
};

// The tools that Tools1Popup enables or disables together, by whether the page has text that may
// be changed. Convert works on a file chosen in a dialog and is not among them.
constexpr ActionId kRewritingTools[] = {
    ActionId::ToolsTidy,  ActionId::ToolsTidyNoDialog, ActionId::ToolsLowercase,
    ActionId::ToolsUppercase, ActionId::ToolsStrip, ActionId::ToolsTemplate,
    ActionId::ToolsQuote};

} // namespace

TEST_F(ToolsRun, QuickUppercaseTagsRewritesThePageAndOffersUndo)
{
    fileinfoclass *page = open("page.html", "<html><body><p class=x>one</p></body></html>\n");
    ASSERT_NE(page, nullptr);
    form->Tools1Popup();
    ASSERT_TRUE(action(ActionId::ToolsUppercase)->isEnabled());
    action(ActionId::ToolsUppercase)->trigger();

    fileinfoclass *now = form->GetCurrentFileInfo();
    ASSERT_NE(now, page) << "the tool's output is a new record";
    // The old record lives on as the snapshot that undo returns to, so page is still a valid
    // pointer here.
    EXPECT_EQ(now->undoSnapshot, page);
    EXPECT_EQ(now->editDocument->lineText(0), u"<HTML><BODY><P CLASS=x>one</P></BODY></HTML>");
    EXPECT_TRUE(now->editDocument->isModified());
    EXPECT_TRUE(form->windowTitle().contains(QStringLiteral("page.html")));
    form->Edit1Popup();
    QAction *undo = action(ActionId::EditUndoLastMajorChange);
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_TRUE(undo->text().startsWith(QStringLiteral("Undo "))) << undo->text().toStdString();
}

TEST_F(ToolsRun, EachToolRunsItsLibraryTool)
{
    struct Case
    {
        ActionId id;
        const char *page;
        const char16_t *firstLine;
    };
    // The quote case has to stay last, because the status text checked after the loop is the one
    // its run leaves behind.
    const Case cases[] = {
        {ActionId::ToolsLowercase, "<P>x</P>\n", u"<p>x</p>"},
        {ActionId::ToolsStrip, "<p>just <b>text</b></p>\n", u"just text"},
        {ActionId::ToolsQuote, "<p class=a>x</p>\n", u"<p class=\"a\">x</p>"},
    };
    int n = 0;
    for (const Case &c : cases) {
        open("tool" + std::to_string(++n) + ".html", c.page);
        action(c.id)->trigger();
        EXPECT_EQ(form->GetCurrentFileInfo()->editDocument->lineText(0), c.firstLine)
            << findAction(c.id)->objectName;
    }
    // The quote tool reports its count.
    EXPECT_EQ(statusText(), QStringLiteral("1 attribute value quoted or changed."));
}

TEST_F(ToolsRun, TheToolsNeedTextThatMayChangeSpellingFollowsItsOwnRule)
{
    struct Case
    {
        const char *text;
        bool readOnly;
        bool enabled;
    };
    // Text that can be edited enables the tools. White space alone disables them as an empty page
    // would, and so does a read-only document, even with the same text as the first case.
    const Case cases[] = {{"<p>x</p>\n", false, true},
                          {"  \n\t\n", false, false},
                          {"<p>x</p>\n", true, false}};
    int n = 0;
    for (const Case &c : cases) {
        fileinfoclass *document = open("enable" + std::to_string(++n) + ".html", c.text);
        ASSERT_NE(document, nullptr);
        document->editDocument->setReadOnly(c.readOnly);
        form->Tools1Popup();
        for (ActionId id : kRewritingTools)
            EXPECT_EQ(action(id)->isEnabled(), c.enabled)
                << findAction(id)->objectName << " for \"" << c.text << "\"";
        document->editDocument->setReadOnly(false);
    }
    // Spelling is not one of the tools the popup decides.
    action(ActionId::ToolsSpellCheck)->setEnabled(true);
    // A blank page switches the rewriting tools off, so an action switched on by hand that stays
    // on shows that the popup leaves it alone.
    open("blank.html", " \n");
    form->Tools1Popup();
    EXPECT_TRUE(action(ActionId::ToolsSpellCheck)->isEnabled());
}

TEST_F(ToolsRun, ConvertRewritesTheChosenFileAndRefusesBinaryData)
{
    open("current.html", "<p>x</p>\n");
    const std::string text = folder.write("dos.txt", "one\r\ntwo\r\nthree\r\n");
    // The length is given because the data contains zero bytes: built from the literal alone, the
    // string would end after 8 bytes instead of 14. The line ends inside are what a wrong
    // conversion would change.
    const std::string binary = std::string("GIF89a\r\n\0\0\x01\x02\r\n", 14);
    const std::string image = folder.write("image.gif", binary);
    prg->tools->LastToolFile = StrStoreW(u"/nowhere/last.txt");

    // One answer for each of the three triggers below: the text file, the image, and an empty name
    // for Cancel.
    fileDialogs->answers = {QString::fromStdString(text), QString::fromStdString(image),
                            QString()};
    action(ActionId::ToolsConvert)->trigger();
    ASSERT_EQ(fileDialogs->requests.size(), 1u);
    const FileDialogRequest &asked = fileDialogs->requests[0];
    EXPECT_EQ(asked.title, QStringLiteral("Select File to Convert"));
    EXPECT_FALSE(asked.multiple);
    EXPECT_EQ(asked.fileName, QStringLiteral("/nowhere/last.txt"));
    EXPECT_EQ(TempFolder::read(text), "one\ntwo\nthree\n");
    EXPECT_EQ(prg->tools->LastToolFile.view(), QString::fromStdString(text).toStdU16String());

    action(ActionId::ToolsConvert)->trigger();
    EXPECT_EQ(TempFolder::read(image), binary) << "binary data is never rewritten";
    EXPECT_TRUE(statusText().contains(QStringLiteral("error"))) << statusText().toStdString();

    // Cancel converts nothing and leaves the last tool file alone.
    const std::u16string last(prg->tools->LastToolFile.view());
    // The dialog did come up, as the third request shows, but without a chosen file the stored
    // name stays.
    action(ActionId::ToolsConvert)->trigger();
    EXPECT_EQ(fileDialogs->requests.size(), 3u);
    EXPECT_EQ(prg->tools->LastToolFile.view(), last);
}

TEST_F(ToolsRun, ToolsOptionsOpenTheLibrarysToolsPageAfterStartUp)
{
    prg->runtime->startupCompleted = false;
    action(ActionId::ToolsToolsOptions)->trigger();
    EXPECT_TRUE(presenter.dialogs.empty()) << "nothing before the start-up has finished";
    prg->runtime->startupCompleted = true;
    QString page;
    // The handler must be in place before the action is triggered, because it reads the page name
    // from the options window while that is open.
    onOptionsWindow([&page](QDialog &window) { page = currentPage(window); });
    action(ActionId::ToolsToolsOptions)->trigger();
    EXPECT_EQ(page, QStringLiteral("TemplatesPage"));
    EXPECT_TRUE(presenter.dialogs.empty());
}
