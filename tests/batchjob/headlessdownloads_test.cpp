#include "headlessrun.h"
#include "support/tempfolder.h"
#include "webserver/testwebserver.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <filesystem>
#include <string>

namespace {

TestWebServer::Reply page(const QByteArray &title, const QByteArray &body)
{
    return TestWebServer::text("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" +
                               title + "</title></head><body>" + body + "</body></html>\n");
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
        return page("index", "<a href=\"two.html\">two</a> <a href=\"look.css\">css</a> "
                             "<a href=\"members/only.html\">members</a> <a href=\"out.html\">out</a>")
            .addHeader("Set-Cookie", "seen=yes; Path=/");
    });
    site.route("/w/two.html", [](const TestWebServer::Request &) {
        return page("two", "<p><b>unclosed</p> <a href=\"three.html\">three</a>");
    });
    site.route("/w/three.html", [](const TestWebServer::Request &) {
        return page("three", "<a href=\"four.html\">four</a>");
    });
    site.route("/w/four.html", [](const TestWebServer::Request &) { return page("four", "<p>4</p>"); });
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
    other.route("/there.html", [](const TestWebServer::Request &) { return page("there", "<p>there</p>"); });

    const std::string index = site.url(QStringLiteral("/w/index.html")).toStdString();
    const std::string css = site.url(QStringLiteral("/w/look.css")).toStdString();
    folder.write("site.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<vyxbatchwizardtargetlist version=\"8\">\n"
                 " <target flags=\"1069547668\" target=\"" + index + "\" fldepthlimit=\"2\">\n"
                 "  <fiec flags=\"1\" url=\"" + index + "\" username=\"ann\" password=\"pa55word\"/>\n"
                 " </target>\n"
                 " <target flags=\"1069547540\" target=\"" + css + "\"/>\n"
                 "</vyxbatchwizardtargetlist>\n");
    std::filesystem::create_directories(folder.file("out"));
    const Finished finished =
        runBatch({"-b", QString::fromStdString(folder.file("site.xml")), "--no-settings", "--report",
                  QString::fromStdString(folder.file("out/site.html")), "--single-page", "--timeout",
                  "10", "--max-http", "4"},
                 folder.file("settings"));
    const std::string &log = finished.output;
    EXPECT_EQ(finished.code, 1) << log; // two.html has errors
    EXPECT_NE(log.find("Initiating HTTP downloads for URL targets..."), std::string::npos) << log;
    EXPECT_NE(log.find("Requested: \"" + index + "\"."), std::string::npos) << log;
    EXPECT_NE(log.find("was redirected to \"" + other.url(QStringLiteral("/there.html")).toStdString() + "\"."),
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
    EXPECT_TRUE(other.requests()[0].header("authorization").isEmpty()) << "credentials stay with their site";

    const std::string report = readAll(folder.file("out/site.html"));
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.find("pa55word"), std::string::npos);
    EXPECT_NE(report.find(site.url(QStringLiteral("/w/members/only.html")).toStdString()), std::string::npos);

    const QString browser = QStandardPaths::findExecutable(QStringLiteral("chromium-headless-shell"));
    if (browser.isEmpty()) {
        ADD_FAILURE() << "chromium-headless-shell is not installed (scripts/packages.txt)";
        return;
    }
    QProcess chromium;
    chromium.setProcessChannelMode(QProcess::SeparateChannels);
    chromium.start(browser, {"--no-sandbox", "--disable-gpu", "--headless", "--dump-dom",
                             QStringLiteral("file://") + QString::fromStdString(folder.file("out/site.html"))});
    ASSERT_TRUE(chromium.waitForFinished(kDeadlineMs));
    const std::string dom = chromium.readAllStandardOutput().toStdString();
    EXPECT_NE(dom.find("<h3 class=\"target\">"), std::string::npos) << dom.substr(0, 2000);
    EXPECT_NE(dom.find(site.url(QStringLiteral("/w/two.html")).toStdString()), std::string::npos);
}
