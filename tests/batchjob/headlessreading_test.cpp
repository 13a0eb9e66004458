// What a run of the real program reads: where its followed links may lead, which links it
// looks up on disk, where the credentials of an address go, how many pages it takes and what
// folder expansion skips.
#include "batchjob/headlessbatch.h"
#include "headlessrun.h"
#include "support/tempfolder.h"
#include "testpaths.h"
#include "webserver/testwebserver.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

const char *const kSecretMarker = "NEVER-IN-A-REPORT-7f3a";

std::string pageOf(const std::string &body)
{
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>t</title>"
           "</head><body>\n" +
           body + "\n</body></html>\n";
}

TestWebServer::Reply servedPage(const std::string &body)
{
    return TestWebServer::text(QByteArray::fromStdString(pageOf(body)));
}

std::string linkTo(const std::string &address)
{
    return "<a href=\"" + address + "\">x</a>";
}

// A file whose first line, were it ever checked, the report would quote: not markup at all.
std::string secretFile(const TempFolder &folder, const std::string &name)
{
    return folder.write(name, std::string(kSecretMarker) + " <b>root:x:0:0</i>\n<p>\n");
}

// Every file the run wrote into out/, one after the other.
std::string reportPagesText(const TempFolder &folder)
{
    std::string all;
    for (const auto &entry : std::filesystem::directory_iterator(folder.file("out")))
        all += TempFolder::read(entry.path().string());
    return all;
}

std::string validatingLine(const std::string &path)
{
    return "Validating: \"" + path + "\"...";
}

Finished runListFile(const TempFolder &folder, const std::string &list,
                     const QStringList &more = {}, const RunSetting &setting = {})
{
    std::filesystem::create_directories(folder.file("out"));
    return runBatch(QStringList{"-b", QString::fromStdString(folder.write("list.lst", list)),
                                "--no-settings", "--report",
                                QString::fromStdString(folder.file("out/r.html"))} +
                        more,
                    folder.file("settings"), setting);
}

// A run of PATH (a folder or a list) reported in out/r.html.
Finished runPath(const TempFolder &folder, const std::string &path, const char *tool = "-b",
                 const RunSetting &setting = {})
{
    std::filesystem::create_directories(folder.file("out"));
    return runBatch({tool, QString::fromStdString(path), "--no-settings", "--report",
                     QString::fromStdString(folder.file("out/r.html"))},
                    folder.file("settings"), setting);
}

// The name-swapping library (nameswap/nameswap.c) preloaded with its variables.
RunSetting nameSwap(const std::vector<std::pair<QString, QString>> &variables)
{
    return preloaded(NAMESWAP_LIBRARY_PATH, variables);
}

std::string skippingLine(const std::string &path, const std::string &reason)
{
    return "Skipping \"" + path + "\": " + reason + ".";
}

std::string notAPage(const std::string &real)
{
    return "it leads to \"" + real + "\", which is no page or style sheet";
}

std::string leadsOutLine(const std::string &path)
{
    return "Skipping the symbolic link \"" + path + "\": it leads out of the folder target.";
}

std::string foreignLink(const std::string &link, const std::string &user, const std::string &real)
{
    return "the symbolic link \"" + link + "\" of the user " + user + " leads to \"" + real +
           "\", a file that is not " + user + "'s";
}

std::string xmlTargetList(const std::string &targets)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<vyxbatchwizardtargetlist version=\"8\">\n" +
           targets + "</vyxbatchwizardtargetlist>\n";
}

// Settings that list every link of every page in the link tables, not only the bad ones.
std::string settingsListingEveryLink(const TempFolder &folder)
{
    // The defaults' word of the Batch Wizard, plus not-checked and good links and a table for
    // every page.
    return folder.write("settings/registry.reg",
                        "Windows Registry Editor Version 5.00\r\n\r\n"
                        "[HKEY_CURRENT_USER\\Software\\Brindlecote\\Tessaline v4\\Editor\\"
                        "BatchWizard]\r\n\"Flags40\"=dword:2fff81df\r\n\r\n");
}

std::string afterLastSlash(const std::string &text)
{
    return text.substr(text.rfind('/') + 1);
}

// The status of each link in the link tables of a report page, by the linking page's and the
// link's last components.
std::map<std::pair<std::string, std::string>, std::string> linkTable(const std::string &page)
{
    const std::regex target(R"(<h3 class="target"><a [^>]*>([^<]*)</a></h3>)");
    const std::regex row(
        R"(<td>(?:<a [^>]*>)?([^<]*)(?:</a>)?</td><td><span class="linkstatus [^"]*">([^<]*)<)");
    std::map<std::pair<std::string, std::string>, std::string> statuses;
    std::string linking;
    size_t at = 0;
    for (std::sregex_iterator it(page.begin(), page.end(), target), end; it != end; ++it) {
        const size_t start = static_cast<size_t>(it->position());
        const std::string before = page.substr(at, start - at);
        for (std::sregex_iterator r(before.begin(), before.end(), row), rend; r != rend; ++r)
            statuses[{linking, afterLastSlash((*r)[1].str())}] = (*r)[2].str();
        linking = afterLastSlash((*it)[1].str());
        at = start;
    }
    const std::string rest = page.substr(at);
    for (std::sregex_iterator r(rest.begin(), rest.end(), row), rend; r != rend; ++r)
        statuses[{linking, afterLastSlash((*r)[1].str())}] = (*r)[2].str();
    return statuses;
}

} // namespace

// A web page chose local files the run read and quoted in its report.
TEST(HeadlessReading, AWebPageNeverLeadsTheRunToALocalFile)
{
    TempFolder folder;
    const std::string secretPage = secretFile(folder, "private/secret.html");
    const std::string secret = secretFile(folder, "private/secret");
    TestWebServer server;
    server.route("/dir/page.html", [&](const TestWebServer::Request &) {
        return servedPage(linkTo("file://" + secretPage) + linkTo("file://" + secret) +
                          linkTo("file://" + secret) + linkTo("sub.html") +
                          linkTo("FILE://" + secret + "?x"));
    });
    server.route("/dir/sub.html",
                 [&](const TestWebServer::Request &) { return servedPage("<p>sub</p>"); });
    const std::string address = server.url(QStringLiteral("/dir/page.html")).toStdString();
    const Finished finished =
        runListFile(folder, xmlTargetList(" <target flags=\"148\" target=\"" + address + "\"/>\n"));
    const std::string &log = finished.output;
    EXPECT_EQ(finished.code, kBatchExitClean) << log;
    EXPECT_NE(log.find(validatingLine(server.url(QStringLiteral("/dir/sub.html")).toStdString())),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find(validatingLine(secretPage)), std::string::npos) << log;
    EXPECT_EQ(log.find(validatingLine(secret)), std::string::npos) << log;
    // Each refused address once, with the reason.
    const std::string refused = "Not following the link \"file://" + secret + "\" of \"" + address +
                                "\": a page from the web never leads to a local file.";
    EXPECT_EQ(log.find(refused), log.rfind(refused)) << log;
    EXPECT_NE(log.find(refused), std::string::npos) << log;
    EXPECT_EQ(reportPagesText(folder).find(kSecretMarker), std::string::npos);
}

// A link check looked a web page's file: links up on disk: its report told which files exist,
// and for a fragment the file was read to find the anchor. A local page linking the same
// files, in the same run, has them checked.
TEST(HeadlessReading, AWebPagesLinksToLocalFilesAreNeverLookedUp)
{
    TempFolder folder(TempFolder::Readers::Everyone);
    const std::string present = folder.write("private/present.html", pageOf("<p id=\"here\">"));
    const std::string fileLinks =
        linkTo("file://" + present) + linkTo("file://" + folder.file("private/absent.html")) +
        linkTo("file://" + present + "#here") + linkTo("file://" + present + "#nowhere");
    TestWebServer server;
    server.route("/dir/page.html", [&](const TestWebServer::Request &) {
        return servedPage(fileLinks + linkTo("sub.html"));
    });
    server.route("/dir/sub.html",
                 [&](const TestWebServer::Request &) { return servedPage("<p>sub</p>"); });
    const std::string local = folder.write("site/local.html", pageOf(fileLinks));
    const std::string address = server.url(QStringLiteral("/dir/page.html")).toStdString();
    settingsListingEveryLink(folder);
    std::filesystem::create_directories(folder.file("out"));
    // The web page is asked for without a user agent: its links then carry the same request
    // texts as the local page's, and only their verdicts tell them apart.
    const std::string list = folder.write(
        "list.lst",
        xmlTargetList(" <target flags=\"20\" target=\"" + address + "\"><fiec url=\"" + address +
                      "\" agent=\"\"/></target>\n <target flags=\"17\" target=\"" + local +
                      "\"/>\n"));
    const Finished finished = runBatch({"-b7", QString::fromStdString(list), "--report",
                                        QString::fromStdString(folder.file("out/r.html"))},
                                       folder.file("settings"));
    EXPECT_EQ(finished.code, kBatchExitProblems) << finished.output;
    const std::string notChecked = "Not checked (a page from the web never leads to a local file)";
    const std::map<std::pair<std::string, std::string>, std::string> expected = {
        {{"page.html", "present.html"}, notChecked},
        {{"page.html", "absent.html"}, notChecked},
        {{"page.html", "present.html#here"}, notChecked},
        {{"page.html", "present.html#nowhere"}, notChecked},
        {{"page.html", "sub.html"}, "200 OK"},
        {{"local.html", "present.html"}, "OK"},
        {{"local.html", "absent.html"}, "File not found"},
        {{"local.html", "present.html#here"}, "OK"},
        {{"local.html", "present.html#nowhere"}, "Anchor not found"},
    };
    EXPECT_EQ(linkTable(TempFolder::read(folder.file("out/r1.html"))), expected) << finished.output;
}

// A local page's links reached any file: /etc/passwd, names without an extension, and a
// page name that is a symbolic link to such a file.
TEST(HeadlessReading, ALocalPageFollowsLinksToPagesAndStyleSheetsOnly)
{
    TempFolder folder(TempFolder::Readers::Everyone);
    const std::string notes = secretFile(folder, "site/notes");
    const std::string text = secretFile(folder, "site/notes.txt");
    const std::string outside = secretFile(folder, "private/key");
    ASSERT_EQ(::symlink(outside.c_str(), folder.file("site/alias.html").c_str()), 0);
    const std::string elsewhere =
        folder.write("elsewhere/other.html", pageOf("<p>another folder</p>"));
    const std::string style = folder.write("elsewhere/look.css", "p { color: red; }\n");
    folder.write("site/index.html",
                 pageOf(linkTo("notes") + linkTo("notes.txt") + linkTo("alias.html") +
                        linkTo(outside) + linkTo("file://" + outside) +
                        linkTo("../elsewhere/other.html") + linkTo("../elsewhere/look.css")));
    // Folder, subfolders, check, follow links.
    const Finished finished = runListFile(
        folder, xmlTargetList(" <target flags=\"154\" target=\"" + folder.file("site") + "\"/>\n"));
    const std::string &log = finished.output;
    EXPECT_EQ(finished.code, kBatchExitClean) << log;
    EXPECT_NE(log.find(validatingLine(elsewhere)), std::string::npos) << log;
    EXPECT_NE(log.find(validatingLine(style)), std::string::npos) << log;
    for (const std::string &path : {notes, text, outside, folder.file("site/alias.html")})
        EXPECT_EQ(log.find(validatingLine(path)), std::string::npos) << path << "\n" << log;
    EXPECT_NE(log.find("3 targets validated"), std::string::npos) << log;
    EXPECT_EQ(reportPagesText(folder).find(kSecretMarker), std::string::npos);
}

// A link judged by its decoded name ("shadow#a.html", a page) opened the file of that name
// with its "fragment" cut ("shadow"), which the report then quoted. Every spelling of such a
// name leads to the file of that very name, or to none.
TEST(HeadlessReading, AFollowedLinkOpensTheFileOfTheNameItWasJudgedBy)
{
    TempFolder folder;
    const std::string shadow = secretFile(folder, "private/shadow");
    const std::string literal = folder.write("site/sub/lit%23.html", pageOf("<p>literal</p>"));
    const std::string named = folder.write("site/sub/page#1.html", pageOf("<p>named</p>"));
    const std::string spaced = folder.write("site/sub/q?x.html", pageOf("<p>asked</p>"));
    ASSERT_EQ(::symlink(shadow.c_str(), folder.file("site/alias#a.html").c_str()), 0);
    const std::string privateFolder = folder.file("private");
    const std::string hostless = "file://" + privateFolder;
    const std::vector<std::string> links = {
        shadow + "%23a.html",
        hostless + "/shadow%23.html",
        "file://localhost" + privateFolder + "/shadow%23.css",
        privateFolder + "/%73hadow%23.html",
        privateFolder + "/%73hadow%23a%2Ehtml",
        shadow + "%3Fa.html",
        shadow + "%3fa.css",
        shadow + "?a.html",
        shadow + "#a.html",
        shadow + "?a#.html",
        shadow + "#a?.html",
        shadow + "%23a.html?x",
        shadow + "%23%3F.html#x",
        shadow + "%2Fa.html",
        shadow + "%FF%23.html",
        hostless + "/./shadow%23.html",
        hostless + "/../private/shadow%23.html",
        "FILE://LOCALHOST" + privateFolder + "/shadow%23.html",
        "alias%23a.html",
        shadow + "%2523a.html",
        "sub/lit%2523.html",
        "sub/page%231.html",
        "sub/q%3Fx.html",
    };
    std::string body;
    for (const std::string &link : links)
        body += linkTo(link);
    folder.write("site/index.html", pageOf(body));
    // A folder without its subfolders: sub/ is reached by the links alone.
    const Finished finished = runListFile(
        folder, xmlTargetList(" <target flags=\"146\" target=\"" + folder.file("site") + "\"/>\n"));
    const std::string &log = finished.output;
    // The names beside the shadow file lie in a folder not every user may look into: none is
    // followed, there or not.
    EXPECT_EQ(finished.code, kBatchExitClean) << log;
    EXPECT_EQ(log.find(validatingLine(shadow)), std::string::npos) << log;
    EXPECT_EQ(log.find("Validating: \"" + shadow + "\""), std::string::npos) << log;
    EXPECT_NE(log.find(validatingLine(named)), std::string::npos) << log;
    EXPECT_NE(log.find(validatingLine(spaced)), std::string::npos) << log;
    EXPECT_NE(log.find(validatingLine(literal)), std::string::npos) << log;
    EXPECT_EQ(log.find(validatingLine(folder.file("site/alias#a.html"))), std::string::npos) << log;
    EXPECT_EQ(reportPagesText(folder).find(kSecretMarker), std::string::npos);
}

// A root run read another user's private page that a checked page linked, and quoted it in a
// report anyone could read. Outside the folders the run was given, a linked file is read only
// when every user may read it; a link check does not look into it for an anchor either.
TEST(HeadlessReading, AnotherUsersPrivateFileIsNeitherFollowedNorLookedInto)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can read another user's private file";
    const passwd *nobody = ::getpwnam("nobody");
    if (nobody == nullptr || nobody->pw_uid == 0)
        GTEST_SKIP() << "no unprivileged user nobody here";
    TempFolder folder(TempFolder::Readers::Everyone);
    const auto privatePage = [&](const std::string &name, std::filesystem::perms mode) {
        const std::string path = folder.write(name, std::string(kSecretMarker) + "\n" +
                                                        pageOf("<p id=\"here\">private</p>"));
        std::filesystem::permissions(path, mode);
        EXPECT_EQ(::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        return path;
    };
    using std::filesystem::perms;
    const std::string diary = privatePage("home-nobody/diary.html", perms(0600));
    const std::string shown = privatePage("home-nobody/shown.html", perms(0644));
    const std::string closed = privatePage("pub/closed.html", perms(0600));
    const std::string inside = privatePage("site/sub/inside.html", perms(0600));
    std::filesystem::permissions(folder.file("home-nobody"), perms(0700));
    ASSERT_EQ(::chown(folder.file("home-nobody").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    const std::string open = folder.write("pub/open.html", pageOf("<p id=\"here\">open</p>"));
    ASSERT_EQ(::symlink(diary.c_str(), folder.file("pub/alias.html").c_str()), 0);
    // missing.html is not there: a run that followed it, and found nothing, would tell what
    // nobody's private folder holds.
    const std::vector<std::string> links = {"../home-nobody/diary.html",
                                            "../home-nobody/shown.html",
                                            "../home-nobody/missing.html",
                                            "../pub/closed.html",
                                            "../pub/alias.html",
                                            "../pub/open.html",
                                            "sub/inside.html"};
    std::string body;
    for (const std::string &link : links)
        body += linkTo(link) + linkTo(link + "#here") + linkTo(link + "#nowhere");
    folder.write("site/index.html", pageOf(body));

    // Followed: a folder target without its subfolders, so sub/ is reached by its link.
    const Finished followed = runListFile(
        folder, xmlTargetList(" <target flags=\"146\" target=\"" + folder.file("site") + "\"/>\n"));
    const std::string &log = followed.output;
    EXPECT_EQ(followed.code, kBatchExitClean) << log;
    EXPECT_NE(log.find(validatingLine(open)), std::string::npos) << log;
    EXPECT_NE(log.find(validatingLine(inside)), std::string::npos) << log;
    EXPECT_NE(log.find("3 targets validated"), std::string::npos) << log;
    for (const std::string &path : {diary, shown, folder.file("home-nobody/missing.html"), closed,
                                    folder.file("pub/alias.html")}) {
        EXPECT_EQ(log.find(validatingLine(path)), std::string::npos) << path << "\n" << log;
        EXPECT_NE(log.find("Not following the link \"" + path + "\" of \"" +
                           folder.file("site/index.html") +
                           "\": it leads out of the folders the run was given, to a file that "
                           "not every user may read."),
                  std::string::npos)
            << path << "\n"
            << log;
    }
    EXPECT_EQ(reportPagesText(folder).find(kSecretMarker), std::string::npos);

    // Looked up by a link check: what such a file holds never shows, nor whether it is there
    // when not every user may look where it lies (home-nobody is his alone).
    settingsListingEveryLink(folder);
    const Finished checked =
        runBatch({"-b7", QString::fromStdString(folder.file("site")), "--report",
                  QString::fromStdString(folder.file("out/l.html"))},
                 folder.file("settings"));
    EXPECT_EQ(checked.code, kBatchExitProblems) << checked.output;
    const std::map<std::pair<std::string, std::string>, std::string> table =
        linkTable(TempFolder::read(folder.file("out/l1.html")));
    for (const char *name :
         {"diary.html", "shown.html", "missing.html", "closed.html", "alias.html"}) {
        SCOPED_TRACE(name);
        const std::string page = name;
        const char *status = page == "closed.html"
                                 ? "Anchor not checked"
                                 : "Not checked (outside the run's folders, where not every "
                                   "user may look)";
        EXPECT_EQ(table.at({"index.html", page + "#here"}), status);
        EXPECT_EQ(table.at({"index.html", page + "#nowhere"}), status);
    }
    for (const char *name : {"open.html", "inside.html"}) {
        SCOPED_TRACE(name);
        const std::string page = name;
        EXPECT_EQ(table.at({"index.html", page + "#here"}), "OK");
        EXPECT_EQ(table.at({"index.html", page + "#nowhere"}), "Anchor not found");
    }
    EXPECT_EQ(reportPagesText(folder).find(kSecretMarker), std::string::npos);
}

// The credentials of http://user:password@host/dir/page.html reached the page alone: the
// pages below its folder were asked for without them and failed.
TEST(HeadlessReading, CredentialsOfAnAddressGoBelowItsFolderAndNowhereElse)
{
    TempFolder folder;
    TestWebServer site;
    TestWebServer otherPort;
    const QByteArray basic = "Basic " + QByteArray("ann:pa55 word").toBase64();
    const auto guarded = [&](const TestWebServer::Request &request) {
        if (request.header("authorization") != basic)
            return TestWebServer::status(401, "Unauthorized")
                .addHeader("WWW-Authenticate", "Basic realm=\"dir\"");
        return servedPage("<p>welcome</p>");
    };
    const auto open = [&](const TestWebServer::Request &) { return servedPage("<p>open</p>"); };
    const std::string there = otherPort.url(QStringLiteral("/dir/sub.html")).toStdString();
    site.route("/dir/page.html", [&](const TestWebServer::Request &request) {
        TestWebServer::Reply reply = guarded(request);
        if (reply.status == 200)
            reply = servedPage(linkTo("sub.html") + linkTo("deeper/d.html") +
                               linkTo("/other/o.html") + linkTo("/dirx/x.html") + linkTo(there));
        return reply;
    });
    site.route("/dir/sub.html", guarded);
    site.route("/dir/deeper/d.html", guarded);
    for (const char *path : {"/other/o.html", "/dirx/x.html"})
        site.route(path, open);
    otherPort.route("/dir/sub.html", open);
    const QString port = QString::number(site.port());
    const std::string address =
        "http://ann:pa55%20word@127.0.0.1:" + port.toStdString() + "/dir/page.html";
    const Finished finished =
        runListFile(folder, xmlTargetList(" <target flags=\"148\" target=\"" + address + "\"/>\n"));
    const std::string &log = finished.output;
    EXPECT_EQ(finished.code, kBatchExitClean) << log;
    EXPECT_NE(log.find("6 targets validated"), std::string::npos) << log;
    EXPECT_EQ(log.find("pa55"), std::string::npos);
    std::vector<std::string> asked;
    for (const TestWebServer::Request &request : site.requests()) {
        asked.push_back(request.path.toStdString());
        const bool below = request.path.startsWith("/dir/");
        EXPECT_EQ(request.header("authorization"), below ? basic : QByteArray())
            << request.path.toStdString();
    }
    EXPECT_EQ(asked.size(), 5u);
    ASSERT_EQ(otherPort.requests().size(), 1u);
    EXPECT_TRUE(otherPort.requests()[0].header("authorization").isEmpty())
        << "another port is another site";
}

// The credentials of http://user:password@host/priv/index.html went with a same-site redirect
// out of /priv/, with "/priv/..%2Fother/" (outside on servers that decode "%2F" first) and with
// "/PRIV/" (compared without case); a link check's redirects carried them to any path of the
// host that asked for them. A request carries them only when its own address, after every
// redirect, lies below the folder. Every path here asks for them, as one set up to catch them
// would.
TEST(HeadlessReading, CredentialsGoOnlyToRequestsBelowTheFolderRedirectsIncluded)
{
    TempFolder folder;
    TestWebServer site;
    const QByteArray basic = "Basic " + QByteArray("alice:s3cret").toBase64();
    const std::vector<std::string> links = {
        "in.html",
        "go-in",
        "go-out",
        "go-back-out",
        "..%2Fother/c.html",
        "..%2fother/c2.html",
        "%2E%2E/other/d.html",
        "..%5Cother/e.html",
        "..;/other/f.html",
        "/PRIV/z.html",
        "/Priv/y.html",
        "/privx/x.html",
        "sub/.%2E/..%2F/g.html",
    };
    std::string body;
    for (const std::string &link : links)
        body += linkTo(link);
    const auto challenged = [&](TestWebServer::Reply reply) {
        return [&basic, reply](const TestWebServer::Request &request) {
            if (request.header("authorization") != basic)
                return TestWebServer::status(401, "Unauthorized")
                    .addHeader("WWW-Authenticate", "Basic realm=\"site\"");
            return reply;
        };
    };
    const TestWebServer::Reply page = servedPage("<p>p</p>");
    site.route("/priv/index.html", challenged(servedPage(body)));
    site.route("/priv/go-in", challenged(TestWebServer::redirect(302, "/priv/sub/in.html")));
    site.route("/priv/go-out", challenged(TestWebServer::redirect(302, "/other/o.html")));
    // Out through a path that only looks like one below the folder.
    site.route("/priv/go-back-out",
               challenged(TestWebServer::redirect(307, "/priv/..%2Fother/o.html")));
    const std::vector<QByteArray> pages = {
        "/priv/in.html",
        "/priv/sub/in.html",
        "/other/o.html",
        "/priv/..%2Fother/o.html",
        "/priv/..%2Fother/c.html",
        "/priv/..%2Fother/c2.html",
        "/priv/..%2fother/c2.html",
        "/other/d.html",
        "/priv/..%5Cother/e.html",
        "/priv/..;/other/f.html",
        "/PRIV/z.html",
        "/Priv/y.html",
        "/privx/x.html",
        "/priv/..%2F/g.html",
        "/priv/sub/.%2E/..%2F/g.html",
    };
    for (const QByteArray &path : pages)
        site.route(path, challenged(page));
    const std::string address =
        "http://alice:s3cret@127.0.0.1:" + std::to_string(site.port()) + "/priv/index.html";
    const std::set<std::string> below = {"/priv/index.html",  "/priv/in.html", "/priv/go-in",
                                         "/priv/sub/in.html", "/priv/go-out",  "/priv/go-back-out"};
    // Each path asked for from the index on, and whether any request for it carried them.
    const auto carried = [&](size_t from) {
        std::map<std::string, bool> byPath;
        const std::vector<TestWebServer::Request> requests = site.requests();
        for (size_t i = from; i < requests.size(); ++i) {
            const std::string path = requests[i].path.toStdString();
            byPath[path] = byPath[path] || requests[i].header("authorization") == basic;
        }
        return byPath;
    };
    const auto expectOnlyBelow = [&](const std::map<std::string, bool> &byPath,
                                     const std::string &log) {
        EXPECT_GE(byPath.size(), 12u) << log;
        for (const auto &[path, withCredentials] : byPath) {
            EXPECT_TRUE(std::find(pages.begin(), pages.end(), QByteArray::fromStdString(path)) !=
                            pages.end() ||
                        below.contains(path))
                << "a path no route asks credentials for: " << path;
            EXPECT_EQ(withCredentials, below.contains(path)) << path << "\n" << log;
        }
        EXPECT_EQ(log.find("s3cret"), std::string::npos);
    };

    const Finished followed =
        runListFile(folder, xmlTargetList(" <target flags=\"148\" target=\"" + address + "\"/>\n"));
    {
        SCOPED_TRACE("links followed");
        expectOnlyBelow(carried(0), followed.output);
    }

    // The link check of the same page: each link, and where its redirects lead.
    const size_t asked = site.requests().size();
    const Finished checked =
        runBatch({"-b7", QString::fromStdString(address), "--no-settings", "--report",
                  QString::fromStdString(folder.file("out/links.html"))},
                 folder.file("settings"));
    SCOPED_TRACE("links checked");
    expectOnlyBelow(carried(asked), checked.output);
}

// Pages named one by one in a list were never capped.
TEST(HeadlessReading, PagesNamedOneByOneCountTowardTheTargetLimit)
{
    TempFolder folder;
    std::string list;
    for (const char *name : {"a", "b", "c", "d", "e"})
        list +=
            "File: " + folder.write(std::string("pages/") + name + ".html", pageOf("<p>p</p>")) +
            "\n";
    std::filesystem::create_directories(folder.file("out"));
    const Finished finished =
        runBatch({"-b", QString::fromStdString(folder.write("pages.lst", list)), "--no-settings",
                  "--report", QString::fromStdString(folder.file("out/r.html")), "--max-targets",
                  "3", "--summary-json", QString::fromStdString(folder.file("summary.json"))},
                 folder.file("settings"));
    EXPECT_EQ(finished.code, kBatchExitProblems) << finished.output;
    EXPECT_NE(finished.output.find("3 targets validated"), std::string::npos) << finished.output;
    EXPECT_NE(finished.output.find("The limit of 3 targets was reached: 2 more targets were "
                                   "found and not checked."),
              std::string::npos)
        << finished.output;
    const std::string summary = TempFolder::read(folder.file("summary.json"));
    EXPECT_NE(summary.find("\"targetsLeftOut\": 2"), std::string::npos) << summary;
}

// A folder reached through a symbolic link that leads out, and folders skipped by name by
// default, were left out without a line in the log.
TEST(HeadlessReading, FolderExpansionNamesEveryFolderItSkips)
{
    TempFolder folder;
    folder.write("site/index.html", pageOf("<p>i</p>"));
    folder.write("site/_drafts/d.html", pageOf("<p>d</p>"));
    folder.write("site/sub/CVS/c.html", pageOf("<p>c</p>"));
    folder.write("elsewhere/e.html", pageOf("<p>e</p>"));
    std::filesystem::create_directory_symlink(folder.file("elsewhere"), folder.file("site/out"));
    std::filesystem::create_directory_symlink(folder.file("site/sub"), folder.file("site/in"));
    std::filesystem::create_directories(folder.file("out"));
    const Finished finished =
        runBatch({"-b", QString::fromStdString(folder.file("site")), "--no-settings", "--report",
                  QString::fromStdString(folder.file("out/r.html"))},
                 folder.file("settings"));
    const std::string &log = finished.output;
    EXPECT_EQ(finished.code, kBatchExitClean) << log;
    EXPECT_NE(log.find("1 target validated"), std::string::npos) << log;
    for (const std::string &line :
         {"Skipping the symbolic link \"" + folder.file("site/out") +
              "\": it leads out of the folder target.",
          std::string("Excluding folder target \"_drafts\" due to underscore and option set to "
                      "do so."),
          std::string("Excluding folder target \"CVS\" because the option is set to exclude "
                      "this folder name.")})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // A link to a folder inside is no loss: that folder is expanded where it lies.
    EXPECT_EQ(log.find(folder.file("site/in") + "\""), std::string::npos) << log;
}

// A link written with a byte that is not UTF-8 was looked for under U+FFFD ("File not found")
// and followed to a file that did not exist.
TEST(HeadlessReading, ALinkWithARawByteNamesTheFileOfThoseBytes)
{
    TempFolder folder;
    folder.write("site/index.html",
                 pageOf("<a href=\"caf\xe9.txt\">t</a> <a href=\"caf\xe9.html\">h</a>"));
    folder.write("site/caf\xe9.txt", "text\n");
    folder.write("site/caf\xe9.html", pageOf("<p>c</p>"));
    std::filesystem::create_directories(folder.file("out"));
    const Finished checked =
        runBatch({"-b7", QString::fromStdString(folder.file("site")), "--no-settings", "--report",
                  QString::fromStdString(folder.file("out/l.html")), "--summary-json",
                  QString::fromStdString(folder.file("links.json"))},
                 folder.file("settings"));
    EXPECT_EQ(checked.code, kBatchExitClean) << checked.output;
    EXPECT_NE(TempFolder::read(folder.file("links.json")).find("\"badLinks\": 0"),
              std::string::npos)
        << checked.output;

    const Finished followed =
        runListFile(folder, xmlTargetList(" <target flags=\"145\" target=\"" +
                                          folder.file("site/index.html") + "\"/>\n"));
    EXPECT_EQ(followed.code, kBatchExitClean) << followed.output;
    EXPECT_NE(followed.output.find(validatingLine(folder.file("site/caf\\xe9.html"))),
              std::string::npos)
        << followed.output;
    EXPECT_EQ(followed.output.find("A problem occurred"), std::string::npos) << followed.output;
}

// A page of a folder target that was swapped for a symbolic link once its folder was listed
// was read where the link led (a page outside the site, ../.env), and the report quoted it.
TEST(HeadlessReading, APageSwappedForALinkAfterItsFolderWasListedIsNotRead)
{
    TempFolder folder;
    secretFile(folder, "private/secret.html");
    const std::string env = secretFile(folder, "site/.env");
    const std::string swapped = folder.file("site/up/a7.html");
    const std::string kept = folder.write("site/up/a8.html", pageOf("<p>a8</p>"));
    struct Case
    {
        std::string leadsTo;
        std::string line;
    };
    const Case cases[] = {
        {"../../private/secret.html",
         "Skipping the symbolic link \"" + swapped + "\": it leads out of the folder target."},
        {"../.env", skippingLine(swapped, notAPage(env))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.leadsTo);
        std::filesystem::remove_all(folder.file("out"));
        std::filesystem::remove(swapped);
        folder.write("site/up/a7.html", pageOf("<p>a7</p>"));
        const Finished finished =
            runPath(folder, folder.file("site"), "-b",
                    nameSwap({{"NAMESWAP_PATH", q(swapped)},
                              {"NAMESWAP_LINK", q(c.leadsTo)},
                              {"NAMESWAP_WHEN", q("listed:" + folder.file("site/up"))}}));
        const std::string &log = finished.output;
        ASSERT_TRUE(std::filesystem::is_symlink(swapped)) << "the name was never swapped";
        EXPECT_EQ(finished.code, kBatchExitClean) << log;
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_EQ(log.find(validatingLine(swapped)), std::string::npos) << log;
        EXPECT_NE(log.find(validatingLine(kept)), std::string::npos) << log;
        EXPECT_EQ(reportPagesText(folder).find(kSecretMarker), std::string::npos);
    }
}

// A followed link's name that was absent when it was judged was followed all the same, and
// when by its opening it had become a link to a file that is no page (../.env beside the
// pages, a passwd file every user may read), that file was read and quoted.
TEST(HeadlessReading, AFollowedLinkIsJudgedAgainOnTheFileItOpens)
{
    TempFolder folder(TempFolder::Readers::Everyone);
    const std::string env = secretFile(folder, "site/.env");
    const std::string passwd = secretFile(folder, "pub/passwd");
    std::filesystem::create_directories(folder.file("att"));
    std::filesystem::create_directories(folder.file("site/up"));
    struct Case
    {
        std::string link; // as the page writes it
        std::string name;
        std::string leadsTo;
        std::string real;
    };
    const Case cases[] = {
        {"../att/x.html", folder.file("att/x.html"), "../pub/passwd", passwd},
        {"up/y.html", folder.file("site/up/y.html"), "../.env", env},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        std::filesystem::remove_all(folder.file("out"));
        std::filesystem::remove(c.name);
        const std::string index = folder.write("site/index.html", pageOf(linkTo(c.link)));
        const Finished finished = runListFile(
            folder, xmlTargetList(" <target flags=\"145\" target=\"" + index + "\"/>\n"), {},
            // The link check and the look at what kind of target it is miss the name before
            // the follow rule does: the third miss is the rule's.
            nameSwap({{"NAMESWAP_PATH", q(c.name)},
                      {"NAMESWAP_LINK", q(c.leadsTo)},
                      {"NAMESWAP_WHEN", "missed"},
                      {"NAMESWAP_NTH", "3"}}));
        const std::string &log = finished.output;
        ASSERT_TRUE(std::filesystem::is_symlink(c.name)) << "the name was never swapped";
        EXPECT_EQ(finished.code, kBatchExitClean) << log;
        EXPECT_NE(log.find(skippingLine(c.name, notAPage(c.real))), std::string::npos) << log;
        EXPECT_EQ(log.find(validatingLine(c.name)), std::string::npos) << log;
        EXPECT_EQ(reportPagesText(folder).find(kSecretMarker), std::string::npos);
    }
}

// Another user's symbolic links in a folder of the site led a root run to root's files
// (/etc/shadow, a private page, a page of the site) and the report quoted them. Such a link
// leads only to that user's own files, wherever the run meets it.
TEST(HeadlessReading, AnotherUsersSymbolicLinkLeadsOnlyToThatUsersOwnFiles)
{
    std::string why;
    const passwd *nobody = otherUser(why);
    if (nobody == nullptr)
        GTEST_SKIP() << why;
    TempFolder folder(TempFolder::Readers::Everyone);
    const std::string shadow = secretFile(folder, "private/shadow");
    const std::string privatePage = secretFile(folder, "private/page.html");
    std::filesystem::permissions(folder.file("private"), std::filesystem::perms(0700));
    const std::string rootPage = folder.write("site/root.html", pageOf("<p>root</p>"));
    const std::string mine = folder.write("site/up/mine.html", pageOf("<p>mine</p>"));
    ASSERT_EQ(::chown(folder.file("site/up").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(::chown(mine.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    const auto linkOfNobody = [&](const std::string &name, const std::string &leadsTo) {
        const std::string path = folder.file("site/up/" + name);
        EXPECT_EQ(::symlink(leadsTo.c_str(), path.c_str()), 0);
        EXPECT_EQ(::lchown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        return path;
    };
    const std::string news = linkOfNobody("news.html", "../../private/shadow");
    const std::string team = linkOfNobody("team.html", "../../private/page.html");
    const std::string link = linkOfNobody("lnk.html", "../root.html");
    const std::string own = linkOfNobody("own.html", "mine.html");
    const std::string user = nobody->pw_name;
    const std::vector<std::pair<std::string, std::string>> refused = {
        {news, shadow}, {team, privatePage}, {link, rootPage}};
    const std::string index =
        folder.write("site/index.html", pageOf(linkTo("up/lnk.html") + linkTo("up/own.html")));

    // Files the list names itself and the run skips were asked for and not checked. Found
    // by expansion, a link into the private folder leads out of the folder target, and is
    // told so before whose file stands there.
    const auto expectRead = [&](const Finished &finished, bool skippedLines, int code,
                                bool expanded = false) {
        const std::string &log = finished.output;
        EXPECT_EQ(finished.code, code) << log;
        EXPECT_NE(log.find(validatingLine(own)), std::string::npos) << log;
        for (const auto &[path, real] : refused) {
            EXPECT_EQ(log.find(validatingLine(path)), std::string::npos) << path << "\n" << log;
            if (skippedLines) {
                const std::string line = expanded && real != rootPage
                                             ? leadsOutLine(path)
                                             : skippingLine(path, foreignLink(path, user, real));
                EXPECT_NE(log.find(line), std::string::npos) << path << "\n" << log;
            }
        }
        EXPECT_EQ(reportPagesText(folder).find(kSecretMarker), std::string::npos);
    };
    {
        SCOPED_TRACE("a list of files, line form");
        std::string list;
        for (const std::string &path : {news, team, link, own})
            list += "File: " + path + "\n";
        expectRead(runPath(folder, folder.write("files.lst", list)), true, kBatchExitProblems);
    }
    {
        SCOPED_TRACE("a list of files, XML form");
        std::string targets;
        for (const std::string &path : {news, team, link, own})
            targets += " <target flags=\"17\" target=\"" + path + "\"/>\n";
        expectRead(runListFile(folder, xmlTargetList(targets)), true, kBatchExitProblems);
    }
    {
        SCOPED_TRACE("folder expansion");
        expectRead(runPath(folder, folder.file("site")), true, kBatchExitClean, true);
    }
    {
        SCOPED_TRACE("followed links");
        const Finished followed = runListFile(
            folder, xmlTargetList(" <target flags=\"145\" target=\"" + index + "\"/>\n"));
        expectRead(followed, false, kBatchExitClean);
        EXPECT_NE(followed.output.find("Not following the link \"" + link + "\" of \"" + index +
                                       "\": " + foreignLink(link, user, rootPage) + "."),
                  std::string::npos)
            << followed.output;
    }
}

// A target the rules skipped was listed as a checked, clean document, counted in the shares
// of the Grand Totals (200 % of one document) and in no field of the summary JSON, and a list
// that named it alone ended clean. It is never shown as checked; named by the list itself, it
// was asked for and not checked.
TEST(HeadlessReading, ASkippedTargetIsNeverShownAsChecked)
{
    std::string why;
    const passwd *nobody = otherUser(why);
    if (nobody == nullptr)
        GTEST_SKIP() << why;
    TempFolder folder(TempFolder::Readers::Everyone);
    const std::string secret = secretFile(folder, "private/page.html");
    std::filesystem::permissions(folder.file("private"), std::filesystem::perms(0700));
    const std::string ok = folder.write("site/ok.html", pageOf("<p>ok</p>"));
    const std::string evil = folder.file("site/up/evil.html");
    std::filesystem::create_directories(folder.file("site/up"));
    ASSERT_EQ(::chown(folder.file("site/up").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(::symlink(secret.c_str(), evil.c_str()), 0);
    ASSERT_EQ(::lchown(evil.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    // A page of a folder that becomes a link to no page once the folder is listed: taken by
    // expansion, then skipped when it is held.
    const std::string swapped = folder.write("site/up/b.html", pageOf("<p>b</p>"));
    secretFile(folder, "site/.env");
    struct Case
    {
        const char *name;
        std::string path; // what -b is given
        const char *tool;
        int code;
        int validated, skipped, failed;
        const char *cleanHeading; // on the summary page; null: not looked for
        RunSetting setting;
    };
    const Case cases[] = {
        {"listed with a page",
         folder.write("two.lst", "File: " + evil + "\nFile: " + ok + "\n"),
         "-b",
         kBatchExitProblems,
         1,
         1,
         1,
         "Documents with no errors or warnings (1 listed)",
         {}},
        {"listed alone",
         folder.write("one.lst", "File: " + evil + "\n"),
         "-b",
         kBatchExitProblems,
         0,
         1,
         1,
         "Documents with no errors or warnings (0 listed)",
         {}},
        {"listed, links checked",
         folder.file("two.lst"),
         "-b7",
         kBatchExitProblems,
         1,
         1,
         1,
         nullptr,
         {}},
        {"found in a folder", folder.file("site"), "-b", kBatchExitClean, 1, 2, 0,
         "Documents with no errors or warnings (1 listed)",
         nameSwap({{"NAMESWAP_PATH", q(swapped)},
                   {"NAMESWAP_LINK", "../.env"},
                   {"NAMESWAP_WHEN", q("listed:" + folder.file("site/up"))}})},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        std::filesystem::remove_all(folder.file("out"));
        std::filesystem::create_directories(folder.file("out"));
        const Finished finished =
            runBatch({test.tool, q(test.path), "--no-settings", "--report",
                      q(folder.file("out/r.html")), "--summary-json", q(folder.file("s.json"))},
                     folder.file("settings"), test.setting);
        const std::string &log = finished.output;
        EXPECT_EQ(finished.code, test.code) << log;
        // Found by expansion, the link into the private folder leads out of the folder target.
        const std::string skipped =
            test.path == folder.file("site")
                ? leadsOutLine(evil)
                : skippingLine(evil, foreignLink(evil, nobody->pw_name, secret));
        EXPECT_NE(log.find(skipped), std::string::npos) << log;
        const std::string json = TempFolder::read(folder.file("s.json"));
        EXPECT_TRUE(contains(json, "\"validated\": " + std::to_string(test.validated) + ","))
            << json;
        EXPECT_TRUE(contains(json, "\"skippedTargets\": " + std::to_string(test.skipped) + "\n"))
            << json;
        EXPECT_TRUE(contains(json, "\"failedTargets\": " + std::to_string(test.failed) + ","))
            << json;
        if (test.code != kBatchExitClean) {
            EXPECT_FALSE(contains(log, "No important messages or errors")) << log;
        }
        const std::string summary = TempFolder::read(folder.file("out/r.html"));
        if (test.cleanHeading != nullptr) {
            EXPECT_TRUE(contains(summary, test.cleanHeading)) << summary;
        }
        // No share of the documents is more than all of them.
        EXPECT_FALSE(contains(summary, ">200.0<")) << summary;
        EXPECT_FALSE(contains(summary, "evil.html</")) << summary;
        EXPECT_EQ(reportPagesText(folder).find(kSecretMarker), std::string::npos);
    }
}

// A folder target's symbolic link named a.html that led to ../.env (a file of the site, no
// page) was checked as a page, and the report quoted the password in it.
TEST(HeadlessReading, FolderExpansionTakesALinkNamedAsAPageOnlyToAPage)
{
    TempFolder folder;
    folder.write("site/index.html", pageOf("<p>index</p>"));
    const std::string env = secretFile(folder, "site/.env");
    const std::string keys = secretFile(folder, "site/keys.txt");
    const std::string toEnv = folder.file("site/up/a.html");
    const std::string toKeys = folder.file("site/up/b.css");
    std::filesystem::create_directories(folder.file("site/up"));
    ASSERT_EQ(::symlink("../.env", toEnv.c_str()), 0);
    ASSERT_EQ(::symlink("../keys.txt", toKeys.c_str()), 0);
    // A page by its own name is taken through a link as it is by its name.
    ASSERT_EQ(::symlink("../index.html", folder.file("site/up/c.html").c_str()), 0);
    for (const char *tool : {"-b", "-b7"}) {
        SCOPED_TRACE(tool);
        std::filesystem::remove_all(folder.file("out"));
        const Finished finished = runPath(folder, folder.file("site"), tool);
        const std::string &log = finished.output;
        EXPECT_EQ(finished.code, kBatchExitClean) << log;
        EXPECT_NE(log.find(skippingLine(toEnv, notAPage(env))), std::string::npos) << log;
        EXPECT_NE(log.find(skippingLine(toKeys, notAPage(keys))), std::string::npos) << log;
        EXPECT_NE(log.find("2 file targets added"), std::string::npos) << log;
        EXPECT_EQ(reportPagesText(folder).find(kSecretMarker), std::string::npos);
    }
}

// A link in a shared sticky folder that belongs to neither the runner nor the folder's owner is
// not followed (as the system refuses it to a plain open): folder expansion left such a page
// out without a word, while the list that named it said it could not be held. Every page a rule
// leaves out is named in the log.
TEST(HeadlessReading, FolderExpansionNamesALinkItCannotHold)
{
    std::string why;
    const passwd *nobody = otherUser(why);
    if (nobody == nullptr)
        GTEST_SKIP() << why;
    TempFolder folder(TempFolder::Readers::Everyone);
    folder.write("site/index.html", pageOf("<p>index</p>"));
    const std::string own = folder.write("site/pub/own.html", pageOf("<p>own</p>"));
    ASSERT_EQ(::chown(own.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    std::filesystem::permissions(folder.file("site/pub"), std::filesystem::perms(01777));
    const std::string link = folder.file("site/pub/g.html");
    ASSERT_EQ(::symlink("own.html", link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), nobody->pw_uid, nobody->pw_gid), 0);

    const Finished finished = runPath(folder, folder.file("site"));
    const std::string &log = finished.output;
    EXPECT_EQ(finished.code, kBatchExitClean) << log;
    EXPECT_NE(log.find(validatingLine(own)), std::string::npos) << log;
    EXPECT_EQ(log.find(validatingLine(link)), std::string::npos) << log;
    EXPECT_NE(log.find(skippingLine(link, "it could not be held (Permission denied)")),
              std::string::npos)
        << log;
}

// A file target written as a path from the current folder was read from there, but its links
// were never followed, without a word, where the same list with the whole path followed them.
TEST(HeadlessReading, ARelativeFileTargetsLinksAreFollowedFromTheCurrentFolder)
{
    TempFolder folder;
    folder.write("site/index.html", pageOf(linkTo("other.html")));
    const std::string other = folder.write("site/other.html", pageOf("<p>other</p>"));
    std::filesystem::create_directories(folder.file("out"));
    RunSetting inFolder;
    inFolder.launcher = {"env", "-C", q(folder.path())};
    const Finished finished =
        runBatch({"-b",
                  q(folder.write("list.lst", xmlTargetList(" <target flags=\"145\" "
                                                           "target=\"site/index.html\"/>\n"))),
                  "--no-settings", "--report", q(folder.file("out/r.html"))},
                 folder.file("settings"), inFolder);
    const std::string &log = finished.output;
    EXPECT_EQ(finished.code, kBatchExitClean) << log;
    EXPECT_NE(log.find("Validating: \"site/index.html\"..."), std::string::npos) << log;
    EXPECT_NE(log.find(validatingLine(other)), std::string::npos) << log;
}

// A file target in /tmp made all of /tmp one of the folders the run was given, so another
// user's private page there was followed and quoted. A folder that other users may write
// becomes given only when it is named as a folder target.
TEST(HeadlessReading, AFileTargetInASharedFolderDoesNotMakeThatFolderGiven)
{
    for (const auto mode : {std::filesystem::perms(01777), std::filesystem::perms(0777)}) {
        SCOPED_TRACE(static_cast<int>(mode));
        TempFolder folder;
        const std::string diary = secretFile(folder, "shared/x/diary.html");
        std::filesystem::permissions(diary, std::filesystem::perms(0600));
        std::filesystem::permissions(folder.file("shared/x"), std::filesystem::perms(0700));
        std::filesystem::permissions(folder.file("shared"), mode);
        const std::string page = folder.write("shared/page.html", pageOf(linkTo("x/diary.html")));

        const Finished fromFile = runListFile(
            folder, xmlTargetList(" <target flags=\"145\" target=\"" + page + "\"/>\n"));
        EXPECT_EQ(fromFile.code, kBatchExitClean) << fromFile.output;
        EXPECT_NE(fromFile.output.find("Not following the link \"" + diary + "\" of \"" + page +
                                       "\": it leads out of the folders the run was given, to "
                                       "a file that not every user may read."),
                  std::string::npos)
            << fromFile.output;
        EXPECT_EQ(reportPagesText(folder).find(kSecretMarker), std::string::npos);

        // Named as a folder target (without its subfolders), it is the run's.
        const Finished fromFolder =
            runListFile(folder, xmlTargetList(" <target flags=\"146\" target=\"" +
                                              folder.file("shared") + "\"/>\n"));
        EXPECT_NE(fromFolder.output.find(validatingLine(diary)), std::string::npos)
            << fromFolder.output;
    }
}

// Where /proc/self/fd could not be opened (closed to the program), a followed link's file
// could not be read and the link check could not look into it for an anchor.
TEST(HeadlessReading, ARunWithoutProcReadsTheFilesItHolds)
{
    TempFolder folder;
    const std::string inside =
        folder.write("site/sub/inside.html", pageOf("<p id=\"here\">in</p>"));
    folder.write("site/index.html",
                 pageOf(linkTo("sub/inside.html") + linkTo("sub/inside.html#here") +
                        linkTo("sub/inside.html#nowhere")));
    settingsListingEveryLink(folder);
    for (const char *error : {"2", "13"}) {
        SCOPED_TRACE(error);
        const RunSetting noProc = nameSwap({{"NAMESWAP_PROC_ERRNO", error}});
        std::filesystem::remove_all(folder.file("out"));
        // A folder without its subfolders: sub/ is reached by the link alone.
        const Finished followed = runListFile(
            folder,
            xmlTargetList(" <target flags=\"146\" target=\"" + folder.file("site") + "\"/>\n"), {},
            noProc);
        EXPECT_EQ(followed.code, kBatchExitClean) << followed.output;
        EXPECT_NE(followed.output.find(validatingLine(inside)), std::string::npos)
            << followed.output;

        std::filesystem::remove_all(folder.file("out"));
        std::filesystem::create_directories(folder.file("out"));
        const Finished checked =
            runBatch({"-b7", q(folder.file("site")), "--report", q(folder.file("out/l.html"))},
                     folder.file("settings"), noProc);
        EXPECT_EQ(checked.code, kBatchExitProblems) << checked.output;
        const auto table = linkTable(TempFolder::read(folder.file("out/l1.html")));
        EXPECT_EQ(table.at({"index.html", "inside.html#here"}), "OK") << checked.output;
        EXPECT_EQ(table.at({"index.html", "inside.html#nowhere"}), "Anchor not found");
    }
}

// A file whose name leads to another file by the time the run opens what it held, where the
// run cannot open it through /proc, is not read by its name instead: it was not checked.
TEST(HeadlessReading, AFileThatCannotBeHeldIsNotCheckedAndSaysSo)
{
    TempFolder folder;
    const std::string page = folder.write("site/index.html", pageOf("<p>index</p>"));
    const std::string other = secretFile(folder, "other.txt");
    const Finished finished = runPath(folder, folder.file("site"), "-b",
                                      nameSwap({{"NAMESWAP_PROC_ERRNO", "2"},
                                                {"NAMESWAP_PATH", q(page)},
                                                {"NAMESWAP_FROM", q(other)},
                                                {"NAMESWAP_WHEN", "reopened"}}));
    const std::string &log = finished.output;
    ASSERT_FALSE(std::filesystem::exists(other)) << "the name was never swapped\n" << log;
    EXPECT_EQ(finished.code, kBatchExitProblems) << log;
    const size_t problem =
        log.find("*** A problem occurred processing the target \"" + page + "\". Details: ");
    ASSERT_NE(problem, std::string::npos) << log;
    EXPECT_NE(log.find("Can't read the file: it could not be held, its name leads to another "
                       "file now.\" ***",
                       problem),
              std::string::npos)
        << log;
    EXPECT_EQ(reportPagesText(folder).find(kSecretMarker), std::string::npos);
}

namespace {

// Gives path (a file, folder or link) to the other user.
void giveTo(const passwd *user, const std::string &path)
{
    EXPECT_EQ(::lchown(path.c_str(), user->pw_uid, user->pw_gid), 0) << path;
}

std::string linkOf(const passwd *user, const std::string &path, const std::string &leadsTo)
{
    EXPECT_EQ(::symlink(leadsTo.c_str(), path.c_str()), 0) << path;
    giveTo(user, path);
    return path;
}

} // namespace

// Another user's link to root's private folder (site/up/sub -> victim/) made that folder one
// of the folders the run was given, named as a folder or by a page in it: his page's link to
// the private page by its real path was followed and the report quoted it.
TEST(HeadlessReading, AFolderAnotherUsersLinkLeadsToIsNeitherListedNorGiven)
{
    std::string why;
    const passwd *nobody = otherUser(why);
    if (nobody == nullptr)
        GTEST_SKIP() << why;
    TempFolder folder(TempFolder::Readers::Everyone);
    const std::string secret = secretFile(folder, "victim/secret.html");
    folder.write("victim/x.html", pageOf("<p>x</p>"));
    std::filesystem::permissions(secret, std::filesystem::perms(0600));
    std::filesystem::permissions(folder.file("victim"), std::filesystem::perms(0700));
    const std::string news = folder.write("site/up/news.html", pageOf(linkTo(secret)));
    giveTo(nobody, news);
    giveTo(nobody, folder.file("site/up"));
    const std::string sub = linkOf(nobody, folder.file("site/up/sub"), folder.file("victim"));
    const std::string user = nobody->pw_name;
    struct Case
    {
        const char *what;
        std::string target;
    };
    const Case cases[] = {
        {"the folder", " <target flags=\"18\" target=\"" + sub + "\"/>\n"},
        {"a page in it", " <target flags=\"17\" target=\"" + sub + "/x.html\"/>\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder.file("out"));
        const Finished finished = runListFile(
            folder, xmlTargetList(c.target + " <target flags=\"145\" target=\"" + news + "\"/>\n"));
        const std::string &log = finished.output;
        EXPECT_EQ(log.find(validatingLine(secret)), std::string::npos) << log;
        EXPECT_EQ(log.find(validatingLine(sub + "/secret.html")), std::string::npos) << log;
        EXPECT_NE(log.find("Not following the link \"" + secret + "\" of \"" + news +
                           "\": it leads out of the folders the run was given"),
                  std::string::npos)
            << log;
        EXPECT_EQ(reportPagesText(folder).find(kSecretMarker), std::string::npos);
    }
    // Named as a folder target, it is not listed: the line says whose link led there.
    const Finished folderForm = runListFile(folder, xmlTargetList(cases[0].target));
    EXPECT_NE(
        folderForm.output.find(skippingLine(sub, foreignLink(sub, user, folder.file("victim")))),
        std::string::npos)
        << folderForm.output;
}

// skippedTargets counted only the files skipped when a page was held: none of those folder
// expansion or a followed link skipped (another user's link to a root page or to a private
// file, a link leading out, a link to no page, a link loop), though the log named each, and a
// file swapped after its folder was listed counted or not by the race. Each file a rule left
// unread counts once, however the run met it.
TEST(HeadlessReading, EveryFileARuleLeftUnreadCountsOnceHoweverTheRunMetIt)
{
    std::string why;
    const passwd *nobody = otherUser(why);
    if (nobody == nullptr)
        GTEST_SKIP() << why;
    TempFolder folder(TempFolder::Readers::Everyone);
    const std::string secret = secretFile(folder, "private/page.html");
    std::filesystem::permissions(folder.file("private"), std::filesystem::perms(0700));
    const std::string outside = secretFile(folder, "outside/o.html");
    std::filesystem::permissions(outside, std::filesystem::perms(0600));
    secretFile(folder, "site/.env");
    folder.write("site/index.html", pageOf("<p>index</p>"));
    const std::string links = folder.write(
        "site/links.html", pageOf(linkTo("up/evil.html") + linkTo("up/mine.html") +
                                  linkTo("env.html") + linkTo("env.html#again") + linkTo(secret) +
                                  linkTo("out.html") + linkTo("index.html")));
    std::filesystem::create_directories(folder.file("site/up"));
    giveTo(nobody, folder.file("site/up"));
    linkOf(nobody, folder.file("site/up/evil.html"), secret);
    linkOf(nobody, folder.file("site/up/mine.html"), "../index.html");
    ASSERT_EQ(::symlink(outside.c_str(), folder.file("site/out.html").c_str()), 0);
    ASSERT_EQ(::symlink("loop.html", folder.file("site/loop.html").c_str()), 0);
    const std::string env = folder.file("site/env.html");
    const std::string expanded = " <target flags=\"26\" target=\"" + folder.file("site") + "\"/>\n";
    struct Case
    {
        const char *name;
        std::string targets;
        bool envSwapped; // env.html a page until its folder is listed, then the link
    };
    const Case cases[] = {
        {"found in a folder", expanded, false},
        {"found in a folder, one swapped once it was listed", expanded, true},
        {"followed links", " <target flags=\"145\" target=\"" + links + "\"/>\n", false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        std::filesystem::remove(env);
        if (test.envSwapped)
            folder.write("site/env.html", pageOf("<p>env</p>"));
        else
            ASSERT_EQ(::symlink(".env", env.c_str()), 0);
        std::filesystem::remove_all(folder.file("out"));
        const Finished finished = runListFile(
            folder, xmlTargetList(test.targets), {"--summary-json", q(folder.file("s.json"))},
            test.envSwapped ? nameSwap({{"NAMESWAP_PATH", q(env)},
                                        {"NAMESWAP_LINK", ".env"},
                                        {"NAMESWAP_WHEN", q("listed:" + folder.file("site"))}})
                            : RunSetting{});
        const std::string &log = finished.output;
        ASSERT_TRUE(std::filesystem::is_symlink(env)) << log;
        EXPECT_EQ(finished.code, kBatchExitClean) << log;
        const std::string json = TempFolder::read(folder.file("s.json"));
        EXPECT_TRUE(contains(json, "\"validated\": 2,")) << json;
        EXPECT_TRUE(contains(json, "\"skippedTargets\": 5\n")) << json << log;
        EXPECT_TRUE(contains(json, "\"failedTargets\": 0,")) << json;
        EXPECT_EQ(reportPagesText(folder).find(kSecretMarker), std::string::npos);
    }
}

// A FIFO named like a page, directly in an expanded folder, was left out without a line and
// uncounted, while a link to it had its line and was counted. Both are said and counted.
TEST(HeadlessReading, APageNamedFifoIsSaidAndCountedAsALinkToOneIs)
{
    TempFolder folder;
    folder.write("site/index.html", pageOf("<p>index</p>"));
    const std::string pipe = folder.file("site/pipe.html");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string piped = folder.file("site/piped.html");
    ASSERT_EQ(::symlink("pipe.html", piped.c_str()), 0);
    const Finished finished =
        runBatch({"-b", q(folder.file("site")), "--no-settings", "--report",
                  q(folder.file("r.html")), "--summary-json", q(folder.file("s.json"))},
                 folder.file("settings"));
    const std::string &log = finished.output;
    EXPECT_EQ(finished.code, kBatchExitClean) << log;
    EXPECT_TRUE(contains(log, skippingLine(pipe, "it is not a regular file"))) << log;
    EXPECT_TRUE(contains(log, skippingLine(piped, "it leads to no regular file"))) << log;
    const std::string json = TempFolder::read(folder.file("s.json"));
    EXPECT_TRUE(contains(json, "\"skippedTargets\": 2\n")) << json << log;
    EXPECT_TRUE(contains(json, "\"validated\": 1,")) << json;
}

// A folder the list named through another user's link to root's folder was left unlisted, and
// the run ended clean: no count, no row, a plain line, though the same list naming a file
// through that link ended with exit code 1. It was asked for and not checked.
TEST(HeadlessReading, AListedFolderTheLinkRulesSkipIsATargetNotChecked)
{
    std::string why;
    const passwd *nobody = otherUser(why);
    if (nobody == nullptr)
        GTEST_SKIP() << why;
    TempFolder folder(TempFolder::Readers::Everyone);
    secretFile(folder, "victim/secret.html");
    std::filesystem::permissions(folder.file("victim"), std::filesystem::perms(0700));
    const std::string index = folder.write("site/index.html", pageOf("<p>index</p>"));
    std::filesystem::create_directories(folder.file("site/up"));
    giveTo(nobody, folder.file("site/up"));
    const std::string vlink = linkOf(nobody, folder.file("site/up/vlink"), folder.file("victim"));
    const std::string list = folder.write("list.lst", "Dir : " + vlink + "\nFile: " + index + "\n");
    std::filesystem::create_directories(folder.file("out"));
    const Finished finished =
        runBatch({"-b", q(list), "--no-settings", "--report", q(folder.file("out/r.html")),
                  "--summary-json", q(folder.file("s.json"))},
                 folder.file("settings"));
    const std::string &log = finished.output;
    EXPECT_EQ(finished.code, kBatchExitProblems) << log;
    const std::string line =
        skippingLine(vlink, foreignLink(vlink, nobody->pw_name, folder.file("victim")));
    // Among the important messages repeated at the end too.
    EXPECT_NE(log.find(line), log.rfind(line)) << log;
    EXPECT_FALSE(contains(log, "No important messages or errors")) << log;
    const std::string json = TempFolder::read(folder.file("s.json"));
    EXPECT_TRUE(contains(json, "\"validated\": 1,")) << json;
    EXPECT_TRUE(contains(json, "\"failedTargets\": 1,")) << json;
    EXPECT_TRUE(contains(json, "\"skippedTargets\": 1\n")) << json;
    EXPECT_TRUE(contains(TempFolder::read(folder.file("out/r.html")),
                         "<td>Could not be checked</td><td class=\"grandtotaldata1\">1</td>"));
    EXPECT_EQ(reportPagesText(folder).find(kSecretMarker), std::string::npos);
}

// A link check over a page linking into root's private folder told the page's author which
// names it holds ("File not found" for the missing, "OK" for the present) and which are
// folders. What stands where not every user may look, outside the run's folders, is not told.
// Nor through links in the run's folders: a link that leads nowhere read "File not found"
// where one to a file there read "not checked", and a folder whose index page is such a link
// read "Folder without index page" or "OK"; a link is judged by where it leads, dangling or not.
TEST(HeadlessReading, ALinkCheckTellsNothingOfAPlaceNotEveryUserMayLookAt)
{
    TempFolder folder(TempFolder::Readers::Everyone);
    const char *const notChecked =
        "Not checked (outside the run's folders, where not every user may look)";
    struct Case
    {
        const char *link; // from site/, its last part unique
        const char *status;
    };
    const Case cases[] = {
        {"../closed/c-present.html", notChecked},
        {"../closed/c-present.html#here", notChecked},
        {"../closed/c-missing.html", notChecked},
        {"../closed/csub", notChecked},
        {"../closed/csub/deeper/c-gone.html", notChecked},
        {"../open/o-present.html", "OK"},
        {"../open/o-missing.html", "File not found"},
        {"../open/osub", "Folder without index page"},
        {"../open/osub/deeper/o-gone.html", "File not found"},
        {"m1.html", notChecked},                  // -> ../closed/c-nothere.html
        {"e1.html", notChecked},                  // -> ../closed/c-present.html
        {"m2.html", "File not found"},            // -> ../open/o-nothere.html
        {"idxmissing", notChecked},               // index.html -> ../../closed/c-nothere.html
        {"idxpresent", notChecked},               // index.html -> ../../closed/c-present.html
        {"idxopen", "Folder without index page"}, // index.html -> ../../open/o-nothere.html
    };
    for (const char *place : {"closed/c", "open/o"}) {
        folder.write(std::string(place) + "-present.html", pageOf("<p id=\"here\">p</p>"));
        std::filesystem::create_directories(folder.file(std::string(place) + "sub/deeper"));
    }
    std::filesystem::permissions(folder.file("closed"), std::filesystem::perms(0700));
    std::filesystem::create_directories(folder.file("site"));
    for (const auto &[name, leadsTo] : std::vector<std::pair<std::string, std::string>>{
             {"m1.html", "../closed/c-nothere.html"},
             {"e1.html", "../closed/c-present.html"},
             {"m2.html", "../open/o-nothere.html"},
             {"idxmissing/index.html", "../../closed/c-nothere.html"},
             {"idxpresent/index.html", "../../closed/c-present.html"},
             {"idxopen/index.html", "../../open/o-nothere.html"}}) {
        std::filesystem::create_directories(
            std::filesystem::path(folder.file("site/" + name)).parent_path());
        ASSERT_EQ(::symlink(leadsTo.c_str(), folder.file("site/" + name).c_str()), 0);
    }
    std::string body;
    for (const Case &test : cases)
        body += linkTo(test.link);
    folder.write("site/index.html", pageOf(body));
    settingsListingEveryLink(folder);
    std::filesystem::create_directories(folder.file("out"));
    const Finished checked =
        runBatch({"-b7", q(folder.file("site")), "--report", q(folder.file("out/l.html"))},
                 folder.file("settings"));
    const auto table = linkTable(TempFolder::read(folder.file("out/l1.html")));
    for (const Case &test : cases) {
        SCOPED_TRACE(test.link);
        const auto found = table.find({"index.html", afterLastSlash(test.link)});
        ASSERT_NE(found, table.end()) << checked.output;
        EXPECT_EQ(found->second, test.status);
    }
}

// A file target in a folder others may write through its group (2775) made that folder given,
// so another user's page there led the run to a private diary beside it.
TEST(HeadlessReading, AFileTargetInAGroupWritableFolderDoesNotMakeThatFolderGiven)
{
    TempFolder folder(TempFolder::Readers::Everyone);
    const std::string diary = secretFile(folder, "shared/diary.html");
    std::filesystem::permissions(diary, std::filesystem::perms(0600));
    const std::string news = folder.write("shared/news.html", pageOf(linkTo("diary.html")));
    const std::string index = folder.write("shared/index.html", pageOf(linkTo("news.html")));
    for (const auto mode : {std::filesystem::perms(02775), std::filesystem::perms(0775)}) {
        SCOPED_TRACE(static_cast<int>(mode));
        std::filesystem::permissions(folder.file("shared"), mode);
        std::filesystem::remove_all(folder.file("out"));
        const Finished finished = runListFile(
            folder, xmlTargetList(" <target flags=\"145\" target=\"" + index + "\"/>\n"));
        EXPECT_EQ(finished.code, kBatchExitClean) << finished.output;
        EXPECT_NE(finished.output.find(validatingLine(news)), std::string::npos) << finished.output;
        EXPECT_EQ(finished.output.find(validatingLine(diary)), std::string::npos)
            << finished.output;
        EXPECT_EQ(reportPagesText(folder).find(kSecretMarker), std::string::npos);
    }
}

// A subfolder swapped for another user's link to a root-only folder once its parent's listing
// named it (or once the run had looked at it) was listed by its name, following the link: the
// files there became targets, named in the log and the report.
TEST(HeadlessReading, ASubfolderSwappedForALinkAfterItWasListedIsNeverEntered)
{
    std::string why;
    const passwd *nobody = otherUser(why);
    if (nobody == nullptr)
        GTEST_SKIP() << why;
    TempFolder folder;
    secretFile(folder, "rootonly/salaries-2027-layoffs.html");
    std::filesystem::permissions(folder.file("rootonly"), std::filesystem::perms(0700));
    const std::string index = folder.write("site/index.html", pageOf("<p>index</p>"));
    // Swapped once the run had looked at it, it was a folder to list that the run did not
    // check: not a folder the list names that cannot be used (exit 2), but a target not
    // checked.
    struct Case
    {
        const char *when;
        const char *line; // what the log says of the swapped folder
        int code;
    };
    const Case cases[] = {
        {"entry", "\": it leads out of the folder target.", kBatchExitClean},
        {"looked", "\": another file stands at its name since its folder was listed.",
         kBatchExitProblems},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.when);
        std::filesystem::remove_all(folder.file("out"));
        std::filesystem::remove(folder.file("site/sub"));
        std::filesystem::remove_all(folder.file("site/sub.away"));
        folder.write("site/sub/b.html", pageOf("<p>b</p>"));
        const Finished finished =
            runPath(folder, folder.file("site"), "-b",
                    nameSwap({{"NAMESWAP_PATH", q(folder.file("site/sub"))},
                              {"NAMESWAP_LINK", q(folder.file("rootonly"))},
                              {"NAMESWAP_AWAY", q(folder.file("site/sub.away"))},
                              {"NAMESWAP_OWNER", QString::number(nobody->pw_uid)},
                              {"NAMESWAP_WHEN", c.when}}));
        const std::string &log = finished.output;
        ASSERT_TRUE(std::filesystem::is_symlink(folder.file("site/sub")))
            << "the name was never swapped\n"
            << log;
        EXPECT_NE(log.find(validatingLine(index)), std::string::npos) << log;
        EXPECT_NE(log.find(folder.file("site/sub") + c.line), std::string::npos) << log;
        EXPECT_EQ(finished.code, c.code) << log;
        EXPECT_EQ(log.find("salaries-2027-layoffs"), std::string::npos) << log;
        EXPECT_EQ(reportPagesText(folder).find("salaries-2027-layoffs"), std::string::npos);
    }
}

// The link check looked into root's private page through another user's link (his
// site/up/nj.html -> ../priv.html, his link to a folder of root's), and its verdicts told him
// which ids the page holds.
TEST(HeadlessReading, AnAnchorIsNeverLookedUpBehindAnotherUsersLink)
{
    std::string why;
    const passwd *nobody = otherUser(why);
    if (nobody == nullptr)
        GTEST_SKIP() << why;
    TempFolder folder;
    const std::string priv = folder.write("site/priv.html", pageOf("<p id=\"INSIDEID\">p</p>"));
    std::filesystem::permissions(priv, std::filesystem::perms(0600));
    folder.write("victim/v.html", pageOf("<p id=\"VICTIMID\">v</p>"));
    std::filesystem::create_directories(folder.file("site/up"));
    giveTo(nobody, folder.file("site/up"));
    linkOf(nobody, folder.file("site/up/nj.html"), "../priv.html");
    linkOf(nobody, folder.file("site/up/sub"), folder.file("victim"));
    folder.write("site/index.html",
                 pageOf(linkTo("up/nj.html#INSIDEID") + linkTo("up/nj.html#NOSUCHID") +
                        linkTo("up/sub/v.html#VICTIMID") + linkTo("up/sub/v.html#NOSUCHID") +
                        linkTo("priv.html#INSIDEID") + linkTo("priv.html#NOSUCHID")));
    settingsListingEveryLink(folder);
    std::filesystem::create_directories(folder.file("out"));
    const Finished checked =
        runBatch({"-b7", q(folder.file("site")), "--report", q(folder.file("out/l.html"))},
                 folder.file("settings"));
    const std::string report = TempFolder::read(folder.file("out/l1.html"));
    const auto table = linkTable(report);
    // Nor does one behind his link to root's folder say whether the page is there: not every
    // user may look into the folders on its way.
    for (const char *link :
         {"nj.html#INSIDEID", "nj.html#NOSUCHID", "v.html#VICTIMID", "v.html#NOSUCHID"}) {
        const auto found = table.find({"index.html", link});
        ASSERT_NE(found, table.end()) << link << "\n" << checked.output;
        EXPECT_EQ(found->second,
                  link[0] == 'n' ? "Anchor not checked"
                                 : "Not checked (outside the run's folders, where not every user "
                                   "may look)")
            << link;
    }
    // Root's own link to the same page is checked.
    EXPECT_EQ(table.at({"index.html", "priv.html#INSIDEID"}), "OK");
    EXPECT_EQ(table.at({"index.html", "priv.html#NOSUCHID"}), "Anchor not found");
}

// A page named like a page of the report kept in the checked folder was opened by its name to
// see whether it was one: swapped for another user's link to root's FIFO once the folder was
// listed, the open released a writer waiting on the FIFO.
TEST(HeadlessReading, APageNamedLikeAReportPageIsLookedAtWithoutFollowingALink)
{
    std::string why;
    const passwd *nobody = otherUser(why);
    if (nobody == nullptr)
        GTEST_SKIP() << why;
    TempFolder folder;
    const std::string fifo = folder.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    folder.write("site/index.html", pageOf("<p>index</p>"));
    const std::string r5 = folder.write("site/up/r5.html", pageOf("<p>his</p>"));
    giveTo(nobody, folder.file("site/up"));
    giveTo(nobody, r5);
    // A writer waits on the FIFO until someone opens it to read.
    std::atomic<bool> released{false};
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        released = true;
        if (fd >= 0)
            ::close(fd);
    });
    const Finished finished =
        runBatch({"-b", q(folder.file("site")), "--no-settings", "--report",
                  q(folder.file("site/up/r.html"))},
                 folder.file("settings"),
                 nameSwap({{"NAMESWAP_PATH", q(r5)},
                           {"NAMESWAP_LINK", q(fifo)},
                           {"NAMESWAP_OWNER", QString::number(nobody->pw_uid)},
                           {"NAMESWAP_WHEN", q("listed:" + folder.file("site/up"))},
                           // The first two listings are the report's: other reports' lists
                           // of pages, and the removal of its old pages.
                           {"NAMESWAP_NTH", "3"}}));
    const bool wasReleased = released.load();
    // The writer is let go now, whatever the run did.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer.join();
    if (reader >= 0)
        ::close(reader);
    const std::string &log = finished.output;
    ASSERT_TRUE(std::filesystem::is_symlink(r5)) << "the name was never swapped\n" << log;
    EXPECT_FALSE(wasReleased) << "the run opened the FIFO\n" << log;
    // The FIFO lies outside the folder target, in a folder not every user may look into.
    EXPECT_NE(log.find(leadsOutLine(r5)), std::string::npos) << log;
}

// A log or summary in a shared sticky folder took the mode and group of the file another user
// put at its name between the run's check of the name and its making the file: root's log and
// summary became writable by everyone.
TEST(HeadlessReading, AnOutputTakesItsModeOnlyFromTheRunsOwnEarlierFile)
{
    std::string why;
    const passwd *nobody = otherUser(why);
    if (nobody == nullptr)
        GTEST_SKIP() << why;
    TempFolder folder;
    folder.write("site/index.html", pageOf("<p>index</p>"));
    std::filesystem::create_directories(folder.file("pub"));
    std::filesystem::permissions(folder.file("pub"), std::filesystem::perms(01777));
    for (const char *name : {"r.json", "r.log"}) {
        SCOPED_TRACE(name);
        const std::string path = folder.file(std::string("pub/") + name);
        std::filesystem::remove(path);
        const std::string his = folder.write("pub/his", "{\"exitCode\": 0}\n");
        std::filesystem::permissions(his, std::filesystem::perms(0666));
        giveTo(nobody, his);
        const Finished finished =
            runBatch({"-b", q(folder.file("site")), "--no-settings", "--report",
                      q(folder.file("pub/r.html")), "--summary-json", q(folder.file("pub/r.json")),
                      "--log", q(folder.file("pub/r.log"))},
                     folder.file("settings"),
                     nameSwap({{"NAMESWAP_PATH", q(path)},
                               {"NAMESWAP_FROM", q(his)},
                               {"NAMESWAP_WHEN", "missed"}}));
        ASSERT_FALSE(std::filesystem::exists(his)) << "the name was never swapped\n"
                                                   << finished.output;
        const struct stat status = statusOf(path);
        EXPECT_EQ(status.st_uid, 0u) << finished.output;
        EXPECT_EQ(status.st_mode & 022, 0u) << std::oct << status.st_mode;
        EXPECT_NE(status.st_gid, nobody->pw_gid);
    }
}

namespace {

// The whole paths the run took (pathcalls/pathcalls.c), one "call path" a line, that lie below
// folder.
std::vector<std::string> pathCallsIn(const std::string &log, const std::string &folder)
{
    std::vector<std::string> found;
    std::istringstream lines(TempFolder::read(log));
    std::string line;
    while (std::getline(lines, line))
        if (line.substr(line.find(' ') + 1).starts_with(folder + "/"))
            found.push_back(line);
    return found;
}

} // namespace

// Names looked up again by their whole path after the walk judged them are where another user
// steers a run: a folder listed by its path, a page looked at by its name, an anchor's file
// statted. Below the site every path the run takes to its pages and folders goes through the
// walk, which starts at "/" and takes one name at a time beside the folder held before.
TEST(HeadlessReading, InsideTheSiteNoPageOrFolderIsTakenByItsWholePathAgain)
{
    TempFolder folder;
    folder.write("site/index.html",
                 pageOf(linkTo("sub/a.html#here") + linkTo("sub/a.html#nowhere") +
                        linkTo("lnk.html") + linkTo("sub/") + linkTo("sub/deeper/c.html")));
    folder.write("site/sub/a.html", pageOf("<p id=\"here\">a</p>" + linkTo("../index.html")));
    folder.write("site/sub/deeper/c.html", pageOf("<p>c</p>"));
    ASSERT_EQ(::symlink("sub/a.html", folder.file("site/lnk.html").c_str()), 0);
    std::filesystem::create_directories(folder.file("out"));
    // The report kept inside the site, then beside the log and the summary: each is written
    // (its pages, their list, its lock, the records beside the log and the summary) by its name
    // beside its folder's hold, run after run.
    const std::vector<std::string> reports = {folder.file("site/r.html"),
                                              folder.file("out/r.html")};
    const std::vector<QStringList> runs = {
        QStringList{"-b", q(folder.file("site"))},
        QStringList{"-b7", q(folder.file("site"))},
        QStringList{"-b2", q(folder.file("site")), "--allow-modify"},
    };
    for (const std::string &report : reports) {
        const QStringList outputs = {"--report",       q(report),
                                     "--log",          q(folder.file("out/r.log")),
                                     "--summary-json", q(folder.file("out/r.json"))};
        for (const QStringList &run : runs) {
            SCOPED_TRACE(report + " " + run.join(' ').toStdString());
            const std::string log = folder.file("calls" + run.front().toStdString());
            std::filesystem::remove(log);
            const Finished finished =
                runBatch(run + outputs + QStringList{"--no-settings"}, folder.file("settings"),
                         preloaded(PATHCALLS_LIBRARY_PATH, {{"PATHCALLS_LOG", q(log)}}));
            EXPECT_LE(finished.code, kBatchExitProblems) << finished.output;
            ASSERT_TRUE(std::filesystem::exists(log)) << "the recorder wrote nothing";
            EXPECT_TRUE(std::filesystem::exists(report)) << finished.output;
            std::string calls;
            for (const std::string &below : {folder.file("site"), folder.file("out")})
                for (const std::string &call : pathCallsIn(log, below))
                    calls += call + "\n";
            EXPECT_EQ(calls, "") << finished.output;
        }
    }
}

// A chain of folders thousands deep took minutes: each subfolder was reached again from the
// folder target down, one look-up a level above it. Each is opened beside the folder it was
// listed in, held since: one look-up a level, counted by the recorder.
TEST(HeadlessReading, AChainOfFoldersCostsOneLookUpALevel)
{
    TempFolder folder;
    constexpr int kDepth = 300;
    std::string chain = "site";
    for (int level = 0; level < kDepth; ++level)
        chain += "/d";
    const std::string deep = folder.write(chain + "/deep.html", pageOf("<p>deep</p>"));
    const std::string log = folder.file("calls");
    const Finished finished = runPath(
        folder, folder.file("site"), "-b",
        preloaded(PATHCALLS_LIBRARY_PATH, {{"PATHCALLS_LOG", q(log)}, {"PATHCALLS_BESIDE", "1"}}));
    EXPECT_EQ(finished.code, kBatchExitClean) << finished.output;
    EXPECT_NE(finished.output.find(validatingLine(deep)), std::string::npos) << finished.output;
    std::istringstream lines(TempFolder::read(log));
    int lookUps = 0;
    for (std::string line; std::getline(lines, line);)
        lookUps += line == "openat-beside d" ? 1 : 0;
    // The expansion, and the page's walk from "/" when it is held; a square of the depth
    // would be 45,000.
    EXPECT_GE(lookUps, kDepth);
    EXPECT_LE(lookUps, 3 * kDepth);
}

// The run's outputs were made, written and renamed by their whole paths: a folder of theirs
// swapped for a link once the run had looked at it sent the report's pages, its list, the log
// and the summary wherever the link led.
TEST(HeadlessReading, AnOutputFolderSwappedForALinkDuringTheRunLeadsNoOutputElsewhere)
{
    std::string why;
    const passwd *nobody = otherUser(why);
    if (nobody == nullptr)
        GTEST_SKIP() << why;
    TempFolder folder;
    folder.write("site/index.html", pageOf("<p>index</p>"));
    const std::string out = folder.file("out");
    const std::string away = folder.file("out.away");
    const std::string elsewhere = folder.file("elsewhere");
    // The link is another user's, or the runner's own (which the walk would follow).
    for (const bool his : {true, false}) {
        SCOPED_TRACE(his ? "his link" : "the runner's link");
        std::filesystem::remove(out);
        std::filesystem::remove_all(away);
        std::filesystem::remove_all(elsewhere);
        std::filesystem::create_directories(out);
        std::filesystem::create_directories(elsewhere);
        std::vector<std::pair<QString, QString>> swap = {{"NAMESWAP_PATH", q(out)},
                                                         {"NAMESWAP_LINK", q(elsewhere)},
                                                         {"NAMESWAP_AWAY", q(away)},
                                                         {"NAMESWAP_WHEN", q("listed:" + out)}};
        if (his)
            swap.emplace_back("NAMESWAP_OWNER", QString::number(nobody->pw_uid));
        const Finished finished =
            runBatch({"-b", q(folder.file("site")), "--no-settings", "--report", q(out + "/r.html"),
                      "--log", q(out + "/r.log"), "--summary-json", q(out + "/r.json")},
                     folder.file("settings"), nameSwap(swap));
        ASSERT_TRUE(std::filesystem::is_symlink(out)) << "the name was never swapped\n"
                                                      << finished.output;
        EXPECT_EQ(finished.code, kBatchExitClean) << finished.output;
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere)) << finished.output;
        for (const char *name :
             {"r.html", ".r.html.pages", "r.log", ".r.log.written", "r.json", ".r.json.written"})
            EXPECT_TRUE(std::filesystem::exists(away + "/" + name)) << name;
        EXPECT_FALSE(std::filesystem::exists(away + "/.r.html.lock"));
    }
}

// A page named twice in a list was kept under the name that sorts first, not the first in the
// list; and a folder target's link back to itself was said to lead out of it.
TEST(HeadlessReading, NamesAreKeptInListOrderAndALinkBackToTheFolderIsSaidToBeOne)
{
    TempFolder folder;
    const std::string site = folder.file("site");
    folder.write("site/b.html", pageOf("<p>b</p>"));
    std::filesystem::create_directories(folder.file("site/sub"));
    std::filesystem::create_directories(folder.file("out"));
    const std::string list = folder.write(
        "list.lst", "File: " + site + "/sub/../b.html\nFile: " + site + "/b.html\n");
    const Finished listed = runBatch({"-b", q(list), "--no-settings", "--verbose", "--report",
                                      q(folder.file("out/r.html"))},
                                     folder.file("settings"));
    EXPECT_NE(listed.output.find(validatingLine(site + "/sub/../b.html")), std::string::npos)
        << listed.output;
    EXPECT_NE(listed.output.find(skippingLine(site + "/b.html", "it names the same file as \"" +
                                                                    site + "/sub/../b.html\"")),
              std::string::npos)
        << listed.output;

    ASSERT_EQ(::symlink(".", folder.file("site/same").c_str()), 0);
    const Finished expanded = runPath(folder, site);
    EXPECT_EQ(expanded.code, kBatchExitClean) << expanded.output;
    EXPECT_NE(expanded.output.find("Skipping the symbolic link \"" + site +
                                   "/same\": it leads back to the folder target itself, which "
                                   "is listed already."),
              std::string::npos)
        << expanded.output;
    EXPECT_EQ(expanded.output.find("leads out of the folder target"), std::string::npos)
        << expanded.output;
}

// Another user's links through root's private folder and back (site/x.html ->
// ROOT/sub/../../site/up/real.html) were walked physically, and the folder left by ".." was
// never judged: a link check said "OK" where ROOT/sub exists and "Not checked" where it does
// not, and folder expansion took the pages behind such links on one side and left them out
// without a word on the other. Every folder a walk looks a name up in is judged, whatever
// stands there.
TEST(HeadlessReading, AWalkThroughAPrivateFolderAndBackTellsNothingOfWhatStandsThere)
{
    std::string why;
    const passwd *nobody = otherUser(why);
    if (nobody == nullptr)
        GTEST_SKIP() << why;
    const char *const notChecked =
        "Not checked (outside the run's folders, where not every user may look)";
    // The links of site/index.html, and where each of nobody's links there leads.
    const std::vector<std::pair<std::string, std::string>> links = {
        {"rel.html", "../ROOT/sub/../../site/up/real.html"},
        {"abs.html", "ROOT/sub/../../site/up/real.html"}, // made absolute below
        {"sec.html", "../ROOT/secret.html/../../site/up/real.html"},
        {"dir", "../ROOT/sub/../../site/up"},
        {"idx/index.html", "../../ROOT/sub/../../site/up/real.html"},
    };
    struct Seen
    {
        std::map<std::string, std::string> statuses; // of index.html's links
        std::string validated;                       // the summary's count
        std::set<std::string> skipped;               // the links named in skipping lines
    };
    std::vector<Seen> seen;
    for (const bool there : {true, false}) {
        SCOPED_TRACE(there ? "ROOT/sub there" : "ROOT/sub missing");
        TempFolder folder(TempFolder::Readers::Everyone);
        std::filesystem::create_directories(folder.file("ROOT"));
        if (there) {
            std::filesystem::create_directories(folder.file("ROOT/sub"));
            std::filesystem::create_directories(folder.file("ROOT/secret.html"));
        }
        std::filesystem::permissions(folder.file("ROOT"), std::filesystem::perms(0700));
        const std::string real = folder.write("site/up/real.html", pageOf("<p>real</p>"));
        std::filesystem::create_directories(folder.file("site/idx"));
        for (const char *owned : {"site", "site/up", "site/idx"})
            giveTo(nobody, folder.file(owned));
        giveTo(nobody, real);
        std::string body;
        for (const auto &[name, leadsTo] : links) {
            linkOf(nobody, folder.file("site/" + name),
                   name == "abs.html" ? folder.file(leadsTo) : leadsTo);
            body += linkTo(name == "idx/index.html" ? "idx" : name);
        }
        giveTo(nobody, folder.write("site/index.html", pageOf(body)));
        settingsListingEveryLink(folder);
        std::filesystem::create_directories(folder.file("out"));
        const Finished checked =
            runBatch({"-b7", q(folder.file("site")), "--report", q(folder.file("out/l.html")),
                      "--summary-json", q(folder.file("out/s.json"))},
                     folder.file("settings"));
        const std::string &log = checked.output;
        Seen run;
        const auto table = linkTable(reportPagesText(folder));
        for (const auto &[name, leadsTo] : links) {
            const std::string shown = name == "idx/index.html" ? "idx" : name;
            const auto found = table.find({"index.html", shown});
            ASSERT_NE(found, table.end()) << shown << "\n" << log;
            EXPECT_EQ(found->second, notChecked) << shown;
            run.statuses[shown] = found->second;
            if (contains(log, "Skipping the symbolic link \"" + folder.file("site/" + name) +
                                  "\": it leads out of the folder target."))
                run.skipped.insert(name);
        }
        const std::string json = TempFolder::read(folder.file("out/s.json"));
        const size_t at = json.find("\"validated\": ");
        ASSERT_NE(at, std::string::npos) << json;
        run.validated = json.substr(at, json.find(',', at) - at);
        EXPECT_EQ(run.validated, "\"validated\": 2") << log;
        seen.push_back(run);
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].statuses, seen[1].statuses);
    EXPECT_EQ(seen[0].validated, seen[1].validated);
    // The pages behind the links are left out with the same line either way.
    EXPECT_EQ(seen[0].skipped, seen[1].skipped);
    EXPECT_EQ(seen[0].skipped,
              (std::set<std::string>{"rel.html", "abs.html", "sec.html", "dir", "idx/index.html"}));
}

// The link check judged a place by one walk and looked at it by another: another user who
// turned a name into his link to root's private file between the two had the link reported
// "OK", telling him the file is there (a folder's index page the same). What is looked at is
// what was judged.
TEST(HeadlessReading, ALinkIsLookedAtByTheWalkThatJudgedIt)
{
    std::string why;
    const passwd *nobody = otherUser(why);
    if (nobody == nullptr)
        GTEST_SKIP() << why;
    struct Case
    {
        const char *link;    // from site/index.html
        const char *swapped; // the name turned into nobody's link, once the run found it missing
        const char *status;
    };
    const Case cases[] = {
        {"f/secret.html", "site/f/secret.html", "File not found"},
        {"g", "site/e/secret.html", "Folder without index page"}, // g/index.html -> ../e/...
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.link);
        TempFolder folder(TempFolder::Readers::Everyone);
        const std::string secret = secretFile(folder, "ROOT/secret.html");
        std::filesystem::permissions(folder.file("ROOT"), std::filesystem::perms(0700));
        for (const char *owned : {"site", "site/f", "site/e", "site/g"}) {
            std::filesystem::create_directories(folder.file(owned));
            giveTo(nobody, folder.file(owned));
        }
        linkOf(nobody, folder.file("site/g/index.html"), "../e/secret.html");
        giveTo(nobody, folder.write("site/index.html", pageOf(linkTo(test.link))));
        settingsListingEveryLink(folder);
        std::filesystem::create_directories(folder.file("out"));
        const Finished checked =
            runBatch({"-b7", q(folder.file("site")), "--report", q(folder.file("out/l.html"))},
                     folder.file("settings"),
                     nameSwap({{"NAMESWAP_PATH", q(folder.file(test.swapped))},
                               {"NAMESWAP_LINK", q(secret)},
                               {"NAMESWAP_OWNER", QString::number(nobody->pw_uid)},
                               {"NAMESWAP_WHEN", "unseen"}}));
        const auto table = linkTable(reportPagesText(folder));
        const auto found = table.find({"index.html", afterLastSlash(test.link)});
        ASSERT_NE(found, table.end()) << checked.output;
        EXPECT_EQ(found->second, test.status) << checked.output;
    }
}

// Root's places closed to nobody by their group class (a root:nogroup folder of mode 0705) or
// by an ACL entry (u:nobody:--- on a 0755 folder, and on a 0644 page) were judged by their
// others bits alone: a link check told nobody's page which names stand there and which ids the
// page holds, and a followed link had the page validated and quoted in the report. Each is
// closed as the 0700 folder beside them is.
TEST(HeadlessReading, APlaceClosedToAUserByItsGroupClassOrAnAclIsClosedAsA0700FolderIs)
{
    std::string why;
    const passwd *nobody = otherUser(why);
    if (nobody == nullptr)
        GTEST_SKIP() << why;
    TempFolder folder(TempFolder::Readers::Everyone);
    const auto rootsPage = [&](const std::string &kind) {
        return folder.write(kind + "/" + kind + "-p.html",
                            std::string(kSecretMarker) + "\n" + pageOf("<p id=\"ROOTID\">r</p>"));
    };
    const auto withAcl = [&](const std::string &path) {
        const std::string command =
            "setfacl -m u:" + std::to_string(nobody->pw_uid) + ":--- '" + path + "' 2>/dev/null";
        return std::system(command.c_str()) == 0;
    };
    std::vector<std::string> closedFolders = {"c0700", "group"};
    std::vector<std::string> pages = {rootsPage("c0700"), rootsPage("group")};
    std::filesystem::permissions(folder.file("c0700"), std::filesystem::perms(0700));
    std::filesystem::permissions(folder.file("group"), std::filesystem::perms(0705));
    ASSERT_EQ(::chown(folder.file("group").c_str(), 0, nobody->pw_gid), 0);
    const std::string aclFolderPage = rootsPage("acl");
    const std::string aclPage = rootsPage("pub");
    const bool acls = withAcl(folder.file("acl")) && withAcl(aclPage);
    if (acls) {
        closedFolders.push_back("acl");
        pages.insert(pages.end(), {aclFolderPage, aclPage});
    } else {
        std::printf("No ACL can be set here (setfacl missing, or a file system without ACLs): "
                    "only the group class is tried.\n");
    }
    std::string body;
    for (const std::string &kind : closedFolders)
        for (const char *tail : {"-p.html", "-p.html#ROOTID", "-p.html#NOID", "-missing.html"})
            body += linkTo("../" + kind + "/" + kind + tail);
    body += linkTo("../pub/pub-p.html#ROOTID") + linkTo("../pub/pub-p.html#NOID");
    std::filesystem::create_directories(folder.file("site"));
    giveTo(nobody, folder.file("site"));
    const std::string index = folder.write("site/index.html", pageOf(body));
    giveTo(nobody, index);

    settingsListingEveryLink(folder);
    std::filesystem::create_directories(folder.file("out"));
    const Finished checked =
        runBatch({"-b7", q(folder.file("site")), "--report", q(folder.file("out/l.html"))},
                 folder.file("settings"));
    const auto table = linkTable(reportPagesText(folder));
    const char *const notChecked =
        "Not checked (outside the run's folders, where not every user may look)";
    for (const std::string &kind : closedFolders)
        for (const char *tail : {"-p.html", "-p.html#ROOTID", "-p.html#NOID", "-missing.html"}) {
            const auto found = table.find({"index.html", kind + tail});
            ASSERT_NE(found, table.end()) << kind + tail << "\n" << checked.output;
            EXPECT_EQ(found->second, notChecked) << kind + tail;
        }
    if (acls) {
        EXPECT_EQ(table.at({"index.html", "pub-p.html#ROOTID"}), "Anchor not checked");
        EXPECT_EQ(table.at({"index.html", "pub-p.html#NOID"}), "Anchor not checked");
    }

    // Followed from a folder target, none is read.
    std::filesystem::remove_all(folder.file("out"));
    std::filesystem::remove_all(folder.file("settings"));
    const Finished followed = runListFile(
        folder, xmlTargetList(" <target flags=\"146\" target=\"" + folder.file("site") + "\"/>\n"));
    EXPECT_EQ(followed.code, kBatchExitClean) << followed.output;
    for (const std::string &page : pages) {
        EXPECT_FALSE(contains(followed.output, validatingLine(page))) << followed.output;
        EXPECT_TRUE(contains(followed.output, "Not following the link \"" + page + "\" of \"" +
                                                  index +
                                                  "\": it leads out of the folders "
                                                  "the run was given, to a file that "
                                                  "not every user may read."))
            << page << "\n"
            << followed.output;
    }
    EXPECT_EQ(reportPagesText(folder).find(kSecretMarker), std::string::npos);
}

namespace {

// Root's private page (0600 in a 0700 folder) at victim/secret.html, and a folder of the other
// user's, home/, in folder; the page's path.
std::string rootsPrivatePageBesideAHome(const TempFolder &folder, const passwd *nobody)
{
    const std::string secret = secretFile(folder, "victim/secret.html");
    std::filesystem::permissions(secret, std::filesystem::perms(0600));
    std::filesystem::permissions(folder.file("victim"), std::filesystem::perms(0700));
    std::filesystem::create_directories(folder.file("home"));
    giveTo(nobody, folder.file("home"));
    return secret;
}

} // namespace

// Root's run was given another user's site folder (home/site); he replaced it with a file that
// names root's private page, in the oldest form of a target list or as XML: the run took it for
// its target list ("Old file format detected"), checked root's 0600 page in its 0700 folder and
// quoted its first line in the report, and a rewriting tool rewrote it. A target is read as a
// list only when its name ends in ".lst"; anything else is a folder or no target at all.
TEST(HeadlessReading, AFileAtATargetsNameIsReadAsAListOnlyWhenItsNameEndsInLst)
{
    std::string why;
    const passwd *nobody = otherUser(why);
    if (nobody == nullptr)
        GTEST_SKIP() << why;
    TempFolder folder(TempFolder::Readers::Everyone);
    const std::string secret = rootsPrivatePageBesideAHome(folder, nobody);
    const std::string secretText = TempFolder::read(secret);
    struct Case
    {
        const char *name;
        std::string list; // what stands at home/site
        const char *tool;
        bool relative; // PATH given as "site" from home/
    };
    const Case cases[] = {
        {"the oldest form", "File: " + secret + "\n", "-b", false},
        {"XML", xmlTargetList(" <target flags=\"17\" target=\"" + secret + "\"/>\n"), "-b", false},
        {"the oldest form, named from its folder", "File: " + secret + "\n", "-b", true},
        {"the oldest form, rewritten", "File: " + secret + "\n", "-b2", false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        std::filesystem::remove_all(folder.file("out"));
        std::filesystem::remove_all(folder.file("settings"));
        const std::string planted = folder.write("home/site", test.list);
        giveTo(nobody, planted);
        std::filesystem::create_directories(folder.file("out"));
        QStringList arguments = {test.tool, test.relative ? QString("site") : q(planted),
                                 "--no-settings", "--report", q(folder.file("out/r.html"))};
        if (std::string_view(test.tool) == "-b2")
            arguments << "--allow-modify";
        const Finished run =
            runBatch(arguments, folder.file("settings"),
                     test.relative ? argumentsAsPrintfBytes(q(folder.file("home"))) : RunSetting{});
        EXPECT_EQ(run.code, kBatchExitCannotRun) << run.output;
        EXPECT_FALSE(contains(run.output, "Old file format detected")) << run.output;
        EXPECT_TRUE(contains(run.output, "\": not a target list (a target list's name ends in "
                                         ".lst), nor a folder or a web address"))
            << run.output;
        EXPECT_FALSE(contains(run.output, validatingLine(secret))) << run.output;
        EXPECT_EQ(TempFolder::read(secret), secretText);
        if (std::filesystem::exists(folder.file("out"))) {
            EXPECT_EQ(reportPagesText(folder).find(kSecretMarker), std::string::npos);
        }
    }
}

// Another user's target list (his own .lst file) named root's private page and root's private
// folder: root's run checked the page, listed the folder, and quoted the page in its report; a
// rewriting tool rewrote it. What a list names is read only where the list's owner may read it:
// the places he may not read are asked for and not checked, while his own private page and a
// page every user may read are checked as any run's.
TEST(HeadlessReading, WhatAnotherUsersListNamesIsReadOnlyWhereHeMayReadIt)
{
    std::string why;
    const passwd *nobody = otherUser(why);
    if (nobody == nullptr)
        GTEST_SKIP() << why;
    TempFolder folder(TempFolder::Readers::Everyone);
    const std::string secret = rootsPrivatePageBesideAHome(folder, nobody);
    const std::string secretText = TempFolder::read(secret);
    const std::string hidden = folder.write("victim/more/hidden.html", pageOf("<p>hidden</p>"));
    const std::string own = folder.write("home/private/own.html", pageOf("<p>his</p>"));
    giveTo(nobody, folder.file("home/private"));
    giveTo(nobody, own);
    std::filesystem::permissions(own, std::filesystem::perms(0600));
    std::filesystem::permissions(folder.file("home/private"), std::filesystem::perms(0700));
    const std::string open = folder.write("public/open.html", pageOf("<p>open</p>"));
    struct Case
    {
        const char *name;
        std::string list;
        const char *tool;
        std::string folder; // the folder of root's the list names
        int code;           // a footer or stylesheet left unused makes it 2
    };
    const std::string victim = folder.file("victim");
    const std::string more = folder.file("victim/more");
    const Case cases[] = {
        {"the oldest form",
         "File: " + secret + "\nDir : " + more + "\nFile: " + own + "\nFile: " + open + "\n", "-b",
         more, kBatchExitProblems},
        {"XML, root's page its footer and stylesheet",
         xmlTargetList(" <options htmlreportfooterfilename=\"" + secret +
                       "\" htmlreportcssfilename=\"" + secret +
                       "\"/>\n <target flags=\"17\" target=\"" + secret +
                       "\"/>\n <target flags=\"26\" target=\"" + victim +
                       "\"/>\n <target flags=\"17\" target=\"" + own +
                       "\"/>\n <target flags=\"17\" target=\"" + open + "\"/>\n"),
         "-b", victim, kBatchExitCannotRun},
        {"the oldest form, rewritten",
         "File: " + secret + "\nDir : " + more + "\nFile: " + own + "\nFile: " + open + "\n", "-b2",
         more, kBatchExitProblems},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        std::filesystem::remove_all(folder.file("out"));
        std::filesystem::remove_all(folder.file("settings"));
        const std::string list = folder.write("home/his.lst", test.list);
        giveTo(nobody, list);
        std::filesystem::create_directories(folder.file("out"));
        QStringList arguments = {test.tool, q(list), "--no-settings", "--report",
                                 q(folder.file("out/r.html"))};
        const bool rewrites = std::string_view(test.tool) == "-b2";
        if (rewrites)
            arguments << "--allow-modify";
        const Finished run = runBatch(arguments, folder.file("settings"));
        const std::string &log = run.output;
        EXPECT_EQ(run.code, test.code) << log;
        EXPECT_FALSE(contains(log, validatingLine(secret))) << log;
        EXPECT_FALSE(contains(log, secret + "\"...")) << log;
        EXPECT_FALSE(contains(log, "hidden.html")) << log;
        const std::string refused = "the target list is the user " + std::string(nobody->pw_name) +
                                    "'s, who may not read it.";
        EXPECT_TRUE(contains(log, "Skipping \"" + secret + "\": " + refused)) << log;
        EXPECT_TRUE(contains(log, "Skipping \"" + test.folder + "\": " + refused)) << log;
        if (test.code == kBatchExitCannotRun) {
            for (const char *input : {"External footer file \"", "External CSS file \""})
                EXPECT_TRUE(contains(log, input + secret + "\" is not used: " + refused)) << log;
        }
        if (!rewrites) {
            EXPECT_TRUE(contains(log, validatingLine(own))) << log;
            EXPECT_TRUE(contains(log, validatingLine(open))) << log;
        }
        EXPECT_EQ(TempFolder::read(secret), secretText);
        EXPECT_EQ(TempFolder::read(hidden), pageOf("<p>hidden</p>"));
        EXPECT_EQ(reportPagesText(folder).find(kSecretMarker), std::string::npos);
        EXPECT_EQ(reportPagesText(folder).find("hidden"), std::string::npos);
    }
}
