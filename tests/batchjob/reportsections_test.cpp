/*
 * Checks what a report says about links and pages, from single functions up to whole runs. The
 * first test feeds addresses straight to the link formatter, and the second merges hand-built link
 * lists into a job's store and follows which record each location ends up pointing to. The
 * BatchRun tests write pages into the test folder, set option bits, run the list with two workers
 * and then compare the returned summary or the report files read back from disk.
 */
#include "batchrunfixture.h"

#include "batchjob/reportlinks.h"
#include "foundation/filestorew.h"
#include "model/editorlinkstore.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Nothing is escaped on the way in: the caller's text lands in the markup as it stands, so a title
// of <script> or a description with quotes reaches the run as raw characters.
std::string page(const std::string &title, const std::string &description, const std::string &body)
{
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + title +
           "</title><meta name=\"description\" content=\"" + description + "\"></head><body>" +
           body + "</body></html>\n";
}

// A link record as validation makes it, owned by its place in a page.
EditorLinkStore_Loc *place(const char16_t *url, const char16_t *type,
                           EditorLinkStoreSupport &support)
{
    // Both objects come from new and the location is handed to a target's list by the caller.
    // ownsLink keeps its default here, unlike the repeats built by hand further down, which clear
    // it.
    auto *link = new EditorLinkStore_Main();
    link->url.setString(url);
    link->linkType = support.intern(EditorLinkStoreSupport::kLinkTypes, type);
    link->support = &support;
    auto *location = new EditorLinkStore_Loc();
    location->link = link;
    return location;
}

} // namespace

TEST(ReportLinks, OnlyLinkSchemesAndLocalPathsBecomeLinksAndEverythingIsEscaped)
{
    // In the local path case the two halves of the link differ: the address has the space, # and ?
    // percent-encoded, since a bare # or ? would start a fragment or a query, while the visible
    // text keeps them. Script and data addresses and relative names come back as escaped text
    // without an anchor, whatever the case of the scheme's letters.
    const std::pair<std::u16string, std::string> cases[] = {
        {u"http://h/a?x=1&y=\"2\"",
         "<a href=\"http://h/a?x=1&amp;y=&quot;2&quot;\">http://h/a?x=1&amp;y=&quot;2&quot;</a>"},
        {u"javascript:alert(1)", "javascript:alert(1)"},
        {u"JavaScript:alert(\"<x>\")", "JavaScript:alert(&quot;&lt;x&gt;&quot;)"},
        {u"data:text/html,<script>", "data:text/html,&lt;script&gt;"},
        {u"mailto:a@b.c", "<a href=\"mailto:a@b.c\">mailto:a@b.c</a>"},
        {u"/srv/a b/#1?.html", "<a href=\"file:///srv/a%20b/%231%3F.html\">/srv/a b/#1?.html</a>"},
        {u"relative.html", "relative.html"},
    };
    for (const auto &[address, html] : cases)
        EXPECT_EQ(utf16ToUtf8(reportAddressLink(address, true)), html) << utf16ToUtf8(address);
    // With false as second argument even an http address stays plain text.
    EXPECT_EQ(utf16ToUtf8(reportAddressLink(u"http://h/", false)), "http://h/");
}

TEST(JobLinkStore, EqualLinksOfTwoTargetsShareOneRecordThatOutlivesEitherTarget)
{
    // Declared before the targets, so it is destroyed after them; they are all built with its
    // address.
    Job job(nullptr, nullptr);
    EditorLinkStoreSupport &support = job.linkStoreSupport.make();
    auto first = std::make_unique<Target>(&job);
    auto second = std::make_unique<Target>(&job);
    // Four locations, three different records: /a as "a href" occurs in both targets, /a as "img
    // src" differs by type and /b by address. Hence the 3 expected after both merges.
    first->links = new LinkLocationList();
    first->links->add(place(u"http://h/a", u"a href", support));
    first->links->add(place(u"http://h/a", u"img src", support)); // another type: another record
    second->links = new LinkLocationList();
    second->links->add(place(u"http://h/a", u"a href", support));
    second->links->add(place(u"http://h/b", u"a href", support));
    // Merged before the others, because only then can the store still be unset.
    Target empty(&job);
    job.mergeTargetLinks(empty);
    EXPECT_FALSE(job.linkStore) << "a target without links makes no store";
    job.mergeTargetLinks(*first);
    job.mergeTargetLinks(*second);
    ASSERT_TRUE(job.linkStore);
    EXPECT_EQ(job.linkStore.get()->getInArray(), 3u);
    EXPECT_EQ(first->links->getAt(0)->link, second->links->getAt(0)->link);
    // Once merged, the location gives up its record, so destroying the target leaves the record to
    // the store.
    EXPECT_FALSE(first->links->getAt(0)->ownsLink);
    EditorLinkStore_Main *shared = second->links->getAt(0)->link;
    // A page that repeats a link shares its first record from the start: once that record
    // gives way to the store's, every occurrence points there (none to the deleted record).
    auto third = std::make_unique<Target>(&job);
    third->links = new LinkLocationList();
    third->links->add(place(u"http://h/b", u"a href", support));
    third->links->add(place(u"http://h/c", u"a href", support));
    // Locations 2 and 3 repeat the records of 0 (/b) and 1 (/c). They must not own them, or two
    // locations would claim one record.
    for (const uint32_t owner : {0u, 1u}) {
        auto *again = new EditorLinkStore_Loc();
        again->link = third->links->getAt(owner)->link;
        again->ownsLink = false;
        third->links->add(again);
    }
    job.mergeTargetLinks(*third);
    // /b is already stored from the second target, so only /c is new: 3 + 1 = 4.
    EXPECT_EQ(job.linkStore.get()->getInArray(), 4u);
    EXPECT_EQ(third->links->getAt(0)->link, second->links->getAt(1)->link);
    EXPECT_EQ(third->links->getAt(2)->link, second->links->getAt(1)->link);
    EXPECT_EQ(third->links->getAt(3)->link, third->links->getAt(1)->link);
    third.reset();
    first.reset();
    EXPECT_EQ(utf16ToUtf8(shared->url.view()), "http://h/a") << "the store still holds it";
    second.reset();
}

TEST_F(BatchRun, ARunSeesTheLinkedFilesAsTheyAreAtItsStart)
{
    // Pages of one run share what was found of each linked file; the next run looks again.
    m_folder.write("site/a.html",
                   page("A", "Links", "<a href=\"later.html\">l</a> <a href=\"gone.html\">g</a>"));
    m_folder.write("site/b.html",
                   page("B", "Links", "<a href=\"later.html\">l</a> <a href=\"gone.html\">g</a>"));
    m_folder.write("site/gone.html", kCleanPage);
    m_program.batchWizard->Flags40 |= 0x20; // check links
    const struct
    {
        // Each missing file is counted once per page that links to it: one missing gives 2 bad
        // links over the two pages, both missing give 4. If the third run kept the second run's
        // findings, it would report 2 instead of 0.
        bool laterThere, goneThere;
        int32_t badLinks;
    } runs[] = {{false, true, 2}, {true, false, 2}, {true, true, 0}, {false, false, 4}};
    for (const auto &expected : runs) {
        SCOPED_TRACE(std::to_string(expected.badLinks));
        // Both files go first, so a round doesn't depend on what the one before left. Removing a
        // file that isn't there is no error.
        std::filesystem::remove(m_folder.file("site/later.html"));
        std::filesystem::remove(m_folder.file("site/gone.html"));
        if (expected.laterThere)
            m_folder.write("site/later.html", kCleanPage);
        if (expected.goneThere)
            m_folder.write("site/gone.html", kCleanPage);
        Job::TargetList list;
        addFile(list, m_folder.file("site/a.html"));
        addFile(list, m_folder.file("site/b.html"));
        LogLines log;
        const BatchRunSummary summary = run(list, 2, log);
        EXPECT_EQ(summary.validated, 2);
        EXPECT_EQ(summary.badLinkTotal, expected.badLinks);
    }
}

TEST_F(BatchRun, TheSummaryTotalsAndDuplicateReportsDescribeTheRun)
{
    // The two home pages share a title when case is ignored; home1 and empty1 share the
    // description "One page". That makes one group in each duplicate report. The two empty titles
    // form no group, or the title count would be 2.
    m_folder.write("site/home1.html", page("Home", "One page", "<p>one <foo>x</foo></p>"));
    m_folder.write("site/home2.html", page("home", "Other", "<p>two &bogus;</p>"));
    m_folder.write("site/empty1.html", page("", "One page", "<p>fine</p>"));
    m_folder.write("site/empty2.html", page("", "Third", "<p>fine</p>"));
    // The name holds a tag and a literal "&amp;", so copying it unescaped into the summary would
    // leave exactly the "<b>&amp;" searched for below.
    m_folder.write("site/<b>&amp;.html", page("<script>", "\"quoted\"", "<p>fine</p>"));
    m_program.batchWizard->Flags40 |= 0x10 | 0x4000000 | 0x8000000;
    m_program.batchWizard->Flags2 |= 0x80 | 0x100 | 0x10;
    Job::TargetList list;
    addFolder(list, m_folder.file("site"));
    LogLines log;
    run(list, 2, log);
    const std::string summary = readFile(m_folder.file("report.html"));
    EXPECT_NE(summary.find("Grand Totals Report"), std::string::npos);
    EXPECT_NE(summary.find("<tr><td>Total documents processed</td><td class=\"grandtotaldata2\" "
                           "colspan=\"3\">5 documents in "),
              std::string::npos);
    EXPECT_NE(summary.find("Summary Report (Complete)"), std::string::npos);
    EXPECT_NE(summary.find("Duplicate Page Titles Report (1)"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Duplicate Meta Descriptions Report (1)"), std::string::npos);
    EXPECT_NE(summary.find("3. Documents with no errors or warnings ("), std::string::npos);
    EXPECT_EQ(summary.find("<b>&amp;"), std::string::npos) << "a file name is escaped";
    const std::string titles = readFile(m_folder.file("report_DPT.html"));
    EXPECT_NE(titles.find("Duplicate Page Titles (1)"), std::string::npos) << titles;
    // "Home" and "home" are one group; its pages sorted with case.
    const size_t group = titles.find("Title: \"Home\"");
    ASSERT_NE(group, std::string::npos) << titles;
    // Both searches start at the group's heading, so earlier mentions of the names don't count. A
    // missing home1.html gives npos, the largest value, and fails the comparison.
    EXPECT_LT(titles.find("home1.html", group), titles.find("home2.html", group));
    EXPECT_EQ(titles.find("<script>"), std::string::npos);
    const std::string messages = readFile(m_folder.file("report_imsgs.html"));
    EXPECT_NE(messages.find("Important Messages/Errors From Job Run ("), std::string::npos);
}

TEST_F(BatchRun, APageOfAHundredThousandLinksAndALinkOf64KBAreCheckedAndReported)
{
    // 100,000 links to 1,000 missing pages, 100 times each.
    constexpr int kLinks = 100000, kPages = 1000;
    std::string body;
    // 24 is the length of a line with a one-digit page number. Longer numbers outgrow the
    // reservation, and the string then simply grows.
    body.reserve(kLinks * 24);
    for (int i = 0; i < kLinks; ++i)
        body += "<a href=\"m" + std::to_string(i % kPages) + ".html\">x</a>\n";
    m_folder.write("site/many.html", page("Many", "Many links", body));
    // A name far beyond what a file system allows, with characters that need escaping.
    const std::string longName = std::string(65536, 'a') + "&lt;b&gt;.html";
    m_folder.write("site/long.html",
                   page("Long", "One long link", "<a href=\"" + longName + "\">l</a>"));
    m_program.batchWizard->Flags40 |= 0x20; // check links
    m_program.batchWizard->Flags40 &=
        ~(0x10u | 0x80000u);               // one page; tables only for the long link
    m_program.batchWizard->Flags2 |= 0x40; // the Master Link Report
    Job::TargetList list;
    addFile(list, m_folder.file("site/many.html"));
    addFile(list, m_folder.file("site/long.html"));
    LogLines log;
    const BatchRunSummary summary = run(list, 2, log);
    EXPECT_EQ(summary.validated, 2);
    EXPECT_TRUE(summary.ranToEnd);
    const std::string report = readFile(m_folder.file("report.html"));
    // Occurrences are counted, not addresses: 100,000 links to the missing pages plus the one long
    // link.
    EXPECT_NE(report.find("Bad Links (100001)"), std::string::npos);
    // One Master Link Report line per missing page with its 100 occurrences.
    size_t lines = 0;
    // The pattern includes the count of 100, so the long link with its single occurrence is not
    // matched. Each search resumes one character past the last hit.
    for (size_t at = report.find(") (100)</span></li>"); at != std::string::npos;
         at = report.find(") (100)</span></li>", at + 1))
        ++lines;
    EXPECT_EQ(lines, static_cast<size_t>(kPages));
    // The long address is reported whole, percent-encoded in its address and escaped as text.
    EXPECT_NE(report.find(std::string(65536, 'a') + "%3Cb%3E.html"), std::string::npos);
    EXPECT_EQ(report.find("<b>.html"), std::string::npos);
}
