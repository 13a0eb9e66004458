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
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

std::string readAll(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

std::string page(const std::string &title, const std::string &body,
                 const std::string &head = std::string())
{
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + title +
           "</title>" + head + "</head><body>\n<p>" + body + "</p>\n</body></html>\n";
}

std::string withoutTags(const std::string &html)
{
    return std::regex_replace(html, std::regex("<[^>]*>"), "");
}

std::string lastComponent(const std::string &address)
{
    return address.substr(address.rfind('/') + 1);
}

// The links between the pages of a report folder that lead nowhere: to a missing page, or to
// an anchor its page does not hold.
std::vector<std::string> deadReportLinks(const std::string &folder)
{
    std::vector<std::string> dead;
    const std::regex href(R"(href="([^"#:]*)(#([^"]*))?")");
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(".html"))
            continue;
        const std::string text = readAll(entry.path().string());
        for (std::sregex_iterator it(text.begin(), text.end(), href), end; it != end; ++it) {
            const std::string file = (*it)[1].str().empty() ? name : (*it)[1].str();
            const std::string target = readAll(folder + "/" + file);
            const std::string anchor = (*it)[3].str();
            if (target.empty() ||
                (!anchor.empty() && target.find("id=\"" + anchor + "\"") == std::string::npos))
                dead.push_back(name + " -> " + (*it)[0].str());
        }
    }
    return dead;
}

// The lines of a Master Link Report: status, link and linking page (last components), count.
using MasterLine = std::tuple<std::string, std::string, std::string, int>;

std::multiset<MasterLine> masterLines(const std::string &report)
{
    const std::regex line(
        R"(<li><span class="mlr_status">([^<]*)</span>, (.*?)<span class="mlr_linkedfrom"> \(linked from (.*?)\)(?: \((\d+)\))?</span></li>)");
    std::multiset<MasterLine> lines;
    for (std::sregex_iterator it(report.begin(), report.end(), line), end; it != end; ++it)
        lines.emplace((*it)[1].str(), lastComponent(withoutTags((*it)[2].str())),
                      lastComponent(withoutTags((*it)[3].str())),
                      (*it)[4].matched ? std::stoi((*it)[4].str()) : 1);
    return lines;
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

// A missing file linked from two pages and a missing anchor linked from a third: each bad
// link is listed once per page, under the page that holds it (the missing file was named as
// its own linking page, so its pages made one line), the heading counts what the lines count,
// and only the page without bad links is counted clean, in the summary page as in the JSON.
TEST(HeadlessLinks, EachBadLocalLinkIsListedUnderThePageThatHoldsItAndNoSuchPageIsClean)
{
    TempFolder folder;
    folder.write("site/a.html",
                 page("A", "<a href=\"missing.html\">m</a> <a href=\"missing.html\">again</a>"));
    folder.write("site/b.html",
                 page("B", "<a href=\"missing.html\">m</a> <a href=\"a.html\">a</a>"));
    folder.write("site/c.html", page("C", "<a href=\"a.html#nowhere\">n</a>"));
    folder.write("site/d.html", page("D", "<a href=\"a.html\">a</a>"));
    const std::string functions =
        folder.write("check.tvs", "function onFunctionsLoad() { $_JOB.linkcheck = 1; }\n");
    const struct
    {
        const char *name;
        QStringList arguments;
        const char *cleanAnchor; // the list the Grand Totals' clean row leads to
    } runs[] = {
        {"link check", {"-b7"}, "docswithnobadlinks"},
        {"validation with link checking",
         {"-b", "--functions", QString::fromStdString(functions)},
         "docswithnoerrorsorwarnings"},
    };
    for (const auto &run : runs) {
        SCOPED_TRACE(run.name);
        const std::string out =
            folder.file(std::string("out-") + run.arguments.front().toStdString());
        std::filesystem::create_directories(out);
        const Finished finished = runBatch(
            run.arguments + QStringList{QString::fromStdString(folder.file("site")), "--report",
                                        QString::fromStdString(out + "/r.html"), "--no-settings",
                                        "--summary-json", QString::fromStdString(out + "/r.json")},
            folder.file("settings"));
        ASSERT_EQ(finished.code, kBatchExitProblems) << finished.output;
        const std::string master = readAll(out + "/r_MLR.html");
        const std::multiset<MasterLine> expected = {
            {"File not found", "missing.html", "a.html", 2},
            {"File not found", "missing.html", "b.html", 1},
            {"Anchor not found", "a.html#nowhere", "c.html", 1},
        };
        EXPECT_EQ(masterLines(master), expected) << master;
        EXPECT_NE(master.find("Bad Links (4)"), std::string::npos) << master;

        const std::string json = readAll(out + "/r.json");
        EXPECT_NE(json.find("\"clean\": 1,"), std::string::npos) << json;
        EXPECT_NE(json.find("\"badLinks\": 4,"), std::string::npos) << json;
        EXPECT_NE(json.find("\"documentsWithBadLinks\": 3,"), std::string::npos) << json;
        const std::string summary = readAll(out + "/r.html");
        EXPECT_NE(summary.find("<a href=\"#" + std::string(run.cleanAnchor) +
                               "\">No errors or warnings</a></td><td class=\"grandtotaldata1\">1<"),
                  std::string::npos)
            << summary;
        EXPECT_EQ(deadReportLinks(out), std::vector<std::string>());
    }
}

// Types a server names otherwise than the page: an alias, an unregistered x- name, generic
// XML for an XML-based type. Each was a bad link; an SVG promised as PNG still is.
TEST(HeadlessLinks, AMediaTypeWrittenAnotherWayIsNoBadLinkAndARealMismatchIs)
{
    TestWebServer server;
    const auto typed = [&](const char *path, const QByteArray &type) {
        server.route(path, [type](const TestWebServer::Request &) {
            return TestWebServer::text("<x/>", type);
        });
    };
    typed("/favicon.ico", "image/vnd.microsoft.icon");
    typed("/feed1", "application/x-rss+xml");
    typed("/feed2", "application/xml");
    typed("/atom", "text/xml; charset=utf-8");
    typed("/pic.svg", "image/svg+xml");
    const QByteArray body = QByteArray::fromStdString(
        page("T", "<a type=\"image/png\" href=\"/pic.svg\">pic</a>",
             "<link rel=\"icon\" type=\"image/x-icon\" href=\"/favicon.ico\">"
             "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"/feed1\">"
             "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"/feed2\">"
             "<link rel=\"alternate\" type=\"application/atom+xml\" href=\"/atom\">"));
    server.route("/page.html",
                 [body](const TestWebServer::Request &) { return TestWebServer::text(body); });
    TempFolder folder;
    std::filesystem::create_directories(folder.file("out"));
    const Finished finished =
        runBatch({"-b7", server.url("/page.html"), "--report",
                  QString::fromStdString(folder.file("out/r.html")), "--no-settings",
                  "--summary-json", QString::fromStdString(folder.file("r.json"))},
                 folder.file("settings"));
    ASSERT_EQ(finished.code, kBatchExitProblems) << finished.output;
    const std::string master = readAll(folder.file("out/r_MLR.html"));
    const std::multiset<MasterLine> expected = {{"Check media type", "pic.svg", "page.html", 1}};
    EXPECT_EQ(masterLines(master), expected) << master;
    EXPECT_NE(readAll(folder.file("r.json")).find("\"badLinks\": 1,"), std::string::npos);
    EXPECT_NE(readAll(folder.file("out/r1.html"))
                  .find("Expected media type \"image/png\", got \"image/svg+xml\""),
              std::string::npos);
}

// The log showed an address's password hidden, but the Master Link Report printed the linking
// page's address whole. No page of the report, the summary or the log holds it now, and none
// shows it in another form than the log's (a failed request was "user@host" beside
// "user:***@host").
TEST(HeadlessLinks, APasswordGivenWithAnAddressReachesNoReportPageSummaryOrLog)
{
    TestWebServer server;
    const std::string secret = "s3cretPW";
    const std::string withPassword =
        "http://user:" + secret + "@127.0.0.1:" + std::to_string(server.port());
    const std::string head = "<meta name=\"description\" content=\"Same\">";
    const QByteArray first = QByteArray::fromStdString(
        page("Same",
             "<a href=\"missing.html\">m</a> <a href=\"" + withPassword + "/dir/gone.html\">g</a>",
             head));
    const QByteArray second =
        QByteArray::fromStdString(page("Same", "<a href=\"lost.html\">l</a>", head));
    server.route("/dir/page.html",
                 [first](const TestWebServer::Request &) { return TestWebServer::text(first); });
    server.route("/dir/other.html",
                 [second](const TestWebServer::Request &) { return TestWebServer::text(second); });
    TempFolder folder;
    // Two pages with one title and description for the duplicate reports, one that fails for
    // the important messages.
    const std::string list = folder.write(
        "list.lst", "URL : " + withPassword + "/dir/page.html\nURL : " + withPassword +
                        "/dir/other.html\nURL : " + withPassword + "/dir/absent.html\n");
    const std::string functions =
        folder.write("check.tvs", "function onFunctionsLoad() { $_JOB.linkcheck = 1; }\n");
    std::filesystem::create_directories(folder.file("out"));
    const Finished finished = runBatch(
        {"-b", QString::fromStdString(list), "--functions", QString::fromStdString(functions),
         "--report", QString::fromStdString(folder.file("out/r.html")), "--no-settings",
         "--summary-json", QString::fromStdString(folder.file("out/r.json")), "--log",
         QString::fromStdString(folder.file("out/r.log"))},
        folder.file("settings"));
    ASSERT_EQ(finished.code, kBatchExitProblems) << finished.output;
    std::set<std::string> files;
    for (const auto &entry : std::filesystem::directory_iterator(folder.file("out"))) {
        const std::string name = entry.path().filename().string();
        files.insert(name);
        EXPECT_EQ(readAll(entry.path().string()).find(secret), std::string::npos) << name;
        EXPECT_EQ(readAll(entry.path().string()).find("user@"), std::string::npos) << name;
    }
    EXPECT_EQ(finished.output.find(secret), std::string::npos);
    EXPECT_EQ(finished.output.find("user@"), std::string::npos) << finished.output;
    for (const char *name :
         {"r1.html", "r_MLR.html", "r_imsgs.html", "r_DPT.html", "r_DMD.html", "r.log"})
        EXPECT_TRUE(files.count(name)) << name;
    // The pages are named as the log names them.
    const std::string master = readAll(folder.file("out/r_MLR.html"));
    EXPECT_NE(master.find("(linked from <a href=\"http://user:***@127.0.0.1:" +
                          std::to_string(server.port()) + "/dir/page.html\">"),
              std::string::npos)
        << master;
    EXPECT_NE(readAll(folder.file("out/r_DPT.html")).find("user:***@"), std::string::npos);
    EXPECT_NE(readAll(folder.file("out/r_imsgs.html")).find("user:***@"), std::string::npos);
}
