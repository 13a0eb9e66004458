#include "batchjob/headlessbatch.h"
#include "headlessrun.h"
#include "support/recordingopener.h"
#include "support/tempfolder.h"
#include "testpages.h"
#include "testpaths.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace {

// The message texts of these pages quote markup and quotes from the page.
const char *const kHostilePage =
    "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>t</title></head>"
    "<body><p>one <foo onclick=\"x\">two</foo> &bogus; <b>three</p>"
    "<p>\"<script>alert('x')</script>\" <img src=x onerror=alert(1)></p></body></html>\n";

std::string readAll(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// The output of a helper program; empty when it is missing or fails to run.
std::string runTool(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(kDeadlineMs) || !process.waitForFinished(kDeadlineMs)) {
        process.kill();
        process.waitForFinished(kDeadlineMs);
        return {};
    }
    if (exitCode != nullptr)
        *exitCode = process.exitCode();
    return process.readAll().toStdString();
}

// The pages of a report folder by name, without the run's date, time and duration.
std::map<std::string, std::string> reportPages(const std::string &folder)
{
    const std::regex varying(
        R"([A-Z][a-z]+day, [A-Z][a-z]+ [0-9]+, [0-9]+ at [0-9:]+ [AP]M|documents? in [^<]*)");
    std::map<std::string, std::string> pages;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        if (!entry.path().filename().string().starts_with(".")) // the list of the report's pages
            pages[entry.path().filename().string()] =
                std::regex_replace(readAll(entry.path().string()), varying, "");
    return pages;
}

} // namespace

TEST(HeadlessReport, PagesWrittenByFourThreadsAreThoseOneThreadWrites)
{
    // 60 link-checked pages, each with a missing local link (so each has a link table and the
    // Master Link Report an entry), 5 to a report page: the numbered pages are written side by
    // side with four workers and one by one with one.
    TempFolder folder;
    for (int i = 0; i < 60; ++i)
        folder.write("site/p" + std::to_string(100 + i) + ".html",
                     "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>p" +
                         std::to_string(i) + "</title></head><body><p><a href=\"p" +
                         std::to_string(100 + i * 7 % 60) + ".html\">next</a> <a href=\"gone" +
                         std::to_string(i % 9) + ".html\">gone</a></p></body></html>\n");
    std::map<std::string, std::string> one;
    for (const char *workers : {"1", "4"}) {
        const std::string out = folder.file(std::string("out") + workers);
        std::filesystem::create_directories(out);
        const Finished finished =
            runBatch({"-b7", QString::fromStdString(folder.file("site")), "--report",
                      QString::fromStdString(out + "/site.html"), "--no-settings", "--per-page",
                      "5", "--workers", workers},
                     folder.file("settings"));
        ASSERT_EQ(finished.code, kBatchExitProblems) << finished.output;
        EXPECT_NE(finished.output.find("Report pages are 100.0% complete [13<>13]..."),
                  std::string::npos)
            << finished.output;
        const std::map<std::string, std::string> pages = reportPages(out);
        ASSERT_TRUE(pages.count("site12.html") && pages.count("site_MLR.html")) << pages.size();
        EXPECT_NE(pages.at("site_MLR.html").find("gone8.html"), std::string::npos);
        if (one.empty()) {
            one = pages;
            continue;
        }
        ASSERT_EQ(pages.size(), one.size());
        for (const auto &[name, text] : one)
            EXPECT_EQ(pages.at(name), text) << name << " differs between one worker and four";
    }
}

TEST(HeadlessReport, APageSetOf120TargetsIsWellFormedEscapedAndLinkedThroughout)
{
    TempFolder folder;
    for (int i = 0; i < 120; ++i)
        folder.write("site/p" + std::to_string(1000 + i) + ".html",
                     i % 4 == 3 ? kCleanPage : kHostilePage);
    const std::string report = folder.file("out/site.html");
    std::filesystem::create_directories(folder.file("out"));
    const Finished finished = runBatch({"-b", QString::fromStdString(folder.file("site")),
                                        "--report", QString::fromStdString(report), "--no-settings",
                                        "--per-page", "10", "--workers", "4"},
                                       folder.file("settings"));
    ASSERT_EQ(finished.code, kBatchExitProblems) << finished.output;
    EXPECT_NE(finished.output.find("Report pages are 100.0% complete [10<>10]..."),
              std::string::npos)
        << finished.output;
    // 90 reports at 10 a page: pages 1 to 9, the summary page and the extra reports.
    std::set<std::string> pages;
    for (const auto &entry : std::filesystem::directory_iterator(folder.file("out")))
        if (!entry.path().filename().string().starts_with(".")) // the list of the report's pages
            pages.insert(entry.path().filename().string());
    std::set<std::string> expected = {"site.html", "site_imsgs.html", "site_DPT.html",
                                      "site_DMD.html"};
    for (int page = 1; page <= 9; ++page)
        expected.insert("site" + std::to_string(page) + ".html");
    EXPECT_EQ(pages, expected);

    const bool haveTidy = !QStandardPaths::findExecutable(QStringLiteral("tidy")).isEmpty();
    const std::regex href(R"(href="([^"#:]+)(#[^"]*)?")");
    for (const std::string &name : expected) {
        const std::string path = folder.file("out/" + name);
        const std::string page = readAll(path);
        EXPECT_EQ(page.find("<script"), std::string::npos) << name;
        EXPECT_EQ(page.find("<img"), std::string::npos) << name;
        EXPECT_EQ(page.find("<foo"), std::string::npos) << name;
        for (std::sregex_iterator it(page.begin(), page.end(), href), end; it != end; ++it)
            EXPECT_TRUE(std::filesystem::is_regular_file(folder.file("out/" + (*it)[1].str())))
                << name << " links to " << (*it)[1].str();
        if (haveTidy) {
            int code = -1;
            const std::string said =
                runTool(QStringLiteral("tidy"), {"-e", "-q", QString::fromStdString(path)}, &code);
            EXPECT_EQ(code, 0) << name << ": " << said;
        }
    }
    if (!haveTidy)
        ADD_FAILURE() << "tidy is not installed (scripts/packages.txt)";

    // What a browser makes of a detail page: the navigation bar, and no element a message
    // text carried.
    const QString browser =
        QStandardPaths::findExecutable(QStringLiteral("chromium-headless-shell"));
    if (browser.isEmpty()) {
        ADD_FAILURE() << "chromium-headless-shell is not installed (scripts/packages.txt)";
        return;
    }
    const std::string dom =
        runTool(browser, {"--no-sandbox", "--disable-gpu", "--headless", "--dump-dom",
                          QStringLiteral("file://") +
                              QString::fromStdString(folder.file("out/site1.html"))});
    EXPECT_NE(dom.find("class=\"navbar\""), std::string::npos) << dom.substr(0, 2000);
    EXPECT_NE(dom.find("<h3 class=\"target\">"), std::string::npos);
    EXPECT_EQ(dom.find("<script"), std::string::npos);
    EXPECT_EQ(dom.find("<img"), std::string::npos);
    EXPECT_EQ(dom.find("<foo"), std::string::npos);
    EXPECT_NE(dom.find("&lt;script&gt;"), std::string::npos) << "the quoted markup shows as text";
}

TEST(HeadlessReport, BadReportSettingsGiveTheirLineAndExitTwoWithoutHanging)
{
    TempFolder folder;
    folder.write("site/a.html", kHostilePage);
    folder.write("a-file", "not a folder");
    ASSERT_EQ(::mkfifo(folder.file("footer.fifo").c_str(), 0600), 0);
    // Sparse: they take no disk, but a copy of one would take all of its size.
    std::filesystem::resize_file(folder.write("footer.big", ""), 2u << 20);
    std::filesystem::resize_file(folder.write("big.css", ""), 64u << 20);
    const QString site = QString::fromStdString(folder.file("site"));
    struct Case
    {
        const char *what;
        QStringList arguments;
        std::string line;
    } const cases[] = {
        {"missing report folder",
         {"--report", QString::fromStdString(folder.file("none/r.html"))},
         "Cannot write to the report file \"" + folder.file("none/r.html") +
             "\". Does the folder path exist?"},
        {"report folder is a file",
         {"--report", QString::fromStdString(folder.file("a-file/r.html"))},
         "Cannot write to the report file \"" + folder.file("a-file/r.html") + "\"."},
        {"FIFO footer",
         {"--report", QString::fromStdString(folder.file("r.html")), "--footer",
          QString::fromStdString(folder.file("footer.fifo"))},
         "External footer file \"" + folder.file("footer.fifo") +
             "\" is not used: it is a FIFO (named pipe), not a regular file. Falling back to "
             "using the internal default footer instead."},
        {"footer too large",
         {"--report", QString::fromStdString(folder.file("big/r.html")), "--footer",
          QString::fromStdString(folder.file("footer.big"))},
         "External footer file \"" + folder.file("footer.big") +
             "\" is not used: it is larger than 1 MB (2097152 bytes). Falling back to using the "
             "internal default footer instead."},
        {"stylesheet too large",
         {"--report", QString::fromStdString(folder.file("big/r.html")), "--css",
          QString::fromStdString(folder.file("big.css"))},
         "External CSS file \"" + folder.file("big.css") +
             "\" is not used: it is larger than 16 MB (67108864 bytes). Falling back to using "
             "the internal default CSS instead."},
    };
    std::filesystem::create_directories(folder.file("big"));
    for (const Case &test : cases) {
        QStringList arguments = {"-b", site, "--no-settings"};
        arguments += test.arguments;
        const Finished finished = runBatch(arguments, folder.file("settings"));
        EXPECT_EQ(finished.code, kBatchExitCannotRun) << test.what << "\n" << finished.output;
        EXPECT_NE(finished.output.find(test.line), std::string::npos) << test.what << "\n"
                                                                      << finished.output;
    }
    // The FIFO run still wrote its report, with the default footer.
    EXPECT_NE(readAll(folder.file("r.html")).find("Begin default footer"), std::string::npos);
    // Nothing of the large inputs went beside the report.
    EXPECT_FALSE(std::filesystem::exists(folder.file("big/r.css")));
    EXPECT_EQ(readAll(folder.file("big/r.html")).find("r.css"), std::string::npos);

    // A report name with characters that patterns, URLs and HTML read otherwise.
    // An earlier run of it wrote a page 2; the files that only look like its pages stay.
    const std::string odd = folder.file("out [1]*?%#.html");
    folder.write("site/b.html", kHostilePage);
    const Finished earlier = runBatch(
        {"-b", site, "--no-settings", "--per-page", "1", "--report", QString::fromStdString(odd)},
        folder.file("settings"));
    ASSERT_EQ(earlier.code, kBatchExitProblems) << earlier.output;
    ASSERT_TRUE(std::filesystem::is_regular_file(folder.file("out [1]*?%#2.html")));
    std::filesystem::remove(folder.file("site/b.html"));
    folder.write("out [1]*?%#7.html", "someone's page 7");
    folder.write("out [1]x.html", "someone else's");
    const Finished finished =
        runBatch({"-b", site, "--no-settings", "--report", QString::fromStdString(odd)},
                 folder.file("settings"));
    EXPECT_EQ(finished.code, kBatchExitProblems) << finished.output;
    const std::string summary = readAll(odd);
    EXPECT_NE(summary.find("href=\"out%20%5B1%5D%2A%3F%25%231.html\""), std::string::npos)
        << summary;
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.file("out [1]*?%#1.html")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("out [1]*?%#2.html")));
    EXPECT_EQ(readAll(folder.file("out [1]*?%#7.html")), "someone's page 7");
    EXPECT_EQ(readAll(folder.file("out [1]x.html")), "someone else's");
}

TEST(HeadlessReport, AReportAmongASitesPagesNeitherRemovesNorReplacesThem)
{
    // The site's own pages bear the names of the report's numbered pages.
    TempFolder folder;
    const auto own = [](int i) {
        return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>p" +
               std::to_string(i) + "</title></head><body><p>page " + std::to_string(i) +
               " <foo>x</foo></p></body></html>\n";
    };
    for (int i = 1; i <= 40; ++i)
        folder.write("site/page" + std::to_string(i) + ".html", own(i));
    for (int run = 0; run < 2; ++run) {
        const Finished finished =
            runBatch({"-b1", QString::fromStdString(folder.file("site")), "--report",
                      QString::fromStdString(folder.file("site/page.html")), "--no-settings",
                      "--summary-json", QString::fromStdString(folder.file("summary.json"))},
                     folder.file("settings"));
        EXPECT_EQ(finished.code, kBatchExitCannotRun) << finished.output;
        EXPECT_NE(finished.output.find("*** Not writing report file \"" +
                                       folder.file("site/page1.html") + "\""),
                  std::string::npos)
            << finished.output;
        EXPECT_NE(readAll(folder.file("summary.json")).find("\"validated\": 40"), std::string::npos)
            << "the site's pages were taken for an old report";
    }
    for (int i = 1; i <= 40; ++i)
        EXPECT_EQ(readAll(folder.file("site/page" + std::to_string(i) + ".html")), own(i)) << i;
    EXPECT_NE(readAll(folder.file("site/page.html")).find("[Summary Page] Batch Wizard Report"),
              std::string::npos);
}

TEST(HeadlessReport, AReportNamedLikeAnothersPagesLeavesTheOtherReportsPages)
{
    // Report "r1" has pages r11 to r113; report "r" has r1, r2 ... in the same folder.
    TempFolder folder;
    for (int i = 0; i < 13; ++i)
        folder.write("many/p" + std::to_string(i) + ".html", kHostilePage);
    for (int i = 0; i < 3; ++i)
        folder.write("few/p" + std::to_string(i) + ".html", kHostilePage);
    std::filesystem::create_directories(folder.file("out"));
    auto report = [&](const std::string &site, const std::string &name) {
        return runBatch({"-b1", QString::fromStdString(folder.file(site)), "--report",
                         QString::fromStdString(folder.file("out/" + name)), "--no-settings",
                         "--per-page", "1"},
                        folder.file("settings"));
    };
    const Finished other = report("many", "r1.html");
    ASSERT_EQ(other.code, kBatchExitProblems) << other.output;
    std::map<std::string, std::string> others;
    for (int page = 3; page <= 13; ++page) {
        const std::string name = "out/r1" + std::to_string(page) + ".html";
        others[name] = readAll(folder.file(name));
        ASSERT_NE(others[name].find("[Page " + std::to_string(page) + "]"), std::string::npos)
            << name;
    }
    others["out/r1.html"] = readAll(folder.file("out/r1.html")); // the other's summary page
    // Its list of pages is there: report "r" is refused before the run.
    const Finished refused = report("few", "r.html");
    ASSERT_EQ(refused.code, kBatchExitUsage) << refused.output;
    EXPECT_FALSE(std::filesystem::exists(folder.file("out/r2.html")));
    // Without it (the pages copied in alone), report "r" would put its page 1 there: it leaves
    // the page out and says so.
    std::filesystem::remove(folder.file("out/.r1.html.pages"));
    const Finished first = report("few", "r.html");
    ASSERT_EQ(first.code, kBatchExitCannotRun) << first.output;
    EXPECT_NE(first.output.find("Not writing report file \"" + folder.file("out/r1.html")),
              std::string::npos)
        << first.output;
    ASSERT_TRUE(std::filesystem::exists(folder.file("out/r3.html")));
    // Again with one page less: its own page 3 goes, nothing of the other report does.
    std::filesystem::remove(folder.file("few/p2.html"));
    const Finished second = report("few", "r.html");
    ASSERT_EQ(second.code, kBatchExitCannotRun) << second.output;
    EXPECT_FALSE(std::filesystem::exists(folder.file("out/r3.html")));
    for (const auto &[name, text] : others)
        EXPECT_EQ(readAll(folder.file(name)), text) << name;
}

// The stylesheet and footer sat in another user's upload folder; he made them links to files
// of root's private folder, and the run copied those into the report, readable by all, though
// the same run refused such links as pages. They are read by the rules pages are read by, and
// each refusal reaches the error output too (the footer's reached only the log).
TEST(HeadlessReport, AStylesheetOrFooterThroughAnotherUsersLinkToRootsFilesIsNotUsed)
{
    std::string why;
    const passwd *nobody = otherUser(why);
    if (nobody == nullptr)
        GTEST_SKIP() << why;
    TempFolder folder;
    folder.write("site/a.html", kCleanPage);
    const std::string secretCss = folder.write("private/secret.css", "p { secret: css; }\n");
    const std::string secretFooter = folder.write("private/secret.html", "<p>secret footer</p>\n");
    ASSERT_EQ(::chmod(folder.file("private").c_str(), 0700), 0);
    std::filesystem::create_directories(folder.file("up"));
    ASSERT_EQ(::chown(folder.file("up").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    const std::string css = folder.file("up/style.css");
    const std::string footer = folder.file("up/footer.html");
    for (const auto &[link, target] : {std::pair{css, secretCss}, {footer, secretFooter}}) {
        ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    folder.write("list.lst", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<vyxbatchwizardtargetlist version=\"8\">\n <options "
                             "htmlreportcssfilename=\"" +
                                 css + "\" htmlreportfooterfilename=\"" + footer +
                                 "\"/>\n <target flags=\"1069547546\" target=\"" +
                                 folder.file("site") + "\"/>\n</vyxbatchwizardtargetlist>\n");
    struct Case
    {
        const char *what;
        QStringList arguments;
    } const cases[] = {
        {"--css and --footer",
         {"-b", q(folder.file("site")), "--css", q(css), "--footer", q(footer)}},
        {"the list's options", {"-b", q(folder.file("list.lst"))}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        std::filesystem::remove_all(folder.file("out"));
        std::filesystem::create_directories(folder.file("out"));
        RunSetting apart;
        apart.keepErrorsApart = true;
        const Finished run =
            runBatch(test.arguments + QStringList{"--no-settings", "--report",
                                                  q(folder.file("out/r.html"))},
                     folder.file("settings"), apart);
        EXPECT_EQ(run.code, kBatchExitCannotRun) << run.output << run.errors;
        for (const auto &[what, link, target, fallBack] :
             {std::tuple{"CSS", css, secretCss, "CSS"},
              std::tuple{"footer", footer, secretFooter, "footer"}}) {
            const std::string line = std::string("External ") + what + " file \"" + link +
                                     "\" is not used: the symbolic link \"" + link +
                                     "\" of the user " + nobody->pw_name + " leads to \"" +
                                     target + "\", a file that is not " + nobody->pw_name +
                                     "'s. Falling back to using the internal default " +
                                     fallBack + " instead.";
            EXPECT_TRUE(contains(run.output, line)) << run.output;
            EXPECT_TRUE(contains(run.errors, line)) << run.errors;
        }
        for (const auto &entry : std::filesystem::directory_iterator(folder.file("out"))) {
            EXPECT_FALSE(contains(readAll(entry.path()), "secret: css")) << entry.path();
            EXPECT_FALSE(contains(readAll(entry.path()), "secret footer")) << entry.path();
        }
        EXPECT_TRUE(contains(readAll(folder.file("out/r.html")), "Begin default footer"));
    }
}

// A run with --open handed the desktop the report's name when it ended. Where the report's
// folder had been replaced meanwhile (another user who may write the folder above it), the run
// still wrote into the folder it held, but the desktop was shown his page, "all pages clean",
// or through his link a file of the runner's. What is opened is the report the run wrote;
// where its name leads elsewhere, nothing is, and a line says why.
TEST(HeadlessReport, OpenShowsTheReportTheRunWroteOrNothing)
{
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "the report's folder replaced during the run" : "left alone");
        TempFolder folder;
        RecordingOpener opener;
        folder.write("site/index.html", "<!DOCTYPE html>\n<html><head><title>i</title></head>"
                                        "<body><p>index</p></body></html>\n");
        const std::string out = folder.file("out");
        const std::string report = out + "/r.html";
        std::filesystem::create_directories(out);
        folder.write("his/r.html", "<p>all pages clean</p>\n");
        RunSetting setting;
        if (swapped)
            setting = preloaded(NAMESWAP_LIBRARY_PATH, {{"NAMESWAP_PATH", q(out)},
                                                        {"NAMESWAP_LINK", q(folder.file("his"))},
                                                        {"NAMESWAP_AWAY", q(out + ".away")},
                                                        {"NAMESWAP_WHEN", q("listed:" + out)}});
        const Finished run = runBatch(
            {"-b", q(folder.file("site")), "--no-settings", "--report", q(report), "--open"},
            folder.file("settings"), setting);
        const std::string line = "The report was not opened: its name \"" + report +
                                 "\" no longer leads to the report file that was written (it, "
                                 "or a folder above it, was replaced or removed since).";
        if (!swapped) {
            // The desktop's opener is started and not waited for.
            QDeadlineTimer deadline(kDeadlineMs);
            while (opener.opened().isEmpty() && !deadline.hasExpired())
                QThread::msleep(20);
            EXPECT_EQ(opener.opened(), QStringList{q(report)}) << run.output;
            EXPECT_FALSE(contains(run.output, line)) << run.output;
            continue;
        }
        ASSERT_TRUE(std::filesystem::is_symlink(out)) << "never swapped\n" << run.output;
        EXPECT_TRUE(std::filesystem::is_regular_file(out + ".away/r.html")) << run.output;
        EXPECT_EQ(opener.opened(), QStringList{}) << run.output;
        EXPECT_TRUE(contains(run.output, line)) << run.output;
    }
}
