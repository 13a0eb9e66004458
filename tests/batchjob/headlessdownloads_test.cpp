#include "headlessrun.h"
#include "support/tempfolder.h"
#include "webserver/testwebserver.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>

#include <filesystem>
#include <string>

namespace {

TestWebServer::Reply page(const QByteArray &title, const QByteArray &body)
{
    return TestWebServer::text(
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + title +
        "</title></head><body>" + body + "</body></html>\n");
}

std::string readAll(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

} // namespace

// The real program checks a web site of two test servers from a target list: the address
// target follows links to depth 2 and has credentials for its folder.
TEST(HeadlessDownloads, AWebSiteIsCheckedFromItsAddressWithCookiesAndCredentialsKeptToTheirSite)
{
    TempFolder folder;
    TestWebServer site;
    TestWebServer other;
    const QByteArray basic = "Basic " + QByteArray("ann:pa55word").toBase64();
    site.route("/w/index.html", [](const TestWebServer::Request &) {
        return page("index",
                    "<a href=\"two.html\">two</a> <a href=\"look.css\">css</a> "
                    "<a href=\"members/only.html\">members</a> <a href=\"out.html\">out</a>")
            .addHeader("Set-Cookie", "seen=yes; Path=/");
    });
    site.route("/w/two.html", [](const TestWebServer::Request &) {
        return page("two", "<p><b>unclosed</p> <a href=\"three.html\">three</a>");
    });
    site.route("/w/three.html", [](const TestWebServer::Request &) {
        return page("three", "<a href=\"four.html\">four</a>");
    });
    site.route("/w/four.html",
               [](const TestWebServer::Request &) { return page("four", "<p>4</p>"); });
    site.route("/w/look.css", [](const TestWebServer::Request &) {
        return TestWebServer::text("p { colour: red; }\n", "text/plain");
    });
    site.route("/w/members/only.html", [basic](const TestWebServer::Request &request) {
        if (request.header("authorization") != basic)
            return TestWebServer::status(401, "Unauthorized")
                .addHeader("WWW-Authenticate", "Basic realm=\"members\"");
        return page("members", "<p>welcome</p>");
    });
    site.route("/w/out.html", [&other](const TestWebServer::Request &) {
        return TestWebServer::redirect(302, other.url(QStringLiteral("/there.html")).toUtf8());
    });
    other.route("/there.html",
                [](const TestWebServer::Request &) { return page("there", "<p>there</p>"); });

    const std::string index = site.url(QStringLiteral("/w/index.html")).toStdString();
    const std::string css = site.url(QStringLiteral("/w/look.css")).toStdString();
    folder.write("site.lst", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<vyxbatchwizardtargetlist version=\"8\">\n"
                             " <target flags=\"1069547668\" target=\"" +
                                 index +
                                 "\" fldepthlimit=\"2\">\n"
                                 "  <fiec flags=\"1\" url=\"" +
                                 index +
                                 "\" username=\"ann\" password=\"pa55word\"/>\n"
                                 " </target>\n"
                                 " <target flags=\"1069547540\" target=\"" +
                                 css +
                                 "\"/>\n"
                                 "</vyxbatchwizardtargetlist>\n");
    std::filesystem::create_directories(folder.file("out"));
    const Finished finished =
        runBatch({"-b", QString::fromStdString(folder.file("site.lst")), "--no-settings",
                  "--report", QString::fromStdString(folder.file("out/site.html")), "--single-page",
                  "--timeout", "10", "--max-http", "4"},
                 folder.file("settings"));
    const std::string &log = finished.output;
    EXPECT_EQ(finished.code, 1) << log; // two.html has errors
    EXPECT_NE(log.find("Initiating HTTP downloads for URL targets..."), std::string::npos) << log;
    EXPECT_NE(log.find("Requested: \"" + index + "\"."), std::string::npos) << log;
    EXPECT_NE(log.find("was redirected to \"" +
                       other.url(QStringLiteral("/there.html")).toStdString() + "\"."),
              std::string::npos)
        << log;
    // index, two, three, the stylesheet, the members' page and the page behind the redirect.
    EXPECT_NE(log.find("6 targets validated"), std::string::npos) << log;
    EXPECT_EQ(log.find("pa55word"), std::string::npos);

    bool cookieSent = false;
    bool fourAsked = false;
    for (const TestWebServer::Request &request : site.requests()) {
        cookieSent = cookieSent || (request.path == "/w/two.html" &&
                                    request.header("cookie").contains("seen=yes"));
        fourAsked = fourAsked || request.path == "/w/four.html";
        if (request.path == "/w/members/only.html") {
            EXPECT_EQ(request.header("authorization"), basic);
        }
    }
    EXPECT_TRUE(cookieSent);
    EXPECT_FALSE(fourAsked) << "beyond the depth";
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_TRUE(other.requests()[0].header("authorization").isEmpty())
        << "credentials stay with their site";

    const std::string report = readAll(folder.file("out/site.html"));
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.find("pa55word"), std::string::npos);
    EXPECT_NE(report.find(site.url(QStringLiteral("/w/members/only.html")).toStdString()),
              std::string::npos);

    const QString browser =
        QStandardPaths::findExecutable(QStringLiteral("chromium-headless-shell"));
    if (browser.isEmpty()) {
        ADD_FAILURE() << "chromium-headless-shell is not installed (scripts/packages.txt)";
        return;
    }
    QProcess chromium;
    chromium.setProcessChannelMode(QProcess::SeparateChannels);
    chromium.start(browser, {"--no-sandbox", "--disable-gpu", "--headless", "--dump-dom",
                             QStringLiteral("file://") +
                                 QString::fromStdString(folder.file("out/site.html"))});
    ASSERT_TRUE(chromium.waitForFinished(kDeadlineMs));
    const std::string dom = chromium.readAllStandardOutput().toStdString();
    EXPECT_NE(dom.find("<h3 class=\"target\">"), std::string::npos) << dom.substr(0, 2000);
    EXPECT_NE(dom.find(site.url(QStringLiteral("/w/two.html")).toStdString()), std::string::npos);
}

// SIGTERM while a request hangs (a server that never answers, one that stops half-way through
// the body, a redirect to the silent one), with a download time-out far longer than the test
// waits: the run ends as Stop ends it, without trying the request again, with its log and
// report, and exit code 143.
TEST(HeadlessDownloads, TermWhileARequestHangsEndsTheRunWithoutWaitingForIt)
{
    QTcpServer silent; // the kernel takes the connections; nothing ever answers them
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const QString silentUrl =
        QStringLiteral("http://127.0.0.1:%1/never.html").arg(silent.serverPort());
    TestWebServer server;
    server.route("/stalled.html", [](const TestWebServer::Request &) {
        TestWebServer::Reply reply = page("stalled", "<p>");
        reply.mode = TestWebServer::BodyMode::Stalled;
        reply.declaredLength = 100000;
        return reply;
    });
    server.route("/moved.html", [silentUrl](const TestWebServer::Request &) {
        return TestWebServer::redirect(302, silentUrl.toUtf8());
    });
    for (const QString &address : {silentUrl, server.url(QStringLiteral("/stalled.html")),
                                   server.url(QStringLiteral("/moved.html"))}) {
        SCOPED_TRACE(address.toStdString());
        TempFolder folder;
        std::filesystem::create_directories(folder.file("out"));
        QProcess process;
        process.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/tessaline"));
        process.setArguments({"-b", address, "--no-settings", "--timeout", "600", "--report",
                              QString::fromStdString(folder.file("out/r.html"))});
        process.setProcessEnvironment(headlessEnvironment(folder.file("settings")));
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start();
        ASSERT_TRUE(process.waitForStarted(kDeadlineMs));
        const std::string requested = "Requested: \"" + address.toStdString() + "\".";
        std::string output;
        const QDeadlineTimer deadline(kDeadlineMs);
        while (output.find(requested) == std::string::npos && !deadline.hasExpired() &&
               process.state() == QProcess::Running) {
            process.waitForReadyRead(1000);
            output += process.readAll().toStdString();
        }
        ASSERT_NE(output.find(requested), std::string::npos) << output;
        process.terminate(); // SIGTERM
        const bool finished = process.waitForFinished(kDeadlineMs);
        if (!finished)
            process.kill();
        ASSERT_TRUE(finished) << "the run waited for the request";
        output += process.readAll().toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 143) << output;
        EXPECT_NE(output.find("Aborting 1 HTTP request already in progress..."), std::string::npos)
            << output;
        EXPECT_NE(output.find("\" was aborted because processing was stopped. This target was "
                              "not checked."),
                  std::string::npos)
            << output;
        EXPECT_EQ(output.find("Will retry"), std::string::npos) << output;
        EXPECT_EQ(output.find("Completed request"), std::string::npos) << output;
        EXPECT_NE(output.find("Processing aborted."), std::string::npos) << output;
        EXPECT_TRUE(std::filesystem::exists(folder.file("out/r.html"))) << output;
    }
}
