/*
 * Checks the commands that hand the current document to another program: the external viewer,
 * UltraEdit and the style sheet editor. Plain tests call the free functions that build arguments,
 * look up a program and start it. The fixture's tests run whole commands through the router and
 * then read what the fakes recorded: boxes in the presenter, starts and opened addresses in the
 * launcher, name requests in the scripted save dialogs. Those records grow through a test, so a
 * later count includes earlier steps unless the test clears them. Answers to boxes and save
 * dialogs must be queued before the command that asks.
 */
#include "resultsfixture.h"

#include "app/addnewfiletabparmclass.h"
#include "app/qstringadapter.h"
#include "app/settings/optionsflags40.h"
#include "app/settings/prgconfigclass.h"
#include "appfakes/recordinglauncher.h"
#include "foundation/qvregistryexw.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/documenttabscontroller.h"
#include "mainwindow/filedialogs.h"
#include "model/editdocument.h"
#include "model/fileinfoclass.h"
#include "results/outsideprograms.h"
#include "support/recordingopener.h"
#include "support/tempfolder.h"

#include <QAction>
#include <QFileInfo>
#include <QUrl>

#include <sys/stat.h>

#include <deque>
#include <string>

namespace {

constexpr std::u16string_view kOptionsKey = u"Software\\Brindlecote\\Tessaline v4\\Editor\\Options";
// The save question lists its buttons as Save, then Don't Save, and custom results count up from
// kFirstCustomButtonResult in that order. Swapping the buttons would swap what these two answers
// mean.
constexpr int kSave = kFirstCustomButtonResult;
constexpr int kDontSave = kFirstCustomButtonResult + 1;

// Save dialogs answered from a script: a file name, or Cancel when none is left.
class ScriptedSaveDialogs : public FileDialogs
{
public:
    bool open(QWidget *, const FileDialogRequest &, QStringList &, int &) override
    {
        // Open requests are declined; the fixture opens its documents through AddNewFileTab and
        // needs no dialog.
        return false;
    }
    bool save(QWidget *, const FileDialogRequest &, QString &file, int &) override
    {
        // Counted before the script is consulted, so a cancelled dialog counts as well. The
        // untitled document test relies on this, as its first two requests find no answer.
        ++asked;
        if (answers.empty())
            return false;
        file = answers.front();
        answers.pop_front();
        return true;
    }
    std::deque<QString> answers;
    int asked = 0;
};

// Stores a text under the options key, where the commands look for a configured program. A failed
// ASSERT in here leaves only this helper: the calling test is marked as failed but runs on.
void writeOption(const char16_t *name, const QString &text)
{
    QvRegistryExW registry(false);
    ASSERT_TRUE(registry.openKey(kOptionsKey, true));
    ASSERT_TRUE(registry.writeString(name, toStrStoreW(text).view()));
    registry.closeKey();
}

// Puts recording fakes around the results window, so that a command runs as a whole while no
// outside program starts. The two temporary folders keep documents apart from the files standing
// in for programs.
class OutsideProgramsTest : public ResultsWindowTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the lines below already use the form.
        ResultsWindowTest::SetUp();
        auto scripted = std::make_unique<ScriptedSaveDialogs>();
        // The plain pointer has to be taken before the move, which leaves the unique_ptr empty.
        // Tests use it to queue names and read the count.
        saveDialogs = scripted.get();
        form->documentTabsController()->setFileDialogs(std::move(scripted));
        // Both program paths start out empty, so a test that expects a "Not Found" box does not
        // pick up a path written by an earlier test.
        writeOption(kUltraEditPathValue, QString());
        writeOption(kStyleSheetEditorPathValue, QString());
    }
    fileinfoclass *open(const std::string &name, const std::string &text = "<p>x</p>\n")
    {
        // Filled in through request.result during AddNewFileTab. It stays null if no record is
        // handed back, and the EXPECT below does not stop the test then.
        fileinfoclass *document = nullptr;
        AddNewFileTabParmClass request;
        assignQString(request.fileName, QString::fromStdString(files.write(name, text)));
        request.result = &document;
        EXPECT_EQ(form->AddNewFileTab(request), 0);
        return document;
    }
    // Leaves the request's file name unset, which gives a document that has no file yet and must
    // ask for a name when saved.
    fileinfoclass *openUntitled()
    {
        fileinfoclass *document = nullptr;
        AddNewFileTabParmClass request;
        request.result = &document;
        EXPECT_EQ(form->AddNewFileTab(request), 0);
        return document;
    }
    // An executable that would stand for the outside program; it is never run.
    QString program(const std::string &name)
    {
        // The mode change after writing matters: a file left as written counts as not executable
        // and would be refused, as the "plain" file in OnlyAnExecutableFileIsStarted shows.
        const std::string path = programs.write(name, "#!/bin/sh\nexit 0\n");
        ::chmod(path.c_str(), 0700);
        return QString::fromStdString(path);
    }
    QString pathOf(const std::string &name) const
    {
        return QString::fromStdString(files.file(name));
    }
    bool run(ActionId id) { return form->router().run(id); }
    OutsidePrograms &outside() { return results->outsidePrograms(); }
    // Returns a reference, so a test can set a bit as well as read it.
    uint32_t &options() { return prg->preferences->Flags40; }
    // Titles of the boxes recorded since the last clear, oldest first. Tests compare the whole
    // list to prove that no other box came up, or take back() for the latest.
    QStringList boxCaptions() const
    {
        QStringList captions;
        for (const TaskDialogRequest &box : presenter.dialogs)
            captions << box.title;
        return captions;
    }

    RecordingLauncher launcher;
    RecordingOpener opener;
    TempFolder files;
    TempFolder programs;
    ScriptedSaveDialogs *saveDialogs = nullptr; // owned by the document tabs
};

} // namespace

TEST(OutsidePrograms, StyleSheetEditorTakesEachPathAsOneArgument)
{
    struct Row
    {
        bool html;
        QString path;
        QStringList expected;
    };
    // Quotes, blanks and a semicolon would split or end a shell command. In the argument list the
    // path has to stay one element with no quoting added: "/o:" plus the path for a page, the bare
    // path after "/v" for a style sheet.
    const QString odd = QStringLiteral("/w/a \"b\"; rm -rf x.html");
    const Row rows[] = {
        {true, QStringLiteral("/w/page.html"), {QStringLiteral("/o:/w/page.html"), "/v"}},
        {false, QStringLiteral("/w/site.css"), {QStringLiteral("/v"), "/w/site.css"}},
        {true, odd, {QStringLiteral("/o:") + odd, "/v"}},
        {false, odd, {QStringLiteral("/v"), odd}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(styleSheetEditorArguments(row.html, row.path), row.expected) << row.path.toStdString();
}

TEST(OutsidePrograms, ProgramsAreFoundByTheirSettingThenOnPath)
{
    TempFolder folder;
    const std::string odd = folder.write("my \"ue\" x", "#!/bin/sh\n");
    ::chmod(odd.c_str(), 0700);
    const std::string onPath = folder.write("uex", "#!/bin/sh\n");
    ::chmod(onPath.c_str(), 0700);
    const QByteArray oldPath = qgetenv("PATH");
    // The test folder goes in front of the old PATH, so its "uex" is found before one installed on
    // the machine.
    qputenv("PATH", QByteArray::fromStdString(folder.path()) + ":" + oldPath);

    const QString oddPath = QString::fromStdString(odd);
    EXPECT_EQ(findOutsideProgram(oddPath, {}), oddPath) << "blanks and quotes belong to the name";
    // One pair of quotes around the whole setting is stripped, while quotes inside a name, as in
    // the case above, are kept.
    const QString quoted = u'"' + QString::fromStdString(onPath) + u'"';
    EXPECT_EQ(findOutsideProgram(quoted, {}), QString::fromStdString(onPath));
    EXPECT_EQ(findOutsideProgram(QStringLiteral("uex"), {}), QString::fromStdString(onPath));
    // Candidates are tried in order: "uestudio" is not found, so the search moves on to "uex".
    // With "uestudio" alone the result is empty.
    EXPECT_EQ(findOutsideProgram({}, {"uestudio", "uex"}), QString::fromStdString(onPath));
    EXPECT_EQ(findOutsideProgram({}, {"uestudio"}), QString());
    EXPECT_EQ(findOutsideProgram({}, {}), QString());
    EXPECT_EQ(findOutsideProgram(QStringLiteral("/no/such/editor"), {"uex"}),
              QStringLiteral("/no/such/editor"))
        << "a configured program wins even when it is missing; starting it reports it";
    // The environment belongs to the whole process, so PATH is put back for later tests. The
    // checks above are EXPECTs, which do not return early and so cannot skip this line.
    qputenv("PATH", oldPath);
}

TEST(OutsidePrograms, OnlyAnExecutableFileIsStarted)
{
    RecordingLauncher launcher;
    TempFolder folder;
    const std::string plain = folder.write("plain", "text");
    const std::string tool = folder.write("tool", "#!/bin/sh\n");
    ::chmod(tool.c_str(), 0700);
    const QStringList arguments = {QStringLiteral("/w/a \"b\".html")};
    // Three kinds of refusal: no such file, a file without execute permission, and a folder. A
    // folder normally carries execute bits too, so testing the permission alone would let it
    // through.
    for (const std::string &refused : {folder.file("missing"), plain, folder.path()})
        EXPECT_FALSE(startOutsideProgram(QString::fromStdString(refused), arguments)) << refused;
    EXPECT_FALSE(startOutsideProgram(QStringLiteral("tool"), arguments)) << "no relative name";
    EXPECT_TRUE(launcher.started.empty());

    ASSERT_TRUE(startOutsideProgram(QString::fromStdString(tool), arguments));
    ASSERT_EQ(launcher.started.size(), 1u);
    EXPECT_EQ(launcher.started[0].first, QString::fromStdString(tool));
    EXPECT_EQ(launcher.started[0].second, arguments);
}

TEST_F(OutsideProgramsTest, TheViewerOpensASavedPageAtOnce)
{
    open("page.html");
    ASSERT_TRUE(run(ActionId::ViewExternalViewer));
    EXPECT_TRUE(presenter.dialogs.empty());
    ASSERT_EQ(launcher.opened.size(), 1u);
    EXPECT_EQ(launcher.opened[0], QUrl::fromLocalFile(pathOf("page.html")));
    // The page goes out through the launcher; the other recorder must stay empty, or it would have
    // been opened by a second route.
    EXPECT_TRUE(opener.opened().isEmpty());
    EXPECT_TRUE(launcher.started.empty());
}

TEST_F(OutsideProgramsTest, AFileWithoutExtensionIsRefusedWithoutAQuestion)
{
    presenter.answer(IDYES); // open a file of no known type anyway
    fileinfoclass *document = open("README");
    // Drops the box that opening README brought up, so the list below holds only what the viewer
    // command shows.
    presenter.dialogs.clear();
    ASSERT_TRUE(run(ActionId::ViewExternalViewer));
    ASSERT_EQ(boxCaptions(), QStringList{QStringLiteral("Tessaline: File Extension Required")});
    EXPECT_EQ(presenter.dialogs[0].instruction, QStringLiteral("A file extension is required."));
    // Changed, it still gets no save question.
    ASSERT_TRUE(document->editDocument->insertText(0, u"x"));
    ASSERT_TRUE(run(ActionId::ViewExternalViewer));
    EXPECT_EQ(boxCaptions().size(), 2);
    EXPECT_EQ(boxCaptions().back(), QStringLiteral("Tessaline: File Extension Required"));
    EXPECT_TRUE(launcher.opened.empty());
    EXPECT_TRUE(document->editDocument->isModified());
}

TEST_F(OutsideProgramsTest, AChangedPageIsOfferedForSavingBeforeViewing)
{
    fileinfoclass *document = open("page.html");
    ASSERT_TRUE(document->editDocument->insertText(0, u"<!-- new -->"));

    // Declined with the box ticked: nothing opened, saving without asking from now on.
    presenter.answer(kDontSave, true);
    ASSERT_TRUE(run(ActionId::ViewExternalViewer));
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    const TaskDialogRequest &question = presenter.dialogs[0];
    EXPECT_EQ(question.title, QStringLiteral("Tessaline: Save Document Now?"));
    EXPECT_EQ(question.instruction, QStringLiteral("Save document now?"));
    EXPECT_EQ(question.content, QStringLiteral("\"page.html\" must be saved before viewing.\n\nDo "
                                               "you want to save this document now?"));
    EXPECT_EQ(question.verificationText,
              QStringLiteral("Enable automatic saving and don't ask again"));
    EXPECT_EQ(ScriptedPresenter::captions(question),
              (QStringList{QStringLiteral("&Save"), QStringLiteral("Do&n't Save")}));
    EXPECT_TRUE(launcher.opened.empty());
    EXPECT_TRUE(document->editDocument->isModified());
    EXPECT_TRUE(options() & OptionsFlags40::kSaveBeforeExternal);

    // Now saved without a question, then opened.
    ASSERT_TRUE(run(ActionId::ViewExternalViewer));
    // Still the one box from the first run: the stored flag replaced the question.
    EXPECT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_FALSE(form->GetCurrentFileInfo()->editDocument->isModified());
    // rfind with position 0 can match only at the start, so a result of 0 means that the file on
    // disk begins with the inserted text.
    EXPECT_EQ(TempFolder::read(files.file("page.html")).rfind("<!-- new -->", 0), 0u);
    ASSERT_EQ(launcher.opened.size(), 1u);
    EXPECT_EQ(launcher.opened[0], QUrl::fromLocalFile(pathOf("page.html")));
}

TEST_F(OutsideProgramsTest, SaveInTheQuestionSavesThenOpens)
{
    fileinfoclass *document = open("page.html");
    ASSERT_TRUE(document->editDocument->insertText(0, u"x"));
    presenter.answer(kSave);
    ASSERT_TRUE(run(ActionId::ViewExternalViewer));
    EXPECT_FALSE(options() & OptionsFlags40::kSaveBeforeExternal);
    EXPECT_FALSE(form->GetCurrentFileInfo()->editDocument->isModified());
    EXPECT_EQ(launcher.opened.size(), 1u);
}

TEST_F(OutsideProgramsTest, AnUntitledDocumentLeftWithoutAFileStartsNothing)
{
    // With automatic saving on, no save question comes up, and the file name dialog is the only
    // thing that can stop the command. The configured program rules out a "Not Found" box as the
    // reason that nothing starts.
    options() |= OptionsFlags40::kSaveBeforeExternal;
    writeOption(kUltraEditPathValue, program("uestudio"));
    for (ActionId id : {ActionId::ViewExternalViewer, ActionId::ToolsEditWithUltraEdit}) {
        fileinfoclass *untitled = openUntitled();
        ASSERT_TRUE(untitled->editDocument->insertText(0, u"<p>new</p>"));
        const int asked = saveDialogs->asked;
        ASSERT_TRUE(run(id));
        EXPECT_EQ(saveDialogs->asked, asked + 1) << "File > Save asked for a name";
    }
    EXPECT_TRUE(presenter.dialogs.empty());
    EXPECT_TRUE(launcher.opened.empty());
    EXPECT_TRUE(launcher.started.empty());

    // Given a name, the document is saved there and handed over.
    saveDialogs->answers.push_back(pathOf("fresh.html"));
    ASSERT_TRUE(run(ActionId::ToolsEditWithUltraEdit));
    ASSERT_EQ(launcher.started.size(), 1u);
    EXPECT_EQ(launcher.started[0].second, QStringList{pathOf("fresh.html")});
    EXPECT_EQ(TempFolder::read(files.file("fresh.html")), "<p>new</p>");
}

TEST_F(OutsideProgramsTest, NoViewerBeforeTheStartUpHasFinished)
{
    open("page.html");
    prg->runtime->startupCompleted = false;
    // The commands still count as handled, so run() is true, but they do nothing. No program is
    // configured, so the missing boxes show that they stop before the lookup, which would
    // otherwise report "Not Found".
    ASSERT_TRUE(run(ActionId::ViewExternalViewer));
    ASSERT_TRUE(run(ActionId::ToolsEditWithUltraEdit));
    ASSERT_TRUE(run(ActionId::ValidateStyleSheetWithTopStyle));
    EXPECT_TRUE(launcher.opened.empty());
    EXPECT_TRUE(presenter.dialogs.empty());
}

TEST_F(OutsideProgramsTest, TheStyleSheetEditorGetsItsSwitchesByDocumentKind)
{
    QAction *item = form->commands().action(ActionId::ValidateStyleSheetWithTopStyle);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled()) << "the Validate drop-down's row has its command";

    ASSERT_TRUE(run(ActionId::ValidateStyleSheetWithTopStyle));
    ASSERT_EQ(boxCaptions(), QStringList{QStringLiteral("Tessaline: TopStyle Not Found")});
    EXPECT_TRUE(presenter.dialogs[0].footer.contains(QString::fromUtf16(kStyleSheetEditorSite)));

    const QString editor = program("top style \"pro\"");
    // The failed lookup above is not remembered: the next run uses the path written here.
    writeOption(kStyleSheetEditorPathValue, editor);
    open("site.css", "p { color: red }\n");
    ASSERT_TRUE(run(ActionId::ValidateStyleSheetWithTopStyle));
    open("page.html", "<!DOCTYPE html>\n<html><body><p>x</p></body></html>\n");
    ASSERT_TRUE(run(ActionId::ValidateStyleSheetWithTopStyle));
    ASSERT_EQ(launcher.started.size(), 2u);
    EXPECT_EQ(launcher.started[0].first, editor);
    EXPECT_EQ(launcher.started[0].second, (QStringList{"/v", pathOf("site.css")}));
    EXPECT_EQ(launcher.started[1].second, (QStringList{"/o:" + pathOf("page.html"), "/v"}));

    // A changed sheet is offered for saving first; declined, nothing starts.
    open("other.css")->editDocument->setModified(true);
    presenter.answer(kDontSave);
    ASSERT_TRUE(run(ActionId::ValidateStyleSheetWithTopStyle));
    EXPECT_EQ(presenter.dialogs.back().content,
              QStringLiteral("\"other.css\" must be saved before validating in TopStyle.\n\nDo "
                             "you want to save this document now?"));
    EXPECT_FALSE(presenter.dialogs.back().footer.isEmpty());
    EXPECT_EQ(launcher.started.size(), 2u);
}

TEST_F(OutsideProgramsTest, AProgramThatCannotStartIsReportedAndNothingElseChanges)
{
    open("site.css", "p { color: red }\n");
    const std::string plain = programs.write("not executable", "text");
    const QString refused[] = {QString::fromStdString(programs.file("missing")),
                               QString::fromStdString(plain),
                               QString::fromStdString(programs.path())};
    for (const QString &configured : refused) {
        writeOption(kStyleSheetEditorPathValue, configured);
        ASSERT_TRUE(run(ActionId::ValidateStyleSheetWithTopStyle));
        EXPECT_EQ(boxCaptions().back(), QStringLiteral("Tessaline: Could Not Validate Document"));
        EXPECT_EQ(presenter.dialogs.back().icon, TaskDialogIcon::Error);
    }
    // One error box for each of the three paths. The sheet is unmodified, so no save question adds
    // to the count.
    EXPECT_EQ(presenter.dialogs.size(), 3u);
    EXPECT_TRUE(launcher.started.empty());
    EXPECT_FALSE(form->GetCurrentFileInfo()->editDocument->isModified());
}

TEST_F(OutsideProgramsTest, UltraEditIsLookedUpOnceARun)
{
    open("page.html");
    ASSERT_TRUE(run(ActionId::ToolsEditWithUltraEdit));
    ASSERT_EQ(boxCaptions(), QStringList{QStringLiteral("Tessaline: UltraEdit/UEStudio Not Found")});
    EXPECT_TRUE(presenter.dialogs[0].footer.contains(QString::fromUtf16(kUltraEditSite)));

    const QString first = program("ue studio");
    writeOption(kUltraEditPathValue, first);
    ASSERT_TRUE(run(ActionId::ToolsEditWithUltraEdit));
    // A program once found is kept for the rest of the run, so this second path is ignored and
    // both starts use the first. Only a successful lookup is kept: the "Not Found" above did not
    // stop the first path from being picked up.
    writeOption(kUltraEditPathValue, program("other"));
    ASSERT_TRUE(run(ActionId::ToolsEditWithUltraEdit));
    ASSERT_EQ(launcher.started.size(), 2u);
    for (const auto &[started, arguments] : launcher.started) {
        EXPECT_EQ(started, first);
        EXPECT_EQ(arguments, QStringList{pathOf("page.html")});
    }
    EXPECT_EQ(outside().editorPath(), first);

    // Gone meanwhile: the error box names it.
    ASSERT_TRUE(QFile::remove(first));
    ASSERT_TRUE(run(ActionId::ToolsEditWithUltraEdit));
    EXPECT_EQ(boxCaptions().back(),
              QStringLiteral("Tessaline: Could Not Open With UltraEdit/UEStudio"));
    EXPECT_EQ(presenter.dialogs.back().content,
              "An error occurred opening this document with \"" + first + "\".");
    // The count stays at two: the failed start is not recorded, and the command does not fall back
    // to the other configured program.
    EXPECT_EQ(launcher.started.size(), 2u);
}
