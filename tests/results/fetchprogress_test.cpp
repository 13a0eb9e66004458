/*
 * Tests the progress window of a web fetch, first by itself with hand-made requests and then
 * through whole fetches from local servers. For a whole fetch, requestFor() passes an address
 * through the dialog, start() begins the fetch and finds its window, and the test runs the event
 * loop until done() holds. A closed window goes on the runtime's windowsToDelete list and is freed
 * by deleteClosedProgressWindows(); a window that stays open is deleted by the test itself. The
 * tests also share Flags4 of the settings, so each sets or clears the bits its outcome depends on.
 */
#include "resultsfixture.h"

#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/webpasswordstore.h"
#include "appfakes/memorysecrets.h"
#include "model/fileinfoextraclass.h"
#include "model/httptransfer.h"
#include "platform/utf.h"
#include "results/openfromwebform.h"
#include "results/updatecheckform.h"
#include "support/eventwait.h"
#include "support/tempfolder.h"
#include "webserver/testwebserver.h"

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Both are single bits of Flags4, so they are set with |= and cleared with &= ~ to leave the other
// settings as they are.
constexpr uint32_t kCloseWhenDone = 0x8;
constexpr uint32_t kKeepOnTop = 0x200000;


QStringList logLines(const TUpdateCheckForm &window)
{
    // split() keeps empty parts, so a stray blank line would show up as an extra entry in an exact
    // comparison.
    return window.ProgressEdit->text().split(u'\n');
}


class FetchProgress : public ResultsWindowTest
{
protected:
    void SetUp() override
    {
        // The memory store goes in before the base fixture is set up and comes out after it is
        // torn down, so nothing in between reaches another store. As a member, it outlives
        // TearDown().
        WebPasswordStore::setBackend(&secrets);
        ResultsWindowTest::SetUp();
        HttpTransfer::setDefaultTimeouts(10000, 30);
    }
    void TearDown() override
    {
        // The timeouts are static defaults that outlast this fixture, so they are set again here
        // for the tests that run later.
        HttpTransfer::setDefaultTimeouts(30000, 60);
        ResultsWindowTest::TearDown();
        WebPasswordStore::setBackend(nullptr);
    }

    interfaceclass &settings() { return *prg->interfaceSettings; }
    TUpdateCheckForm *newWindow()
    {
        // Makes a window with no fetch behind it. A wrong type is recorded as a failure and
        // returned as null.
        auto *window = dynamic_cast<TUpdateCheckForm *>(results->createFetchProgressWindow());
        EXPECT_NE(window, nullptr);
        return window;
    }
    bool queued(TUpdateCheckForm *window)
    {
        return prg->runtime->windowsToDelete.containsPointer(window);
    }
    // What the dialog's OK makes of the typed address, ready to fetch into the folder.
    std::unique_ptr<fileinfoextraclass> requestFor(const QString &typed)
    {
        TOpenFromWebForm dialog(form.get(), settings());
        dialog.ModeFlags = TOpenFromWebForm::kModeOpenFromWeb;
        dialog.FormShow();
        dialog.URLCombo->setEditText(typed);
        dialog.OKBtnClick();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // The request belongs to the caller and outlives the dialog, which ends with this method.
        std::unique_ptr<fileinfoextraclass> request = dialog.buildRequest();
        // Each request made here writes to the same page.html, the file the tests read back.
        request->receiveFile = StrStoreW(utf8ToUtf16(folder.file("page.html")));
        return request;
    }
    // Starts the fetch; the progress window it made, null when it did not start.
    TUpdateCheckForm *start(fileinfoextraclass &request)
    {
        // Any result but 0 means that the fetch did not begin, and progressWindow is then not
        // looked at. The pointer returned is not owned by the caller's smart pointer, so a window
        // that stays open needs its own delete.
        if (request.OpenFromWeb() != 0)
            return nullptr;
        return dynamic_cast<TUpdateCheckForm *>(request.progressWindow);
    }
    static bool done(const fileinfoextraclass &request)
    {
        // state holds several bits, so the done bit is masked out; kCancelled, for one, may be set
        // beside it.
        return request.state & fileinfoextraclass::kDone;
    }

    MemorySecrets secrets;
    TempFolder folder;
    TestWebServer server;
};

} // namespace

TEST_F(FetchProgress, MarkedDoneOnce)
{
    TUpdateCheckForm *window = newWindow();
    window->setMainLabel(u"Opening \"x\"...");
    window->show();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->CancelBtn->isEnabled());
    EXPECT_FALSE(window->CloseBtn->isEnabled());
    // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator instead of a
    // percentage. Being done brings the range back to 100.
    EXPECT_EQ(window->AdvProgressBar1->maximum(), 0); // busy
    window->addLogLine(u"Proxy> No proxy being used");
    // One call must stay one log line, so the carriage return and the line feed each become a
    // space: "two\r\nlines" is logged as "two  lines", with two spaces.
    window->addLogLine(u"Header> two\r\nlines");
    EXPECT_EQ(logLines(*window),
              QStringList({"Proxy> No proxy being used", "Header> two  lines"}));
    EXPECT_TRUE(window->ProgressEdit->isReadOnly());

    window->markDone();
    // The second call must change nothing; if it did, the label would end in " DONE DONE".
    window->markDone();
    EXPECT_EQ(window->MainLabel->text(), QStringLiteral("Opening \"x\"... DONE"));
    EXPECT_FALSE(window->CancelBtn->isEnabled());
    EXPECT_TRUE(window->CloseBtn->isEnabled());
    EXPECT_EQ(window->focusWidget(), window->CloseBtn);
    EXPECT_EQ(window->AdvProgressBar1->maximum(), 100);
    EXPECT_EQ(window->AdvProgressBar1->value(), 100);
    // Closing hides the window and queues it rather than deleting it, so the checks below may
    // still use the pointer. Without a parent, no other widget deletes it as well.
    window->CloseBtnClick();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(queued(window));
    EXPECT_EQ(window->parent(), nullptr) << "the closed-window list is its only owner";
    prg->runtime->deleteClosedProgressWindows();
}

TEST_F(FetchProgress, FinishClosesByTheSettings)
{
    struct Case
    {
        const char *name;
        bool closeWhenDone;
        bool synchronous;
        int32_t result;
        bool closes;
    };
    // A window closes when the result is 0 and either the setting or a waiting fetch asks for it.
    // The last row has both reasons to close and still stays, because the result is -1.
    const Case cases[] = {
        {"asked to close", true, false, 0, true},
        {"asked to stay", false, false, 0, false},
        {"a waiting fetch closes", false, true, 0, true},
        {"a failure stays", true, false, -1, false},
        {"a failed waiting fetch stays", true, true, -1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The settings live on from case to case, so the bit is cleared as well as set.
        if (c.closeWhenDone)
            settings().Flags4 |= kCloseWhenDone;
        else
            settings().Flags4 &= ~kCloseWhenDone;
        fileinfoextraclass request;
        request.state = c.synchronous ? fileinfoextraclass::kWaiting : 0;
        request.result = c.result;
        TUpdateCheckForm *window = newWindow();
        // The link goes both ways: the window knows its request and the request its window. Both
        // ends are cut again below, before the request on the stack goes away.
        window->attachRequest(&request);
        request.progressWindow = window;
        window->show();
        // isHidden() tells whether the box itself was hidden, whatever the state of the window
        // around it.
        EXPECT_EQ(window->AutoCloseCheckBox->isHidden(), c.synchronous);
        EXPECT_EQ(window->KeepOnTopCheckBox->isHidden(), c.synchronous);
        window->finish();
        EXPECT_TRUE(window->isDone());
        EXPECT_EQ(window->isVisible(), !c.closes);
        // Never deleted while the request still points at it.
        EXPECT_FALSE(queued(window));
        // Letting go of the request is what puts an already closed window on the list; finish()
        // alone only hid it.
        window->attachRequest(nullptr);
        request.progressWindow = nullptr;
        EXPECT_EQ(queued(window), c.closes);
        // A window that stayed open is on no list, so it is deleted here. The queued ones are
        // freed together after the loop.
        if (!c.closes)
            delete window;
    }
    prg->runtime->deleteClosedProgressWindows();
}

TEST_F(FetchProgress, KeepOnTopBoxChangesOnlyThisWindow)
{
    settings().Flags4 |= kKeepOnTop;
    settings().Flags4 &= ~kCloseWhenDone; // the box starts unchecked
    TUpdateCheckForm *window = newWindow();
    window->show();
    EXPECT_TRUE(window->keepsOnTop());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->KeepOnTopCheckBox->isChecked());
    // click() acts like a user's click: it toggles the box and runs its handler. The window loses
    // the flag while the bit in the settings stays set.
    window->KeepOnTopCheckBox->click();
    EXPECT_FALSE(window->keepsOnTop());
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_NE(settings().Flags4 & kKeepOnTop, 0u);
    // Qt hides a window when its flags change, so it has to be shown again; that must not reset
    // the state of its buttons.
    EXPECT_TRUE(window->CancelBtn->isEnabled()) << "shown again, it keeps its buttons";

    settings().Flags4 &= ~kCloseWhenDone;
    // Unlike the other box, this one does write to the settings. The bit was cleared just before,
    // so only the click can have set it.
    window->AutoCloseCheckBox->click();
    EXPECT_NE(settings().Flags4 & kCloseWhenDone, 0u);
    delete window;
}

TEST_F(FetchProgress, SuccessWritesTheExchangeAndClosesWhenAsked)
{
    server.route("/page", [](const TestWebServer::Request &) {
        return TestWebServer::text("<p>hello</p>");
    });
    settings().Flags4 |= kCloseWhenDone;
    // Spaces around the address and a missing scheme are typed on purpose: the dialog has to trim
    // the one and add the other to arrive at the full address.
    const QString typed = QStringLiteral("  127.0.0.1:%1/page ").arg(server.port());
    std::unique_ptr<fileinfoextraclass> request = requestFor(typed);
    EXPECT_EQ(toQString(request->URL), server.url(QStringLiteral("/page")));

    TUpdateCheckForm *window = start(*request);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(),
              QStringLiteral("Tessaline: Open Progress - ") + server.url(QStringLiteral("/page")));
    ASSERT_TRUE(runEventsUntil([&] { return done(*request); }));
    EXPECT_EQ(request->result, 0);
    EXPECT_EQ(TempFolder::read(folder.file("page.html")), "<p>hello</p>");
    // The window has closed by now but is only queued, so its log can still be read. The loop asks
    // whether each line is there, not in which order, and allows others between them.
    const QStringList log = logLines(*window);
    for (const char *line : {"Proxy> No proxy being used", "Command> GET /page HTTP/1.1",
                             "Header> HTTP/1.1 200 OK", "-- Request Done --",
                             "StatusCode   = 200", "ReasonPhrase = OK"})
        EXPECT_TRUE(log.contains(QString::fromLatin1(line))) << line;
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(queued(window));
    // A fetch that succeeds raises no message box.
    EXPECT_TRUE(presenter.dialogs.empty());
    prg->runtime->deleteClosedProgressWindows();
}

TEST_F(FetchProgress, NotFoundStaysOpenWithCloseFocused)
{
    // Closing is asked for on purpose, to show that a failure keeps the window open all the same.
    settings().Flags4 |= kCloseWhenDone;
    std::unique_ptr<fileinfoextraclass> request =
        requestFor(server.url(QStringLiteral("/missing")));
    TUpdateCheckForm *window = start(*request);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(runEventsUntil([&] { return done(*request); }));
    // The exchange itself ran to its end, as the status in the log shows, yet a 404 counts as a
    // failed fetch.
    EXPECT_EQ(request->result, -1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isDone());
    EXPECT_TRUE(window->MainLabel->text().endsWith(QStringLiteral(" DONE")));
    EXPECT_EQ(window->focusWidget(), window->CloseBtn);
    EXPECT_TRUE(logLines(*window).contains(QStringLiteral("StatusCode   = 404")));
    // Has to be an ASSERT, since back() on an empty list is undefined.
    ASSERT_FALSE(presenter.dialogs.empty());
    EXPECT_TRUE(presenter.dialogs.back().instruction.startsWith(QStringLiteral("Failed: 404")));
    EXPECT_TRUE(presenter.dialogs.back().footer.startsWith(QStringLiteral("Check the URL")));
    EXPECT_FALSE(queued(window));

    window->CloseBtnClick();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(queued(window));
    prg->runtime->deleteClosedProgressWindows();
}

// A server that takes the connection and never says a word: Cancel and the title bar's close
// both end the wait.
TEST_F(FetchProgress, SilentServerCanBeCancelled)
{
    QTcpServer silent;
    // Port 0 lets the system pick a free port. The system completes the connection although the
    // test never takes it up, so the client is left waiting for a reply.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const std::function<void(TUpdateCheckForm &)> ways[] = {
        [](TUpdateCheckForm &window) { window.CancelBtn->click(); },
        [](TUpdateCheckForm &window) { window.close(); },
    };
    for (const auto &cancel : ways) {
        std::unique_ptr<fileinfoextraclass> request =
            requestFor(QStringLiteral("127.0.0.1:%1/").arg(silent.serverPort()));
        TUpdateCheckForm *window = start(*request);
        ASSERT_NE(window, nullptr);
        bool cancelled = false;
        // The cancel runs from a timer, so it arrives while the event loop waits on the fetch. The
        // flag shows that the cancel had run when the wait ended, so an earlier error can't pass
        // for it.
        QTimer::singleShot(50, window, [&] {
            cancel(*window);
            cancelled = true;
        });
        ASSERT_TRUE(runEventsUntil([&] { return done(*request); }));
        EXPECT_TRUE(cancelled);
        EXPECT_EQ(request->result, -1);
        EXPECT_NE(request->state & fileinfoextraclass::kCancelled, 0u);
        EXPECT_TRUE(window->isVisible()) << "a cancelled fetch shows its log";
        EXPECT_TRUE(window->CloseBtn->isEnabled());
        EXPECT_EQ(presenter.dialogs.back().instruction, QStringLiteral("Request cancelled."));
        // The same call means two things: during the fetch it cancels and leaves the window open,
        // and after the fetch it closes and queues it.
        window->close(); // done now: the title bar's close is Close
        EXPECT_TRUE(queued(window));
    }
    prg->runtime->deleteClosedProgressWindows();
}

// The interface keeps turning while the body trickles in, and the log shows the response's
// header lines before the body is over.
TEST_F(FetchProgress, LogGrowsDuringASlowFetch)
{
    constexpr int kChunks = 6;
    server.route("/paced", [](const TestWebServer::Request &) {
        TestWebServer::Reply reply = TestWebServer::text({});
        reply.mode = TestWebServer::BodyMode::Paced;
        // Six blocks of 512 bytes, one letter each from "a" to "f".
        for (int i = 0; i < kChunks; ++i)
            reply.chunks.append(QByteArray(512, static_cast<char>('a' + i)));
        return reply;
    });
    settings().Flags4 &= ~kCloseWhenDone; // the window stays, and the test deletes it
    std::unique_ptr<fileinfoextraclass> request = requestFor(server.url(QStringLiteral("/paced")));
    TUpdateCheckForm *window = start(*request);
    ASSERT_NE(window, nullptr);
    int ticks = 0;
    bool headerSeenEarly = false;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        // At the third tick sendNextChunk() has been called twice, so the body is still on its
        // way. The done check keeps a fetch that ended early from counting as a header seen early.
        if (ticks == kChunks / 2 && !done(*request))
            headerSeenEarly = logLines(*window).contains(QStringLiteral("Header> HTTP/1.1 200 OK"));
        server.sendNextChunk();
    });
    ticker.start(10);
    ASSERT_TRUE(runEventsUntil([&] { return done(*request); }));
    ticker.stop();
    // The ticks come from the same event loop that the fetch runs on; a fetch that blocked the
    // loop would hold them back.
    EXPECT_GE(ticks, kChunks);
    EXPECT_TRUE(headerSeenEarly);
    EXPECT_EQ(request->result, 0);
    // 6 * 512 = 3072 bytes: the whole body has to be in the file, not just what came before the
    // log was read.
    EXPECT_EQ(TempFolder::read(folder.file("page.html")).size(), size_t{kChunks * 512});
    delete window;
}

// Addresses that cannot be fetched fail with their own reason; nothing local is read.
TEST_F(FetchProgress, BadAddressesFailWithTheirReason)
{
    // The page does exist, so a request sent by mistake would be answered and recorded. The check
    // after the loop that no request came in depends on this.
    server.route("/page", [](const TestWebServer::Request &) {
        return TestWebServer::text("<p>hello</p>");
    });
    const QString base = server.url(QStringLiteral("/page"));
    struct Case
    {
        // A QString can hold the zero character of the third case, where a C string would end.
        QString typed;
        QString reason;
        bool throughTheDialog;
    };
    const Case cases[] = {
        {base + QString(10000, u'a'), QStringLiteral("The address is too long"), true},
        {base + QStringLiteral("\nHost: elsewhere"), QStringLiteral("line break"), true},
        {base + QChar(0) + QStringLiteral("/etc/passwd"), QStringLiteral("control character"),
         true},
        {QStringLiteral("javascript:alert(1)"), QStringLiteral("Not an http or https address"),
         true},
        // The dialog makes "http://file:///etc/passwd" of it, a host named "file"; a request
        // that holds the local address itself is refused.
        {QStringLiteral("file:///etc/passwd"), QStringLiteral("Not an http or https address"),
         false},
    };
    for (const Case &c : cases) {
        // Shortened because the first address has more than 10000 characters.
        SCOPED_TRACE(c.typed.left(60).toStdString());
        // Drops the boxes of earlier cases, so that back() below can only be this case's own.
        presenter.dialogs.clear();
        std::unique_ptr<fileinfoextraclass> request = requestFor(c.typed);
        EXPECT_TRUE(request->URL.view().substr(0, 7) == u"http://");
        if (!c.throughTheDialog)
            assignQString(request->URL, c.typed);
        // A null window is fine here: an address may be refused before a window is made. When
        // there is one, the failed fetch leaves it open, so it is deleted here.
        if (TUpdateCheckForm *window = start(*request)) {
            ASSERT_TRUE(runEventsUntil([&] { return done(*request); }));
            delete window;
        }
        EXPECT_EQ(request->result, -1);
        ASSERT_FALSE(presenter.dialogs.empty());
        const TaskDialogRequest &box = presenter.dialogs.back();
        EXPECT_TRUE((box.content + box.instruction).contains(c.reason))
            << (box.content + box.instruction).left(200).toStdString();
        // The message must not quote the address in full: the first case alone would make it
        // longer than 10000 characters.
        EXPECT_LT(box.content.size() + box.instruction.size(), 1000);
        // "root:" is how the superuser's line in /etc/passwd begins, so finding it would mean that
        // the local file had been copied into the page.
        EXPECT_EQ(TempFolder::read(folder.file("page.html")).find("root:"), std::string::npos);
    }
    EXPECT_TRUE(server.requests().empty());
}
