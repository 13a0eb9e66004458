/*
 * Runs the file commands (open, save, close, recent lists, the reopen list and encodings) on real
 * files in a temporary folder and checks return codes, status text, message boxes and the bytes on
 * disk. User input comes from three places: ScriptedFileDialogs answers the file pickers,
 * presenter answers the message boxes, and the encoding dialog calls a runModal function set by
 * the test. These answers have to be in place before the command starts, because it asks for them
 * while it runs. FileCommandsTest installs the file dialogs and opens the documents the tests work
 * on.
 */
#include "mainwindowfixture.h"

#include "app/addnewfiletabparmclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/prgconfigclass.h"
#include "app/settings/settingsregistry.h"
#include "appfakes/recordinglauncher.h"
#include "foundation/stringarraystorew.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/documenttabscontroller.h"
#include "mainwindow/fileencodingdialog.h"
#include "mainwindow/filedialogs.h"
#include "mainwindow/mainstatusbar.h"
#include "model/encodingnames.h"
#include "model/fileinfoclass.h"
#include "platform/registry.h"
#include "support/tempfolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTest>

#include <deque>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Custom buttons return this value plus their position, so kFirst + 1 is the second button and
// kFirst + 2 the third.
constexpr int kFirst = kFirstCustomButtonResult;

// Answers the file dialogs from a script: each answer is the files chosen, or none for Cancel.
class ScriptedFileDialogs : public FileDialogs
{
public:
    bool open(QWidget *, const FileDialogRequest &request, QStringList &files,
              int &filterIndex) override
    {
        // Requests are recorded before the answer is looked up, so a cancelled dialog counts as
        // asked too.
        requests.push_back(request);
        return next(files, filterIndex);
    }
    bool save(QWidget *, const FileDialogRequest &request, QString &file, int &filterIndex) override
    {
        requests.push_back(request);
        QStringList files;
        // On Cancel, file is left as the caller had it.
        if (!next(files, filterIndex))
            return false;
        file = files.value(0);
        return true;
    }
    // Used from the front, one per dialog. An empty queue or an empty list of files counts as
    // Cancel.
    std::deque<QStringList> answers;
    std::vector<FileDialogRequest> requests;

private:
    // The unnamed parameter leaves the caller's filter index unchanged. Since Cancel is the result
    // when nothing is queued, a picker that was not expected chooses nothing; check requests to
    // notice it.
    bool next(QStringList &files, int &)
    {
        if (answers.empty())
            return false;
        files = answers.front();
        answers.pop_front();
        return !files.isEmpty();
    }
};

std::string readAll(const std::string &path)
{
    // Binary mode keeps CR LF as it is on disk. A file that cannot be opened gives an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Installs the scripted file dialogs in the tabs controller; open, openNew and file then give a
// named document, an untitled one and a path.
class FileCommandsTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        auto scripted = std::make_unique<ScriptedFileDialogs>();
        // The raw pointer is taken before std::move hands the object to the controller, which owns
        // it from then on; tests queue answers through it while the form lives.
        dialogs = scripted.get();
        tabs().setFileDialogs(std::move(scripted));
    }
    DocumentTabsController &tabs() { return *form->documentTabsController(); }
    fileinfoclass *open(const std::string &name, const std::string &text)
    {
        return openFile(folder.write(name, text));
    }
    fileinfoclass *openNew()
    {
        fileinfoclass *document = nullptr;
        AddNewFileTabParmClass request;
        // AddNewFileTab hands the document back through this pointer.
        request.result = &document;
        EXPECT_EQ(form->AddNewFileTab(request), 0);
        return document;
    }
    uint32_t documentCount() const
    {
        // The list may not exist yet, which counts as no documents.
        const auto *list = prg->runtime->documents.get();
        return list != nullptr ? list->getCount() : 0;
    }
    std::string status() const
    {
        return form->statusBarItems().StatusTextStatusBarLabel->text().toStdString();
    }
    // Builds a path in the folder without creating the file; folder.write is the call that creates
    // one.
    QString file(const std::string &name) const
    {
        return QString::fromStdString(folder.file(name));
    }

    ScriptedFileDialogs *dialogs = nullptr;
    TempFolder folder;
};

TEST_F(FileCommandsTest, OpenTakesSeveralFilesAndOffersToCreateAMissingOne)
{
    folder.write("a.html", "<p>a</p>\n");
    folder.write("b.css", "p {}\n");
    // "new" does not exist and has no extension, so the open command adds .html and then asks
    // whether to create new.html.
    dialogs->answers.push_back({file("a.html"), file("b.css"), file("new")});
    presenter.answer(IDYES); // create "new.html"
    tabs().ShowOpenDialog(false, nullptr, 0, -1, nullptr);
    ASSERT_EQ(dialogs->requests.size(), 1u);
    EXPECT_EQ(dialogs->requests[0].title, QStringLiteral("Select File or Files to Open"));
    EXPECT_TRUE(dialogs->requests[0].multiple);
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].instruction, QStringLiteral("Can't open file. Create it?"));
    EXPECT_TRUE(std::filesystem::exists(folder.file("new.html"))) << "the default extension";
    EXPECT_EQ(documentCount(), 3u);
    ASSERT_NE(form->GetCurrentFileInfo(), nullptr);
    EXPECT_EQ(toQString(form->GetCurrentFileInfo()->path), file("new.html")) << "the last selected";
    EXPECT_EQ(toQString(prg->interfaceSettings->LastOpenFileFolder),
              QString::fromStdString(folder.path()));

    // No: the missing file is skipped; Cancel in the dialog opens nothing.
    dialogs->answers.push_back({file("other")});
    presenter.answer(IDNO);
    tabs().ShowOpenDialog(false, nullptr, 0, -1, nullptr);
    EXPECT_FALSE(std::filesystem::exists(folder.file("other.html")));
    // The queue is empty by now, which stands for Cancel.
    tabs().ShowOpenDialog(false, nullptr, 0, -1, nullptr);
    EXPECT_EQ(documentCount(), 3u);
}

TEST_F(FileCommandsTest, SaveAsRefusesTheNameOfAnotherOpenDocumentAndAsksBeforeOverwriting)
{
    open("taken.html", "<p>taken</p>\n");
    folder.write("exists.html", "old\n");
    fileinfoclass *untitled = openNew();
    ASSERT_TRUE(untitled->editDocument->insertText(0, u"<p>new</p>"));
    // One pick per round: taken.html is open in another tab and is refused, exists.html is
    // declined, and the same name is then accepted. Three boxes follow, one for each round.
    dialogs->answers = {{file("taken.html")}, {file("exists.html")}, {file("exists.html")}};
    presenter.answer(IDOK);  // "Cannot save ... open in the editor": choose again
    presenter.answer(IDNO);  // do not overwrite: choose again
    presenter.answer(IDYES); // overwrite
    // An untitled document needs a name, so even a save without flags opens the picker.
    EXPECT_EQ(tabs().SaveFileTab(-1, untitled, 0, nullptr), 0);
    ASSERT_EQ(presenter.dialogs.size(), 3u);
    EXPECT_EQ(presenter.dialogs[0].title, QStringLiteral("Tessaline: Cannot Save"));
    EXPECT_EQ(presenter.dialogs[1].title, QStringLiteral("Tessaline: Document Already Exists"));
    EXPECT_EQ(readAll(folder.file("exists.html")), "<p>new</p>");
    EXPECT_EQ(toQString(untitled->path), file("exists.html"));
    EXPECT_FALSE(untitled->editDocument->isModified());
    ASSERT_GT(prg->interfaceSettings->recentFiles.getCount(), 0u);
    EXPECT_EQ(toQString(prg->interfaceSettings->recentFiles.entry(0)->text()), file("exists.html"));
}

// The window finds an open document by its path without visiting every document; the name a
// document is saved under is the one it is found by from then on.
TEST_F(FileCommandsTest, OpeningFindsADocumentByTheNameItWasLastSavedAs)
{
    // Asks to open a file by name. For a document already open, the result is that same object,
    // which the pointer comparisons below rely on.
    const auto reopen = [this](const std::string &name) {
        fileinfoclass *document = nullptr;
        AddNewFileTabParmClass request;
        assignQString(request.fileName, file(name));
        request.result = &document;
        EXPECT_EQ(form->AddNewFileTab(request), 0);
        return document;
    };
    fileinfoclass *page = open("page.html", "<p>one</p>\n");
    open("other.html", "<p>other</p>\n");
    ASSERT_EQ(reopen("page.html"), page);

    dialogs->answers = {{file("renamed.html")}};
    // Flag 0x1 asks for a new name although the document has one.
    ASSERT_EQ(tabs().SaveFileTab(-1, page, 0x1, nullptr), 0);
    ASSERT_EQ(toQString(page->path), file("renamed.html"));
    EXPECT_EQ(reopen("renamed.html"), page);
    EXPECT_EQ(documentCount(), 2u);

    // A Save As that fails keeps the name it had.
    dialogs->answers = {{file("gone/page.html")}};
    // The folder named gone does not exist, so nothing can be written there and the save returns
    // -6.
    EXPECT_EQ(tabs().SaveFileTab(-1, page, 0x1, nullptr), -6);
    EXPECT_EQ(reopen("renamed.html"), page);
    EXPECT_EQ(documentCount(), 2u);

    // The old name is free: its file opens as a document of its own.
    fileinfoclass *old = reopen("page.html");
    // Save As wrote a second file and left page.html on disk, so the two names now belong to two
    // documents: 2 plus 1 gives 3.
    EXPECT_NE(old, page);
    EXPECT_EQ(documentCount(), 3u);
    EXPECT_EQ(reopen("page.html"), old);
}

TEST_F(FileCommandsTest, AFailedSaveAsKeepsTheDocumentWhereItWasAndChanged)
{
    fileinfoclass *page = open("page.html", "<p>one</p>\n");
    // The change matters: with it, a modified mark lost in the failed save would show.
    ASSERT_TRUE(page->editDocument->insertText(0, u"x"));
    // A folder that does not exist: the file cannot be written there.
    dialogs->answers = {{file("gone/page.html")}};
    EXPECT_EQ(tabs().SaveFileTab(-1, page, 0x1, nullptr), -6);
    EXPECT_EQ(toQString(page->path), file("page.html"));
    EXPECT_TRUE(page->editDocument->isModified());
    ASSERT_FALSE(presenter.dialogs.empty());
    EXPECT_EQ(presenter.dialogs.back().instruction, QStringLiteral("Can't save document."));
    EXPECT_EQ(readAll(folder.file("page.html")), "<p>one</p>\n");
}

TEST_F(FileCommandsTest, CloseAllSavesTheRestAfterSaveAllAndStopsAtCancel)
{
    fileinfoclass *documents[] = {open("a.html", "a\n"), open("b.html", "b\n"),
                                  open("c.html", "c\n")};
    for (fileinfoclass *document : documents)
        ASSERT_TRUE(document->editDocument->insertText(0, u"changed "));
    presenter.answer(IDCANCEL);
    // Cancel at the first question returns 1 and leaves the three documents open, including those
    // not asked about yet.
    EXPECT_EQ(tabs().CloseALLFiles(0), 1);
    EXPECT_EQ(documentCount(), 3u);
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(ScriptedPresenter::captions(presenter.dialogs[0]),
              (QStringList{"&Save", "Do&n't Save", "Save &All", "Cancel"}));

    presenter.dialogs.clear();
    presenter.answer(kFirst + 2); // Save All
    EXPECT_EQ(tabs().CloseALLFiles(0), 0);
    EXPECT_EQ(presenter.dialogs.size(), 1u) << "the others were saved without asking";
    // The first 8 characters are the inserted word and its blank, so the check holds whatever text
    // follows.
    for (const char *name : {"a.html", "b.html", "c.html"})
        EXPECT_EQ(readAll(folder.file(name)).substr(0, 8), "changed ") << name;
    EXPECT_EQ(documentCount(), 1u) << "a placeholder";

    // A single changed document is not offered Save All.
    fileinfoclass *only = open("d.html", "d\n");
    ASSERT_TRUE(only->editDocument->insertText(0, u"x"));
    presenter.dialogs.clear();
    // The second button is Don't Save, so the file keeps its old text and the change is dropped.
    presenter.answer(kFirst + 1);
    EXPECT_EQ(tabs().CloseALLFiles(0), 0);
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(ScriptedPresenter::captions(presenter.dialogs[0]),
              (QStringList{"&Save", "Do&n't Save", "Cancel"}));
    EXPECT_EQ(readAll(folder.file("d.html")), "d\n");
}

TEST_F(FileCommandsTest, SaveAllWritesOnlyChangedDocumentsAndStopsAtTheFirstFailure)
{
    AddNewFileTabParmClass empty;
    ASSERT_EQ(form->AddNewFileTab(empty), 0); // untitled and unchanged: no name asked for it
    fileinfoclass *same = open("same.html", "same\n");
    fileinfoclass *changed = open("changed.html", "old\n");
    ASSERT_TRUE(changed->editDocument->insertText(0, u"new "));
    // An equal write time afterwards proves that same.html was not written again, which its
    // unchanged text alone could not show.
    const auto before = std::filesystem::last_write_time(folder.file("same.html"));
    // Selects the unchanged document first, so the check below shows that saving another document
    // does not leave a different tab current.
    tabs().selectTabInBar(0, same, nullptr, 0);
    EXPECT_EQ(tabs().SaveALLFiles(), 0);
    EXPECT_EQ(readAll(folder.file("changed.html")), "new old\n");
    EXPECT_EQ(std::filesystem::last_write_time(folder.file("same.html")), before);
    EXPECT_EQ(form->GetCurrentFileInfo(), same);
    EXPECT_TRUE(dialogs->requests.empty());

    // A save that fails keeps the document changed and says which file.
    ASSERT_TRUE(changed->editDocument->insertText(0, u"again "));
    std::filesystem::remove(folder.file("changed.html"));
    // A directory of the same name makes the write fail even for a user whom file permissions do
    // not stop.
    std::filesystem::create_directory(folder.file("changed.html"));
    EXPECT_EQ(tabs().SaveALLFiles(), -1);
    EXPECT_TRUE(changed->editDocument->isModified());
    ASSERT_FALSE(presenter.dialogs.empty());
    EXPECT_TRUE(presenter.dialogs.back().content.contains(QStringLiteral("changed.html")));
}

TEST_F(FileCommandsTest, CloseCompleteWithNothingValidatedSaysSo)
{
    prg->runtime->startupCompleted = true;
    openNew();
    // The open document has not been validated, so it stays open and both counts are 0.
    tabs().FileCloseCompleteClick();
    EXPECT_EQ(status(), "0 documents closed. 0 documents validated.");
}

TEST_F(FileCommandsTest, RecentListsKeepEachPathOnceAndSortFoldersForTheMenu)
{
    open("page.html", "<p>a</p>\n");
    tabs().CloseFileTab(0, form->GetCurrentFileInfo(), 0);
    open("Page.html", "<p>b</p>\n");
    // The second opening of page.html moves its entry to the front instead of adding one:
    // page.html, Page.html. The test needs a file system that tells the two names apart.
    open("page.html", "<p>a</p>\n");
    StringArrayStoreW &files = prg->interfaceSettings->recentFiles;
    ASSERT_EQ(files.getCount(), 2u) << "other case, other file";
    EXPECT_EQ(toQString(files.entry(0)->text()), file("page.html"));
    EXPECT_EQ(toQString(files.entry(1)->text()), file("Page.html"));

    QMenu *recent = form->commands().menu(MenuId::FileOpenRecent);
    QStringList captions;
    // Separators have an empty text and would shift the expected positions.
    for (QAction *action : recent->actions())
        if (!action->text().isEmpty())
            captions.append(action->text());
    EXPECT_EQ(captions.mid(0, 2), (QStringList{file("page.html"), file("Page.html")}));
    EXPECT_TRUE(captions.contains(QStringLiteral("Clear Recent Files List")));

    StringArrayStoreW &folders = prg->interfaceSettings->recentFolders;
    folders.deleteAll();
    // Given out of order and in mixed case, so that the menu has to sort them.
    for (const char16_t *name : {u"/srv/b", u"/srv/C", u"/srv/a"})
        folders.addStringEx2(name, StringArrayStoreW::kPtrText, nullptr, 0);
    tabs().BuildRecentFoldersMenu(false);
    captions.clear();
    for (QAction *action : form->commands().menu(MenuId::FileOpenFromRecentFolder)->actions())
        if (!action->text().isEmpty())
            captions.append(action->text());
    // The order ignores case; by character codes /srv/C would come first.
    EXPECT_EQ(captions.mid(0, 3), (QStringList{"/srv/a", "/srv/b", "/srv/C"}));

    presenter.answer(IDYES);
    tabs().ClearRecentFilesList();
    EXPECT_EQ(files.getCount(), 0u);
}

TEST_F(FileCommandsTest, PathCommandsNeedALocalFile)
{
    RecordingLauncher launcher;
    // An untitled document has no path, so both commands report it and nothing is launched.
    fileinfoclass *untitled = openNew();
    tabs().OpenFileLocation(untitled);
    EXPECT_EQ(status(), "Can't get the path. Is a full path available?");
    tabs().CopyPathToClipboard(untitled);
    EXPECT_EQ(status(), "Path NOT copied. Is a full path available?");
    EXPECT_TRUE(launcher.opened.empty());

    // Through the desktop launcher, as every start of the editor's: Qt's own would give the
    // file manager the open-file limit the browser engine raised for itself.
    fileinfoclass *page = open("page.html", "x\n");
    tabs().OpenFileLocation(page);
    // What gets opened is the folder holding the file, not the file itself.
    EXPECT_EQ(launcher.opened,
              std::vector<QUrl>{QUrl::fromLocalFile(QString::fromStdString(folder.path()))});
}

// Open File Location said "Opened" when no program could be started to show the folder.
TEST_F(FileCommandsTest, OpenFileLocationSaysWhenNothingCouldShowTheFolder)
{
    RecordingLauncher launcher;
    // Makes the launch report failure, so the command has to name the folder in the status bar
    // instead of claiming success.
    launcher.succeed = false;
    fileinfoclass *page = open("page.html", "x\n");
    tabs().OpenFileLocation(page);
    EXPECT_EQ(status(),
              "Could not open \"" + folder.path() + "\": no program to show it could be started.");
}

TEST_F(FileCommandsTest, LastOpenFilesAreWrittenOnlyWhenTheyChanged)
{
    // This bit turns on the list of documents to reopen at the next start, which SaveLastOpenFiles
    // writes.
    prg->preferences->Flags40 |= 0x400000;
    open("one.html", "1\n");
    open("two.html", "2\n");
    const char16_t *key = u"Software\\Brindlecote\\Tessaline v4\\Editor\\LastOpenFiles";
    form->SaveLastOpenFiles(0);
    StringArrayStoreW stored;
    ASSERT_TRUE(stored.loadFromRegistry(&sharedRegistry(), RegistryRoot::CurrentUser, key, -2, 0));
    ASSERT_EQ(stored.getCount(), 2u);
    EXPECT_EQ(toQString(stored.entry(0)->text()), file("one.html"));

    // Something else writes the key; an unchanged list is not written again.
    StringArrayStoreW other;
    other.addStringEx2(u"/elsewhere.html", StringArrayStoreW::kPtrText, nullptr, 0);
    // Overwrites the stored two entries with one. If the next SaveLastOpenFiles wrote the
    // unchanged list, the count would be back at 2 and not 1.
    ASSERT_TRUE(other.saveToRegistry(&sharedRegistry(), RegistryRoot::CurrentUser, key, -2, 0));
    form->SaveLastOpenFiles(0);
    StringArrayStoreW again;
    ASSERT_TRUE(again.loadFromRegistry(&sharedRegistry(), RegistryRoot::CurrentUser, key, -2, 0));
    EXPECT_EQ(again.getCount(), 1u);
    open("three.html", "3\n");
    form->SaveLastOpenFiles(0);
    // A third document changes the list, so it is written. Loading into the same object must
    // replace its content: 3 entries, not 1 + 3.
    ASSERT_TRUE(again.loadFromRegistry(&sharedRegistry(), RegistryRoot::CurrentUser, key, -2, 0));
    EXPECT_EQ(again.getCount(), 3u);
}

TEST_F(FileCommandsTest, TheEncodingDialogListsByModeAndOffersASignatureForUnicodeOnly)
{
    TFileEncodingDlg &dialog = tabs().encodingDialog();
    // Replaces the modal run of the dialog: the function works the controls like a user and
    // returns how the dialog was closed.
    dialog.runModal = [](TFileEncodingDlg &shown) {
        shown.encodings()->setCurrentIndex(0);
        return static_cast<int>(QDialog::Accepted);
    };
    FileDialogRequest request;
    QStringList files{file("a.html"), file("b.html")};
    QString pathText;
    // Both an input and a result: 1252 goes in, and row 0 turns it into 0 with autodetect set.
    int32_t codePage = 1252;
    bool autodetect = false;
    ASSERT_TRUE(dialog.ExecuteOpen(request, files, pathText, codePage, autodetect));
    EXPECT_EQ(dialog.encodings()->itemText(0), QStringLiteral("Unicode (autodetect)"));
    EXPECT_TRUE(autodetect);
    EXPECT_EQ(codePage, 0);
    EXPECT_TRUE(dialog.pathBox()->isReadOnly()) << "several files";
    EXPECT_TRUE(pathText.startsWith(QStringLiteral("(multiple files selected")));

    // Save: no autodetect row; a non-Unicode encoding cannot carry a signature.
    dialog.runModal = [](TFileEncodingDlg &shown) {
        EXPECT_NE(shown.encodings()->itemText(0), QStringLiteral("Unicode (autodetect)"));
        EXPECT_TRUE(shown.signatureBox()->isEnabled()) << "UTF-8 was asked for";
        // The signature box has to follow the selection at once, without closing the dialog.
        shown.SelectEncoding(1252);
        EXPECT_FALSE(shown.signatureBox()->isEnabled());
        shown.pathBox()->setText(QStringLiteral("/tmp/typed.html"));
        return static_cast<int>(QDialog::Accepted);
    };
    QString path = file("a.html");
    codePage = 65001;
    bool signature = true;
    ASSERT_TRUE(dialog.ExecuteSave(request, path, codePage, signature));
    EXPECT_EQ(codePage, 1252);
    EXPECT_EQ(path, QStringLiteral("/tmp/typed.html"));

    // Opening again keeps the row chosen before when the code page asked for is not listed.
    dialog.runModal = [](TFileEncodingDlg &) { return static_cast<int>(QDialog::Accepted); };
    codePage = 1252;
    files = {file("a.html")};
    ASSERT_TRUE(dialog.ExecuteOpen(request, files, pathText, codePage, autodetect));
    EXPECT_EQ(codePage, 1252);
    EXPECT_EQ(pathText, file("a.html"));
    // This code page is not in the list, so the selection stays on the row of the previous run,
    // 1252, and that value comes back. It needs the same dialog object and the call just before.
    codePage = 987654;
    ASSERT_TRUE(dialog.ExecuteOpen(request, files, pathText, codePage, autodetect));
    EXPECT_EQ(codePage, 1252);
}

} // namespace

namespace {

// Save with Encoding's dialog on the path and code page, without a signature; what it gave back.
bool saveWithEncoding(TFileEncodingDlg &dialog, QString &path, int32_t &codePage)
{
    bool signature = false;
    return dialog.ExecuteSave(FileDialogRequest(), path, codePage, signature);
}

// "Japanese (EUC)" was listed twice, once for each code page of EUC-JP.
TEST_F(FileCommandsTest, TheEncodingListNamesEachEncodingOnce)
{
    int count = 0;
    const EncodingName *names = encodingNames(&count);
    QStringList seen;
    for (int i = 0; i < count; ++i) {
        const QString name = QString::fromStdU16String(names[i].name);
        // Comparing each name with those before it finds a duplicate wherever it stands in the
        // table.
        EXPECT_FALSE(seen.contains(name)) << name.toStdString();
        seen << name;
    }
    // A document in the other code page of EUC-JP still shows and selects that one entry.
    EXPECT_EQ(std::u16string_view(encodingNameOf(20932)), u"Japanese (EUC)");
    TFileEncodingDlg &dialog = tabs().encodingDialog();
    QString chosen;
    dialog.runModal = [&chosen](TFileEncodingDlg &shown) {
        // Selects by the code page that has no row of its own; the shared row carries 51932, so
        // that is what ExecuteSave returns.
        shown.SelectEncoding(20932);
        chosen = shown.encodings()->currentText();
        return static_cast<int>(QDialog::Accepted);
    };
    QString path = file("a.html");
    int32_t codePage = 65001;
    ASSERT_TRUE(saveWithEncoding(dialog, path, codePage));
    EXPECT_EQ(chosen, QStringLiteral("Japanese (EUC)"));
    EXPECT_EQ(codePage, 51932);
}

// The path box of Save with Encoding would not take typing: a click to place the caret or
// select a word opened the save picker. The box is the user's to type in; "..." browses.
TEST_F(FileCommandsTest, SaveWithEncodingTakesATypedPath)
{
    TFileEncodingDlg &dialog = tabs().encodingDialog();
    dialog.runModal = [](TFileEncodingDlg &shown) {
        // The function runs in place of the modal loop, so it shows the dialog itself for the
        // mouse and keys to work on.
        shown.show();
        QLineEdit *box = shown.pathBox();
        EXPECT_FALSE(box->isReadOnly());
        const QPoint middle = box->rect().center();
        // The click places the caret and the double click selects a word, and neither may open a
        // picker.
        QTest::mouseClick(box, Qt::LeftButton, {}, middle);
        QTest::mouseDClick(box, Qt::LeftButton, {}, middle);
        // Selecting the old path makes the typed text replace it rather than join it.
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("/tmp/typed.html"));
        shown.hide();
        return static_cast<int>(QDialog::Accepted);
    };
    QString path = file("a.html");
    int32_t codePage = 65001;
    ASSERT_TRUE(saveWithEncoding(dialog, path, codePage));
    EXPECT_TRUE(dialogs->requests.empty()) << "no picker";
    EXPECT_EQ(path, QStringLiteral("/tmp/typed.html"));
}

TEST_F(FileCommandsTest, SaveWithEncodingWritesTheChosenCodePageToThePathBoxName)
{
    // é is C3 A9 in UTF-8 and E9 in code page 1252, so the saved file must be one byte shorter.
    fileinfoclass *page = open("page.html", "<p>caf\xC3\xA9</p>\n");
    const std::string target = folder.file("latin1.html");
    tabs().encodingDialog().runModal = [&](TFileEncodingDlg &shown) {
        EXPECT_EQ(shown.windowTitle(), QStringLiteral("Save File with Encoding"));
        EXPECT_EQ(shown.pathBox()->text(), file("page.html"));
        shown.SelectEncoding(1252);
        shown.pathBox()->setText(QString::fromStdString(target));
        return static_cast<int>(QDialog::Accepted);
    };
    // Flag 0x40 brings up the encoding dialog. The path typed there becomes the document's own,
    // and the file it was opened from is not touched.
    EXPECT_EQ(tabs().SaveFileTab(-1, page, 0x40, nullptr), 0);
    EXPECT_EQ(readAll(target), "<p>caf\xE9</p>\n");
    EXPECT_EQ(toQString(page->path), QString::fromStdString(target));
    EXPECT_EQ(readAll(folder.file("page.html")), "<p>caf\xC3\xA9</p>\n") << "left as it was";
}

// A save in a code page that cannot hold the text is refused and leaves the document as it was:
// it kept the code page it was refused (a later Save failed the same way, the reopen list
// stored it and the next start read the UTF-8 file in it) and was marked changed.
TEST_F(FileCommandsTest, ARefusedSaveWithEncodingLeavesTheDocumentAsItWas)
{
    constexpr int32_t kLatin9 = 28605;
    // Holds é, which the code page above has, and the curly quotes U+201C and U+201D, which ISO
    // 8859-15 lacks, so the save has to be refused.
    const std::string text = "<p>Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D</p>\n";
    struct Case
    {
        const char *name;
        uint32_t flags;
        const char *target; // the path box's file; null: the document's own
        bool typed;         // changed in the editor first
    };
    // The 0x50 row is the 0x40 save with bit 0x10 added, which saves a copy. The typed row starts
    // with a changed document to show that the refusal does not clear the mark.
    const Case cases[] = {
        {"in place", 0x40, nullptr, false},
        {"under another name", 0x40, "other.html", true},
        {"as a copy", 0x50, "copy.html", false},
    };
    prg->preferences->Flags40 |= 0x400000; // reopen the documents at the next start
    const char16_t *key = u"Software\\Brindlecote\\Tessaline v4\\Editor\\LastOpenFiles";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Writes page.html anew and opens it; the close at the end of the round makes this a new
        // document each time.
        fileinfoclass *page = open("page.html", text);
        if (c.typed) {
            ASSERT_TRUE(page->editDocument->insertText(0, u"\n"));
        }
        // Four encoding values are noted before the save, since a refusal must leave all of them
        // as they were.
        const int32_t requested = page->requestedCodePage;
        const bool requestedBom = page->requestedBom;
        const int32_t actual = page->actualCodePage;
        const bool actualBom = page->actualBom;
        tabs().encodingDialog().runModal = [&](TFileEncodingDlg &shown) {
            shown.SelectEncoding(kLatin9);
            if (c.target != nullptr)
                shown.pathBox()->setText(file(c.target));
            return static_cast<int>(QDialog::Accepted);
        };
        // Boxes from earlier rounds stay in the list, so the growth is compared and not the total.
        const size_t boxes = presenter.dialogs.size();
        EXPECT_EQ(tabs().SaveFileTab(-1, page, c.flags, nullptr), -6);
        EXPECT_GT(presenter.dialogs.size(), boxes) << "the refusal is told";
        EXPECT_EQ(readAll(folder.file("page.html")), text);
        if (c.target != nullptr) {
            EXPECT_FALSE(std::filesystem::exists(folder.file(c.target)));
        }
        EXPECT_EQ(toQString(page->path), file("page.html"));
        EXPECT_EQ(page->requestedCodePage, requested);
        EXPECT_EQ(page->requestedBom, requestedBom);
        EXPECT_EQ(page->actualCodePage, actual);
        EXPECT_EQ(page->actualBom, actualBom);
        EXPECT_EQ(page->editDocument->isModified(), c.typed);

        form->SaveLastOpenFiles(0);
        StringArrayStoreW stored;
        ASSERT_TRUE(
            stored.loadFromRegistry(&sharedRegistry(), RegistryRoot::CurrentUser, key, -2, 0));
        // A refused code page must not reach the stored list either, checked entry by entry.
        for (uint32_t entry = 0; entry < stored.getCount(); ++entry)
            EXPECT_NE(stored.getInt(entry, 0), kLatin9);

        EXPECT_EQ(tabs().SaveFileTab(-1, page, 0, nullptr), 0) << "a plain save still works";
        // The plain save writes the old encoding again; the typed row has one more line feed in
        // front, the others give exactly text.
        EXPECT_EQ(readAll(folder.file("page.html")), (c.typed ? "\n" : "") + text);
        ASSERT_EQ(tabs().CloseFileTab(-1, page, 0x2), 0);
    }
}

} // namespace

namespace {

TEST_F(FileCommandsTest, LastOpenFilesThatWentAreToldInOneMessage)
{
    prg->preferences->Flags40 |= 0x400000;
    StringArrayStoreW files;
    // here.html is written to disk, while folder.file just names the other two, so they are
    // missing when the list is read.
    for (const std::string &path :
         {folder.write("here.html", "x\n"), folder.file("gone1.html"), folder.file("gone2.html")})
        files.addStringEx2(QString::fromStdString(path).toStdU16String().c_str(),
                           StringArrayStoreW::kPtrText, nullptr, StringArrayStoreW::kAppend);
    ASSERT_TRUE(files.saveToRegistry(&sharedRegistry(), RegistryRoot::CurrentUser,
                                     u"Software\\Brindlecote\\Tessaline v4\\Editor\\LastOpenFiles",
                                     -2, 0));
    // Startup counts as unfinished, so the idle handler does the start's work, including opening
    // the stored list.
    prg->runtime->startupCompleted = false;
    form->ApplicationEvents1Idle();
    // The one document is here.html; the missing two leave no tabs behind.
    EXPECT_EQ(documentCount(), 1u);
    ASSERT_EQ(presenter.dialogs.size(), 1u) << "one message, not one box per file";
    EXPECT_TRUE(presenter.dialogs[0].content.contains(file("gone1.html")));
    EXPECT_TRUE(presenter.dialogs[0].content.contains(file("gone2.html")));
}

} // namespace

namespace {

TEST_F(FileCommandsTest, ATemplateOpensAsAnUntitledCopyThatIsNotARecentFile)
{
    const std::string script = folder.write("JavaScript file.txt", "var a = 1;\n");
    tabs().NewFromTemplate(QString::fromStdString(script));
    fileinfoclass *document = form->GetCurrentFileInfo();
    ASSERT_NE(document, nullptr);
    EXPECT_FALSE(document->isRealFile());
    EXPECT_TRUE(document->path.isEmpty());
    EXPECT_FALSE(document->editDocument->isModified());
    EXPECT_EQ(document->editDocument->lineText(0), u"var a = 1;");
    // The extension is .txt, yet the document has to count as JavaScript, so the kind cannot come
    // from the extension.
    EXPECT_EQ(document->getFileKind(0), fileinfoclass::kKindJavaScript);
    EXPECT_EQ(prg->interfaceSettings->recentFiles.getCount(), 0u);
    EXPECT_EQ(tabs().ReloadDocument(document, 0), 2) << "nothing to reload from";
}

} // namespace

// A page declaring koi8-r, big5, euc-jp, euc-kr, gb2312 or windows-1255 opened as windows-1252
// mojibake, the status bar said "Western European (Windows)", and a save wrote that reading
// back. Every declared encoding the program can read opens as declared; an unedited save keeps
// the bytes.
TEST_F(FileCommandsTest, APageOpensInTheEncodingItDeclaresAndSavesItsBytesAsTheyWere)
{
    struct Case
    {
        const char *charset;
        std::string title;     // in the declared encoding
        std::u16string shown;  // as the editor should show it
        const char *encoding;  // the status bar's name of it
    };
    // The gbk row holds BE 57 and ED 93, whose second bytes lie below A1 and so outside GB2312's
    // own range; gb2312 and gbk pages still share one name in the status bar.
    const Case cases[] = {
        {"koi8-r", "\xF2\xD5\xD3\xD3\xCB\xC1\xD1\x20\xD3\xD4\xD2\xC1\xCE\xC9\xC3\xC1",
         u"Русская страница", "Cyrillic (KOI8-R)"},
        {"KOI8-U", "\xF5\xCB\xD2\xC1\xA7\xCE\xD3\xD8\xCB\xC1\x20\xD3\xD4\xCF\xD2\xA6\xCE\xCB\xC1",
         u"Українська сторінка", "Cyrillic (KOI8-U)"},
        {"big5", "\xA4\xA4\xA4\xE5\xBA\xF4\xAD\xB6", u"中文網頁",
         "Chinese Traditional (Big5-HKSCS)"},
        {"euc-jp", "\xC6\xFC\xCB\xDC\xB8\xEC\xA4\xCE\xA5\xDA\xA1\xBC\xA5\xB8", u"日本語のページ",
         "Japanese (EUC)"},
        {"euc-kr", "\xC7\xD1\xB1\xB9\xBE\xEE\x20\xC6\xE4\xC0\xCC\xC1\xF6", u"한국어 페이지",
         "Korean"},
        {"gb2312", "\xD6\xD0\xCE\xC4\xCD\xF8\xD2\xB3", u"中文网页", "Chinese Simplified (GB2312)"},
        {"gbk", "\xD6\xD0\xCE\xC4\xBE\x57\xED\x93", u"中文網頁", "Chinese Simplified (GB2312)"},
        {"windows-1254", "\x54\xFC\x72\x6B\xE7\x65\x20\x73\x61\x79\x66\x61\x20\xF0\xFD\xFE",
         u"Türkçe sayfa ğış", "Turkish (Windows)"},
        {"windows-1255", "\xF2\xEE\xE5\xE3\x20\xE1\xF2\xE1\xF8\xE9\xFA", u"עמוד בעברית",
         "Hebrew (Windows)"},
        {"windows-1256", "\xD5\xDD\xCD\xC9\x20\xDA\xD1\xC8\xED\xC9", u"صفحة عربية",
         "Arabic (Windows)"},
        // Names the table always knew keep their code pages.
        {"Shift_JIS", "\x93\xFA\x96\x7B\x8C\xEA", u"日本語", "Japanese (Shift-JIS)"},
        {"windows-1251", "\xD0\xF3\xF1\xF1\xEA\xE0\xFF", u"Русская", "Cyrillic (Windows)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.charset);
        const std::string name = std::string(c.charset) + ".html";
        // The page is built as raw bytes with the charset name in ASCII and CR LF line ends, so
        // the final comparison covers the line ends as well as the text.
        const std::string bytes = "<!DOCTYPE html>\r\n<html><head><meta charset=\"" +
                                  std::string(c.charset) + "\"><title>" + c.title +
                                  "</title></head>\r\n<body><p>" + c.title + "</p></body></html>\r\n";
        fileinfoclass *document = open(name, bytes);
        ASSERT_NE(document, nullptr);
        const std::u16string text = document->editDocument->text();
        // Looks for the title as it should read, which fails for a page read in another encoding.
        EXPECT_NE(text.find(u"<title>" + c.shown + u"</title>"), std::u16string::npos);
        EXPECT_EQ(status(), "Opened \"" + name + "\" [" + c.encoding + "].");
        ASSERT_EQ(tabs().SaveFileTab(0, document, 0, nullptr), 0);
        EXPECT_EQ(status(), "Saved \"" + name + "\" [" + c.encoding + "].");
        EXPECT_EQ(readAll(folder.file(name)), bytes);
    }
}

// A page read whole was refused at save, with a hint about the disk's access rights, for
// characters the code page's encoder could not write (GBK's A8BF, Big5's pair 8862); and the note
// a save writing another byte form than the file's gave was replaced at once by "Saved ...".
// The page saves, the note stays, and a save refused for a character typed in names it alone,
// with no word of the disk.
TEST_F(FileCommandsTest, APageReadWholeSavesAndItsNoteOfAnotherByteFormStays)
{
    struct Case
    {
        const char *charset;
        std::string text;    // in the encoding
        std::string written; // as saved
    };
    // The gbk row has the euro sign as A2 E3 and is saved with the single byte 80; the shift_jis
    // row turns 87 90 into 81 E0. The other two rows keep their bytes.
    const Case cases[] = {
        {"gbk", "\xA8\xBF\xA2\xE3", "\xA8\xBF\x80"}, // ǹ, and € in another byte form
        {"big5", "\x88\x62\xA4\x40", "\x88\x62\xA4\x40"},
        {"iso-2022-jp", "\x1B$By!\x1B(B", "\x1B$By!\x1B(B"},
        {"shift_jis", "\x87\x90", "\x81\xE0"}, // an NEC form of U+2252
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.charset);
        const std::string name = std::string(c.charset) + "-whole.html";
        // Wraps the same page around a text, so the opened and the expected file differ in that
        // text alone.
        const auto page = [&](const std::string &text) {
            return "<!DOCTYPE html>\r\n<html><head><meta charset=\"" + std::string(c.charset) +
                   "\"><title>t</title></head>\r\n<body><p>" + text + "</p></body></html>\r\n";
        };
        fileinfoclass *document = open(name, page(c.text));
        ASSERT_NE(document, nullptr);
        const size_t boxes = presenter.dialogs.size();
        ASSERT_EQ(tabs().SaveFileTab(0, document, 0, nullptr), 0);
        EXPECT_EQ(presenter.dialogs.size(), boxes);
        EXPECT_EQ(readAll(folder.file(name)), page(c.written));
        // When the bytes change, the note has to be the last status text; otherwise the usual line
        // stands. rfind with position 0 tests whether the text starts with the given words.
        if (c.written != c.text)
            EXPECT_NE(status().find("were written in the form"), std::string::npos) << status();
        else
            EXPECT_EQ(status().rfind("Saved \"" + name + "\" [", 0), 0u) << status();
    }

    const std::string bytes = "<!DOCTYPE html>\r\n<html><head><meta charset=\"shift_jis\">"
                              "<title>t</title></head>\r\n<body><p>\x93\xFA</p></body></html>\r\n";
    fileinfoclass *document = open("typed.html", bytes);
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(document->editDocument->insertText(0, u"\u00A5"));
    const size_t boxes = presenter.dialogs.size();
    EXPECT_EQ(tabs().SaveFileTab(0, document, 0, nullptr), -6);
    ASSERT_EQ(presenter.dialogs.size(), boxes + 1);
    const TaskDialogRequest &box = presenter.dialogs.back();
    EXPECT_NE(box.content.indexOf(QStringLiteral("cannot hold 1 character")), -1)
        << box.content.toStdString();
    EXPECT_NE(box.content.indexOf(QStringLiteral("(U+00A5) at line 1, column 1")), -1);
    EXPECT_TRUE(box.footer.isEmpty()) << box.footer.toStdString();
    // The refused save must not have touched the file.
    EXPECT_EQ(readAll(folder.file("typed.html")), bytes);
}
