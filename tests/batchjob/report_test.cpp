/*
 * Checks the report of a batch run from its parts up to whole runs. The first tests call the
 * navigation bar, the address encoding and the spill file directly. The BatchRun tests write small
 * pages to a temporary folder, set options on the batch wizard, run a target list and then compare
 * the summary counts, the log lines and the files on disk. Options stay set between runs of one
 * test, so a second run builds on the files and settings the first one left.
 */
#include "batchrunfixture.h"

#include "app/bridge/jobinput.h"
#include "batchjob/batchwizclass2.h"
#include "batchjob/reportpage.h"
#include "batchjob/reportspill.h"
#include "foundation/filestorew.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// The page numbers a navigation bar offers, in order, with "-" for the current page.
std::string navPages(int32_t page, int32_t pageCount, int32_t spread)
{
    // The link function gives made-up addresses such as "p7", so the bar can be tested without any
    // report files.
    const std::string bar =
        utf16ToUtf8(buildReportNavBar(page, pageCount, spread, [](int32_t target) {
            return u"p" + utf8ToUtf16(std::to_string(target));
        }));
    std::string numbers;
    // Group 1 matches in "navbarnolink", the class of an entry without a link, and puts a "*"
    // before the current page. Only entries made of digits alone match, which leaves out Prev,
    // Next, Summary and "Last (3)". A bar on page 2 of 3 thus becomes "1 *2 3 ", with a space
    // after the last number too.
    const std::regex number(R"(<span class="navbar(no)?link">(\d+)</span>)");
    for (std::sregex_iterator it(bar.begin(), bar.end(), number), end; it != end; ++it)
        numbers += ((*it)[1].matched ? "*" : "") + (*it)[2].str() + " ";
    return numbers;
}

// The errors the project's own library finds in a page.
int32_t libraryErrors(const std::string &bytes, int32_t config)
{
    // The page goes through the same library that checks the users' pages: a job is made, told to
    // validate HTML, fed the bytes and run with the given configuration.
    const int32_t job = vyxFn.VyxGetNewHandle(vyx::kHandleJob);
    vyxFn.VyxSetInteger(job, vyx::kJobCode, static_cast<int32_t>(vyx::JobCode::ValidateHtml));
    FeedBytesToJob(bytes.data(), static_cast<int64_t>(bytes.size()), job, nullptr, 1024);
    const int32_t result = vyxFn.VyxRunJob(0, config, job, 0);
    // Stays -1 when the run fails, so a caller that expects 0 errors does not take a failed run
    // for a good page.
    int32_t errors = -1;
    // A negative result is an error code and no handle, so it is neither read nor freed. The job
    // is freed on both paths.
    if (result >= 0) {
        errors = vyxFn.VyxGetIntegerEZ(result, vyx::kResultErrors);
        vyxFn.VyxFreeHandle(result, 0);
    }
    vyxFn.VyxFreeHandle(job, 0);
    return errors;
}

// Every href of a page that names another file (no scheme, no bare anchor), without its anchor.
std::vector<std::string> localLinks(const std::string &page)
{
    std::vector<std::string> links;
    const std::regex href(R"(href="([^"#:]+)(#[^"]*)?")");
    for (std::sregex_iterator it(page.begin(), page.end(), href), end; it != end; ++it)
        links.push_back((*it)[1].str());
    return links;
}

} // namespace

// The window holds spread pages on either side of the current one. On page 10 of 20 with spread 3
// it is 7 to 13; the skipped runs 1 to 6 and 14 to 20 each give one jump near their middle, 3 and
// 17. At an end the window moves instead of shrinking, so page 1 shows 1 to 7, then 14 for the run
// 8 to 20.
TEST(ReportNavBar, TheWindowOfPagesIsCentredShiftedAtTheEndsAndJumpsIntoWhatItSkips)
{
    struct Case
    {
        // pageCount includes the summary page, which is page 0, so 21 means that the last detail
        // page is 20. With spread 0, page 5 skips four pages on its left and gets no jump there,
        // while page 7 skips six and gets 3.
        int32_t page, pageCount, spread;
        const char *numbers;
    } const cases[] = {
        // 20 detail pages (21 with the summary page), spread 3.
        {1, 21, 3, "*1 2 3 4 5 6 7 14 "},
        {10, 21, 3, "3 7 8 9 *10 11 12 13 17 "},
        {20, 21, 3, "7 14 15 16 17 18 19 *20 "},
        {0, 21, 3, "1 2 3 4 5 6 7 14 "},
        // Spread 0: only the current page (page 1 on the summary page).
        {0, 21, 0, "1 11 "},
        {5, 21, 0, "*5 13 "},
        {7, 21, 0, "3 *7 14 "},
        // A negative spread counts as 0; an extra report starts its window at page 1.
        {kReportImportantMessages, 21, -4, "1 11 "},
        {2, 4, 3, "1 *2 3 "},
    };
    for (const Case &test : cases)
        EXPECT_EQ(navPages(test.page, test.pageCount, test.spread), test.numbers)
            << "page " << test.page << " of " << test.pageCount << ", spread " << test.spread;

    // A count of 1 leaves no detail pages, so the bar is this one sentence without any links.
    EXPECT_EQ(utf16ToUtf8(buildReportNavBar(0, 1, 3, [](int32_t) { return u"x"; })),
              "  <p class=\"navbar\">0 page report (summary page only)</p>");
    // Prev is never a link on the summary page or an extra report; Next never on the last page
    // or the Master Link Report, nor where the next page is not written.
    const auto link = [](int32_t target) {
        // An empty address stands for a report that is not written. The bar must then show plain
        // text in place of a link, which the duplicate titles case below relies on.
        return target == kReportImportantMessages ? std::u16string()
                                                  : u"p" + utf8ToUtf16(std::to_string(target));
    };
    // With a count of 4 the detail pages are 1 to 3, so Next on the summary page leads to page 1.
    const std::string summary = utf16ToUtf8(buildReportNavBar(0, 4, 3, link));
    EXPECT_NE(summary.find("<span class=\"navbarnolink\">&laquo;&nbsp;Prev</span>"),
              std::string::npos);
    EXPECT_NE(
        summary.find("<a href=\"p1\"><span class=\"navbarlink\">Next&nbsp;&raquo;</span></a>"),
        std::string::npos);
    const std::string last = utf16ToUtf8(buildReportNavBar(3, 4, 3, link));
    EXPECT_NE(last.find("<span class=\"navbarnolink\">Last&nbsp;(3)</span>"), std::string::npos);
    EXPECT_NE(last.find("<span class=\"navbarnolink\">Next&nbsp;&raquo;</span>"),
              std::string::npos);
    // The link function returned "p0"; the bar itself adds "#top".
    EXPECT_NE(last.find("<a href=\"p0#top\"><span class=\"navbarlink\">Summary</span></a>"),
              std::string::npos);
    const std::string titles = utf16ToUtf8(buildReportNavBar(kReportDuplicateTitles, 4, 3, link));
    EXPECT_NE(titles.find("<span class=\"navbarnolink\">Next&nbsp;&raquo;</span>"),
              std::string::npos)
        << "the Important Messages report is not written";
    EXPECT_NE(titles.find("<span class=\"navbarnolink\">&laquo;&nbsp;Prev</span>"),
              std::string::npos);
}

// A bare "#" would start an anchor, "?" a query and "%" an escape, so a link with one of them
// would lead to another file.
TEST(ReportHref, FileNamesArePercentEncodedSoNoCharacterChangesWhatTheAddressMeans)
{
    const std::pair<std::u16string, std::string> cases[] = {
        {u"site3.html", "site3.html"},
        {u"a b#c?d%e.html", "a%20b%23c%3Fd%25e.html"},
        {u"x:y.html", "x%3Ay.html"}, // would be read as a scheme
        {u"[r]*&\"<>.html", "%5Br%5D%2A%26%22%3C%3E.html"},
        {u"caf\u00e9.css", "caf%C3%A9.css"},
    };
    for (const auto &[name, href] : cases)
        EXPECT_EQ(utf16ToUtf8(reportHref(name)), href);
}

TEST(ReportSpill, PartsComeBackLineForLineInAnyOrder)
{
    TempFolder folder;
    ReportSpill spill(folder.path());
    FileStoreW first, second, back;
    // The lines cover what a line-based store can easily lose: an empty line, leading spaces, and
    // a character that takes two UTF-16 units and four UTF-8 bytes.
    for (const char16_t *line : {u"<h3>a</h3>", u"", u"caf\u00e9 \U0001F600", u"  <td>x</td>"})
        first.add(new StrStoreW(line));
    second.add(new StrStoreW(u"only"));
    // store fills in the position and length of a part, and load needs both to find it again.
    int64_t at1 = -1, at2 = -1;
    uint32_t length1 = 0, length2 = 0;
    ASSERT_TRUE(spill.store(first, at1, length1));
    ASSERT_TRUE(spill.store(second, at2, length2));
    ASSERT_TRUE(spill.load(at2, length2, back));
    ASSERT_TRUE(spill.load(at1, length1, back));
    ASSERT_EQ(back.getLineCount(), 5);
    EXPECT_EQ(utf16ToUtf8(back.getAt(0)->view()), "only");
    EXPECT_EQ(utf16ToUtf8(back.getAt(3)->view()), utf16ToUtf8(u"caf\u00e9 \U0001F600"));
    EXPECT_TRUE(back.getAt(2)->isEmpty());
    // Nothing is left in the folder: the file has no name.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    // A length that runs past the stored bytes must make load fail instead of returning a short
    // part.
    EXPECT_FALSE(spill.load(at1, length1 + 1000, back)) << "beyond what was stored";
}

// Two runs share one report name. The first leaves four detail pages and the second needs one, so
// pages 2 to 4 are left over. Of these, 2 and 4 must go, while 3, replaced by the user in between,
// must stay.
TEST_F(BatchRun, OldReportFilesGoOnlyWhereAnEarlierRunOfTheReportWroteThemAndLeftThemAlone)
{
    // The base name holds characters a pattern would read as wildcards.
    const std::string base = "s[1]*?%";
    m_program.batchWizard->htmlReportFile.setString(
        utf8ToUtf16(m_folder.file(base + ".html")).c_str());
    m_program.batchWizard->Flags40 |= 0x10 | 0x200; // a page set; verbose: the deletion lines
    // One target a page turns the four faulty pages into detail pages 1 to 4.
    m_program.batchWizard->ReportsPerPage = 1;
    for (int i = 0; i < 4; ++i)
        m_folder.write("pages/p" + std::to_string(i) + ".html", kBadPage);
    {
        Job::TargetList list;
        for (int i = 0; i < 4; ++i)
            addFile(list, m_folder.file("pages/p" + std::to_string(i) + ".html"));
        LogLines log;
        run(list, 1, log);
        // Without page 4 from the first run, the check below that it was deleted would pass for no
        // reason.
        ASSERT_TRUE(std::filesystem::exists(m_folder.file(base + "4.html")));
    }
    // Names of the report's form it never wrote, and a page the user put a file of their own in.
    const std::vector<std::string> kept = {
        base + "7.html", base + "12.html",  base + "_MLR.html", base + "_old.html",
        base + "1.htm",  base + "map.html", base + "7.HTML",    base + "_notes.html",
        "s1.html",       "s[1]x.html",      "other.html"};
    // Written after the first run, so that run cannot have made them. Several fit the report's
    // naming, which shows that a name alone is no ground for deletion.
    for (const std::string &name : kept)
        m_folder.write(name, "keep");
    // Removing the file first makes the user's version a new file under the old name, not the old
    // file with other contents.
    std::filesystem::remove(m_folder.file(base + "3.html"));
    m_folder.write(base + "3.html", "mine");

    Job::TargetList list;
    addFile(list, m_folder.file("pages/p0.html"));
    LogLines log;
    run(list, 1, log);
    // The log shows the base name as it is, followed by "*.html"; the star that belongs to the
    // name and the one added look alike here.
    EXPECT_NE(log.indexOf("Deleting old report files \"" + m_folder.file(base) + "*.html\"..."),
              -1);
    for (const std::string &name : {base + "2.html", base + "4.html"}) {
        EXPECT_FALSE(std::filesystem::exists(m_folder.file(name))) << name;
        EXPECT_NE(log.indexOf("-- Deleting \"" + m_folder.file(name) + "\"..."), -1) << name;
    }
    for (const std::string &name : kept)
        EXPECT_EQ(readFile(m_folder.file(name)), "keep") << name;
    EXPECT_EQ(readFile(m_folder.file(base + "3.html")), "mine");
    // Keeping the file is not enough: the log may not claim that it was deleted either.
    EXPECT_EQ(log.indexOf("-- Deleting \"" + m_folder.file(base + "3.html")), -1);
    // The new report took the places of the old one.
    EXPECT_NE(readFile(m_folder.file(base + ".html")).find("[Summary Page] Batch Wizard Report"),
              std::string::npos);
    EXPECT_NE(readFile(m_folder.file(base + "1.html")).find("p0.html"), std::string::npos);
    EXPECT_NE(readFile(m_folder.file(base + "_imsgs.html")).find("[Important Messages Report]"),
              std::string::npos);
}

TEST_F(BatchRun, OldReportFilesInTheFolderBeingCheckedAreGoneBeforeItIsListed)
{
    // The report lives among the pages: its old pages must not become targets, however many.
    m_program.batchWizard->htmlReportFile.setString(
        utf8ToUtf16(m_folder.file("site/rep.html")).c_str());
    m_program.batchWizard->Flags40 |= 0x10;
    m_program.batchWizard->ReportsPerPage = 1;
    // Sixty faulty pages, one to a report page, put rep1.html to rep60.html into the site folder.
    // They come from another folder, so the site's own two pages play no part in the first run.
    for (int i = 1; i <= 60; ++i)
        m_folder.write("first/p" + std::to_string(i) + ".html", kBadPage);
    m_folder.write("site/a.html", kBadPage);
    m_folder.write("site/b.html", kCleanPage);
    {
        Job::TargetList list;
        addFolder(list, m_folder.file("first"));
        LogLines log;
        run(list, 2, log);
        ASSERT_TRUE(std::filesystem::exists(m_folder.file("site/rep60.html")));
    }
    Job::TargetList list;
    addFolder(list, m_folder.file("site"));
    LogLines log;
    // This run lists the folder that holds the old report. Were the old pages deleted after the
    // listing, they would be targets that cannot be read and would show up in failed; were they
    // not deleted, they would show up in validated.
    const BatchRunSummary summary = run(list, 2, log);
    EXPECT_EQ(summary.validated, 2);
    EXPECT_EQ(summary.failed, 0) << "an old page listed, then gone";
    // a.html is the page with errors and b.html the clean one.
    EXPECT_EQ(summary.docsWithErrors, 1);
    EXPECT_EQ(summary.targets, 3) << "the folder and its two pages";
    EXPECT_FALSE(std::filesystem::exists(m_folder.file("site/rep60.html")));
    EXPECT_NE(readFile(m_folder.file("site/rep.html")).find("[Summary Page] Batch Wizard Report"),
              std::string::npos);
}

// Here no earlier run exists, so nothing marks rep1.html as the program's own. It must be checked
// like a.html, and its name is also the one the first detail page needs.
TEST_F(BatchRun, AFileOfTheUsersThatBearsAPagesNameIsCheckedAndNeverWrittenOver)
{
    // The site's own "rep1.html" is a page to check, not an earlier report, and the report's
    // page 1 may not replace it.
    const std::string mine = std::string(kBadPage) + "<!-- mine -->\n";
    m_folder.write("site/rep1.html", mine);
    m_folder.write("site/a.html", kBadPage);
    m_program.batchWizard->htmlReportFile.setString(
        utf8ToUtf16(m_folder.file("site/rep.html")).c_str());
    m_program.batchWizard->Flags40 |= 0x10;
    Job::TargetList list;
    addFolder(list, m_folder.file("site"));
    LogLines log;
    const BatchRunSummary summary = run(list, 1, log);
    EXPECT_EQ(summary.validated, 2) << "the site's rep1.html was taken for an old report";
    EXPECT_EQ(readFile(m_folder.file("site/rep1.html")), mine);
    // One refused page counts as one error, and the log names the file that was not written.
    EXPECT_EQ(summary.reportWriteErrors, 1);
    EXPECT_NE(
        log.indexOf("*** Not writing report file \"" + m_folder.file("site/rep1.html") + "\""), -1);
    EXPECT_EQ(log.indexOf("Report file(s) successfully written."), -1)
        << "a failure called success";
}

TEST_F(BatchRun, APageSetSpreadsTargetsTenAPageAndEveryLinkLeadsToAWrittenPage)
{
    // Numbers from 100 to 129 keep the order by name equal to the order by number. Every sixth
    // page is clean, five in all, which leaves 25 that get an entry in the report.
    for (int i = 0; i < 30; ++i) {
        const std::string name = "site/p" + std::to_string(100 + i) + ".html";
        // The message texts quote markup and quotes from the page.
        m_folder.write(name, i % 6 == 5 ? std::string(kCleanPage)
                                        : std::string(kBadPage) +
                                              "<p>\"<script>alert(1)</script>\"</p>\n");
    }
    m_program.batchWizard->ReportsPerPage = 10;
    m_program.batchWizard->Flags40 |= 0x10;
    Job::TargetList list;
    addFolder(list, m_folder.file("site"));
    LogLines log;
    int partsLeft = 0;
    // The callback looks at the job's targets after the run. A part still held in memory or still
    // marked with a spill position counts as left over.
    const BatchRunSummary summary = run(list, 4, log, [&](const std::shared_ptr<Job> &job) {
        for (uint32_t i = 0; i < job->targets->getCount(); ++i)
            if (const Target *target = job->targets->getAt(i))
                partsLeft += target->reportPart != nullptr || target->reportSpillOffset >= 0;
    });
    // The page count checked below follows from this number, so the test stops here if it is
    // wrong: 25 targets at ten a page make 10, 10 and 5.
    ASSERT_EQ(summary.reports, 25);
    EXPECT_EQ(partsLeft, 0) << "every part was written and left memory";
    EXPECT_EQ(summary.reportWriteErrors, 0);
    // Three detail pages (10, 10, 5), the summary page and the three extra reports that are on.
    const std::vector<std::string> pages = {
        "report.html",       "report1.html",    "report2.html",   "report3.html",
        "report_imsgs.html", "report_DPT.html", "report_DMD.html"};
    std::set<std::string> written;
    // The iterator does not go down into folders, so the checked pages in "site" are not mistaken
    // for report files.
    for (const auto &entry : std::filesystem::directory_iterator(m_folder.path()))
        if (entry.path().extension() == ".html")
            written.insert(entry.path().filename().string());
    EXPECT_EQ(written, std::set<std::string>(pages.begin(), pages.end()));
    EXPECT_FALSE(std::filesystem::exists(m_folder.file("report_MLR.html")))
        << "links are not checked";
    EXPECT_NE(log.indexOf("Creating report (this could take awhile for large jobs)..."), -1);
    EXPECT_NE(log.indexOf("Report pages are 100.0% complete [4<>4]..."), -1);
    EXPECT_NE(log.indexOf("Report created in "), -1);
    EXPECT_NE(log.indexOf("Report file(s) successfully written. The option to automatically open"),
              -1);
    int targetsWritten = 0;
    for (const std::string &name : pages) {
        const std::string page = readFile(m_folder.file(name));
        ASSERT_GE(page.size(), 3u) << name;
        EXPECT_EQ(page.substr(0, 3), "\xEF\xBB\xBF") << name << ": UTF-8 with a byte-order mark";
        // Looks at the character before the first line feed, which must be a carriage return. A
        // page without any line feed yields 0 and fails. The size check above and the byte-order
        // mark keep the index from falling below zero.
        EXPECT_EQ(page.find('\n') != std::string::npos ? page[page.find('\n') - 1] : 0, '\r')
            << name;
        // The number counts detail pages alone, and the same bar stands on the summary page and
        // the extra reports.
        EXPECT_NE(page.find("<p class=\"navbar\">3 page report: "), std::string::npos) << name;
        EXPECT_NE(page.find("</body>\r\n</html>"), std::string::npos) << name;
        // The checked pages hold a script element, which the messages quote. It may appear in the
        // report in escaped form but not as a tag.
        EXPECT_EQ(page.find("<script"), std::string::npos)
            << name << ": markup from a page got through";
        // The three bytes of the byte-order mark are cut off before the page is checked.
        EXPECT_EQ(libraryErrors(page.substr(3), m_config), 0) << name << " is not well-formed";
        for (const std::string &link : localLinks(page))
            EXPECT_TRUE(std::filesystem::is_regular_file(m_folder.file(link)))
                << name << " links to " << link;
        // Starting one past the last find moves the search on to the next heading. The sum over
        // the whole set must equal the number of reports, so a target left out or written twice
        // changes it.
        for (size_t at = page.find("<h3 class=\"target\">"); at != std::string::npos;
             at = page.find("<h3 class=\"target\">", at + 1))
            ++targetsWritten;
    }
    EXPECT_EQ(targetsWritten, 25);
    // Pages follow the processing order ten at a time; each target is on one page only.
    const std::string first = readFile(m_folder.file("report1.html"));
    EXPECT_NE(first.find("[Page 1] Batch Wizard Report"), std::string::npos);
}

// The first run leaves a report with the built-in look, and the second must replace it entirely.
// Text from the built-in footer in the final page would show that the old file or the old settings
// survived.
TEST_F(BatchRun, ASinglePageReportReplacesTheOldFileWithTheStylesheetAndFooterOfTheOptions)
{
    m_folder.write("a.html", kBadPage);
    m_folder.write("style/look.css", "body { color: green; }\n");
    // The date stands twice in the footer, so replacing just the first one would be noticed.
    m_folder.write("foot.html",
                   "<p>Made on $CURRENTDATE $CURRENTDATE at $CURRENTTIME.</p>\n<p>R&amp;D</p>");
    batchwizclass &options = *m_program.batchWizard;
    options.Flags40 &= ~0x10u;
    options.Flags2 &= ~0x4u; // keep old files: the page replaces the report all the same
    Job::TargetList earlier;
    addFile(earlier, m_folder.file("a.html"));
    LogLines earlierLog;
    run(earlier, 1, earlierLog); // the old report, with the built-in stylesheet and footer
    ASSERT_NE(readFile(m_folder.file("report.html")).find("Begin default footer"),
              std::string::npos);
    options.reportStyleSheet.setString(utf8ToUtf16(m_folder.file("style/look.css")).c_str());
    options.reportFooter.setString(utf8ToUtf16(m_folder.file("foot.html")).c_str());
    // The list's name appears in the title, where its "&" must be escaped. The footer is HTML
    // already, so its "&amp;" must not be escaped again.
    options.currentListFile.setString(utf8ToUtf16(m_folder.file("R&D.lst")).c_str());
    Job::TargetList list;
    addFile(list, m_folder.file("a.html"));
    LogLines log;
    std::string startDate;
    // The date is taken from the job itself, so the comparison below does not depend on the clock
    // or on how a date is formatted.
    const BatchRunSummary summary = run(list, 1, log, [&](const std::shared_ptr<Job> &job) {
        startDate = utf16ToUtf8(job->startDate.view());
    });
    EXPECT_EQ(summary.reportFiles, 2); // the page and the stylesheet copy
    EXPECT_FALSE(summary.reportSetupFellBack);
    const std::string page = readFile(m_folder.file("report.html"));
    // The stylesheet is copied next to the report under the report's name, and the page links to
    // that copy, so the two can be moved together.
    EXPECT_EQ(readFile(m_folder.file("report.css")), "body { color: green; }\n");
    EXPECT_NE(page.find("<link rel=\"stylesheet\" href=\"report.css\" type=\"text/css\">"),
              std::string::npos);
    EXPECT_EQ(page.find("<style"), std::string::npos);
    EXPECT_NE(page.find("<title>Batch Wizard Report for R&amp;D.lst - Tessaline Pro</title>"),
              std::string::npos);
    EXPECT_NE(page.find("<a id=\"top\">Batch Wizard Report</a></h1>"), std::string::npos);
    EXPECT_EQ(page.find("navbar"), std::string::npos);
    // The test stops before the time, whose value it cannot know.
    EXPECT_NE(page.find("<p>Made on " + startDate + " " + startDate + " at "), std::string::npos);
    EXPECT_EQ(page.find("Begin default footer"), std::string::npos)
        << "the user's footer replaces it";
    EXPECT_NE(page.find("<p>R&amp;D</p>"), std::string::npos) << "the footer is the user's HTML";
    // No temporary file of the page writer stays beside the report.
    for (const auto &entry : std::filesystem::directory_iterator(m_folder.path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

TEST_F(BatchRun, AFooterOrStylesheetThatIsNoRegularFileFallsBackWithoutWaiting)
{
    m_folder.write("a.html", kBadPage);
    // A plain open of a FIFO for reading waits until someone opens it for writing. Nobody does
    // here, so a run that opened it that way would hang and the test would never end.
    ASSERT_EQ(::mkfifo(m_folder.file("footer.fifo").c_str(), 0600), 0);
    batchwizclass &options = *m_program.batchWizard;
    options.reportFooter.setString(utf8ToUtf16(m_folder.file("footer.fifo")).c_str());
    options.reportStyleSheet.setString(utf8ToUtf16(m_folder.file("footer.fifo")).c_str());
    Job::TargetList list;
    addFile(list, m_folder.file("a.html"));
    LogLines log;
    const BatchRunSummary summary = run(list, 1, log);
    EXPECT_NE(log.indexOf("External footer file \"" + m_folder.file("footer.fifo") +
                          "\" is not used: it is a FIFO (named pipe), not a regular file. Falling "
                          "back to using the internal default footer instead."),
              -1);
    EXPECT_NE(log.indexOf("External CSS file \"" + m_folder.file("footer.fifo") +
                          "\" is not used: it is a FIFO (named pipe), not a regular file."),
              -1);
    // One file serves as both footer and stylesheet, so both settings fall back to the built-in
    // versions, each with its own log line.
    EXPECT_TRUE(summary.reportSetupFellBack);
    const std::string page = readFile(m_folder.file("report.html"));
    EXPECT_NE(page.find("Begin default footer"), std::string::npos);
    EXPECT_NE(page.find("<style type=\"text/css\">"), std::string::npos);

    // A footer above 1 MiB is no footer either, and the line says why.
    m_folder.write("big.html", std::string(1024 * 1024 + 1, 'x'));
    // The file is 1,048,577 bytes, one more than 1024 * 1024, the smallest size above the limit.
    // The stylesheet setting still names the FIFO in this second run.
    options.reportFooter.setString(utf8ToUtf16(m_folder.file("big.html")).c_str());
    LogLines again;
    run(list, 1, again);
    EXPECT_NE(again.indexOf("External footer file \"" + m_folder.file("big.html") +
                            "\" is not used: it is larger than 1 MB (1048577 bytes)."),
              -1);
}

// A folder cannot be replaced by a file, so the first detail page is bound to fail while the rest
// of the report can still be written.
TEST_F(BatchRun, APageThatCannotBeWrittenIsReportedAndLeavesNoHalfWrittenFile)
{
    m_folder.write("a.html", kBadPage);
    m_folder.write("b.html", kBadPage);
    // A folder where the first detail page goes: it is left as it is.
    std::filesystem::create_directory(m_folder.file("report1.html"));
    m_program.batchWizard->Flags40 |= 0x10;
    Job::TargetList list;
    addFile(list, m_folder.file("a.html"));
    addFile(list, m_folder.file("b.html"));
    LogLines log;
    const BatchRunSummary summary = run(list, 1, log);
    EXPECT_NE(log.indexOf("*** Not writing report file \"" + m_folder.file("report1.html") + "\""),
              -1);
    // Both targets share the one detail page, so its failure counts once.
    EXPECT_EQ(summary.reportWriteErrors, 1);
    EXPECT_EQ(log.indexOf("Report file(s) successfully written."), -1)
        << "a failure called success";
    EXPECT_TRUE(std::filesystem::is_directory(m_folder.file("report1.html")));
    // One failed page does not stop the others: the summary page is there.
    EXPECT_TRUE(std::filesystem::is_regular_file(m_folder.file("report.html")));
    // Pages go through a temporary file, which must be gone after a failure as well.
    for (const auto &entry : std::filesystem::directory_iterator(m_folder.path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

TEST_F(BatchRun, APageThatCannotBeCheckedIsCountedSoAndTheSharesAddUp)
{
    m_folder.write("site/a.html", kCleanPage);
    m_folder.write("site/b.html", kBadPage);
    m_program.batchWizard->Flags40 &= ~0x10u; // one page
    Job::TargetList list;
    addFile(list, m_folder.file("site/a.html"));
    addFile(list, m_folder.file("site/b.html"));
    // This file is never created, so it is listed as a target and fails when it is read.
    addFile(list, m_folder.file("site/gone.html"));
    LogLines log;
    const BatchRunSummary summary = run(list, 1, log);
    EXPECT_EQ(summary.validated, 2);
    EXPECT_EQ(summary.failed, 1);
    // clean must be counted from what was checked. Taking it as all targets less those with errors
    // would give 3 - 1 = 2.
    EXPECT_EQ(summary.clean, 1) << "the page that could not be read was counted clean";
    const std::string page = readFile(m_folder.file("report.html"));
    // The end of a row's label, its count and its share. Each of the three outcomes has one target
    // of three, so the same 1 and 33.3 must follow each label.
    const std::string cells =
        "</td><td class=\"grandtotaldata1\">1</td><td class=\"grandtotaldata1\">33.3</td>";
    for (const char *row : {"Errors", "No errors or warnings", "Could not be checked"})
        EXPECT_NE(page.find(row + cells), std::string::npos) << row << "\n" << page;
    // The total includes the file that could not be read, which is why the shares are thirds.
    EXPECT_NE(page.find("3 documents in "), std::string::npos);
}

// The detail page and the duplicate titles report both link the checked files, and the two
// addresses must be equal character for character.
TEST_F(BatchRun, EveryPageLinksACheckedFileByTheSameEncodingOfItsName)
{
    // Three pages with the same title, so the duplicate titles report links them as well.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"a#b.html", "a%23b.html"}, {"q?x=1.html", "q%3Fx"}, {"100%25.html", "100%2525.html"}};
    for (const auto &[name, encoded] : names)
        m_folder.write("site/" + name, kBadPage);
    m_program.batchWizard->Flags40 |= 0x10;
    m_program.batchWizard->Flags2 |= 0x80;
    Job::TargetList list;
    addFolder(list, m_folder.file("site"));
    LogLines log;
    run(list, 1, log);
    const std::string detail = readFile(m_folder.file("report1.html"));
    const std::string titles = readFile(m_folder.file("report_DPT.html"));
    for (const auto &[name, encoded] : names) {
        // Puts a backslash before the characters that could mean something in a pattern, so
        // "a%23b.html" is searched for literally. The group takes in the whole address, from
        // "file:" to the closing quote.
        const std::regex href("href=\"(file:[^\"]*" +
                              std::regex_replace(encoded, std::regex(R"([?%#.])"), R"(\$&)") +
                              "[^\"]*)\"");
        std::smatch inDetail, inTitles;
        ASSERT_TRUE(std::regex_search(detail, inDetail, href)) << name << "\n" << detail;
        ASSERT_TRUE(std::regex_search(titles, inTitles, href)) << name;
        // Compares the full addresses, so a difference in the folder part counts too.
        EXPECT_EQ(inDetail[1].str(), inTitles[1].str()) << name;
        EXPECT_EQ(detail.find("/" + name + "\""), std::string::npos) << name << " linked as it is";
    }
}

// Three folders of three files make nine; with a limit of 4, five are left out. Folders and
// missing folders must not use up any of the four places.
TEST_F(BatchRun, TheTargetLimitCountsFilesReadsEveryFolderAndSaysWhatItLeftOut)
{
    m_program.batchWizard->TargetListLimit = 4;
    Job::TargetList list;
    // Existing and missing folders alternate. In list order the fourth file is in site1, so gone1
    // and gone2 come after the limit is reached and are still reported as missing.
    for (int f = 0; f < 3; ++f) {
        for (int i = 0; i < 3; ++i)
            m_folder.write("site" + std::to_string(f) + "/p" + std::to_string(i) + ".html",
                           kCleanPage);
        addFolder(list, m_folder.file("site" + std::to_string(f)));
        addFolder(list, m_folder.file("gone" + std::to_string(f)));
    }
    LogLines log;
    const BatchRunSummary summary = run(list, 2, log);
    EXPECT_EQ(summary.validated, 4) << "folders counted toward the limit";
    EXPECT_EQ(summary.targetsLeftOut, 5);
    EXPECT_EQ(summary.missingFolders, 3);
    for (int f = 0; f < 3; ++f)
        EXPECT_NE(log.indexOf("Can't expand folder target \"" +
                              m_folder.file("gone" + std::to_string(f)) + "\""),
                  -1);
    // The same sentence must stand in the log and in the report, so a reader of either one learns
    // that the check was not complete.
    const std::string leftOut =
        "The limit of 4 targets was reached: 5 more targets were found and not checked.";
    EXPECT_NE(log.indexOf(leftOut), -1);
    EXPECT_NE(log.indexOf("--max-targets"), -1);
    EXPECT_NE(readFile(m_folder.file("report.html")).find(leftOut), std::string::npos);
}

// One file with seven equal mistakes is run twice, first with a message for each and then with
// equal messages combined. Combining may change how they are shown but not the total.
TEST_F(BatchRun, CombinedMessagesCountEveryOccurrenceAndACleanRunSaysItsTargetsWereProcessed)
{
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta "
                       "charset=\"utf-8\"><title>t</title></head><body>\n";
    for (int i = 0; i < 7; ++i)
        page += "<p><foo>x</foo></p>\n";
    m_folder.write("site/a.html", page + "</body></html>\n");
    m_program.batchWizard->Flags40 |= 0x10;
    // The loop variable is also the index: false stores the separate total in 0 and true the
    // combined one in 1.
    int32_t totals[2] = {0, 0};
    for (const bool combined : {false, true}) {
        if (combined)
            m_program.batchWizard->Flags2 |= 0x800;
        else
            m_program.batchWizard->Flags2 &= ~0x800u;
        Job::TargetList list;
        addFile(list, m_folder.file("site/a.html"));
        LogLines log;
        totals[combined] = run(list, 1, log).errorTotal;
        if (combined) {
            // Shows that combining took place; otherwise equal totals would prove nothing.
            EXPECT_NE(readFile(m_folder.file("report1.html")).find("(x7)"), std::string::npos);
        }
    }
    // At least seven, as the page may hold other errors besides the unknown element.
    EXPECT_GE(totals[0], 7);
    EXPECT_EQ(totals[1], totals[0]) << "a combined message counted once";

    // The options of the loop's last pass still hold here. A clean page adds no report entry, yet
    // the log must count it as validated and not say that nothing was processed.
    m_folder.write("clean/a.html", kCleanPage);
    Job::TargetList list;
    addFile(list, m_folder.file("clean/a.html"));
    LogLines log;
    run(list, 1, log);
    EXPECT_NE(log.indexOf("1 target validated"), -1);
    EXPECT_EQ(log.indexOf("No targets were processed."), -1);
}
