#include "batchrunfixture.h"

#include "batchjob/batchdownloads.h"
#include "model/fileinfoextraclass.h"
#include "model/httptransfer.h"
#include "webserver/testwebserver.h"

#include <QByteArray>

#include <curl/curl.h>
#include <zlib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>

namespace {

// Downloads of web-address targets in a run of this process, against servers of the test.
class DownloadRun : public BatchRun
{
protected:
    void useFunctions(const std::string &text)
    {
        m_folder.write("functions.tvs", text);
        m_program.batchWizard->userFunctionsFiles.setString(
            utf8ToUtf16(m_folder.file("functions.tvs")).c_str());
    }
    Target *addAddress(Job::TargetList &list, const QString &address)
    {
        Target *target = nullptr;
        Job::addTarget(nullptr, &list, address.toStdU16String().c_str(),
                       Job::kAddUrl | Job::kAddNoListView | Job::kAddNoDuplicateCheck, nullptr,
                       &target);
        return target;
    }
    // A run whose job the test may set up first; the run's targets are looked at after it.
    BatchRunSummary runDownloads(Job::TargetList &list, LogLines &log,
                                 std::function<void(Job &)> setUp = {},
                                 std::function<void(Job &)> inspect = {})
    {
        HeadlessHost host([&log](const std::u16string &line) { log.add(line); });
        BatchRunControl control(host);
        std::shared_ptr<Job> kept;
        control.onJobCreated = [&](const std::shared_ptr<Job> &job) {
            kept = job;
            if (setUp)
                setUp(*job);
        };
        BatchRunControl::Request request;
        request.windowTargets = &list;
        request.workers = 2;
        EXPECT_TRUE(control.start(std::move(request)));
        EXPECT_TRUE(control.waitForEnd(kDeadline));
        control.join();
        host.finishLog();
        if (inspect && kept)
            inspect(*kept);
        kept.reset();
        return control.lastSummary();
    }
    static Target *findTarget(Job &job, const std::string &ending)
    {
        for (uint32_t i = 0; i < job.targets->getCount(); ++i)
            if (Target *target = job.targets->getAt(i))
                if (utf16ToUtf8(std::u16string(target->text.view())).ends_with(ending))
                    return target;
        return nullptr;
    }
};

std::string dump(const LogLines &log)
{
    std::string text;
    for (const std::string &line : log.lines())
        text += line + "\n";
    return text;
}

// Counts the lines of the run before the repeat of its important lines at the end.
size_t countInRun(const LogLines &log, const std::string &text)
{
    size_t count = 0;
    for (const std::string &line : log.lines()) {
        if (line.starts_with("The following is a repeat of"))
            break;
        count += line.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
}

TestWebServer::Reply page(const QByteArray &body)
{
    return TestWebServer::text("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                               "<title>t</title></head><body>" +
                               body + "</body></html>\n");
}

TEST(DownloadCredentials, APrefixCoversItsOwnOriginAndFolderOnly)
{
    const StrStoreW prefix(u"http://Example.org:8080/docs/");
    const struct
    {
        const char16_t *url;
        bool matches;
    } cases[] = {
        {u"http://example.org:8080/docs/a.html", true},
        {u"http://EXAMPLE.ORG:8080/docs/deep/b.html", true},
        {u"http://example.org:8080/DOCS/deep/b.html", false}, // a path compares with case
        {u"http://example.org:8080/docs/..%2Fother/a.html", false},
        {u"http://example.org:8080/other/a.html", false},
        {u"http://example.org/docs/a.html", false},       // another port
        {u"https://example.org:8080/docs/a.html", false}, // another scheme
        {u"http://example.org.evil:8080/docs/a.html", false},
        {u"http://evil.test:8080/docs/?http://example.org:8080/docs/", false},
        {u"ftp://example.org:8080/docs/a.html", false},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(authPrefixMatches(prefix, StrStoreW(entry.url)), entry.matches)
            << utf16ToUtf8(entry.url);
    // No prefix belongs to no site: it never hands credentials out.
    EXPECT_FALSE(authPrefixMatches(StrStoreW(), StrStoreW(u"http://example.org/a.html")));
    // Default ports are the same origin whether written or not.
    EXPECT_TRUE(authPrefixMatches(StrStoreW(u"https://example.org/"),
                                  StrStoreW(u"https://example.org:443/a.html")));

    EXPECT_EQ(utf16ToUtf8(std::u16string(
                  authPrefixFor(StrStoreW(u"http://h.test/a/b/page.html?x=1#f"), false).view())),
              "http://h.test/a/b/");
    EXPECT_EQ(utf16ToUtf8(std::u16string(
                  authPrefixFor(StrStoreW(u"http://h.test/a/b/page.html"), true).view())),
              "http://h.test/");
    EXPECT_TRUE(authPrefixFor(StrStoreW(u"/local/page.html"), false).isEmpty());
    // The prefix of an address with credentials written into it says where, never who.
    EXPECT_EQ(utf16ToUtf8(std::u16string(
                  authPrefixFor(StrStoreW(u"http://ann:pw@h.test:81/a/page.html"), false).view())),
              "http://h.test:81/a/");

    EXPECT_EQ(downloadErrorCode(CURLE_RECV_ERROR), 10053);
    EXPECT_EQ(downloadErrorCode(CURLE_OPERATION_TIMEDOUT), 10060);
    EXPECT_EQ(downloadErrorCode(CURLE_TOO_MANY_REDIRECTS), CURLE_TOO_MANY_REDIRECTS);
}

TEST(DownloadCredentials, CredentialsWrittenIntoAnAddressAreReadDecoded)
{
    const struct
    {
        const char16_t *address;
        bool found;
        const char16_t *user;
        const char16_t *password;
    } cases[] = {
        {u"http://ann:pa55%20w%40rd@h.test/a/page.html", true, u"ann", u"pa55 w@rd"},
        {u"HTTPS://ann@h.test/", true, u"ann", u""},
        {u"http://h.test/a/page.html", false, u"", u""},
        {u"ftp://ann:pw@h.test/", false, u"", u""},
        {u"/srv/ann:pw@page.html", false, u"", u""},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(utf16ToUtf8(entry.address));
        StrStoreW user;
        StrStoreW password;
        EXPECT_EQ(addressCredentials(StrStoreW(entry.address), user, password), entry.found);
        EXPECT_EQ(std::u16string(user.view()), entry.user);
        EXPECT_EQ(std::u16string(password.view()), entry.password);
    }
}

// A site of two servers: links followed to depth 2, a cookie set on the first page and one set
// by a redirect, a folder behind Basic credentials, a redirect to the other server, and a
// stylesheet served as text/plain.
TEST_F(DownloadRun, ASiteIsDownloadedFollowedAndValidatedWithCookiesAndCredentialsKeptToTheirOrigin)
{
    TestWebServer site;
    TestWebServer other;
    const QByteArray basic = "Basic " + QByteArray("user:s3cret-pw").toBase64();
    site.route("/site/index.html", [](const TestWebServer::Request &) {
        return page("<a href=\"page2.html\">2</a> <a href=\"style.css\">css</a> "
                    "<a href=\"private/secret.html\">s</a> <a href=\"away.html\">a</a> "
                    "<a href=\"hop.html\">h</a> <a href=\"moved.html\">m</a>")
            .addHeader("Set-Cookie", "visit=1; Path=/");
    });
    site.route("/site/page2.html",
               [](const TestWebServer::Request &) { return page("<a href=\"page3.html\">3</a>"); });
    site.route("/site/page3.html",
               [](const TestWebServer::Request &) { return page("<a href=\"page4.html\">4</a>"); });
    site.route("/site/page4.html", [](const TestWebServer::Request &) { return page("<p>4</p>"); });
    site.route("/site/style.css", [](const TestWebServer::Request &) {
        return TestWebServer::text("p { color: red; }\n", "text/plain");
    });
    site.route("/site/private/secret.html", [basic](const TestWebServer::Request &request) {
        if (request.header("authorization") != basic)
            return TestWebServer::status(401, "Unauthorized")
                .addHeader("WWW-Authenticate", "Basic realm=\"site\"");
        return page("<p>secret</p>");
    });
    site.route("/site/away.html", [&other](const TestWebServer::Request &) {
        return TestWebServer::redirect(302, other.url(QStringLiteral("/landing.html")).toUtf8());
    });
    site.route("/site/hop.html", [](const TestWebServer::Request &) {
        return TestWebServer::redirect(302, "/site/after.html")
            .addHeader("Set-Cookie", "hop=2; Path=/");
    });
    site.route("/site/after.html",
               [](const TestWebServer::Request &) { return page("<p>after</p>"); });
    site.route("/site/moved.html", [](const TestWebServer::Request &) {
        return TestWebServer::redirect(301, "/site/page2.html");
    });
    other.route("/landing.html",
                [](const TestWebServer::Request &) { return page("<p>landed</p>"); });

    Job::TargetList list;
    Target *index = addAddress(list, site.url(QStringLiteral("/site/index.html")));
    ASSERT_NE(index, nullptr);
    index->flags |= Target::kFollowLinks;
    index->depth = 2;
    index->setString(u"user", Target::kStringUserName);
    index->setString(u"s3cret-pw", Target::kStringPassword);
    index->setValue(&list, 1, Target::kValueCredentials);
    // Listed, the stylesheet is validated as CSS by its extension; found as a link, the media
    // type check would refuse text/plain.
    addAddress(list, site.url(QStringLiteral("/site/style.css")));
    LogLines log;
    bool cssTyped = false;
    const BatchRunSummary summary = runDownloads(list, log, {}, [&](Job &job) {
        const Target *css = findTarget(job, "/site/style.css");
        cssTyped = css != nullptr && (css->typeFlags.load() & Target::kTypeCss);
    });

    // index, page2, page3, the stylesheet, the secret page, the landing page after the redirect
    // and the page after the cookie's redirect; page4 lies beyond the depth, moved.html is a 301.
    EXPECT_EQ(summary.validated, 7);
    EXPECT_TRUE(cssTyped);
    std::set<std::string> paths;
    for (const TestWebServer::Request &request : site.requests()) {
        paths.insert(request.path.toStdString());
        if (request.path == "/site/page2.html") {
            EXPECT_NE(request.header("cookie").indexOf("visit=1"), -1);
        }
        if (request.path == "/site/after.html") {
            EXPECT_NE(request.header("cookie").indexOf("hop=2"), -1);
        }
        if (request.path == "/site/private/secret.html") {
            EXPECT_EQ(request.header("authorization"), basic);
        }
    }
    EXPECT_EQ(paths.count("/site/page4.html"), 0u);
    EXPECT_EQ(paths.count("/site/page3.html"), 1u);
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_TRUE(other.requests()[0].header("authorization").isEmpty());

    const std::string indexUrl = site.url(QStringLiteral("/site/index.html")).toStdString();
    EXPECT_EQ(countInRun(log, "Requested: \"" + indexUrl + "\"."), 1u);
    EXPECT_EQ(countInRun(log, "Initiating HTTP downloads for URL targets..."),
              countInRun(log, "Initiated a total of"));
    EXPECT_EQ(countInRun(log, "was redirected to \"" +
                                  other.url(QStringLiteral("/landing.html")).toStdString() + "\"."),
              1u);
    EXPECT_EQ(countInRun(log, "An error occurred for the request \"" +
                                  site.url(QStringLiteral("/site/moved.html")).toStdString() +
                                  "\"."),
              1u);
    EXPECT_EQ(countInRun(log, "tried 1 time)"), 1u);
    for (const std::string &line : log.lines())
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

// The time-out of the hostile answers' run. Every request of it must beat the time-out but
// the stalled and silent ones, and the capped body must come in past its cap first: under
// ThreadSanitizer on a busy machine that took over a second, so there the run waits longer.
#if defined(__SANITIZE_THREAD__)
constexpr double kHostileTimeoutSeconds = 3.0;
#else
constexpr double kHostileTimeoutSeconds = 0.3;
#endif

// Hostile answers each end with a clear line while the good target is validated.
TEST_F(DownloadRun, HostileServersEachGetAClearLineAndTheRunEnds)
{
    TestWebServer server;
    server.route("/good.html", [](const TestWebServer::Request &) { return page("<p>fine</p>"); });
    server.route("/trickle.html", [](const TestWebServer::Request &) {
        TestWebServer::Reply reply = page("x");
        reply.body = "<";
        reply.mode = TestWebServer::BodyMode::Stalled;
        reply.declaredLength = 1000;
        return reply;
    });
    server.route("/loop.html", [](const TestWebServer::Request &) {
        return TestWebServer::redirect(302, "/loop.html");
    });
    server.route("/huge.html", [](const TestWebServer::Request &) {
        TestWebServer::Reply reply = page("");
        reply.body = QByteArray(1536 * 1024, 'a');
        reply.mode = TestWebServer::BodyMode::Stalled;
        reply.declaredLength = 2LL * 1024 * 1024 * 1024;
        return reply;
    });
    int errors = 0;
    std::mutex errorLock;
    server.route("/error.html", [&](const TestWebServer::Request &) {
        std::lock_guard lock(errorLock);
        ++errors;
        return TestWebServer::status(500, "Internal Server Error");
    });
    server.route("/cookie.html", [](const TestWebServer::Request &) {
        return page("<p>c</p>").addHeader("Set-Cookie", "big=" + QByteArray(1024 * 1024, 'c'));
    });
    // Accepts connections (the kernel does) and never answers.
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent, 8), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr *>(&address), &length), 0);
    const QString silentUrl =
        QStringLiteral("http://127.0.0.1:%1/silent.html").arg(ntohs(address.sin_port));

    Job::TargetList list;
    for (const char *path :
         {"/good.html", "/trickle.html", "/loop.html", "/huge.html", "/error.html", "/cookie.html"})
        addAddress(list, server.url(QString::fromLatin1(path)));
    addAddress(list, silentUrl);
    LogLines log;
    const auto started = std::chrono::steady_clock::now();
    const BatchRunSummary summary = runDownloads(list, log, [](Job &job) {
        job.downloadTimeoutSeconds = kHostileTimeoutSeconds;
        job.retryWaitUnit = std::chrono::milliseconds(20);
        job.maxDownloadBytes = 1024 * 1024;
    });
    ::close(silent);

    EXPECT_EQ(summary.validated, 1);
    // Three tries of the stalled requests and the waits between them, with room to spare.
    EXPECT_LT(std::chrono::steady_clock::now() - started,
              std::chrono::duration<double>(kHostileTimeoutSeconds * 50));
    const auto url = [&](const char *path) {
        return server.url(QString::fromLatin1(path)).toStdString();
    };
    // Stalled and silent requests are timed out by the sweep and tried three times.
    for (const std::string &address : {url("/trickle.html"), silentUrl.toStdString()}) {
        EXPECT_EQ(countInRun(log, "for the request \"" + address + "\". Failed Count: 3"), 1u)
            << address;
        EXPECT_GE(countInRun(log, "s) for the request \"" + address + "\"."), 3u) << address;
    }
    EXPECT_NE(log.indexOf("Reason: Connection aborted due to timeout."), -1);
    EXPECT_EQ(countInRun(log, "Reason: Too many redirects: more than 10."), 1u);
    EXPECT_EQ(countInRun(log, "for the request \"" + url("/error.html") +
                                  "\". Failed Count: 3, Error: 0, Status: 500"),
              1u);
    EXPECT_EQ(countInRun(log, "Will retry up to 3 times."), 2u + 2u + 2u);
    EXPECT_EQ(errors, 3);
    EXPECT_EQ(countInRun(log, "The server sent a header line longer than"), 1u);
    const int huge = log.indexOf("for the request \"" + url("/huge.html") + "\".");
    ASSERT_NE(huge, -1);
    EXPECT_NE(log.lines()[static_cast<size_t>(huge)].find("larger than"), std::string::npos)
        << log.lines()[static_cast<size_t>(huge)];
    EXPECT_EQ(countInRun(log, "This target will not be processed"), 6u) << dump(log);
    EXPECT_NE(log.indexOf("Processing complete."), -1);
}

// The details of a request: a listed address with a space, two redirects in a row, the cookie
// hooks.
TEST_F(DownloadRun, RequestsEncodeSpacesReportRedirectChainsAndLetTheCookieHooksDecide)
{
    TestWebServer server;
    server.route("/with%20space.html",
                 [](const TestWebServer::Request &) { return page("<p>s</p>"); });
    server.route("/first.html", [](const TestWebServer::Request &) {
        return TestWebServer::redirect(302, "/second.html")
            .addHeader("Set-Cookie", "drop=1; Path=/");
    });
    server.route("/second.html", [](const TestWebServer::Request &) {
        return TestWebServer::redirect(302, "/third.html");
    });
    server.route("/third.html", [](const TestWebServer::Request &) {
        return page("<p>3</p>").addHeader("Set-Cookie", "keep=1; Path=/");
    });
    server.route("/later.html",
                 [](const TestWebServer::Request &) { return page("<p>later</p>"); });
    useFunctions("function onCookieReceived() {\n"
                 "  if (beginsWithNoCase($ocr_data, \"drop\")) { $ocr_accept = 0; }\n"
                 "}\n"
                 "function onCookieSending() {\n"
                 "  $ocs_data = $ocs_data + \"; extra=7\";\n"
                 "}\n");
    Job::TargetList list;
    addAddress(list, server.url(QStringLiteral("/with space.html")));
    addAddress(list, server.url(QStringLiteral("/first.html")));
    LogLines log;
    const BatchRunSummary summary =
        runDownloads(list, log, [](Job &job) { job.maxHttpRequests = 1; });
    EXPECT_EQ(summary.validated, 2);
    EXPECT_EQ(countInRun(log, "Requested: \"" +
                                  server.url(QStringLiteral("/with%20space.html")).toStdString()),
              1u);
    const std::string first = server.url(QStringLiteral("/first.html")).toStdString();
    const std::string second = server.url(QStringLiteral("/second.html")).toStdString();
    const std::string third = server.url(QStringLiteral("/third.html")).toStdString();
    EXPECT_EQ(
        countInRun(log, "The request for \"" + first + "\" was redirected to \"" + second + "\"."),
        1u);
    EXPECT_EQ(countInRun(log, "The request for \"" + second +
                                  "\" (a previous redirect) was redirected to \"" + third + "\"."),
              1u);
    for (const TestWebServer::Request &request : server.requests())
        EXPECT_EQ(request.header("cookie").indexOf("drop=1"), -1) << request.path.toStdString();

    // A second run sends the kept cookie through the hook, which adds to it.
    Job::TargetList again;
    addAddress(again, server.url(QStringLiteral("/later.html")));
    LogLines second_log;
    runDownloads(again, second_log);
    QByteArray sent;
    for (const TestWebServer::Request &request : server.requests())
        if (request.path == "/later.html")
            sent = request.header("cookie");
    EXPECT_NE(sent.indexOf("keep=1"), -1) << sent.toStdString();
    EXPECT_NE(sent.indexOf("extra=7"), -1) << sent.toStdString();
}

TEST_F(DownloadRun, AHookThatRefusesSendingLeavesTheCookieOut)
{
    TestWebServer server;
    server.route("/set.html", [](const TestWebServer::Request &) {
        return page("<p>s</p>").addHeader("Set-Cookie", "refused=1; Path=/");
    });
    server.route("/next.html", [](const TestWebServer::Request &) { return page("<p>n</p>"); });
    Job::TargetList list;
    addAddress(list, server.url(QStringLiteral("/set.html")));
    LogLines log;
    runDownloads(list, log);
    useFunctions("function onCookieSending() { $ocs_accept = 0; }\n");
    Job::TargetList next;
    addAddress(next, server.url(QStringLiteral("/next.html")));
    runDownloads(next, log);
    for (const TestWebServer::Request &request : server.requests())
        if (request.path == "/next.html") {
            EXPECT_TRUE(request.header("cookie").isEmpty())
                << request.header("cookie").toStdString();
        }
}

} // namespace

// An address that still holds a blank when it is requested goes out with %20 and a note.
TEST_F(DownloadRun, ABlankInTheRequestAddressIsSentAsPercentTwentyWithANote)
{
    LogLines log;
    HeadlessHost host([&log](const std::u16string &line) { log.add(line); });
    Job job(&host);
    Target target(&job);
    target.flags |= Target::kUrl;
    target.text.setString(u"http://127.0.0.1:9/a b.html");
    target.webRequest = new fileinfoextraclass();
    target.webRequest->URL = target.text;
    target.webRequest->requestUrl = target.text;
    target.webRequest->receivedData = new QByteArray();
    bool skipped = true;
    uint32_t lineFlags = Job::kLinePlain;
    StrStoreW extra;
    HttpTransfer *client = job.setupHttpRequest(target, &skipped, &lineFlags, extra);
    ASSERT_NE(client, nullptr);
    EXPECT_FALSE(skipped);
    EXPECT_EQ(std::u16string(client->settings().url.view()), u"http://127.0.0.1:9/a%20b.html");
    EXPECT_TRUE(lineFlags & Job::kLineImportant);
    EXPECT_EQ(
        std::u16string(extra.view()),
        u" IMPORTANT: Encoded one or more space characters as %20 (URLs cannot contain spaces).");
    job.releaseHttpSlots();
}

namespace {

QByteArray gzipped(const QByteArray &bytes)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        return {};
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(bytes.size()))),
                   '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}

} // namespace

// A server that sent gzip unasked had its compressed bytes checked (bogus warnings), and a
// Content-Length past any number was taken silently.
TEST_F(DownloadRun, ACompressedAnswerIsDecodedAndAnAbsurdLengthMeetsTheSizeLimit)
{
    TestWebServer server;
    server.route("/gzip.html", [](const TestWebServer::Request &) {
        TestWebServer::Reply reply = page("<p>fine</p>");
        reply.body = gzipped(reply.body);
        return reply.addHeader("Content-Encoding", "gzip");
    });
    for (const char *path : {"/absurd.html", "/large.html"})
        server.route(path, [path](const TestWebServer::Request &) {
            TestWebServer::Reply reply = page("<p>fine</p>");
            reply.lengthText =
                std::string_view(path) == "/absurd.html" ? "99999999999999999999999" : "5000000000";
            return reply;
        });
    Job::TargetList list;
    for (const char *path : {"/gzip.html", "/absurd.html", "/large.html"})
        addAddress(list, server.url(QString::fromLatin1(path)));
    LogLines log;
    const BatchRunSummary summary =
        runDownloads(list, log, [](Job &job) { job.maxDownloadBytes = 1024 * 1024; });
    EXPECT_EQ(summary.validated, 1) << dump(log);
    EXPECT_EQ(summary.clean, 1) << dump(log);
    for (const char *path : {"/absurd.html", "/large.html"}) {
        const int line = log.indexOf("for the request \"" +
                                     server.url(QString::fromLatin1(path)).toStdString() + "\".");
        ASSERT_NE(line, -1) << path << "\n" << dump(log);
        EXPECT_NE(log.lines()[static_cast<size_t>(line)].find("The document is larger than 1 MB"),
                  std::string::npos)
            << log.lines()[static_cast<size_t>(line)];
    }
}
