#include "mainwindowfixture.h"

#include "app/addnewfiletabparmclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/startup/commandqueue.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "foundation/commandarguments.h"
#include "mainwindow/documenttabscontroller.h"
#include "mainwindow/mainstatusbar.h"
#include "mainwindow/openeddocuments.h"
#include "model/fileinfoclass.h"
#include "support/tempfolder.h"

#include <QLabel>
#include <QTabBar>
#include <QTreeWidget>
#include <QTest>

#include <QCoreApplication>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class DocumentTabsTest : public MainWindowTest
{
protected:
    DocumentTabsController &tabs() { return *form->documentTabsController(); }

    int open(const std::string &path, uint32_t flags = 0, fileinfoclass **result = nullptr)
    {
        AddNewFileTabParmClass request;
        assignQString(request.fileName, QString::fromStdString(path));
        request.openFlags = flags;
        request.result = result;
        return form->AddNewFileTab(request);
    }
    fileinfoclass *openNew()
    {
        fileinfoclass *document = nullptr;
        AddNewFileTabParmClass request;
        request.result = &document;
        EXPECT_EQ(form->AddNewFileTab(request), 0);
        return document;
    }
    std::string status() const
    {
        return form->statusBarItems().StatusTextStatusBarLabel->text().toStdString();
    }
    QStringList tabTexts(int bar) const
    {
        QStringList texts;
        for (int i = 0; i < form->tabControl(bar)->count(); ++i)
            texts.append(form->tabControl(bar)->tabText(i));
        return texts;
    }
    uint32_t documentCount() const
    {
        const auto *list = prg->runtime->documents.get();
        return list != nullptr ? list->getCount() : 0;
    }
    fileinfoclass *documentAt(uint32_t index) const
    {
        return prg->runtime->documents.get()->getAt(index);
    }
    // The tabs of both bars follow the list of open documents, each of them shown.
    void expectTabsFollowTheList()
    {
        for (int bar = 0; bar < 2; ++bar) {
            ASSERT_EQ(static_cast<uint32_t>(form->tabControl(bar)->count()), documentCount());
            for (uint32_t i = 0; i < documentCount(); ++i) {
                EXPECT_EQ(tabs().tabDocument(bar, static_cast<int>(i)), documentAt(i));
                EXPECT_TRUE(form->tabControl(bar)->isTabVisible(static_cast<int>(i)));
            }
        }
    }

    // Takes every queued command.
    QStringList queuedCommands()
    {
        QStringList commands;
        StrStoreW command;
        while (prg->runtime->takeQueuedCommand(command))
            commands.append(toQString(command));
        return commands;
    }

    TempFolder folder;
};

TEST_F(DocumentTabsTest, AFileAlreadyOpenIsSelectedUnderEveryNameThatReachesIt)
{
    const std::string page = folder.write("page.html", "<p>one</p>\n");
    fileinfoclass *first = nullptr;
    ASSERT_EQ(open(page, 0, &first), 0);
    openNew();
    ASSERT_EQ(form->GetCurrentFileInfo() == first, false);

    std::filesystem::create_directory(folder.file("sub"));
    std::filesystem::create_symlink(page, folder.file("link.html"));
    for (const std::string &name :
         {page, folder.file("sub/../page.html"), folder.file("link.html")}) {
        SCOPED_TRACE(name);
        fileinfoclass *found = nullptr;
        EXPECT_EQ(open(name, 0, &found), 0);
        EXPECT_EQ(found, first);
        EXPECT_EQ(form->GetCurrentFileInfo(), first);
        EXPECT_EQ(documentCount(), 2u);
        EXPECT_EQ(status(), "Already opened: \"page.html\" [Unicode (UTF-8)].");
    }

    // Linux names differ in case: another file, another document.
    folder.write("PAGE.html", "<p>two</p>\n");
    EXPECT_EQ(open(folder.file("PAGE.html")), 0);
    EXPECT_EQ(documentCount(), 3u);

    // Not selected with 0x200, yet reported.
    openNew();
    fileinfoclass *current = form->GetCurrentFileInfo();
    EXPECT_EQ(open(page, DocumentTabsController::kOpenNotSelected), 0);
    EXPECT_EQ(form->GetCurrentFileInfo(), current);
    EXPECT_NE(status().find("Already opened"), std::string::npos);
    expectTabsFollowTheList();
}

// Open documents are found through an index of their names and files: a document closed, or a
// name changed without the window knowing, is never found under a name it no longer has, and a
// document is always found under the one it has.
TEST_F(DocumentTabsTest, OnlyOpenDocumentsAreFoundAndUnderTheNamesTheyHaveNow)
{
    const std::string page = folder.write("page.html", "<p>one</p>\n");
    const std::string other = folder.write("other.html", "<p>two</p>\n");
    std::filesystem::create_symlink(page, folder.file("link.html"));
    const auto find = [this](const std::string &name) {
        return tabs().FindOpenDocument(toStrStoreW(QString::fromStdString(name)), nullptr);
    };
    fileinfoclass *first = nullptr;
    ASSERT_EQ(open(page, 0, &first), 0);
    EXPECT_EQ(find(folder.file("link.html")), first);
    ASSERT_EQ(tabs().CloseFileTab(0, first, 0), 0);
    EXPECT_EQ(find(page), nullptr);
    EXPECT_EQ(find(folder.file("link.html")), nullptr);

    // Opened again under the link: a new document, found under either name.
    fileinfoclass *again = nullptr;
    ASSERT_EQ(open(folder.file("link.html"), 0, &again), 0);
    ASSERT_EQ(documentCount(), 1u);
    EXPECT_EQ(find(page), again);
    EXPECT_EQ(find(folder.file("sub/../link.html")), again);

    // A name changed on the record itself, as a Save As does.
    again->path = toStrStoreW(QString::fromStdString(other));
    EXPECT_EQ(find(other), again);
    EXPECT_EQ(find(page), nullptr);
    EXPECT_EQ(find(folder.file("link.html")), nullptr);
    fileinfoclass *reopened = nullptr;
    ASSERT_EQ(open(page, 0, &reopened), 0);
    EXPECT_EQ(documentCount(), 2u);
    EXPECT_EQ(find(page), reopened);
    EXPECT_EQ(find(other), again);
}

TEST_F(DocumentTabsTest, ThePlaceholderGivesWayToTheNextDocumentUnlessItWasTypedInto)
{
    ASSERT_EQ(tabs().UpdateTabControls(), 0);
    ASSERT_EQ(documentCount(), 1u);
    fileinfoclass *placeholder = documentAt(0);
    EXPECT_TRUE(placeholder->flags & fileinfoclass::kReusableTab);
    EXPECT_EQ(tabs().UpdateTabControls(), 0) << "bars with tabs get none";
    EXPECT_EQ(documentCount(), 1u);

    const std::string page = folder.write("page.html", "<p>one</p>\n");
    ASSERT_EQ(open(page), 0);
    EXPECT_EQ(documentCount(), 1u) << "the unchanged placeholder closed";
    EXPECT_EQ(tabTexts(0), QStringList{QStringLiteral("page.html")});
    EXPECT_EQ(static_cast<EditDocument *>(form->editView(1)->editDocument()),
              form->GetCurrentFileInfo()->editDocument.get());

    // Closing the last document brings a placeholder back; typed into, it stays.
    ASSERT_EQ(tabs().CloseFileTab(0, form->GetCurrentFileInfo(), 0), 0);
    ASSERT_EQ(documentCount(), 1u);
    placeholder = documentAt(0);
    ASSERT_TRUE(placeholder->flags & fileinfoclass::kReusableTab);
    ASSERT_TRUE(placeholder->editDocument->insertText(0, u"typed"));
    ASSERT_EQ(open(page), 0);
    EXPECT_EQ(documentCount(), 2u);
    EXPECT_FALSE(placeholder->flags & fileinfoclass::kReusableTab);
    expectTabsFollowTheList();
}

TEST_F(DocumentTabsTest, AFileOpenedIntoThePlaceholderIsColouredOncePerView)
{
    // Every lexer set on a view restyles and lays out the whole text: on a big page the user
    // waits for each one. Opened from the open dialog and from the command line alike.
    const std::string page = folder.write("page.html", "<p>one</p>\n");
    for (const uint32_t flags : {0u, uint32_t(AddNewFileTabParmClass::kOpenFromCommand)}) {
        SCOPED_TRACE(flags);
        if (documentCount() > 0) {
            ASSERT_EQ(tabs().CloseFileTab(0, form->GetCurrentFileInfo(), 0), 0);
        }
        ASSERT_EQ(tabs().UpdateTabControls(), 0);
        ASSERT_EQ(documentCount(), 1u);
        ASSERT_TRUE(documentAt(0)->flags & fileinfoclass::kReusableTab);
        const int before[2] = {form->editView(0)->lexerSetsOnText(),
                               form->editView(1)->lexerSetsOnText()};
        ASSERT_EQ(open(page, flags), 0);
        ASSERT_EQ(documentCount(), 1u);
        for (int bar = 0; bar < 2; ++bar) {
            SCOPED_TRACE(bar);
            EditorView *view = form->editView(bar);
            ASSERT_EQ(static_cast<EditDocument *>(view->editDocument()),
                      form->GetCurrentFileInfo()->editDocument.get());
            EXPECT_TRUE(view->isColoured());
            EXPECT_EQ(view->lexerSetsOnText() - before[bar], 1);
        }
    }
}

TEST_F(DocumentTabsTest, FilesOfUnknownTypesAskAndBinaryTypesAreRefused)
{
    const std::string list = folder.write("targets.lst", "a.html\n");
    presenter.answer(IDYES);
    EXPECT_EQ(open(list), 3);
    EXPECT_EQ(documentCount(), 0u);
    const std::vector<std::u16string> opensTheList{u"-b0x",
                                                    QString::fromStdString(list).toStdU16String()};
    const QStringList queued = queuedCommands();
    EXPECT_TRUE(std::any_of(queued.begin(), queued.end(), [&](const QString &command) {
        return splitCommandArguments(command.toStdU16String()) == opensTheList;
    })) << queued.join(u'|').toStdString();

    // No to the Batch Wizard: the short form of the editor question, No again declines.
    presenter.dialogs.clear();
    presenter.answer(IDNO);
    presenter.answer(IDNO);
    EXPECT_EQ(open(list), 1);
    ASSERT_EQ(presenter.dialogs.size(), 2u);
    EXPECT_EQ(presenter.dialogs[1].instruction, QStringLiteral("Open in editor?"));
    EXPECT_EQ(presenter.dialogs[1].content,
              QStringLiteral("Would you like to open this file in the editor anyway?"));

    // A type nobody knows: the long question; its check box queues the options page.
    const std::string odd = folder.write("notes.qqq", "text\n");
    presenter.dialogs.clear();
    presenter.answer(IDYES, true);
    EXPECT_EQ(open(odd), 0);
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_TRUE(presenter.dialogs[0].content.startsWith(
        QStringLiteral("The file \"notes.qqq\" does not have a recognizable file type.")));
    EXPECT_EQ(queuedCommands(), QStringList{QStringLiteral("-EditorOptionsOpenFileTypesPage")});

    // Images are refused whatever the case of their extension, without loading.
    const std::string image = folder.write("picture.PNG", "\x89PNG");
    presenter.dialogs.clear();
    EXPECT_EQ(open(image), 1);
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].instruction,
              QStringLiteral("Cannot open files of type \"png\" in the editor."));

    // A browser cache name opens as HTML without a question; 0x8 asks nothing either.
    std::filesystem::create_directory(folder.file("Temporary Internet Files"));
    const std::string cached = folder.write("Temporary Internet Files/page[1]", "<p>cached</p>\n");
    presenter.dialogs.clear();
    fileinfoclass *document = nullptr;
    EXPECT_EQ(open(cached, 0, &document), 0);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->getFileKind(0), fileinfoclass::kKindHtml);
    EXPECT_EQ(open(folder.write("more.qqq", "x\n"), DocumentTabsController::kOpenNoTypeQuestions),
              0);
    EXPECT_TRUE(presenter.dialogs.empty());
    expectTabsFollowTheList();
}

TEST_F(DocumentTabsTest, AFileThatCannotBeReadGivesTheReasonAndNoTab)
{
    const std::string page = folder.write("page.html", "<p>one</p>\n");
    ASSERT_EQ(open(page), 0);
    fileinfoclass *kept = form->GetCurrentFileInfo();
    std::filesystem::create_symlink(folder.file("gone.html"), folder.file("broken.html"));
    const std::string locked = folder.write("locked.html", "<p>secret</p>\n");
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    struct Case
    {
        std::string path;
        std::string reason;
    };
    std::vector<Case> cases = {{folder.file("missing.html"), "no such file"},
                               {folder.path(), "it is a folder"},
                               {folder.file("broken.html"), "no such file"},
                               {"/dev/null", "it is not a regular file"}};
    if (::geteuid() != 0)
        cases.push_back({locked, "permission denied"});
    for (const Case &each : cases) {
        SCOPED_TRACE(each.path);
        presenter.dialogs.clear();
        EXPECT_EQ(open(each.path), -6);
        EXPECT_NE(status().find("Cannot open \"" + each.path + "\": " + each.reason + "."),
                  std::string::npos)
            << status();
        ASSERT_EQ(presenter.dialogs.size(), 1u);
        EXPECT_EQ(presenter.dialogs[0].title, QStringLiteral("Tessaline: Error Opening File"));
        EXPECT_EQ(ScriptedPresenter::captions(presenter.dialogs[0]),
                  (QStringList{QStringLiteral("&Try Again"), QStringLiteral("Cancel")}));
        EXPECT_EQ(documentCount(), 1u);
        EXPECT_EQ(form->GetCurrentFileInfo(), kept);
    }

    // Try Again reads the file again; one of several offers to cancel the rest.
    presenter.dialogs.clear();
    presenter.answer(kFirstCustomButtonResult);
    presenter.answer(kFirstCustomButtonResult + 1);
    EXPECT_EQ(open(folder.file("missing.html"), DocumentTabsController::kOpenOneOfSeveral), 5);
    ASSERT_EQ(presenter.dialogs.size(), 2u);
    EXPECT_EQ(ScriptedPresenter::captions(presenter.dialogs[1]),
              (QStringList{QStringLiteral("&Try Again"), QStringLiteral("Cancel Opening &All"),
                           QStringLiteral("Cancel")}));
    EXPECT_EQ(status(), "Cancelled opening all documents.");
    expectTabsFollowTheList();
}

TEST_F(DocumentTabsTest, ARecentFileThatIsGoneCanBeRemovedFromTheList)
{
    const std::string gone = folder.file("gone.html");
    StrStoreW name;
    assignQString(name, QString::fromStdString(gone));
    prg->interfaceSettings->recentFiles.addStringEx2(&name, StringArrayStoreW::kPtrStore, nullptr,
                                                     0);
    presenter.answer(kFirstCustomButtonResult + 1);
    EXPECT_EQ(open(gone, DocumentTabsController::kOpenFromRecentList), -6);
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].instruction,
              QStringLiteral("Can't open document from the recent files list."));
    EXPECT_EQ(prg->interfaceSettings->recentFiles.getCount(), 0u);
}

TEST_F(DocumentTabsTest, NextAndPreviousWrapAndASelectionInsideASelectionWaits)
{
    prg->runtime->startupCompleted = true;
    fileinfoclass *documents[] = {openNew(), openNew(), openNew()};
    EXPECT_EQ(form->GetCurrentFileInfo(), documents[2]);
    tabs().ViewNextDocumentClick();
    EXPECT_EQ(form->GetCurrentFileInfo(), documents[0]);
    tabs().ViewPreviousDocumentClick();
    EXPECT_EQ(form->GetCurrentFileInfo(), documents[2]);
    tabs().FirstTabBtnClick();
    EXPECT_EQ(form->GetCurrentFileInfo(), documents[0]);
    tabs().LastTabBtnClick();
    EXPECT_EQ(form->GetCurrentFileInfo(), documents[2]);
    EXPECT_EQ(static_cast<EditDocument *>(form->editView(0)->editDocument()),
              documents[2]->editDocument.get());

    tabs().selectionDepth = 1;
    EXPECT_EQ(tabs().selectTabInBar(0, documents[1], nullptr, 0), 5);
    EXPECT_EQ(form->GetCurrentFileInfo(), documents[2]);
    EXPECT_EQ(
        tabs().selectTabInBar(0, documents[1], nullptr, DocumentTabsController::kSelectNested), 0);
    EXPECT_EQ(form->GetCurrentFileInfo(), documents[1]);
    tabs().selectionDepth = 0;
    EXPECT_EQ(tabs().selectTabInBar(0, documents[1], nullptr,
                                    DocumentTabsController::kSelectIfNotCurrent),
              2);
    form->tabSelectionEnabled = 0;
    EXPECT_EQ(tabs().selectTabInBar(0, documents[0], nullptr, 0), 6);
    form->tabSelectionEnabled = 1;

    // A click on a tab selects it through the bar's change event.
    form->tabControl(0)->setCurrentIndex(0);
    EXPECT_EQ(form->GetCurrentFileInfo(), documents[0]);
    EXPECT_EQ(static_cast<EditDocument *>(form->editView(0)->editDocument()),
              documents[0]->editDocument.get());
}

TEST_F(DocumentTabsTest, TwoHundredFilesOnTheCommandLineGiveTwoHundredTabsInOrder)
{
    QStringList expected;
    QString command;
    for (int i = 0; i < 200; ++i) {
        const std::string name = "file" + std::to_string(i) + ".html";
        const std::string path = folder.write(name, "<p>" + std::to_string(i) + "</p>\n");
        expected.append(QString::fromStdString(name));
        command += QStringLiteral("\"%1\" ").arg(QString::fromStdString(path));
    }
    prg->runtime->postCommand(command.toStdU16String().c_str(), volatileclass::kCommandAppend);
    ProcessQueuedCommands();
    EXPECT_EQ(tabTexts(0), expected);
    EXPECT_EQ(tabTexts(1), expected);
    expectTabsFollowTheList();
    EXPECT_EQ(form->GetCurrentFileInfo(), documentAt(199));
    EXPECT_EQ(tabs().openedList()->list()->topLevelItemCount(), 200);
}

// A command line opens its files as several chosen in the open dialog: each opens into its
// tab (the start-up placeholder giving way), only the last one is shown; when the last one does
// not open, the last that did is the one shown.
TEST_F(DocumentTabsTest, ACommandLineShowsItsLastFileOrTheLastThatOpened)
{
    ASSERT_EQ(tabs().UpdateTabControls(), 0);
    const auto run = [](const QStringList &paths) {
        QString command;
        for (const QString &path : paths)
            command += QStringLiteral("\"%1\" ").arg(path);
        prg->runtime->postCommand(command.toStdU16String().c_str(), volatileclass::kCommandAppend);
        ProcessQueuedCommands();
    };
    const auto write = [this](const char *name) {
        return QString::fromStdString(folder.write(name, "<p>text</p>\n"));
    };
    const QString a = write("a.html");
    const QString b = write("b.html");
    const QString c = write("c.html");
    const int lexersBefore = form->editView(0)->lexerSetsOnText();
    run({a, b, a, c});
    ASSERT_EQ(tabTexts(0), (QStringList{QStringLiteral("a.html"), QStringLiteral("b.html"),
                                        QStringLiteral("c.html")}));
    expectTabsFollowTheList();
    EXPECT_EQ(form->GetCurrentFileInfo(), documentAt(2));
    EXPECT_EQ(static_cast<EditDocument *>(form->editView(0)->editDocument()),
              documentAt(2)->editDocument.get());
    EXPECT_EQ(toQString(form->GetCurrentFileInfo()->path), c);
    // The first shown where the placeholder was, then the last: none in between.
    EXPECT_EQ(form->editView(0)->lexerSetsOnText() - lexersBefore, 2);

    const QString d = write("d.html");
    presenter.dialogs.clear();
    run({d, QString::fromStdString(folder.file("missing.html"))});
    EXPECT_EQ(presenter.dialogs.size(), 1u) << "the error of the file that did not open";
    EXPECT_EQ(documentCount(), 4u);
    EXPECT_EQ(toQString(form->GetCurrentFileInfo()->path), d);
    EXPECT_EQ(static_cast<EditDocument *>(form->editView(0)->editDocument()),
              form->GetCurrentFileInfo()->editDocument.get());

    // Already open and last: shown again.
    run({d, b});
    EXPECT_EQ(toQString(form->GetCurrentFileInfo()->path), b);
    EXPECT_EQ(documentCount(), 4u);
    expectTabsFollowTheList();
}

// Files opened without being selected are kept out of the bars' layout for the moment (so that
// opening many does not lay out all tabs for each); whatever uses the bars next finds every tab
// shown, and a tab the window hides itself stays hidden.
TEST_F(DocumentTabsTest, TabsOpenedWithoutBeingSelectedAreShownBeforeAnythingUsesThem)
{
    std::vector<fileinfoclass *> opened;
    std::set<const fileinfoclass *> hiddenInFirstBar;
    struct Case
    {
        const char *what;
        std::function<void()> next;
    };
    const Case cases[] = {
        {"the last shown tab asked for",
         [&] { EXPECT_EQ(tabs().LastVisibleTabIndex(0), form->tabControl(0)->count() - 1); }},
        {"the first shown tab asked for", [&] { EXPECT_EQ(tabs().FirstVisibleTabIndex(1), 0); }},
        {"a held tab selected",
         [&] {
             EXPECT_GE(tabs().selectTabInBar(0, opened[1], nullptr, 0), 0);
             EXPECT_EQ(form->GetCurrentFileInfo(), opened[1]);
         }},
        {"a held tab closed",
         [&] {
             EXPECT_EQ(tabs().CloseFileTab(0, opened[2], 0), 0);
             EXPECT_EQ(form->GetCurrentFileInfo(), opened[0]);
         }},
        {"a held tab hidden by the window",
         [&] {
             tabs().selectTabInBar(0, opened[3], nullptr, DocumentTabsController::kSelectHide);
             hiddenInFirstBar.insert(opened[3]);
         }},
        {"back to the events", [] { QCoreApplication::processEvents(); }},
    };
    int name = 0;
    for (const Case &each : cases) {
        SCOPED_TRACE(each.what);
        opened = {openNew()};
        for (int i = 0; i < 3; ++i) {
            fileinfoclass *document = nullptr;
            const std::string path =
                folder.write("page" + std::to_string(name++) + ".html", "<p>text</p>\n");
            ASSERT_EQ(open(path, DocumentTabsController::kOpenNotSelected, &document), 0);
            opened.push_back(document);
        }
        ASSERT_EQ(form->GetCurrentFileInfo(), opened[0]);
        each.next();
        for (int bar = 0; bar < 2; ++bar)
            for (int i = 0; i < form->tabControl(bar)->count(); ++i)
                EXPECT_EQ(form->tabControl(bar)->isTabVisible(i),
                          bar == 1 || !hiddenInFirstBar.count(tabs().tabDocument(bar, i)))
                    << "bar " << bar << ", tab " << i;
    }
}

TEST_F(DocumentTabsTest, ClosingSelectsTheNeighbourAndKeepsBothBarsInStep)
{
    fileinfoclass *documents[] = {openNew(), openNew(), openNew(), openNew(), openNew()};
    // Closing the selected last tab selects the new last one.
    EXPECT_EQ(tabs().CloseFileTab(0, documents[4], 0), 0);
    EXPECT_EQ(form->GetCurrentFileInfo(), documents[3]);
    // Closing a tab left of the selection keeps the selected document.
    EXPECT_EQ(tabs().CloseFileTab(0, documents[0], 0), 0);
    EXPECT_EQ(form->GetCurrentFileInfo(), documents[3]);
    expectTabsFollowTheList();
    EXPECT_EQ(status(), "Closed \"[Untitled]\".");

    // A changed document asks; Cancel keeps it, Don't Save closes it.
    ASSERT_TRUE(documents[3]->editDocument->insertText(0, u"changed"));
    presenter.answer(IDCANCEL);
    EXPECT_EQ(tabs().CloseFileTab(0, documents[3], DocumentTabsController::kCloseOfferCancel), 1);
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].instruction, QStringLiteral("Save changes to \"[Untitled]\"?"));
    EXPECT_EQ(presenter.dialogs[0].footer, QStringLiteral("Changes will be lost if not saved."));
    presenter.answer(kFirstCustomButtonResult + 1);
    EXPECT_EQ(tabs().CloseFileTab(0, documents[3], DocumentTabsController::kCloseOfferCancel), 0);
    expectTabsFollowTheList();
}

} // namespace

namespace {

TEST_F(DocumentTabsTest, ARecordThatIsNotOpenIsNeverClosedOrFreed)
{
    openNew();
    fileinfoclass stranger(nullptr);
    EXPECT_EQ(tabs().CloseFileTab(0, &stranger, 0), -7);
    EXPECT_EQ(documentCount(), 1u);
    ASSERT_FALSE(presenter.dialogs.empty() && presenter.plainBoxes.empty())
        << "the fault is reported";
}

} // namespace

namespace {

TEST_F(DocumentTabsTest, DocumentsFreedByTheProgramTakeTheirTabsWithThem)
{
    openNew();
    openNew();
    prg->runtime->deleteAllDocuments();
    EXPECT_EQ(form->tabControl(0)->count(), 0);
    EXPECT_EQ(form->tabControl(1)->count(), 0);
    EXPECT_EQ(form->GetCurrentFileInfo(), nullptr);
    EXPECT_EQ(tabs().openedList()->list()->topLevelItemCount(), 0);
}

} // namespace

// Files handed to the window on the screen while it shows a document: every one gets its place
// in the bar, side by side in the list's order. The places are what the bar paints, so a tab
// without one is open but never drawn until something lays the bar out again.
TEST_F(DocumentTabsTest, HandedOverFilesEachGetTheirPlaceInTheBar)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    openNew();
    QCoreApplication::processEvents();
    QString command;
    for (const char *name : {"A.html", "B.html", "C.css"})
        command += QStringLiteral("\"%1\" ").arg(
            QString::fromStdString(folder.write(name, "<p>text</p>\n")));
    prg->runtime->postCommand(command.toStdU16String().c_str(), volatileclass::kCommandAppend);
    ProcessQueuedCommands();
    for (int bar = 0; bar < 2; ++bar) {
        const QTabBar *tabBar = form->tabControl(bar);
        ASSERT_EQ(tabBar->count(), 4);
        int right = -1;
        for (int i = 0; i < tabBar->count(); ++i) {
            const QRect place = tabBar->tabRect(i);
            EXPECT_FALSE(place.isEmpty())
                << "bar " << bar << ", " << tabBar->tabText(i).toStdString();
            EXPECT_GT(place.left(), right)
                << "bar " << bar << ", " << tabBar->tabText(i).toStdString();
            right = place.right();
        }
    }
}

// The first file of a session goes into both views, the hidden one last: it is coloured and
// folded in the shown one also when its first line is empty (the hidden view colours nothing).
TEST_F(DocumentTabsTest, AFileOpenedIntoThePlaceholderOnTheScreenIsColouredAndFolded)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_EQ(tabs().UpdateTabControls(), 0);
    const std::string text = "\n<html>\n<body>\n<p>one</p>\n</body>\n</html>\n";
    ASSERT_EQ(open(folder.write("page.html", text)), 0);
    EditorView *view = form->editView(0);
    ASSERT_EQ(static_cast<EditDocument *>(view->editDocument()),
              form->GetCurrentFileInfo()->editDocument.get());
    (void)view->grab(); // painting colours what is shown
    const long at = long(text.find("<html"));
    EXPECT_NE(view->SendScintilla(QsciScintilla::SCI_GETSTYLEAT, at), 0) << "not coloured";
    EXPECT_TRUE(view->SendScintilla(QsciScintilla::SCI_GETFOLDLEVEL, 1L) &
                QsciScintilla::SC_FOLDLEVELHEADERFLAG)
        << "no fold mark";
}
