/*
 * Drives the main window against a local test web server to check how documents open from web
 * addresses, dropped files and a path selected in the text. A web test registers a route, starts a
 * fetch whose call returns before the page is there, then runs events until the document count
 * rises or a dialog is recorded. Opening local files is checked straight after the call. Results
 * are measured against a count taken beforehand, and a fetched page is mostly read at the last
 * index of the document list. The settings in prg are shared with the window, so a test changes
 * them before the action they affect.
 */
#include "resultsfixture.h"

#include "app/addnewfiletabparmclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "editor/editorview.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/documenttabscontroller.h"
#include "mainwindow/mainstatusbar.h"
#include "model/editdocument.h"
#include "model/fileinfoclass.h"
#include "model/fileinfoextraclass.h"
#include "model/httptransfer.h"
#include "results/openfromwebform.h"
#include "results/updatecheckform.h"
#include "support/eventwait.h"
#include "support/tempfolder.h"
#include "webserver/testwebserver.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTabBar>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The first four are single bits, set or cleared by mask in the settings word named beside each;
// the last is a counter value to compare with.
constexpr uint32_t kCloseProgressWhenDone = 0x8; // Flags4
constexpr uint32_t kQuickUpdateCheck = 0x80000;  // Flags4
constexpr uint32_t kWelcome = 0x40000;           // Flags5
constexpr uint32_t kStartupTips = 0x2;           // TipFlags
constexpr uint32_t kLastStartupStepPass = 10;    // the window's idle counter

QString textOf(const fileinfoclass *document)
{
    return QString::fromStdU16String(document->editDocument->text());
}

// Fetch files of this program left in its temporary folder.
QStringList fetchFiles()
{
    // Reads the folder from disk at each call, so a wait can poll it until it is empty.
    // OpenWebDocument gets its file name prefix from the caller, and the tests pass the second of
    // these two.
    return QDir(toQString(prg->runtime->instanceFolder))
        .entryList({QStringLiteral("VyxAddNewHTTP*"), QStringLiteral("VyxOpenFromWeb*")},
                   QDir::Files);
}

// Progress windows of web fetches that are shown.
int shownProgressWindows()
{
    int shown = 0;
    // allWidgets also returns hidden widgets, so a form that was closed but still exists must be
    // ruled out by its visibility.
    for (QWidget *widget : QApplication::allWidgets())
        if (qobject_cast<TUpdateCheckForm *>(widget) != nullptr && widget->isVisible())
            ++shown;
    return shown;
}

} // namespace

// The main window with its results window; pages come from a server of the test.
class WebDocumentsTest : public ResultsWindowTest
{
protected:
    void SetUp() override
    {
        // The base class goes first because the lines below already use prg and form.
        ResultsWindowTest::SetUp();
        // The timeouts belong to the HttpTransfer class, not to one transfer, so they would carry
        // over into later tests if TearDown did not set them again.
        HttpTransfer::setDefaultTimeouts(10000, 30);
        // Keeps finished fetches from leaving windows behind; the tests about progress windows put
        // their own value over this bit.
        prg->interfaceSettings->Flags4 |= kCloseProgressWhenDone;
        tabs = form->documentTabsController();
    }
    void TearDown() override
    {
        HttpTransfer::setDefaultTimeouts(30000, 60);
        ResultsWindowTest::TearDown();
    }
    int documentCount() { return prg->runtime->documents.get()->getCount(); }
    fileinfoclass *current() { return form->GetCurrentFileInfo(); }
    // Runs events until the document count reaches the number, or the fetch files are gone.
    bool waitForDocuments(int count)
    {
        // Looks at the count alone and accepts a higher one. Callers assert the result, because
        // reading the last document after a failed wait would pick one that was open before.
        return runEventsUntil([this, count] { return documentCount() >= count; });
    }

    // Fixture members are destroyed after TearDown, so the server and the folder still exist while
    // the window is taken down.
    TestWebServer server;
    TempFolder folder;
    DocumentTabsController *tabs = nullptr;
};

TEST_F(WebDocumentsTest, AWebPageOpensAsAnUntitledHtmlDocument)
{
    server.route("/page", [](const TestWebServer::Request &) {
        TestWebServer::Reply reply;
        reply.addHeader("Content-Type", "text/html; charset=utf-8");
        // The two bytes C3 A9 are one character in UTF-8, which the expected text writes as
        // U+00E9.
        reply.body = "<p>caf\xc3\xa9 from the web</p>\n";
        return reply;
    });
    const int before = documentCount();
    auto *request = new fileinfoextraclass();
    assignQString(request->URL, server.url(QStringLiteral("/page")));
    // Zero means only that the fetch has started; the document is added later, while events run.
    ASSERT_EQ(form->OpenWebDocument(request, u"VyxOpenFromWeb", 0x1), 0);
    ASSERT_TRUE(waitForDocuments(before + 1));
    fileinfoclass *page = prg->runtime->documents.get()->getAt(documentCount() - 1);
    EXPECT_EQ(textOf(page), QStringLiteral("<p>caf\u00e9 from the web</p>\n"));
    // The page passes through a file in the temporary folder, yet the document must not count as
    // one that has a file of its own.
    EXPECT_FALSE(page->isRealFile());
    // The address has no extension, so its path does not say that this is HTML.
    EXPECT_EQ(page->getFileKind(1), fileinfoclass::kKindHtml);
    EXPECT_NE(page->request, nullptr);
    EXPECT_FALSE(page->editDocument->isReadOnly());
    // The document can appear before the fetch has removed its file, so this waits instead of
    // checking once.
    EXPECT_TRUE(runEventsUntil([] { return fetchFiles().isEmpty(); }));
}

// A page from the web was read by its own <meta> before its server's charset (UTF-8 served as
// utf-8 but declaring windows-1252 showed "cafÃ©"), and a charset the server spelled Shift_JIS
// was cut at its '_'. The server's charset comes first, as in the batch checks and the browser.
TEST_F(WebDocumentsTest, AWebPageOpensInTheCharsetItsServerNamesFirst)
{
    // In the first row, windows-1252 would turn C3 A9 into two characters; the header makes it
    // one, and the meta element stays in the text as it came. In the second, the byte pairs 83 79,
    // 81 5B and 83 57 are the three characters U+30DA, U+30FC and U+30B8, their second bytes
    // written as the letters y, [ and W.
    const struct
    {
        const char *path;
        QByteArray type;
        QByteArray body;
        QString text;
    } pages[] = {
        {"/utf8", "text/html; charset=utf-8", "<meta charset=\"windows-1252\"><p>caf\xc3\xa9</p>\n",
         QStringLiteral("<meta charset=\"windows-1252\"><p>caf\u00e9</p>\n")},
        {"/sjis", "text/html; charset=Shift_JIS", "<p>\x83y\x81[\x83W</p>\n",
         QStringLiteral("<p>\u30DA\u30FC\u30B8</p>\n")},
    };
    for (const auto &page : pages) {
        SCOPED_TRACE(page.path);
        server.route(page.path, [&page](const TestWebServer::Request &) {
            TestWebServer::Reply reply;
            reply.addHeader("Content-Type", page.type);
            reply.body = page.body;
            return reply;
        });
        // Counted again for each page, since the page opened in the previous round is still in the
        // list.
        const int before = documentCount();
        auto *request = new fileinfoextraclass();
        assignQString(request->URL, server.url(QString::fromUtf8(page.path)));
        ASSERT_EQ(form->OpenWebDocument(request, u"VyxOpenFromWeb", 0x1), 0);
        ASSERT_TRUE(waitForDocuments(before + 1));
        EXPECT_EQ(textOf(prg->runtime->documents.get()->getAt(documentCount() - 1)), page.text);
    }
}

TEST_F(WebDocumentsTest, AWebAddressGivenAsANameIsFetchedAndAnEmptyReplyOpensNothing)
{
    // A default reply has no body, which is the case under test.
    server.route("/empty", [](const TestWebServer::Request &) { return TestWebServer::Reply(); });
    server.route("/named", [](const TestWebServer::Request &) {
        TestWebServer::Reply reply;
        reply.addHeader("Content-Type", "text/html");
        reply.body = "<p>named</p>\n";
        return reply;
    });
    const int before = documentCount();
    AddNewFileTabParmClass empty;
    assignQString(empty.fileName, server.url(QStringLiteral("/empty")));
    empty.openFlags = DocumentTabsController::kOpenWebNames;
    ASSERT_EQ(form->AddNewFileTab(empty), 0);
    // Taken after the call has returned, so the wait is for a box that comes up while events run.
    const size_t boxes = presenter.dialogs.size();
    ASSERT_TRUE(runEventsUntil([this, boxes] { return presenter.dialogs.size() > boxes; }));
    EXPECT_EQ(presenter.dialogs.back().title, QStringLiteral("Tessaline: Document Empty"));
    EXPECT_EQ(documentCount(), before);

    AddNewFileTabParmClass named;
    assignQString(named.fileName, server.url(QStringLiteral("/named"))
                                      .toUpper()
                                      .replace(QStringLiteral("/NAMED"), QStringLiteral("/named")));
    named.openFlags = DocumentTabsController::kOpenWebNames;
    ASSERT_EQ(form->AddNewFileTab(named), 0);
    // The count from the start still serves, because the empty reply added no document.
    ASSERT_TRUE(waitForDocuments(before + 1));
    EXPECT_EQ(textOf(prg->runtime->documents.get()->getAt(documentCount() - 1)),
              QStringLiteral("<p>named</p>\n"));
    EXPECT_TRUE(runEventsUntil([] { return fetchFiles().isEmpty(); }));
}

// Each document opened from the web left its progress window open (and on top) on a fresh
// account: two after two fetches. A failed fetch keeps its window, with the exchange in it.
TEST_F(WebDocumentsTest, OnAFreshAccountAnOpenedWebDocumentLeavesNoProgressWindow)
{
    // Replaces the whole word, including the bit set in SetUp, with what a newly made settings
    // object holds, so the class's own defaults decide whether the window closes.
    prg->interfaceSettings->Flags4 = interfaceclass(ScreenGeometry{1920, 1080, 1920, 1040}).Flags4;
    server.route("/page", [](const TestWebServer::Request &) {
        return TestWebServer::text("<p>from the web</p>\n");
    });
    const int before = documentCount();
    for (int fetch = 1; fetch <= 2; ++fetch) {
        SCOPED_TRACE(fetch);
        auto *request = new fileinfoextraclass();
        assignQString(request->URL, server.url(QStringLiteral("/page")));
        ASSERT_EQ(form->OpenWebDocument(request, u"VyxOpenFromWeb", 0x1), 0);
        // No events have run since the call, so the fetch cannot yet have delivered its page.
        EXPECT_EQ(shownProgressWindows(), 1) << "the fetch shows its progress";
        ASSERT_TRUE(waitForDocuments(before + fetch));
        EXPECT_EQ(shownProgressWindows(), 0);
    }

    auto *missing = new fileinfoextraclass();
    // No route has this path, so the fetch fails.
    assignQString(missing->URL, server.url(QStringLiteral("/missing")));
    ASSERT_EQ(form->OpenWebDocument(missing, u"VyxOpenFromWeb", 0x1), 0);
    // The fetch is over once its record and file are gone.
    ASSERT_TRUE(
        runEventsUntil([this] { return !presenter.dialogs.empty() && fetchFiles().isEmpty(); }));
    // Both earlier windows were gone, so the one counted here belongs to the failed fetch.
    EXPECT_EQ(shownProgressWindows(), 1);
    EXPECT_EQ(documentCount(), before + 2);
}

TEST_F(WebDocumentsTest, AFetchThatCannotStartSaysSoAndLeavesNoFile)
{
    AddNewFileTabParmClass request;
    // The line break inside the address is what keeps the fetch from starting.
    request.fileName.setString(u"http://127.0.0.1:1/a\nb");
    request.openFlags = DocumentTabsController::kOpenWebNames;
    EXPECT_EQ(form->AddNewFileTab(request), -9);
    // Checked without running events: the file must be gone by the time the call returns.
    EXPECT_TRUE(fetchFiles().isEmpty());
}

TEST_F(WebDocumentsTest, DroppedFilesOpenInOrderWithOnlyTheLastSelected)
{
    // The folder between the files makes no document, so four entries give three, and the entry
    // after it is still opened.
    const QStringList files = {QString::fromStdString(folder.write("one.html", "<p>1</p>\n")),
                               QString::fromStdString(folder.write("two.html", "<p>2</p>\n")),
                               QString::fromStdString(folder.path()),
                               QString::fromStdString(folder.write("three.css", "p{}\n"))};
    const int before = documentCount();
    QLabel *status = form->statusBarItems().StatusTextStatusBarLabel;
    // A marker text: any message written to the status bar during the drop would replace it.
    status->setText(QStringLiteral("kept"));
    tabs->OpenDroppedFiles(files);
    EXPECT_EQ(documentCount(), before + 3);
    EXPECT_EQ(QFileInfo(toQString(current()->path)).fileName(), QStringLiteral("three.css"));
    EXPECT_EQ(status->text(), QStringLiteral("kept"));
}

TEST_F(WebDocumentsTest, BadDropsGetTheirOwnMessageAndDisturbNothing)
{
    fileinfoclass *open = nullptr;
    {
        AddNewFileTabParmClass request;
        // Receives the opened document, so that its text can be compared after the drops.
        request.result = &open;
        assignQString(request.fileName,
                      QString::fromStdString(folder.write("open.html", "<p>open</p>\n")));
        ASSERT_EQ(form->AddNewFileTab(request), 0);
    }
    // Opening a pipe for reading normally blocks until something writes to it, so this entry must
    // be refused before it is read.
    ASSERT_EQ(::mkfifo(folder.file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(folder.file("nowhere").c_str(), folder.file("broken").c_str()), 0);
    // 2 GB without taking the space.
    const std::string huge = folder.write("huge.html", "");
    // The size is 2147483648, one more than a signed 32-bit number holds; the LL suffix keeps the
    // shift itself from overflowing.
    ASSERT_EQ(::truncate(huge.c_str(), 2LL << 30), 0);
    const QStringList bad = {QString::fromStdString(folder.file("fifo")),
                             QStringLiteral("/dev/null"),
                             QString::fromStdString(folder.file("broken")),
                             QString::fromStdString(huge),
                             QString::fromStdString(folder.path() + "/line\nbreak.html"),
                             QStringLiteral("http://127.0.0.1:1/page.html")};
    const int before = documentCount();
    const size_t boxes = presenter.dialogs.size();
    tabs->OpenDroppedFiles(bad);
    EXPECT_EQ(documentCount(), before);
    // Six entries must give six more boxes, one each, with no events run in between. The web
    // address is refused here too, as a drop does not fetch it.
    EXPECT_EQ(presenter.dialogs.size(), boxes + bad.size());
    EXPECT_EQ(textOf(open), QStringLiteral("<p>open</p>\n"));
}

TEST_F(WebDocumentsTest, OpenFileFromTheSelectionResolvesBesideTheDocument)
{
    QDir(QString::fromStdString(folder.path())).mkdir(QStringLiteral("css"));
    folder.write("css/site.css", "body{}\n");
    fileinfoclass *page = nullptr;
    AddNewFileTabParmClass request;
    request.result = &page;
    assignQString(request.fileName, QString::fromStdString(folder.write(
                                        "page.html", "<link href=\"css/site.css\">\n")));
    // The page must be open and current first, because the relative path is resolved from its
    // folder.
    ASSERT_EQ(form->AddNewFileTab(request), 0);
    // Only the first line of the selection counts: the line break and "more" must not become part
    // of the path.
    tabs->OpenFileFromSelection(QStringLiteral("css/site.css\r\nmore"));
    EXPECT_EQ(toQString(current()->path), QString::fromStdString(folder.file("css/site.css")));
}

// A page opened from the web showed the state of the document that was current before it:
// "CHANGED" and Undo enabled, with nothing to undo. It opens unchanged with nothing to undo.
TEST_F(WebDocumentsTest, OpenFromTheWebShowsTheNewDocumentsOwnState)
{
    server.route("/page", [](const TestWebServer::Request &) {
        return TestWebServer::text("<p>from the web</p>\n");
    });
    // No window of its own comes up meanwhile: the progress window stays, no tips, no welcome,
    // no update check.
    interfaceclass &settings = *prg->interfaceSettings;
    settings.Flags4 &= ~(kCloseProgressWhenDone | kQuickUpdateCheck);
    settings.Flags5 &= ~kWelcome;
    settings.TipFlags &= ~kStartupTips;
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Past the start-up steps, which ask for passes by themselves, and what showing queued: from
    // here on a pass runs only when something asks for one.
    while (form->idleCounter() < kLastStartupStepPass || prg->runtime->hasQueuedCommands())
        form->ApplicationEvents1Idle();
    // Delivers only queued calls, leaving other posted events alone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    AddNewFileTabParmClass local;
    assignQString(local.fileName, QString::fromStdString(folder.write("typed.html", "<p>x</p>\n")));
    ASSERT_EQ(form->AddNewFileTab(local), 0);
    fileinfoclass *typed = current();
    form->activeEditView->setFocus();
    QTest::keyClicks(form->activeEditView, "typed ");
    // The pass the typing asks for.
    form->ApplicationEvents1Idle();
    QAction *undo = form->commands().action(ActionId::EditUndo);
    QLabel *state = form->statusBarItems().DocModifiedStatusBarLabel;
    // Without this state in the old document, the later checks for UNCHANGED and a disabled Undo
    // would prove nothing.
    ASSERT_TRUE(undo->isEnabled());
    ASSERT_EQ(state->text().toStdString(), "CHANGED");

    // Stands in for the user at the dialog. FormShow runs before the address is entered, so its
    // preparation cannot overwrite it, and the result goes back as if the dialog had been run.
    results->runOpenFromWebDialog = [this](QDialog &dialog) {
        auto &web = static_cast<TOpenFromWebForm &>(dialog);
        web.FormShow();
        web.URLCombo->setEditText(server.url(QStringLiteral("/page")));
        web.OKBtnClick();
        return web.result();
    };
    const int before = documentCount();
    QTest::keyClick(form->activeEditView, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitForDocuments(before + 1));
    fileinfoclass *page = current();
    ASSERT_NE(page, typed);
    ASSERT_EQ(textOf(page), QStringLiteral("<p>from the web</p>\n"));
    EXPECT_EQ(state->text().toStdString(), "UNCHANGED");
    // The page arrives with no input of the user's: the commands follow it all the same.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(form->windowTitle().contains(QStringLiteral("**")))
        << form->windowTitle().toStdString();

    // The progress window was left open and may be the active one, so the main window is brought
    // forward before the key is sent.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Tries the shortcut as well as the action's state: undo must neither empty the new page nor
    // reach back to the typing in the other one.
    QTest::keyClick(form->activeEditView, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(textOf(page), QStringLiteral("<p>from the web</p>\n"));
    EXPECT_EQ(state->text().toStdString(), "UNCHANGED");
    EXPECT_EQ(textOf(typed), QStringLiteral("typed <p>x</p>\n")) << "the other page is untouched";
}
