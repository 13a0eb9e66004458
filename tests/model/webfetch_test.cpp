/*
 * Fetches web documents through OpenFromWeb and reload against local test servers, and checks the
 * result, the received file and what the user would be shown. The fixture supplies recording
 * versions of the main window, progress window and dialogs, so a test sets up routes, runs a fetch
 * and then reads the recorded calls, log lines and boxes. A fetch either returns at once and
 * finishes in the event loop, or waits inside the call when its state is kWaiting. The validator
 * library's slots and the default timeouts are shared by the whole process, so the fixture sets
 * them up and puts them back for each test.
 */
#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "app/settings/interfaceclass.h"
#include "app/services/resultsservices.h"
#include "app/startup/startupservices.h"
#include "app/volatileclass.h"
#include "appfakes/recordingservices.h"
#include "appfakes/scriptedpresenter.h"
#include "model/fileinfoclass.h"
#include "model/fileinfoextraclass.h"
#include "model/httptransfer.h"
#include "platform/utf.h"
#include "support/eventwait.h"
#include "support/tempfolder.h"
#include "validator/testservers.h"
#include "webserver/testwebserver.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "testpaths.h"

namespace {

std::string text(const StrStoreW &value)
{
    return utf16ToUtf8(value.view());
}

// Takes the pointers that the progress window's methods receive. Null becomes an empty string,
// since building a string view from a null pointer is undefined.
std::string text(const char16_t *value)
{
    return value != nullptr ? utf16ToUtf8(value) : std::string();
}

// The stand-in validator library bound into the program's slots: its cookie store and its
// media-type classes are the ones the fetch uses.
class StandInLibrary
{
public:
    StandInLibrary()
    {
        m_module = dlopen(VYX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (m_module == nullptr || BindValidatorFunctions(m_module) != 0)
            throw std::runtime_error("stand-in library not loaded");
        // Reset after the slots have changed, here and in the destructor, so that an answer about
        // HTTPS reached with other slots is not carried over.
        resetHttpsAvailability();
        // Tests such as PageIsReceivedWithItsHeaders expect a request without a Cookie header, so
        // a cookie left by an earlier test would break them. The same call is made again when the
        // object goes.
        vyxFn.VyxSetCookie(nullptr, u"*");
    }
    // The destructor unbinds the slots and closes the handle; a copy would do both a second time.
    StandInLibrary(const StandInLibrary &) = delete;
    StandInLibrary &operator=(const StandInLibrary &) = delete;
    // The order matters: the cookie call goes through a slot, so it comes before the unbinding,
    // and the library is closed last because until then the slots point into it.
    ~StandInLibrary()
    {
        vyxFn.VyxSetCookie(nullptr, u"*");
        UnbindValidatorFunctions();
        resetHttpsAvailability();
        dlclose(m_module);
    }

private:
    void *m_module = nullptr;
};

// Stands in for the progress window. Label, caption and request hold the latest value, the log
// keeps each line in order, and the counters show whether an end was signalled more than once.
class RecordingProgressWindow : public FetchProgressWindow
{
public:
    void setMainLabel(const char16_t *value) override { label = text(value); }
    void setCaption(const char16_t *value) override { caption = text(value); }
    void attachRequest(fileinfoextraclass *value) override { request = value; }
    void addLogLine(const char16_t *line) override { log.push_back(text(line)); }
    void markDone() override { ++doneMarks; }
    void finish() override { ++finishes; }
    void show() override { shown = true; }
    // Ignores the total and passes the received count to the test's hook, if one is set. The hook
    // runs inside the fetch's own progress call, so a test that wants to act on the fetch should
    // do so later, from the event loop.
    void setProgress(int64_t received, int64_t) override
    {
        if (onProgress)
            onProgress(received);
    }

    bool logHas(const std::string &line) const
    {
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    // Finds a piece anywhere within a line, where logHas() needs the entire line. This makes it
    // the one to use for showing that something, such as a password, was not logged.
    bool logMentions(const std::string &piece) const
    {
        return std::any_of(log.begin(), log.end(), [&piece](const std::string &line) {
            return line.find(piece) != std::string::npos;
        });
    }

    std::string label;
    std::string caption;
    fileinfoextraclass *request = nullptr; // not owned
    std::vector<std::string> log;
    int doneMarks = 0;
    int finishes = 0;
    bool shown = false;
    std::function<void(int64_t)> onProgress;
};


// Calls are recorded as text with their arguments, so a match needs the exact spelling, for
// example "OpenDownloadedDocument(ptr)".
bool contains(const std::vector<std::string> &calls, const std::string &call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// Members are destroyed in reverse order: the recorders go first, then the library's slots, then
// the server and the folder. Records made in a test body are locals, so they are gone before any
// of these.
class WebFetch : public testing::Test
{
protected:
    void SetUp() override
    {
        // Makes the recording window the one a fetch gets. Without a window OpenFromWeb refuses
        // with -5.
        results.progressWindow = &progress;
        HttpTransfer::setDefaultTimeouts(10000, 10);
    }
    // The timeouts are static, so values set here or in a single test would otherwise reach the
    // tests that follow.
    void TearDown() override { HttpTransfer::setDefaultTimeouts(30000, 60); }

    std::unique_ptr<fileinfoextraclass> request(const QString &url)
    {
        auto record = std::make_unique<fileinfoextraclass>();
        record->URL = StrStoreW(url.toStdU16String());
        record->receiveFile = StrStoreW(utf8ToUtf16(receivePath()));
        // The usual state: the fetch runs in the event loop and the document is opened when it is
        // done. Tests of the waiting kind overwrite it with kWaiting before they call OpenFromWeb.
        record->state = fileinfoextraclass::kOpenWhenDone;
        return record;
    }
    std::unique_ptr<fileinfoextraclass> requestPath(const char *path)
    {
        return request(server.url(QString::fromUtf8(path)));
    }

    // Starts the fetch and runs the event loop until it and the queued open are over.
    void fetch(fileinfoextraclass &record)
    {
        // A failing ASSERT leaves this function but not the test that called it, so the caller's
        // checks still run and may report follow-up failures.
        ASSERT_EQ(record.OpenFromWeb(), 0);
        ASSERT_TRUE(runEventsUntil([&record] { return record.state & fileinfoextraclass::kDone; }));
        // The open is queued, so it can come after the done bit is set. One more turn of the loop
        // lets it happen before the test looks for it.
        QCoreApplication::processEvents();
    }

    std::string receivePath() const { return folder.file("page.html"); }
    std::string received() const { return TempFolder::read(receivePath()); }
    std::string failure() const
    {
        // The placeholder lets a test that expected a box fail with a readable text instead of
        // reading the back of an empty list.
        return presenter.dialogs.empty() ? std::string("(no box)")
                                         : presenter.dialogs.back().instruction.toStdString();
    }
    bool statusShown(const std::string &line, uint32_t flags) const
    {
        return contains(mainWindow.calls,
                        "ShowStatusText(" + line + "," + std::to_string(flags) + ")");
    }

    TempFolder folder;
    TestWebServer server;
    StandInLibrary library;
    RecordingMainWindow mainWindow;
    RecordingResults results;
    RecordingProgressWindow progress;
    ScriptedPresenter presenter;
};

} // namespace

TEST_F(WebFetch, PageIsReceivedWithItsHeaders)
{
    server.route("/page", [](const TestWebServer::Request &) {
        TestWebServer::Reply reply = TestWebServer::text("<p>hello</p>");
        reply.addHeader("X-Test", "1");
        return reply;
    });
    auto record = requestPath("/page#part");
    record->acceptLanguage.setString(u"de, en;q=0.5");
    fetch(*record);

    EXPECT_EQ(record->result, 0);
    EXPECT_EQ(received(), "<p>hello</p>");
    EXPECT_EQ(text(record->requestUrl), server.url("/page").toStdString());
    EXPECT_EQ(text(record->contentType), "text/html; charset=utf-8");
    ASSERT_NE(record->mediaType, nullptr);
    EXPECT_EQ(text(*record->mediaType), "text/html");
    EXPECT_EQ(text(record->charset), "utf-8");
    EXPECT_EQ(record->flags & fileinfoextraclass::kRedirected, 0u);
    // The status line is kept as the first entry, before the headers, so even a single header
    // makes two lines.
    ASSERT_GE(record->headerLines.getLineCount(), 2);
    EXPECT_EQ(text(*record->headerLines.getAt(0)), "HTTP/1.1 200 OK");
    EXPECT_TRUE(record->headerLines.containsLine(StrStoreW(u"X-Test: 1")));

    const std::vector<TestWebServer::Request> seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, "/page"); // the fragment stays here
    EXPECT_EQ(seen[0].header("user-agent"), "Tessaline Pro 15.04 (https://www.brindlecote.com)");
    EXPECT_EQ(seen[0].header("accept-language"), "de, en;q=0.5");
    EXPECT_EQ(seen[0].header("connection"), "close");
    EXPECT_TRUE(seen[0].header("cookie").isEmpty());

    EXPECT_TRUE(progress.shown);
    EXPECT_EQ(progress.caption, "Tessaline: Open Progress - " + server.url("/page").toStdString());
    EXPECT_EQ(progress.label, "Opening \"" + server.url("/page").toStdString() + "\"...");
    for (const char *line :
         {"Proxy> No proxy being used", "Command> GET /page HTTP/1.1", "Header> HTTP/1.1 200 OK",
          "-- Request Done --", "StatusCode   = 200", "ReasonPhrase = OK"})
        EXPECT_TRUE(progress.logHas(line)) << line;
    EXPECT_EQ(progress.finishes, 1);
    EXPECT_EQ(progress.request, nullptr); // detached once the fetch is over
    EXPECT_EQ(record->progressWindow, nullptr);
    // The second argument is 4 for this success and 2 for the 404 in FailuresShowTheirBoxes.
    EXPECT_TRUE(statusShown("Status: 200, Reason: OK, Charset: utf-8", 4));
    EXPECT_TRUE(contains(mainWindow.calls, "OpenDownloadedDocument(ptr)"));
    EXPECT_TRUE(presenter.dialogs.empty());
}

TEST_F(WebFetch, FoundRedirectIsFollowedAndOnlyTheLastResponseKept)
{
    server.route("/old", [](const TestWebServer::Request &) {
        TestWebServer::Reply reply = TestWebServer::redirect(302, "/new?x=1");
        reply.addHeader("X-Old", "1");
        return reply;
    });
    server.route("/new", [](const TestWebServer::Request &) {
        return TestWebServer::text("fresh", "text/plain");
    });
    auto record = requestPath("/old");
    fetch(*record);

    EXPECT_EQ(record->result, 0);
    EXPECT_EQ(received(), "fresh");
    EXPECT_NE(record->flags & fileinfoextraclass::kRedirected, 0u);
    // The server sent a path without a host, so the fetch has to resolve it against the address it
    // asked before it can store and log it.
    EXPECT_EQ(text(record->finalLocation), server.url("/new?x=1").toStdString());
    EXPECT_EQ(text(*record->headerLines.getAt(0)), "HTTP/1.1 200 OK");
    EXPECT_FALSE(record->headerLines.containsLine(StrStoreW(u"X-Old: 1")));
    EXPECT_TRUE(progress.logHas("Location> Changing to: " + server.url("/new?x=1").toStdString()));
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(WebFetch, FailuresShowTheirBoxes)
{
    server.route("/loop", [](const TestWebServer::Request &) {
        return TestWebServer::redirect(302, "/loop");
    });
    server.route("/moved", [](const TestWebServer::Request &) {
        return TestWebServer::redirect(301, "/new");
    });
    server.route("/forbidden", [](const TestWebServer::Request &) {
        return TestWebServer::status(403, "Forbidden", "go away");
    });
    server.route("/broken", [](const TestWebServer::Request &) {
        return TestWebServer::status(500, "Internal Server Error", "oops");
    });
    // Ends the message for the 301 and the 500; the 403, the 404 and the redirect loop are
    // reported without it.
    const std::string hint = "; You may want to check your network connection and proxy settings.";
    struct Case
    {
        const char *path;
        std::string box;
        bool footer;
        size_t requests;
    };
    // The loop makes 11 requests: the first one and the 10 redirects that are allowed. The footer
    // about checking the URL comes with the 404 alone.
    const Case cases[] = {
        {"/loop", "Too many redirects: more than 10.", false, 11},
        {"/moved", "Failed: 301 Moved Permanently" + hint, false, 1}, // not followed
        {"/forbidden", "Failed: 403 Forbidden", false, 1},
        {"/missing", "Failed: 404 Not Found", true, 1},
        {"/broken", "Failed: 500 Internal Server Error" + hint, false, 1},
    };
    // The server's list grows over all cases, so each case counts the difference: 11 requests
    // after /loop and 12 after /moved make 1 for /moved.
    size_t before = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        presenter.dialogs.clear();
        auto record = requestPath(c.path);
        fetch(*record);
        EXPECT_EQ(record->result, -1);
        EXPECT_NE(record->state & fileinfoextraclass::kFailed, 0u); // the error page is not opened
        ASSERT_EQ(presenter.dialogs.size(), 1u);
        const TaskDialogRequest &box = presenter.dialogs.back();
        EXPECT_EQ(box.instruction.toStdString(), c.box);
        EXPECT_EQ(box.title, "Tessaline: Open From The Web Failed");
        EXPECT_EQ(box.icon, TaskDialogIcon::Error);
        EXPECT_EQ(box.footer.startsWith("Check the URL to make sure it is correct."), c.footer);
        EXPECT_EQ(server.requests().size() - before, c.requests);
        before = server.requests().size();
    }
    // Can be checked after the loop because the main window's calls, unlike the dialogs, are not
    // cleared between cases.
    EXPECT_TRUE(statusShown("Status: 404, Reason: Not Found, Charset: utf-8", 2));
}

TEST_F(WebFetch, CookiesGoBackToTheirServerOnEveryHop)
{
    server.route("/login", [](const TestWebServer::Request &) {
        TestWebServer::Reply reply = TestWebServer::redirect(302, "/home");
        reply.addHeader("Set-Cookie", "session=abc123; Path=/");
        return reply;
    });
    server.route("/home",
                 [](const TestWebServer::Request &) { return TestWebServer::text("home"); });
    auto login = requestPath("/login");
    fetch(*login);
    EXPECT_EQ(login->result, 0);
    EXPECT_TRUE(progress.logHas("Cookie> session=abc123; Path=/"));
    const std::vector<TestWebServer::Request> seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].header("cookie"), "session=abc123"); // the redirect's own cookies

    // A new record with no link to the first: the cookie has to come from the library's store, not
    // from the earlier request.
    auto again = requestPath("/home");
    fetch(*again);
    EXPECT_EQ(server.requests().back().header("cookie"), "session=abc123");
}

// Cookies off: none stored, and none sent, a redirect included.
TEST_F(WebFetch, CookiesOffSendsAndStoresNone)
{
    server.route("/set", [](const TestWebServer::Request &) {
        TestWebServer::Reply reply = TestWebServer::redirect(302, "/next");
        reply.addHeader("Set-Cookie", "fresh=1; Path=/");
        return reply;
    });
    server.route("/next",
                 [](const TestWebServer::Request &) { return TestWebServer::text("next"); });
    // Puts a cookie in the store first. Without it the requests would carry none anyway, and the
    // test could not tell whether the flag holds back stored cookies.
    vyxFn.VyxSetCookie(u"old=1; Path=/", server.url("/").toStdU16String().c_str());
    auto record = requestPath("/set");
    record->flags |= fileinfoextraclass::kCookiesOff;
    fetch(*record);
    EXPECT_EQ(record->result, 0);
    EXPECT_TRUE(progress.logHas("Note> Cookie not stored because cookies are not enabled."));
    for (const TestWebServer::Request &seen : server.requests())
        EXPECT_TRUE(seen.header("cookie").isEmpty()) << seen.path.toStdString();
    // With cookies on again, "old=1" alone shows two things: the stored cookie outlived the fetch,
    // and "fresh=1" from the redirect was never stored.
    auto later = requestPath("/next");
    fetch(*later);
    EXPECT_EQ(server.requests().back().header("cookie"), "old=1");
}

TEST_F(WebFetch, CredentialsStayWithTheirOriginAndOutOfTheLog)
{
    // A second server on the same machine has a port of its own, and a different port is enough to
    // make it another origin.
    TestWebServer elsewhere;
    const QByteArray basic = "Basic YW5uYTpzM2NyZXQ="; // anna:s3cret
    // Answers 401 unless the exact header arrives, so a result of 0 for /private proves that the
    // credentials were sent.
    server.route("/private", [basic](const TestWebServer::Request &request) {
        return request.header("authorization") == basic
                   ? TestWebServer::text("secret page")
                   : TestWebServer::status(401, "Unauthorized");
    });
    server.route("/away", [&elsewhere](const TestWebServer::Request &) {
        return TestWebServer::redirect(302, elsewhere.url("/landing").toUtf8());
    });
    elsewhere.route("/landing",
                    [](const TestWebServer::Request &) { return TestWebServer::text("landing"); });
    for (const char *path : {"/private", "/away"}) {
        SCOPED_TRACE(path);
        auto record = requestPath(path);
        record->flags |= fileinfoextraclass::kSendCredentials;
        record->credentials = new QvAuthStore();
        record->credentials->userName.setString(u"anna");
        record->credentials->password.setString(u"s3cret");
        fetch(*record);
        EXPECT_EQ(record->result, 0);
        EXPECT_TRUE(progress.logHas("Command> Authorization: [hidden]"));
        EXPECT_FALSE(progress.logMentions("s3cret"));
        // The encoded form is searched without its final '=', so it would be found with or without
        // the padding. It matters as much as the plain password, since anyone can decode it.
        EXPECT_FALSE(progress.logMentions("YW5uYTpzM2NyZXQ"));
    }
    // Both rounds write to the same file, so this is the page of the last one, /away.
    EXPECT_EQ(received(), "landing");
    // The last request here is the one for /away, which never answers 401: the credentials went
    // out with the first request, without being asked for.
    EXPECT_EQ(server.requests().back().header("authorization"), basic);
    ASSERT_EQ(elsewhere.requests().size(), 1u);
    EXPECT_TRUE(elsewhere.requests()[0].header("authorization").isEmpty());
    // The status line and message boxes also pass through the main window, so its recorded calls
    // are searched for the password too.
    for (const std::string &call : mainWindow.calls)
        EXPECT_EQ(call.find("s3cret"), std::string::npos) << call;
}

TEST_F(WebFetch, PostSendsUtf8AndRedirectsChooseTheirMethod)
{
    server.route("/form", [](const TestWebServer::Request &) { return TestWebServer::text("ok"); });
    server.route("/submit", [](const TestWebServer::Request &) {
        return TestWebServer::redirect(303, "/form");
    });
    server.route("/keep", [](const TestWebServer::Request &) {
        return TestWebServer::redirect(307, "/form");
    });
    for (const char *path : {"/submit", "/keep"}) {
        auto record = requestPath(path);
        record->formData = new StrStoreW(u"name=Zo\u00eb&x=1");
        fetch(*record);
        EXPECT_EQ(record->result, 0);
    }
    const std::vector<TestWebServer::Request> seen = server.requests();
    // Two fetches with one redirect each: 0 and 1 are /submit and its /form, 2 and 3 are /keep and
    // its /form. The ë of the form data goes out as the two UTF-8 bytes C3 AB.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, "name=Zo\xc3\xab&x=1");
    EXPECT_EQ(seen[0].header("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[1].method, "GET"); // 303: see other
    EXPECT_TRUE(seen[1].body.isEmpty());
    EXPECT_EQ(seen[3].method, "POST"); // 307 keeps the method and the body
    EXPECT_EQ(seen[3].body, "name=Zo\xc3\xab&x=1");
}

TEST_F(WebFetch, CancelDuringTheBodyEndsTheFetch)
{
    server.route("/slow", [](const TestWebServer::Request &) {
        TestWebServer::Reply reply = TestWebServer::text(QByteArray(64 * 1024, 'x'));
        reply.mode = TestWebServer::BodyMode::Stalled;
        // The server promises 10 MB but stops after 64 KB, so the transfer cannot complete by
        // itself before the cancel comes.
        reply.declaredLength = 10 * 1024 * 1024;
        return reply;
    });
    auto record = requestPath("/slow");
    bool clicked = false;
    progress.onProgress = [&](int64_t receivedBytes) {
        // Progress may be reported many times, and the flag makes sure that one cancel is queued.
        // Waiting for the first bytes places it in the middle of the body.
        if (receivedBytes > 0 && !clicked) {
            clicked = true; // as the window's Cancel button does, from the event loop
            QTimer::singleShot(0, [&record] { record->Cancel(); });
        }
    };
    ASSERT_EQ(record->OpenFromWeb(), 0);
    // A second start while the first is running is turned away and must not disturb it: the checks
    // below still see the first fetch end by its cancel.
    EXPECT_EQ(record->OpenFromWeb(), -4); // busy
    ASSERT_TRUE(runEventsUntil([&record] { return record->state & fileinfoextraclass::kDone; }));
    EXPECT_TRUE(clicked);
    EXPECT_EQ(record->result, -1);
    EXPECT_NE(record->state & fileinfoextraclass::kCancelled, 0u);
    EXPECT_EQ(failure(), "Request cancelled.");
    EXPECT_TRUE(progress.logHas("ReasonPhrase = Request cancelled."));
    // The server had already answered 200, but a cancelled request must not log that status as its
    // outcome.
    EXPECT_FALSE(progress.logMentions("StatusCode"));
}

TEST_F(WebFetch, TransportFailuresSayWhy)
{
    server.route("/stall", [](const TestWebServer::Request &) {
        TestWebServer::Reply reply = TestWebServer::text("<p>start");
        reply.mode = TestWebServer::BodyMode::Stalled;
        // Declares 1000 bytes and sends 8, so the client keeps waiting for the rest until the idle
        // time runs out.
        reply.declaredLength = 1000;
        return reply;
    });
    TestTlsServer tls;
    struct Case
    {
        QString url;
        int idleSeconds;
        // Just the start of the text is compared, because the rest varies: the port number in one
        // case, the reason given for the certificate in another.
        std::string boxStart;
    };
    // Only the stall waits out its idle time; a slow (sanitized, busy) TLS handshake must not.
    const Case cases[] = {
        {server.url("/stall"), 1, "The server stopped sending: no data for 1 second."},
        {"http://127.0.0.1:" + QString::number(closedTestPort()) + "/", 10,
         "Failed to connect to 127.0.0.1 port"},
        {QString::fromStdString(tls.url()), 10,
         "The server's certificate could not be verified: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        HttpTransfer::setDefaultTimeouts(10000, c.idleSeconds);
        auto record = request(c.url);
        fetch(*record);
        EXPECT_EQ(record->result, -1);
        // Boxes are not cleared between cases; failure() reads the newest one. If a case showed
        // none, the previous case's text would remain, and it does not match because the three
        // beginnings differ.
        EXPECT_EQ(failure().substr(0, c.boxStart.size()), c.boxStart);
    }
}

TEST_F(WebFetch, BinaryContentIsRefused)
{
    server.route("/logo.png", [](const TestWebServer::Request &) {
        // The length has to be given: the data has zero bytes in it, and without a count the array
        // would end at the first, after 8 of the 16 bytes.
        return TestWebServer::text(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "image/png");
    });
    auto record = requestPath("/logo.png");
    fetch(*record);
    // The transfer itself succeeded, so the result is 0. The refusal shows in a state bit and in a
    // box with a title that does not say "Failed".
    EXPECT_EQ(record->result, 0);
    EXPECT_NE(record->state & fileinfoextraclass::kRefusedBinary, 0u);
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(failure(), "Sorry, can't open \"image/png\" documents in the editor.");
    EXPECT_EQ(presenter.dialogs.back().title, "Tessaline: Open From The Web");
    EXPECT_TRUE(presenter.dialogs.back().footer.contains("binary content"));
}

TEST_F(WebFetch, LargePageArrivesWhole)
{
    QByteArray page(20 * 1024 * 1024, '\0');
    // The repeating alphabet makes a lost, doubled or misplaced piece visible, which a page of one
    // repeated letter would hide as long as the size was right.
    for (qsizetype i = 0; i < page.size(); ++i)
        page[i] = static_cast<char>('a' + i % 26);
    server.route("/big", [&page](const TestWebServer::Request &) {
        return TestWebServer::text(page, "text/plain");
    });
    auto record = requestPath("/big");
    fetch(*record);
    EXPECT_EQ(record->result, 0);
    const std::string body = received();
    EXPECT_EQ(body.size(), static_cast<size_t>(page.size()));
    // Compared inside EXPECT_TRUE so that a difference does not print two texts of 20 MB. The size
    // check before it tells whether data is missing.
    EXPECT_TRUE(body == page.toStdString());
}

// A body past the limit set for web documents ends the fetch with a reason, and what came so
// far is removed; a 200 answer once filled the disk and was reported as a success.
TEST_F(WebFetch, ABodyPastTheLimitFailsAndLeavesNoFile)
{
    // The limit is a setting of the program object, so this test creates one; the other fetch
    // tests of this fixture do without.
    prgclass program;
    program.interfaceSettings->OpenFromWebMaxSizeMB = 1;
    const QByteArray page(3 * 1024 * 1024, 'x');
    server.route("/huge", [&page](const TestWebServer::Request &) {
        return TestWebServer::text(page, "text/plain");
    });
    server.route("/fits", [](const TestWebServer::Request &) {
        // Exactly 1 MB, the limit itself, which is still accepted: a body has to exceed it to
        // fail.
        return TestWebServer::text(QByteArray(1024 * 1024, 'y'), "text/plain");
    });
    auto record = requestPath("/huge");
    fetch(*record);
    EXPECT_EQ(record->result, -1);
    EXPECT_NE(record->state & fileinfoextraclass::kFailed, 0u);
    EXPECT_EQ(failure(), "The document is larger than 1 MB, the most a document fetched from the "
                         "web may have; nothing was kept.");
    EXPECT_FALSE(std::filesystem::exists(receivePath()));

    auto fits = requestPath("/fits");
    fetch(*fits);
    EXPECT_EQ(fits->result, 0);
    EXPECT_EQ(received().size(), 1024u * 1024u);
}

// A header line past libcurl's limit is named as such, not as "Out of memory".
TEST_F(WebFetch, AnOverlongHeaderLineIsNamed)
{
    server.route("/long", [](const TestWebServer::Request &) {
        // At 150 KB the header is well past the 100 KB that the message names, so the result does
        // not hang on the exact byte count.
        return TestWebServer::text("<p>x").addHeader("X-Long", QByteArray(150 * 1024, 'a'));
    });
    auto record = requestPath("/long");
    fetch(*record);
    EXPECT_EQ(record->result, -1);
    EXPECT_EQ(failure(), "The server sent a header line longer than 100 KB.");
}

// The interface keeps running while a waiting fetch downloads: the server sends each piece
// of the body only after a timer of this thread has fired again.
TEST_F(WebFetch, EventLoopTurnsWhileWaiting)
{
    constexpr int kChunks = 8;
    server.route("/paced", [](const TestWebServer::Request &) {
        TestWebServer::Reply reply = TestWebServer::text({});
        reply.mode = TestWebServer::BodyMode::Paced;
        for (int i = 0; i < kChunks; ++i)
            reply.chunks.append(QByteArray(1024, static_cast<char>('a' + i)));
        return reply;
    });
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        // Each tick releases one chunk, so all 8 need at least 8 ticks. If the waiting call
        // blocked this thread, the timer would not fire, no chunk would be sent and the fetch
        // would fail on its idle time.
        server.sendNextChunk();
    });
    ticker.start(5);
    auto record = requestPath("/paced");
    // Replaces kOpenWhenDone rather than adding to it: the call returns when the fetch is done,
    // and the document is not opened.
    record->state = fileinfoextraclass::kWaiting;
    EXPECT_EQ(record->OpenFromWeb(), 0);
    ticker.stop();
    EXPECT_NE(record->state & fileinfoextraclass::kDone, 0u);
    EXPECT_GE(ticks, kChunks);
    EXPECT_EQ(received().size(), static_cast<size_t>(kChunks * 1024));
    EXPECT_EQ(fileinfoextraclass::waitingFetches(), 0);
    // Gives a queued open, if there were one, the chance to run; without this turn the next check
    // would pass too easily.
    QCoreApplication::processEvents();
    EXPECT_FALSE(contains(mainWindow.calls, "OpenDownloadedDocument(ptr)"));
}

TEST_F(WebFetch, RefusalsBeforeAnythingIsSent)
{
    auto noFile = requestPath("/page");
    // The parent folder does not exist, so creating the file fails. That is tried before
    // connecting, which is why the server sees no request.
    noFile->receiveFile = StrStoreW(utf8ToUtf16(folder.file("no/such/folder/page.html")));
    noFile->state = fileinfoextraclass::kWaiting;
    EXPECT_EQ(noFile->OpenFromWeb(), -1);
    EXPECT_TRUE(
        contains(mainWindow.calls, "ShowMessageBox(Failed: Cannot create \"" +
                                       folder.file("no/such/folder/page.html") +
                                       "\": No such file or directory,Tessaline: Open From The Web "
                                       "Failed,null,Failed.,1)"));
    EXPECT_TRUE(server.requests().empty());

    // Takes away the window that SetUp provided. The file could be created this time, so the
    // missing window is what stops the fetch.
    results.progressWindow = nullptr;
    auto noWindow = requestPath("/page");
    EXPECT_EQ(noWindow->OpenFromWeb(), -5);
    EXPECT_TRUE(server.requests().empty());
}

// Regression: a line break in a setting from a list file became a header line of its own.
TEST_F(WebFetch, SettingsCannotAddHeaderLines)
{
    server.route("/page", [](const TestWebServer::Request &) { return TestWebServer::text("x"); });
    auto record = requestPath("/page");
    record->acceptLanguage.setString(u"en\r\nX-Evil: 1");
    fetch(*record);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(server.requests()[0].header("x-evil").isEmpty());
    // CR and LF each become a space, hence the two spaces after "en". The rest of the text stays
    // within the value of the one header.
    EXPECT_EQ(server.requests()[0].header("accept-language"), "en  X-Evil: 1");
}

// Uses no fixture, because WebFetch would bind the library that has to be absent here.
TEST(WebFetchWithoutLibrary, HttpsNeedsTheEncryptionLibraries)
{
    UnbindValidatorFunctions();
    resetHttpsAvailability();
    RecordingMainWindow mainWindow;
    RecordingResults results;
    fileinfoextraclass record;
    // The scheme is in capitals to show that it is recognised in any case. The refusal comes
    // before a progress window is asked for, so the host is never contacted.
    record.URL.setString(u"HTTPS://example.org/");
    EXPECT_EQ(record.OpenFromWeb(), -3);
    EXPECT_EQ(record.result, -3);
    ASSERT_EQ(mainWindow.calls.size(), 1u);
    EXPECT_EQ(mainWindow.calls[0],
              "ShowMessageBox(HTTPS is supported with the required encryption libraries but the "
              "libraries do not appear to be available.,Tessaline: Open From The Web Failed,ptr,"
              "Can't open HTTPS links.,1)");
    EXPECT_FALSE(contains(results.calls, "createFetchProgressWindow()"));
}

namespace {

// A web document that shows "old text", changed since it was opened, in a program whose
// private temporary folder is the test's own.
class WebReload : public WebFetch
{
protected:
    void SetUp() override
    {
        // The base has to run first for the progress window and the timeouts. An ASSERT that fails
        // in SetUp keeps the test body from running, so no test reloads into an unclaimed folder.
        WebFetch::SetUp();
        volatileclass &runtime = *program.runtime;
        runtime.tempFolder = StrStoreW(utf8ToUtf16(folder.path()));
        // Claiming creates the program's own folder below the temporary one and fills in
        // instanceFolder, so the reload file's path can be worked out after this and not before.
        ASSERT_TRUE(runtime.instanceFolderClaim.claim(runtime.tempFolder, runtime.instanceFolder));
        reloadFile = text(runtime.instanceFolder) + "/VyxReloadFromWeb.txt";
        // With a start position of 0, rfind looks at the beginning alone, so this asks whether the
        // path starts with the test's folder.
        ASSERT_EQ(reloadFile.rfind(folder.path() + "/instance-", 0), 0u) << reloadFile;
    }

    std::unique_ptr<fileinfoclass> webDocument(const char *path)
    {
        auto record = std::make_unique<fileinfoclass>(nullptr);
        // release() gives up the test's ownership, so from here on the document's record holds the
        // sole pointer to the request.
        record->request = requestPath(path).release();
        // Inserting the text also marks the document as modified, which both reload tests rely on:
        // one expects the mark to be cleared, the other expects it to stay. The check is an EXPECT
        // because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(record->editDocument->insertText(0, u"old text"));
        return record;
    }
    bool reloadFileLeft() const
    {
        return std::filesystem::exists(reloadFile);
    }

    prgclass program;
    std::string reloadFile; // in the program's own folder inside the test's
};

} // namespace

TEST_F(WebReload, FetchesAgainAndLoadsInTheResponsesCharset)
{
    server.route("/doc", [](const TestWebServer::Request &) {
        // The byte B1 is U+0105 in ISO-8859-2 and is not valid UTF-8 by itself, so the text comes
        // out right only if the charset of the response is used.
        return TestWebServer::text("<p>\xB1</p>", "text/html; charset=iso-8859-2");
    });
    auto record = webDocument("/doc");
    // Asks for UTF-8 beforehand, so that the response's charset has something to override. After
    // the reload both code pages are 28592, the number of ISO-8859-2.
    record->requestedCodePage = 65001;
    results.calls.clear();

    EXPECT_EQ(record->reload(), 2) << text(record->lastError);
    EXPECT_EQ(record->editDocument->lineText(0), u"<p>\u0105</p>");
    EXPECT_EQ(record->actualCodePage, 28592);
    EXPECT_EQ(record->requestedCodePage, 28592);
    EXPECT_FALSE(record->editDocument->isModified());
    EXPECT_TRUE(contains(results.calls, "clearResultViews(ptr)"));
    // Still a web document: the downloaded file was a stopover, not its new name.
    EXPECT_EQ(record->isFile, 0);
    EXPECT_TRUE(record->path.isEmpty());
    EXPECT_EQ(text(record->request->receiveFile), reloadFile);
    EXPECT_FALSE(reloadFileLeft());
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(fileinfoextraclass::waitingFetches(), 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(contains(mainWindow.calls, "OpenDownloadedDocument(ptr)"));
    EXPECT_TRUE(presenter.dialogs.empty());
}

// Regression: the error page of a failed fetch was loaded as the document, and the reload
// reported success.
TEST_F(WebReload, FailedFetchKeepsTheDocument)
{
    server.route("/gone", [](const TestWebServer::Request &) {
        return TestWebServer::status(404, "Not Found", "<h1>Not Found</h1>");
    });
    server.route("/logo.png", [](const TestWebServer::Request &) {
        return TestWebServer::text(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "image/png");
    });
    // The two cases fail in different ways: the 404 is a failed fetch, while the image arrives
    // whole and is refused as binary. reload() has to treat both as a failure and return -2.
    for (const char *path : {"/gone", "/logo.png"}) {
        SCOPED_TRACE(path);
        // Boxes and calls are cleared for each case, so that the single box and the absent
        // clearResultViews call below refer to this reload alone.
        presenter.dialogs.clear();
        results.calls.clear();
        auto record = webDocument(path);
        EXPECT_EQ(record->reload(), -2);
        EXPECT_EQ(record->editDocument->lineText(0), u"old text");
        EXPECT_TRUE(record->editDocument->isModified());
        EXPECT_FALSE(record->lastError.isEmpty());
        EXPECT_FALSE(contains(results.calls, "clearResultViews(ptr)")); // the results stay
        EXPECT_FALSE(reloadFileLeft());
        EXPECT_EQ(presenter.dialogs.size(), 1u); // the fetch's own failure box
    }
}
