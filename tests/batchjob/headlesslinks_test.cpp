#include "batchjob/headlessbatch.h"
#include "headlessrun.h"
#include "heldlinks.h"
#include "support/tempfolder.h"
#include "webserver/testwebserver.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <filesystem>
#include <regex>
#include <string>

namespace {

std::string readAll(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

std::string dumpDom(const std::string &path)
{
    const QString browser = QStandardPaths::findExecutable(QStringLiteral("chromium-headless-shell"));
    if (browser.isEmpty())
        return {};
    QProcess process;
    process.start(browser, {"--no-sandbox", "--disable-gpu", "--headless", "--dump-dom",
                            QStringLiteral("file://") + QString::fromStdString(path)});
    if (!process.waitForFinished(kDeadlineMs))
        process.kill();
    return process.readAllStandardOutput().toStdString();
}

} // namespace

TEST(HeadlessLinks, ALinkCheckRunCountsWhatTheServerAnsweredAndItsReportCarriesNoServerMarkup)
{
    TestWebServer server;
    server.route("/ok", [](const TestWebServer::Request &) { return TestWebServer::text("<p>ok</p>"); });
    server.route("/moved", [](const TestWebServer::Request &) { return TestWebServer::redirect(301, "/ok"); });
    server.route("/found", [](const TestWebServer::Request &) { return TestWebServer::redirect(302, "/ok"); });
    server.route("/error", [](const TestWebServer::Request &) { return TestWebServer::status(500, "Server <b>Error</b>"); });
    server.route("/typed", [](const TestWebServer::Request &) {
        return TestWebServer::text("<p>x</p>", "text/html\"><script>x</script>");
    });
    TempFolder folder;
    const auto link = [&](const char *path) { return server.url(QString::fromLatin1(path)).toStdString(); };
    const std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>a</title></head><body>\n"
        "<p><a href=\"b.html\">b</a> <a href=\"" + link("/ok") + "\">ok</a> <a href=\"" + link("/moved") +
        "\">moved</a> <a href=\"" + link("/found") + "\">found</a> <a href=\"" + link("/missing") +
        "\">missing</a> <a href=\"" + link("/missing") + "\">again</a> <a href=\"" + link("/error") +
        "\">error</a> <a href=\"" + link("/typed") + "\">typed</a> <a href=\"javascript:alert(1)\">js</a></p>\n"
        "</body></html>\n";
    folder.write("site/a.html", page);
    folder.write("site/b.html",
                 "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>b</title></head>"
                 "<body><p><a href=\"a.html\">a</a> <a href=\"gone.html\">gone</a> <a href=\"" + link("/missing") +
                     "\">missing</a></p></body></html>\n");
    const std::string report = folder.file("out/links.html");
    std::filesystem::create_directories(folder.file("out"));
    const Finished finished = runBatch({"-b7", QString::fromStdString(folder.file("site")), "--report",
                                        QString::fromStdString(report), "--no-settings", "--summary-json",
                                        QString::fromStdString(folder.file("summary.json"))},
                                       folder.file("settings"));
    ASSERT_EQ(finished.code, kBatchExitProblems) << finished.output;
    EXPECT_NE(finished.output.find("Waiting for the link checker to finish (this could take awhile)..."),
              std::string::npos)
        << finished.output;
    EXPECT_NE(finished.output.find("Finished link checking in "), std::string::npos);
    // The server saw each distinct address once although pages repeat them.
    int missing = 0;
    for (const TestWebServer::Request &request : server.requests())
        missing += request.path == "/missing";
    EXPECT_EQ(missing, 1);

    const std::string summary = readAll(folder.file("summary.json"));
    const std::string links = readAll(folder.file("out/links1.html"));
    const std::string master = readAll(folder.file("out/links_MLR.html"));
    ASSERT_FALSE(links.empty()) << finished.output;
    ASSERT_FALSE(master.empty()) << finished.output;
    // Bad: /missing (twice on a, once on b), /error, gone.html.
    EXPECT_NE(summary.find("\"badLinks\": 5"), std::string::npos) << summary << finished.output;
    EXPECT_NE(summary.find("\"documentsWithBadLinks\": 2"), std::string::npos) << summary;
    EXPECT_NE(master.find("Bad Links (5)"), std::string::npos) << master;
    EXPECT_NE(master.find("/missing</a><span class=\"mlr_linkedfrom\"> (linked from "), std::string::npos);
    EXPECT_NE(master.find("a.html</a>) (2)</span>"), std::string::npos) << "the two occurrences on a";
    for (const std::string *text : {&links, &master}) {
        EXPECT_EQ(text->find("<script"), std::string::npos);
        EXPECT_EQ(text->find("<b>"), std::string::npos);
        EXPECT_EQ(text->find("href=\"javascript:"), std::string::npos);
    }
    for (const char *name : {"out/links1.html", "out/links_MLR.html"}) {
        const std::string dom = dumpDom(folder.file(name));
        if (dom.empty()) {
            ADD_FAILURE() << "chromium-headless-shell is not installed (scripts/packages.txt)";
            break;
        }
        EXPECT_EQ(dom.find("<script"), std::string::npos) << name;
        EXPECT_EQ(dom.find("<b>"), std::string::npos) << name;
        EXPECT_EQ(dom.find("href=\"javascript:"), std::string::npos) << name;
    }
}

TEST(HeadlessLinks, TermWhileLinksAreCheckedEndsTheRunAndWritesTheReportOfWhatWasChecked)
{
    TempFolder folder;
    HeldLinkSite site(folder);
    std::filesystem::create_directories(folder.file("out"));
    QProcess process;
    process.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/tessaline"));
    process.setArguments({"-b7", QString::fromStdString(folder.file("site")), "--report",
                          QString::fromStdString(folder.file("out/links.html")), "--no-settings",
                          "--summary-json", QString::fromStdString(folder.file("summary.json"))});
    process.setProcessEnvironment(headlessEnvironment(folder.file("settings")));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    ASSERT_TRUE(process.waitForStarted(kDeadlineMs));
    std::string output;
    const QDeadlineTimer deadline(kDeadlineMs);
    const std::string waiting = "Waiting for the link checker to finish (this could take awhile)...";
    while (output.find(waiting) == std::string::npos && !deadline.hasExpired() &&
           process.state() == QProcess::Running) {
        process.waitForReadyRead(1000);
        output += process.readAll().toStdString();
    }
    ASSERT_NE(output.find(waiting), std::string::npos) << output;
    ASSERT_TRUE(site.waitUntilHeld(std::chrono::milliseconds(kDeadlineMs)));
    process.terminate(); // SIGTERM
    // The held answers would keep the checker busy for the library's 30 s time-out.
    ASSERT_TRUE(process.waitForFinished(15000)) << output;
    output += process.readAll().toStdString();
    EXPECT_EQ(process.exitCode(), kBatchExitTerminate) << output;
    EXPECT_EQ(output.find("Finished link checking in "), std::string::npos) << output;
    EXPECT_NE(output.find("Report file(s) successfully written."), std::string::npos) << output;
    EXPECT_NE(output.find("Processing aborted."), std::string::npos);
    // What was checked is counted and reported: the missing file and the 404.
    const std::string summary = readAll(folder.file("summary.json"));
    EXPECT_NE(summary.find("\"badLinks\": 2"), std::string::npos) << summary << output;
    const std::string master = readAll(folder.file("out/links_MLR.html"));
    const std::string links = readAll(folder.file("out/links1.html"));
    EXPECT_NE(master.find("Bad Links (2)"), std::string::npos) << master;
    EXPECT_NE(links.find(site.url("/missing")), std::string::npos) << links;
    EXPECT_NE(links.find("gone.html"), std::string::npos);
}
