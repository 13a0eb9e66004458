#include "support/tempfolder.h"
#include "testservers.h"
#include "vyxlibrary.h"

#include <filesystem>
#include "testpaths.h"

namespace {

constexpr int32_t kLinkCheck = 7;

// Commands the library posts to the editor, and a wait for the end of a check.
struct PostedCommands
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::u16string> commands;
};

PostedCommands g_posted;

void postCommand(const char16_t *command)
{
    {
        std::lock_guard<std::mutex> lock(g_posted.mutex);
        g_posted.commands.emplace_back(command ? command : u"");
    }
    g_posted.changed.notify_all();
}

struct Outcome
{
    int32_t status = 0;
    std::u16string text;
    std::u16string comment;
    std::u16string mediaType;
    int32_t bytes = 0;
};

Outcome outcomeOf(const std::string &url)
{
    VyxLibrary &lib = vyxLib();
    std::u16string key = u16(url);
    Outcome outcome;
    lib.VyxGetInteger5W(vyx::kLinkStatus, key.c_str(), &outcome.status);
    lib.VyxGetInteger5W(vyx::kLinkSize, key.c_str(), &outcome.bytes);
    outcome.text = lib.VyxGetString5W(vyx::kLinkStatusText, key.c_str());
    outcome.comment = lib.VyxGetString5W(vyx::kLinkComment, key.c_str());
    outcome.mediaType = lib.VyxGetString5W(vyx::kLinkMediaType, key.c_str());
    return outcome;
}

// The library's link checker as the editor drives it, with a configuration of its own.
class LinkCheckerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VyxLibrary &lib = vyxLib();
        lib.VyxSetPointer(vyx::kPointerPostCommand, reinterpret_cast<intptr_t>(&postCommand));
        lib.VyxSetInteger3(vyx::kGlobalLinksQueued, 0); // a cache of its own
        lib.VyxSetFlag2(vyx::kGlobalFlags, 0xFFFFFFFFu, 0);
        m_config = lib.VyxGetNewHandle(vyx::kHandleConfiguration);
        lib.VyxSetInteger(m_config, vyx::kCfgProxyMode, 0); // never a proxy from outside
        std::lock_guard<std::mutex> lock(g_posted.mutex);
        g_posted.commands.clear();
    }
    void TearDown() override
    {
        vyxLib().VyxSetPointer(vyx::kPointerPostCommand, 0);
        vyxLib().VyxFreeHandle(m_config, 0);
    }

    int32_t queue(const std::string &url)
    {
        std::u16string text = u16(url);
        int32_t index = vyxLib().VyxSetString3W(vyx::kGlobalQueueLink, text.c_str());
        vyxLib().VyxSetString7W(vyx::kQueueUserAgent, index, u"TestAgent");
        vyxLib().VyxSetString7W(vyx::kQueueAcceptLanguage, index, u"");
        vyxLib().VyxSetString7W(vyx::kQueueUser, index, u"");
        vyxLib().VyxSetFlag6(vyx::kQueueFlags, index, 2048, 0);
        return index;
    }

    // Starts the check as the editor does, naming its window so that progress is posted.
    void start()
    {
        VyxLibrary &lib = vyxLib();
        int32_t job = lib.VyxGetNewHandle(vyx::kHandleJob);
        lib.VyxSetInteger(job, vyx::kJobCode, kLinkCheck);
        lib.VyxSetStringW(job, vyx::kJobLine, u"12345");
        lib.VyxSetStringW(job, vyx::kJobLine, u"32769");
        {
            std::lock_guard<std::mutex> lock(g_posted.mutex);
            g_posted.commands.clear();
        }
        ASSERT_GE(lib.VyxRunJob(0, m_config, job, 0), 0);
        EXPECT_LT(lib.VyxHandle(job, 0), 0); // the library took the job and freed it
    }

    // Waits for the library's "done" post (at most a minute, so a broken test ends).
    bool waitDone()
    {
        std::unique_lock<std::mutex> lock(g_posted.mutex);
        return g_posted.changed.wait_for(lock, std::chrono::minutes(1), [] {
            return !g_posted.commands.empty() &&
                   g_posted.commands.back() == u"-LinkCheckMessage 101";
        });
    }

    int32_t m_config = -1;
};

TEST_F(LinkCheckerTest, WebLinksGetTheirStatusAndEachPageIsFetchedOnce)
{
    const std::string page = "<html><body><h1 id=\"present\">x</h1></body></html>";
    TestHttpServer server([&](const std::string &method, const std::string &path) {
        TestHttpServer::Response response;
        if (path == "/ok" || path == "/page") {
            response.headers = "Content-Type: text/html; charset=utf-8\r\n";
            response.body = page;
        } else if (path == "/missing") {
            response.status = 404;
        } else if (path == "/moved") {
            response.status = 301;
            response.headers = "Location: /ok\r\n";
        } else if (path == "/found" || path == "/a" || path == "/b") {
            response.status = 302;
            response.headers = path == "/a" ? "Location: /b\r\n" : "Location: /ok\r\n";
        } else if (path == "/loop") {
            response.status = 302;
            response.headers = "Location: /loop\r\n";
        } else if (path == "/nohead") {
            response.status = method == "HEAD" ? 405 : 200;
        }
        return response;
    });
    TestTlsServer tls;
    const std::string refused = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
    struct Case
    {
        std::string url;
        int32_t status;
        std::u16string text;
    };
    const Case cases[] = {
        {server.url("/ok"), 2, u"200 OK"},
        {server.url("/missing"), 3, u"404 Not Found"},
        {server.url("/moved"), 4, u"301 Moved Permanently"},
        {server.url("/found"), 2, u"200 OK"},
        {server.url("/a"), 2, u"200 OK"},
        {server.url("/loop"), 3, u"Too many redirects"},
        {server.url("/page#present"), 2, u"200 OK"},
        {server.url("/page#missing"), 3, u"Anchor not found"},
        {server.url("/page"), 2, u"200 OK"},
        {server.url("/nohead"), 2, u"200 OK"},
        {refused, 3, u"Connection failed"},
        {tls.url(), 3, u"TLS error"},
        {"mailto:someone@example.com", 2, u"OK"},
        {"mailto:nobody", 3, u"Bad e-mail address"},
        // Percent escapes are decoded before the address is judged.
        {"mailto:docs%40python.org", 2, u"OK"},
        {"mailto:docs%40python%40org", 3, u"Bad e-mail address"},
        {"mailto:one@example.com,%20two@example.org?subject=x", 2, u"OK"},
        {"mailto:one@example.com,two", 3, u"Bad e-mail address"},
        // The to=, cc= and bcc= fields name addresses as the path does; one is needed.
        {"mailto:?to=a@b.org", 2, u"OK"},
        {"mailto:?subject=x&To=a%40b.org&cc=c@d.org,%20e@f.org", 2, u"OK"},
        {"mailto:a@b.org?bcc=nobody", 3, u"Bad e-mail address"},
        // Header fields without an address open a message the reader addresses; a link
        // with neither names nothing.
        {"mailto:?subject=a@b.org", 2, u"OK"},
        {"mailto:?", 3, u"Bad e-mail address"},
        {"mailto:", 3, u"Bad e-mail address"},
        // An @ or a comma inside a quoted local part is part of the name.
        {"mailto:%22a@b,c%22@example.org,d@example.org", 2, u"OK"},
        {"mailto:%22a@b%22@c@example.org", 3, u"Bad e-mail address"},
        {"mailto:%22open@example.org", 3, u"Bad e-mail address"},
    };
    for (const Case &c : cases)
        queue(c.url);
    EXPECT_EQ(queue(cases[0].url), 0); // queued once, however often linked
    start();
    ASSERT_TRUE(waitDone());
    VyxLibrary &lib = vyxLib();
    EXPECT_EQ(lib.VyxGetInteger3EZ(vyx::kGlobalLinkThreads), 0);
    EXPECT_EQ(lib.VyxGetInteger3EZ(vyx::kGlobalLinksQueued),
              static_cast<int32_t>(std::size(cases)));
    EXPECT_EQ(lib.VyxGetInteger3EZ(vyx::kGlobalLinksChecked),
              static_cast<int32_t>(std::size(cases)));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        Outcome outcome = outcomeOf(c.url);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.text, c.text) << u8(outcome.comment.c_str());
    }
    Outcome ok = outcomeOf(server.url("/ok"));
    EXPECT_EQ(ok.mediaType, u"text/html; charset=utf-8");
    EXPECT_EQ(ok.bytes, static_cast<int32_t>(page.size()));
    EXPECT_NE(outcomeOf(server.url("/moved")).comment.find(u16(server.url("/ok"))),
              std::u16string::npos);
    // Three links into one page: one GET for its anchors, no HEAD.
    EXPECT_EQ(server.requests("GET", "/page"), 1);
    EXPECT_EQ(server.requests("HEAD", "/page"), 0);
    EXPECT_EQ(server.requests("GET", "/nohead"), 1);
    EXPECT_EQ(outcomeOf("http://never.queued/").status, 1);
    EXPECT_EQ(outcomeOf("http://never.queued/").text, u"");
}

// A redirect's target may carry a password, written into the link or into the Location
// header: the comment names the address with it hidden ("Redirected to
// http://alice:S3cret%21@..." once reached the Links tab and the CSV export).
TEST_F(LinkCheckerTest, ARedirectCommentNeverShowsAPassword)
{
    std::string base;
    TestHttpServer server([&](const std::string &, const std::string &path) {
        TestHttpServer::Response response;
        if (path == "/ok") {
            response.headers = "Content-Type: text/html\r\n";
            response.body = "<html></html>";
        } else if (path == "/found") {
            response.status = 302;
            response.headers = "Location: /ok\r\n";
        } else if (path == "/to-secret") {
            response.status = 302;
            response.headers = "Location: http://bob:Hidden%40Pw@" + base + "/ok\r\n";
        } else if (path == "/moved") {
            response.status = 301;
            response.headers = "Location: http://bob:Hidden%40Pw@" + base + "/ok\r\n";
        }
        return response;
    });
    base = server.url("/").substr(7);
    base.pop_back();
    const std::string withPassword = "http://alice:S3cret%21@" + base;
    const std::string links[] = {withPassword + "/found", server.url("/to-secret"),
                                 server.url("/moved")};
    for (const std::string &link : links)
        queue(link);
    start();
    ASSERT_TRUE(waitDone());
    for (const std::string &link : links) {
        SCOPED_TRACE(link);
        const Outcome outcome = outcomeOf(link);
        const std::string comment = u8(outcome.comment.c_str());
        EXPECT_NE(comment.find(base + "/ok"), std::string::npos) << comment;
        EXPECT_EQ(comment.find("S3cret"), std::string::npos) << comment;
        EXPECT_EQ(comment.find("Hidden"), std::string::npos) << comment;
    }
    EXPECT_NE(u8(outcomeOf(links[0]).comment.c_str()).find("alice:***@"), std::string::npos)
        << "the user name stays: it tells which account the link uses";
}

// A header line past libcurl's limit is named as such, not as "Out of memory".
TEST_F(LinkCheckerTest, AnOverlongHeaderLineIsNamed)
{
    TestHttpServer server([&](const std::string &, const std::string &) {
        TestHttpServer::Response response;
        response.headers = "X-Long: " + std::string(150 * 1024, 'a') + "\r\n";
        return response;
    });
    queue(server.url("/long"));
    start();
    ASSERT_TRUE(waitDone());
    const Outcome outcome = outcomeOf(server.url("/long"));
    EXPECT_EQ(outcome.status, 3);
    EXPECT_EQ(outcome.comment, u"The server sent a header line longer than 100 KB.");
}

// Regression: links parked while their server was busy were only let go one per finished
// transfer, so one that needed no transfer left the rest parked for ever.
TEST_F(LinkCheckerTest, OneConnectionPerServerStillChecksEveryLink)
{
    TestHttpServer server([](const std::string &, const std::string &) {
        TestHttpServer::Response response;
        response.headers = "Content-Type: text/html\r\n";
        response.body = "<p id=\"here\">";
        return response;
    });
    vyxLib().VyxSetInteger(m_config, vyx::kCfgLinkHostConnections, 1);
    const std::string urls[] = {server.url("/a"), server.url("/x"),      server.url("/x#top"),
                                server.url("/y"), server.url("/x#here"), server.url("/z")};
    for (const std::string &url : urls)
        queue(url);
    start();
    ASSERT_TRUE(waitDone());
    for (const std::string &url : urls)
        EXPECT_EQ(outcomeOf(url).status, 2) << url;
    // One GET for /x: a queued link wants one of its anchors.
    EXPECT_EQ(server.requests("GET", "/x"), 1);
    EXPECT_EQ(server.requests("HEAD", "/x"), 0);
}

// A server that cannot be reached costs one failed lookup or connection per check, not one
// per link: its other links get the same verdict at once, each still reported.
TEST_F(LinkCheckerTest, AnUnreachableServerIsTriedOncePerCheck)
{
    vyxLib().VyxSetInteger(m_config, vyx::kCfgLinkHostConnections, 1);
    struct Server
    {
        std::string base;
        const char16_t *text;
        const char16_t *repeatNote;
    };
    const Server servers[] = {
        {"http://no-such-host.invalid", u"Host not found", u"not looked up again"},
        {"http://127.0.0.1:" + std::to_string(closedPort()), u"Connection failed",
         u"not tried again"},
    };
    constexpr int kLinks = 12;
    for (const Server &server : servers)
        for (int i = 0; i < kLinks; ++i)
            queue(server.base + "/page" + std::to_string(i));
    start();
    ASSERT_TRUE(waitDone());
    for (const Server &server : servers) {
        SCOPED_TRACE(server.base);
        int tried = 0;
        for (int i = 0; i < kLinks; ++i) {
            Outcome outcome = outcomeOf(server.base + "/page" + std::to_string(i));
            EXPECT_EQ(outcome.status, 3);
            EXPECT_EQ(outcome.text, server.text);
            if (outcome.comment.find(server.repeatNote) == std::u16string::npos)
                ++tried;
        }
        EXPECT_EQ(tried, 1);
    }
    EXPECT_EQ(vyxLib().VyxGetInteger3EZ(vyx::kGlobalLinksChecked), 2 * kLinks);
}

TEST_F(LinkCheckerTest, FileLinksAreCheckedOnDisk)
{
    TempFolder folder;
    folder.write("page.html", "<p id=\"here\">");
    const std::string page = "file://" + folder.file("page.html");
    std::vector<std::string> urls = {page, page + "#here", page + "#nowhere"};
    for (int i = 0; i < 300; ++i) // more than one turn of the checker's thread
        urls.push_back("file://" + folder.file("gone" + std::to_string(i) + ".html"));
    for (const std::string &url : urls)
        queue(url);
    start();
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(outcomeOf(urls[0]).status, 2);
    EXPECT_EQ(outcomeOf(urls[1]).status, 2);
    EXPECT_EQ(outcomeOf(urls[2]).text, u"Anchor not found");
    EXPECT_EQ(outcomeOf(urls.back()).text, u"File not found");
    EXPECT_EQ(vyxLib().VyxGetInteger3EZ(vyx::kGlobalLinksChecked), 303);
}

TEST_F(LinkCheckerTest, AnAnswerPastTheTimeOutIsBad)
{
    TestHttpServer server([](const std::string &, const std::string &) {
        TestHttpServer::Response response;
        response.hang = true;
        return response;
    });
    vyxLib().VyxSetInteger(m_config, vyx::kCfgLinkTimeout, 1);
    queue(server.url("/slow"));
    start();
    ASSERT_TRUE(waitDone());
    Outcome outcome = outcomeOf(server.url("/slow"));
    EXPECT_EQ(outcome.status, 3);
    EXPECT_EQ(outcome.text, u"Timed out");
    EXPECT_EQ(outcome.comment, u"No complete answer within 1 second.");
}

TEST_F(LinkCheckerTest, StopEndsTheCheckAndTheNextStartGoesOn)
{
    std::atomic<bool> answer{false};
    TestHttpServer server([&](const std::string &, const std::string &) {
        TestHttpServer::Response response;
        response.hang = !answer.load();
        return response;
    });
    VyxLibrary &lib = vyxLib();
    for (int i = 0; i < 3; ++i)
        queue(server.url("/hang" + std::to_string(i)));
    start();
    ASSERT_TRUE(server.waitForHanging(3));
    EXPECT_GT(lib.VyxGetInteger3EZ(vyx::kGlobalLinkThreads), 0);
    lib.VyxSetFlag2(vyx::kGlobalFlags, vyx::kStopLinkCheckBit, 1);
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(lib.VyxGetInteger3EZ(vyx::kGlobalLinkThreads), 0);
    EXPECT_TRUE(server.waitForHangsClosed());
    EXPECT_EQ(outcomeOf(server.url("/hang0")).status, 1);
    EXPECT_EQ(lib.VyxGetInteger3EZ(vyx::kGlobalLinksChecked), 0);

    answer = true;
    start(); // clears the stop and checks what was left
    ASSERT_TRUE(waitDone());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(outcomeOf(server.url("/hang" + std::to_string(i))).status, 2);
}

TEST_F(LinkCheckerTest, OfflineModeResetAndRecheckOfBadLinks)
{
    std::atomic<int> answers{0};
    TestHttpServer server([&](const std::string &method, const std::string &) {
        TestHttpServer::Response response;
        if (method == "GET")
            response.status = answers++ == 0 ? 500 : 200;
        else
            response.status = 500;
        return response;
    });
    VyxLibrary &lib = vyxLib();
    const std::string url = server.url("/flaky");
    queue(url);
    lib.VyxSetFlag(m_config, vyx::kCfgFlagsOffline, vyx::kOfflineBit, 1);
    start();
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(outcomeOf(url).status, 1);
    EXPECT_EQ(outcomeOf(url).text, u"Not checked (offline mode)");
    EXPECT_EQ(server.requests("GET", "/flaky") + server.requests("HEAD", "/flaky"), 0);

    lib.VyxSetFlag(m_config, vyx::kCfgFlagsOffline, vyx::kOfflineBit, 0);
    start();
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(outcomeOf(url).status, 3); // HEAD 500, then GET 500
    start();
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(server.requests("GET", "/flaky"), 1); // a bad link is final ...
    lib.VyxSetFlag(m_config, vyx::kCfgFlagsRecheckBadLinks, 0x20, 1);
    start();
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(outcomeOf(url).status, 2); // ... unless bad links are checked again

    EXPECT_EQ(lib.VyxSetInteger3(vyx::kGlobalLinksQueued, 0), 0);
    EXPECT_EQ(lib.VyxGetFlag2(vyx::kGlobalFlags, vyx::kLinkCacheResetBit), 1);
    EXPECT_EQ(lib.VyxGetInteger3EZ(vyx::kGlobalLinksQueued), 0);
    EXPECT_EQ(outcomeOf(url).status, 1);
}

// The library copied under another name loads as a second instance that can be unloaded.
TEST(LinkCheckerUnload, ForcedStopThenUnloadJoinsTheThread)
{
    TestHttpServer server([](const std::string &, const std::string &) {
        TestHttpServer::Response response;
        response.hang = true;
        return response;
    });
    TempFolder folder;
    std::string copy = folder.file("libvyxcopy.so");
    std::filesystem::copy_file(VYX_LIBRARY_PATH, copy);
    void *module = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto bind = [&](const char *name) { return dlsym(module, name); };
    auto getNewHandle = reinterpret_cast<VyxGetNewHandleFn>(bind("VyxGetNewHandle"));
    auto setInteger = reinterpret_cast<VyxSetIntegerFn>(bind("VyxSetInteger"));
    auto setString3 = reinterpret_cast<VyxSetString3WFn>(bind("VyxSetString3W"));
    auto runJob = reinterpret_cast<VyxRunJobFn>(bind("VyxRunJob"));
    auto setFlag2 = reinterpret_cast<VyxSetFlag2Fn>(bind("VyxSetFlag2"));
    auto getInteger3 = reinterpret_cast<VyxGetInteger3EZFn>(bind("VyxGetInteger3EZ"));

    int32_t config = getNewHandle(vyx::kHandleConfiguration);
    setInteger(config, vyx::kCfgProxyMode, 0);
    std::u16string url = u16(server.url("/hang"));
    ASSERT_GE(setString3(vyx::kGlobalQueueLink, url.c_str()), 0);
    int32_t job = getNewHandle(vyx::kHandleJob);
    setInteger(job, vyx::kJobCode, kLinkCheck);
    ASSERT_GE(runJob(0, config, job, 0), 0);
    ASSERT_TRUE(server.waitForHanging(1));
    EXPECT_EQ(getInteger3(vyx::kGlobalLinkThreads), 1);
    setFlag2(vyx::kGlobalFlags, vyx::kForceShutdownBit, 1);
    EXPECT_EQ(dlclose(module), 0); // waits for the thread: no code runs once unmapped
    EXPECT_TRUE(server.waitForHangsClosed());
}

} // namespace
