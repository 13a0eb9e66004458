// The sections inside the report pages: Grand Totals, the summary lists, the Important
// Messages report and the duplicate title and description reports.
#include "batchjob/batchwizardjobclass.h"

#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "app/settings/batchwizclass.h"
#include "app/volatileclass.h"
#include "batchjob/batchwiztargetclass.h"
#include "batchjob/reportlinks.h"
#include "model/fileinfoextraclass.h"
#include "platform/charclass.h"
#include "platform/exception.h"
#include "platform/pathnames.h"
#include "platform/utf.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

namespace {

// Flags40.
constexpr uint32_t kReportsOnlyWithProblems = 0x8;
// Lets documents without problems link to their report part even when kReportsOnlyWithProblems is
// set, provided links are checked; see cleanLinked in reports_CompileSummary.
constexpr uint32_t kAlwaysLinkReport = 0x100;
// Without this bit the summary mostly replaces rows for clean documents with one row that gives
// their number.
constexpr uint32_t kListCleanDocuments = 0x4000000;
constexpr uint32_t kGrandTotals = 0x8000000;
// Flags2: the extra reports.
constexpr uint32_t kImportantMessagesReport = 0x10;
constexpr uint32_t kMasterLinkReport = 0x40;
// This and the other extra report bits are tested in optionFlags2. Their values overlap with those
// for optionFlags: 0x100 is kAlwaysLinkReport there and the duplicate descriptions report here, so
// the two words must not be mixed up.
constexpr uint32_t kDuplicateTitlesReport = 0x80;
constexpr uint32_t kDuplicateDescriptionsReport = 0x100;
// The library's configuration flag word of the spell checker; its repeated-word check bit.
constexpr int32_t kSpellFlags = 1035;
constexpr int32_t kRepeatedWordCheck = 0x20;
constexpr const char16_t *kF25Address = u"https://www.w3.org/TR/WCAG20-TECHS/F25.html";

std::u16string numberText(int64_t value)
{
    return utf8ToUtf16(std::to_string(value));
}

// Adds an s for any count but 1, so zero reads "0 documents". It suits only nouns with a regular
// plural.
std::u16string plural(const char16_t *noun, int64_t count)
{
    return std::u16string(noun) + (count == 1 ? u"" : u"s");
}

void addText(FileStoreW &lines, const std::u16string &text)
{
    auto *line = new StrStoreW(text.c_str());
    lines.addLine(&line, 0);
}

// Gives the share with one decimal, so 1 of 3 becomes 33.3 and 2 of 3 becomes 66.7. A total of
// zero gives a dash instead of a division by zero.
std::u16string percentOf(int32_t count, int32_t total)
{
    if (total == 0)
        return u"-";
    char buffer[32];
    // The cast applies to count before the division, which would otherwise be an integer one and
    // give 0 for every share below the whole. std::to_chars ignores the locale, so the decimal
    // sign stays a point.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(count) / total * 100.0,
                      std::chars_format::fixed, 1);
    return utf8ToUtf16(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}

// Compares code unit by code unit after case folding; when one text is the start of the other, the
// shorter comes first, so "ab" is less than "ABC". reports_CompileDup_Work both sorts and groups
// with it, and the grouping relies on the two using the same order.
int compareNoCase(std::u16string_view a, std::u16string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char16_t x = foldCase(a[i]), y = foldCase(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

} // namespace

// Fills out with the totals table, or leaves it empty when the option is off or the page is
// neither the single page nor the summary page. reports_BeginPage calls it, so the figures are
// those counted up to the moment the page is begun.
void BatchWizardJobClass::reports_CompileGrandTotals(StrStoreW &out, int32_t page)
{
    out.setString(u"");
    if (!(optionFlags & kGrandTotals) || (page != kReportSinglePage && page != kReportSummaryPage))
        return;
    // The rows link to bare anchors in the same file, and only the summary page gets these links.
    const bool linked = page == kReportSummaryPage;
    int32_t p, errorDocs, errors, warningDocs, warnings, clean, badDocs, bad, failed;
    {
        // All counters are copied under one lock so the rows agree with each other; the slower
        // text building then runs without holding it.
        std::lock_guard lock(countsLock);
        failed = problemCount;
        // The documents that could not be checked are part of the whole, so the shares of
        // the clean, the faulty and the unchecked ones add up.
        p = validatedCount + failed;
        errorDocs = docsWithErrors;
        errors = errorTotal;
        warningDocs = docsWithWarnings;
        warnings = warningTotal;
        clean = cleanCount;
        badDocs = docsWithBadLinks;
        bad = badLinkTotal;
    }
    // Link and spell checks show the error and warning rows only when there is something to count;
    // other tools show them even at zero.
    const bool wanted = tool != kToolLinkCheck && tool != kToolSpellCheck;
    // A row leads only to a list the summary of this tool writes.
    const bool validating = tool == kToolValidate;
    const char16_t *cleanAnchor = validating               ? u"docswithnoerrorsorwarnings"
                                  : tool == kToolLinkCheck ? u"docswithnobadlinks"
                                                           : nullptr;
    // Follows the conditions under which reports_CompileSummary writes the heading with the id
    // docswithbadlinks. Change both together, or the row would lead to an anchor that does not
    // exist.
    const bool badLinksListed = tool == kToolLinkCheck ||
                                (linkCheckValue() != 0 && (validating || tool == kToolSpellCheck));
    std::u16string text =
        u"\n  <h2><a id=\"grandtotalsreport\">Grand Totals Report</a></h2>\n\n"
        u"  <table class=\"grandtotal\">\n"
        u"  <tr><th scope=\"col\">&nbsp;</th><th scope=\"col\"># of docs with</th>"
        u"<th scope=\"col\">% of docs with</th><th scope=\"col\">Total number "
        u"of</th></tr>\n";
    // Appends one table row to text. A null anchor gives a plain label, and total is passed as
    // text so that rows without a sum can show a dash.
    auto row = [&](const char16_t *anchor, const char16_t *label, int32_t documents,
                   const std::u16string &total) {
        const bool link = linked && anchor != nullptr;
        text += u"  <tr><td>";
        if (link)
            text += u"<a href=\"#" + std::u16string(anchor) + u"\">";
        text += label;
        if (link)
            text += u"</a>";
        text += u"</td><td class=\"grandtotaldata1\">" + numberText(documents) +
                u"</td><td class=\"grandtotaldata1\">" + percentOf(documents, p) +
                u"</td><td class=\"grandtotaldata1\">" + total + u"</td></tr>\n";
    };
    if (wanted || errors > 0)
        row(validating ? u"docswitherrors" : nullptr, u"Errors", errorDocs, numberText(errors));
    if (wanted || warnings > 0)
        row(validating ? u"docswithwarnings" : nullptr, u"Warnings", warningDocs,
            numberText(warnings));
    if (tool == kToolLinkCheck) {
        // A link check finds no markup errors: the row counts the list it leads to.
        const int32_t withoutBadLinks = documentsWithoutBadLinks();
        // Left out when no document has a bad link or failed, as the row would then only repeat
        // the total.
        if (withoutBadLinks != p)
            row(cleanAnchor, u"Documents that do not have bad links", withoutBadLinks, u"-");
    } else if (wanted || clean != p) {
        // For a spell check the row appears only when some document is not clean; for the other
        // tools that get here it is always shown.
        row(cleanAnchor, u"No errors or warnings", clean, u"-");
    }
    if (linkCheckValue() != 0 || bad > 0)
        row(badLinksListed ? u"docswithbadlinks" : nullptr, u"Bad links", badDocs, numberText(bad));
    if (failed > 0)
        row(nullptr, u"Could not be checked", failed, u"-");
    // Each compiled table moves endTick, so the duration runs from the start of the job to this
    // moment and not to the end of the report writing.
    endTick = std::chrono::steady_clock::now();
    StrStoreW duration;
    duration.setDuration(
        std::chrono::duration_cast<std::chrono::milliseconds>(endTick - startTick).count());
    text += u"  <tr><td>Total documents processed</td><td class=\"grandtotaldata2\" "
            u"colspan=\"3\">" +
            numberText(p) + u" " + plural(u"document", p) + u" in " +
            std::u16string(duration.view()) + u"</td></tr>\n";
    StrStoreW created;
    appendJobVariableEscaped(u"startdate", created);
    created.append(u" at ");
    appendJobVariableEscaped(u"starttime", created);
    text += u"  <tr><td>Report created</td><td class=\"grandtotaldata2\" colspan=\"3\">" +
            std::u16string(created.view()) + u"</td></tr>\n  </table>\n";
    out.setString(text.c_str());
}

// Decides which targets count as documents in the summary lists and in documentsWithoutBadLinks.
// Null entries, folders, unprocessed targets and those skipped or failed are left out; keeping the
// test in one place keeps the lists and that count in step.
bool BatchWizardJobClass::isSummarised(const BatchWizTargetClass *target)
{
    return target != nullptr && (target->flags & BatchWizTargetClass::kProcessed) &&
           !target->isFolder() &&
           !(target->typeFlags.load() &
             (BatchWizTargetClass::kTypeSkippedForMediaType | BatchWizTargetClass::kTypeFailed |
              BatchWizTargetClass::kTypeSkipped));
}

// Uses the same condition as the list of documents without bad links in reports_CompileSummary. On
// a page that covers all targets, the result equals the listed rows plus the hidden ones.
int32_t BatchWizardJobClass::documentsWithoutBadLinks() const
{
    int32_t count = 0;
    if (targets != nullptr)
        for (uint32_t i = 0; i < targets->getCount(); ++i) {
            const BatchWizTargetClass *target = targets->getAt(i);
            // A link check reports errors only of a page it could not read (binary data).
            count += isSummarised(target) && target->badLinks <= 0 && target->errors < 1 ? 1 : 0;
        }
    return count;
}

// Sorts the targets into lists in one pass and then writes the lists that suit the tool. On a
// detail page only the targets reported on that page take part; otherwise all do. The text is
// gathered in lines and reaches the page buffer at the very end.
void BatchWizardJobClass::reports_CompileSummary()
{
    const int32_t page = pageIndexInWork();
    // True for pages that cover the whole job. Page 1 also counts when reportPageCount is 2, and
    // then shows the Other Reports and is not marked as partial.
    const bool complete = page < 1 || (page == 1 && reportPageCount == 2);
    const bool singlePage = page == kReportSinglePage;
    const bool linkCheck = linkCheckValue() != 0;
    FileStoreW lines;

    // Other Reports. The duplicate reports exist only in a page set.
    if (complete) {
        // Pairs a report page with the condition under which it exists. The order of the entries
        // is the order of the links on the page.
        struct Other
        {
            int32_t page;
            bool enabled;
        } const others[] = {
            {kReportDuplicateDescriptions,
             !singlePage && tool == kToolValidate && (optionFlags2 & kDuplicateDescriptionsReport)},
            {kReportDuplicateTitles,
             !singlePage && tool == kToolValidate && (optionFlags2 & kDuplicateTitlesReport)},
            {kReportMasterLinks, linkCheck && (optionFlags2 & kMasterLinkReport)},
            {kReportImportantMessages, (optionFlags2 & kImportantMessagesReport) != 0},
        };
        // Without an enabled report the heading and the list tags are left out as well, so no
        // empty list is written.
        if (std::any_of(std::begin(others), std::end(others),
                        [](const Other &o) { return o.enabled; })) {
            addText(lines, u"\n  <h2><a id=\"otherreports\">Other Reports</a></h2>\n");
            addText(lines, u"  <ul>");
            for (const Other &other : others) {
                if (!other.enabled)
                    continue;
                StrStoreW target;
                reports_GetFilename(target, other.page, 5);
                // A result that starts with # is an anchor in this same file and is used as it
                // stands; anything else is a file name and has to go through reportHref.
                const std::u16string href = !target.isEmpty() && target[0] == u'#'
                                                ? std::u16string(target.view())
                                                : reportHref(target.view());
                std::u16string item = u"   <li><a href=\"" + href + u"\">";
                switch (other.page) {
                case kReportDuplicateDescriptions:
                    // The number is the count of groups that reports_CompileDup_Work stores, not
                    // of pages, so the duplicate reports have to be compiled before this line for
                    // it to be right. The same holds for the titles below.
                    item += u"Duplicate Meta Descriptions Report (" +
                            numberText(static_cast<uint32_t>(duplicateDescriptionCount)) + u")";
                    break;
                case kReportDuplicateTitles:
                    item += u"Duplicate Page Titles Report (" +
                            numberText(static_cast<uint32_t>(duplicateTitleCount)) + u")";
                    break;
                case kReportMasterLinks:
                    item += u"Master Link Report";
                    break;
                default: {
                    // The messages are flushed before they are counted, as in
                    // reports_CompileImportantMessages, so that both places take their number in
                    // the same way.
                    flushMessagesLocked(true);
                    int64_t count;
                    {
                        // Held only to read the count; the text is built after it is released.
                        std::lock_guard lock(importantLock);
                        count = importantTexts.getInArray();
                    }
                    item += u"Important Messages/Errors From Job Run (" + numberText(count) + u")";
                    break;
                }
                }
                addText(lines, item + u"</a></li>");
            }
            addText(lines, u"  </ul>");
        }
    }
    // Partial takes precedence: a detail page of a stopped run says "(Partial)", while a page that
    // covers the whole job says "(Stopped)".
    addText(lines, u"\n  <h2><a id=\"summaryreport\">Summary Report " +
                       std::u16string(!complete            ? u"(Partial)"
                                      : reportOfStoppedRun ? u"(Stopped)"
                                                           : u"(Complete)") +
                       u"</a></h2>\n\n");

    // The six lists.
    std::vector<std::u16string> errorsList, warningsList, cleanList, badList, misspelledList,
        noBadLinksList;
    // Count the documents that addClean leaves out. They become a single row at the top level of
    // their list, written by hiddenRow.
    int32_t hiddenClean = 0, hiddenNoBadLinks = 0;
    const bool listClean = (optionFlags & kListCleanDocuments) != 0;
    // Clean documents normally link to their report part. When only documents with problems are
    // reported, they link only if links are checked and kAlwaysLinkReport is set.
    const bool cleanLinked = !(optionFlags & kReportsOnlyWithProblems) ||
                             (linkCheck && (optionFlags & kAlwaysLinkReport));
    if (targets != nullptr) {
        for (uint32_t i = 0; i < targets->getCount(); ++i) {
            const BatchWizTargetClass *target = targets->getAt(i);
            if (!isSummarised(target))
                continue;
            // A detail page lists its own targets only; pages below 1 skip this filter and take
            // them all.
            if (page >= 1 && target->reportPage != page)
                continue;
            // A target without a report part has nothing to link to.
            std::u16string link;
            if (target->reportPage >= 0) {
                // Inside the same file the anchor alone is enough; for a target on another page
                // the name of that page's file goes in front of it.
                if (singlePage || target->reportPage == page) {
                    link = u"#" + std::u16string(target->anchorId.view());
                } else {
                    StrStoreW file;
                    reports_GetFilename(file, target->reportPage, 1);
                    link = reportHref(file.view()) + u"#" + std::u16string(target->anchorId.view());
                }
            }
            StrStoreW displayName;
            target->getDisplayName(displayName);
            // The name is made printable first and escaped last, since it goes straight into the
            // markup of the rows.
            const std::u16string name = reportEscapedKeepQuotes(printableName(displayName.view()));
            // Falls back to the plain name when a link is not wanted or when the target has no
            // report part, so callers need not test for either.
            auto linked = [&](bool makeLink) {
                return makeLink && !link.empty() ? u"<a href=\"" + link + u"\">" + name + u"</a>"
                                                 : name;
            };
            // Clean rows: always with the option; otherwise only on a detail page where they
            // link to a part.
            auto addClean = [&](std::vector<std::u16string> &list, int32_t &hidden, bool makeLink) {
                // A link that was asked for but is empty counts as not linked. On the summary page
                // without kListCleanDocuments the document is therefore only counted, even if it
                // has a part to link to.
                const bool isLinked = makeLink && !link.empty();
                if (listClean || (page >= 1 && isLinked))
                    list.push_back(u"   <li>" + linked(makeLink) + u"</li>");
                else
                    ++hidden;
            };
            // Independent of the tests below: a document with 2 errors and 3 bad links appears
            // both here and in the list of errors.
            if (target->badLinks > 0)
                badList.push_back(u"   <li>" + linked(true) + u" (" + numberText(target->badLinks) +
                                  u")</li>");
            // A spell check uses its own pair of lists and leaves the loop early, so its documents
            // do not reach the error and warning tests. Its clean documents are all listed,
            // whatever kListCleanDocuments says.
            if (tool == kToolSpellCheck) {
                if (target->misspellings > 0 || target->repeatedWords > 0) {
                    // With 3 misspellings and 1 repeated word the row ends in "(3 unique
                    // misspellings, 1 repeated word)". Zero is shown too, so a document with only
                    // repeated words reads "0 unique misspellings".
                    std::u16string row = u"   <li>" + linked(true) + u" (" +
                                         numberText(target->misspellings) + u" unique " +
                                         plural(u"misspelling", target->misspellings);
                    // A negative count leaves out the part about repeated words altogether,
                    // whereas zero is printed as "0 repeated words".
                    if (target->repeatedWords >= 0)
                        row += u", " + numberText(target->repeatedWords) + u" repeated " +
                               plural(u"word", target->repeatedWords);
                    misspelledList.push_back(row + u")</li>");
                } else {
                    cleanList.push_back(u"   <li>" + linked(cleanLinked) + u"</li>");
                }
                continue;
            }
            // No continue follows, so the document also goes through the tests below. That does no
            // harm to the output, as a link check does not write the lists filled there.
            if (tool == kToolLinkCheck && target->badLinks <= 0 && target->errors < 1)
                addClean(noBadLinksList, hiddenNoBadLinks, (optionFlags & kAlwaysLinkReport) != 0);
            // A page with a bad link is listed with those, not as clean.
            if (target->errors < 1 && target->warnings < 1) {
                // A document left out at this point is not counted as hidden either, so the row
                // about unlisted documents does not include it.
                if (target->badLinks <= 0)
                    addClean(cleanList, hiddenClean, cleanLinked);
            } else if (target->errors < 1) {
                // Only documents without errors come here; those with both are listed under
                // errors, where the row names the warnings too.
                warningsList.push_back(u"   <li>" + linked(true) + u" (" +
                                       numberText(target->warnings) + u")</li>");
            } else {
                // A document with 2 errors and 1 warning ends in "(2), [and 1 warning]".
                errorsList.push_back(u"   <li>" + linked(true) + u" (" +
                                     numberText(target->errors) + u"), [and " +
                                     numberText(target->warnings) + u" " +
                                     plural(u"warning", target->warnings) + u"]</li>");
            }
        }
    }
    // An empty list writes nothing, leaving its heading on its own instead of followed by an empty
    // ul element.
    auto writeList = [&](std::vector<std::u16string> &list) {
        if (list.empty())
            return;
        addText(lines, u"  <ul>");
        for (const std::u16string &row : list)
            addText(lines, row);
        addText(lines, u"  </ul>");
    };
    // Adds the row for unlisted documents to the list itself, so it has to run before writeList.
    // It also has to run after a heading that shows the size of the list, or the row would be
    // counted as a document.
    auto hiddenRow = [&](std::vector<std::u16string> &list, int32_t hidden) {
        if (hidden > 0)
            list.push_back(u"   <li>" + numberText(hidden) + u" " + plural(u"document", hidden) +
                           u" not listed here because the reporting option to do so was not "
                           u"enabled.</li>");
    };
    switch (tool) {
    case kToolValidate: {
        // The ids in these headings are the anchors that reports_CompileGrandTotals links to and
        // must be changed in both places.
        addText(lines, u"  <h3><a id=\"docswitherrors\">1. Documents with errors (" +
                           numberText(static_cast<int64_t>(errorsList.size())) +
                           u" listed)</a></h3>\n");
        writeList(errorsList);
        addText(lines, u"  <h3><a id=\"docswithwarnings\">2. Documents with warnings (" +
                           numberText(static_cast<int64_t>(warningsList.size())) +
                           u" listed)</a></h3>");
        writeList(warningsList);
        addText(lines,
                u"\n  <h3><a id=\"docswithnoerrorsorwarnings\">3. Documents with no errors or "
                u"warnings (" +
                    numberText(static_cast<int64_t>(cleanList.size())) + u" listed)</a></h3>\n");
        // With 12 hidden documents and none listed, the heading above says "0 listed" and this
        // single row reports the 12.
        hiddenRow(cleanList, hiddenClean);
        writeList(cleanList);
        if (linkCheck)
            addText(lines, u"\n  <h3><a id=\"docswithbadlinks\">4. Documents with bad (error) "
                           u"links</a></h3>\n");
        writeList(badList);
        addText(lines, u"");
        break;
    }
    case kToolLinkCheck:
        addText(lines, u"  <h3><a id=\"docswithbadlinks\">1. Documents with bad links</a></h3>\n");
        writeList(badList);
        addText(lines, u"\n  <h3><a id=\"docswithnobadlinks\">2. Documents that do not have bad "
                       u"links</a></h3>\n");
        // The hidden row comes first here as well, so even an otherwise empty list tells how many
        // documents it leaves out.
        hiddenRow(noBadLinksList, hiddenNoBadLinks);
        writeList(noBadLinksList);
        addText(lines, u"");
        break;
    case kToolSpellCheck: {
        // Changes only the wording of the two headings; which documents are listed depends on
        // their own counts. It stays false when the function is not loaded or there is no valid
        // configuration handle.
        bool repeated = false;
        if (vyxFn.VyxGetFlag != nullptr && prg != nullptr && prg->runtime != nullptr &&
            prg->runtime->configHandle >= 0)
            repeated =
                vyxFn.VyxGetFlag(prg->runtime->configHandle, kSpellFlags, kRepeatedWordCheck) > 0;
        addText(lines, repeated
                           ? u"  <h3><a id=\"docswithmisspellings\">1. Documents with possible "
                             u"misspellings or repeated words</a></h3>\n"
                           : u"  <h3><a id=\"docswithmisspellings\">1. Documents with possible "
                             u"misspellings</a></h3>\n");
        writeList(misspelledList);
        addText(lines, repeated
                           ? u"\n  <h3><a id=\"docswithnomisspellings\">2. Documents with no found "
                             u"possible misspellings or repeated words</a></h3>\n"
                           : u"\n  <h3><a id=\"docswithnomisspellings\">2. Documents with no found "
                             u"possible misspellings</a></h3>\n");
        writeList(cleanList);
        // This heading gives the bad links row of the Grand Totals its target when a spell check
        // also checks links.
        if (linkCheck) {
            addText(lines,
                    u"\n  <h3><a id=\"docswithbadlinks\">3. Documents with bad links</a></h3>\n");
            writeList(badList);
            addText(lines, u"");
        }
        break;
    }
    default:
        break;
    }
    // The buffer is touched only here, so an exception while the lists are built leaves no half
    // section in the page.
    pageInWork().buffer->appendLines(lines);
}

// Writes into the page buffer directly instead of a local one, so that a long list can be written
// out in portions. A platform Exception on the way becomes a message of the job and does not reach
// the caller; what was added before it stays in the page.
void BatchWizardJobClass::reports_CompileImportantMessages()
{
    FileStoreW &buffer = *pageInWork().buffer;
    const bool singlePage = pageIndexInWork() == kReportSinglePage;
    // On the single page this heading carries the id importantmsgs, which the section footers link
    // to. In a page set the report has its own file, whose title comes from reports_BeginPage.
    if (singlePage)
        addText(buffer,
                u"\n  <h1 class=\"title\"><a id=\"importantmsgs\">Important Messages/Errors "
                u"From Job Run</a></h1>\n");
    // Held until the method ends, including while portions are written, so the count and the
    // entries read in the loop belong together.
    std::lock_guard lock(importantLock);
    try {
        flushMessagesLocked(true);
        const int64_t count = importantTexts.getInArray();
        addText(buffer,
                u"\n  <h2 class=\"impmsgs_header\">Important Messages/Errors From Job Run (" +
                    numberText(count) + u")</h2>\n");
        if (count > 0) {
            addText(buffer, u"  <ol class=\"importantmessages\">");
            for (int64_t i = 0; i < count; ++i) {
                const auto *entry = importantTexts.entry(static_cast<uint32_t>(i));
                // Empty entries get no list item although the heading has counted them, so the
                // list can be shorter than the number announced.
                if (entry == nullptr || entry->text().isEmpty())
                    continue;
                StrStoreW text;
                // Escaping has to come before linkifyUrls; in the other order the tags of the new
                // links would be escaped and shown as text.
                StrStoreW::escapeHtmlChars(text, entry->text().getString(), nullptr, 4);
                text.linkifyUrls(true);
                addText(buffer, u"   <li>" + std::u16string(text.view()) + u"</li>");
                // Hands the buffer to writeReportFile as soon as it holds more than
                // kReportBufferedLines lines, so the whole list need not be gathered first.
                if (buffer.getLineCount() > kReportBufferedLines)
                    writeReportFile(buffer, true);
            }
            addText(buffer, u"  </ol>\n");
            // Bit 2 is set only for the single page, as the anchor it links to is written only
            // there.
            reports_WriteSectionFooter(buffer, singlePage ? 2 : 0);
        } else {
            addText(buffer, u"\n  <p>No important messages/errors to report.</p>\n");
        }
    } catch (const Exception &caught) {
        StrStoreW line(
            u"*** An exception occurred in reports_CompileImportantMessages() (2011120613): ");
        StrStoreW::appendExceptionText(line, caught);
        line.append(u". ***");
        addMessage(1, line.getString(), 0x83);
    }
}

// Sorts the page variables by address and keeps one record for each address. The flag makes this
// happen once per job object state, and it is set even when there are no records yet, so records
// added later stay unsorted until the flag is cleared.
void BatchWizardJobClass::reports_SortPageVariables()
{
    if (reportFlags.load() & kReportPageVariablesSorted)
        return;
    reportFlags.fetch_or(kReportPageVariablesSorted);
    if (pageVariables == nullptr)
        return;
    struct Entry
    {
        // A copy of the address, not a view, so it can still be compared after its record has been
        // deleted.
        std::u16string location;
        PageVariableClass *record;
    };
    std::vector<Entry> entries;
    for (uint32_t i = 0; i < pageVariables->getCount(); ++i) {
        PageVariableClass *record = pageVariables->getAt(i);
        if (record == nullptr)
            continue;
        std::u16string location;
        if (const BatchWizTargetClass *target = record->target) {
            // The address after redirects wins over the one in the target list, so two targets
            // that end at the same page count as one. A record without a target has an empty
            // address, and of such records only the first is kept.
            if (target->webRequest != nullptr && !target->webRequest->finalLocation.isEmpty())
                location = std::u16string(target->webRequest->finalLocation.view());
            else
                location = std::u16string(target->text.view());
        }
        entries.push_back({std::move(location), record});
    }
    // The stable sort keeps records with equal addresses in their old order, which decides which
    // of them survives. The comparison is case-sensitive, so addresses that differ only in case
    // are kept apart.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.location < b.location; });
    // Keep the first of each location; the array owns the records.
    for (uint32_t i = pageVariables->getCount(); i-- > 0;)
        pageVariables->detachAt(i);
    // By now the old array has been emptied without deleting its records. If it still held them,
    // replacing it below would destroy the records that kept has taken over.
    auto kept = std::make_unique<PointerArrayManagerT<PageVariableClass>>();
    for (size_t i = 0; i < entries.size(); ++i) {
        // Equal addresses are neighbours after the sort, so a look at the previous entry finds
        // them all: for a, a, b the second a is deleted, and a and b are kept.
        if (i > 0 && entries[i].location == entries[i - 1].location)
            delete entries[i].record;
        else
            kept->add(entries[i].record);
    }
    // Replaces the array object itself, so pointers to the old array or to a deleted record must
    // not be kept across this call.
    pageVariables = std::move(kept);
}

// Mode 1 reports duplicate titles, mode 2 duplicate meta descriptions; anything else throws before
// the page is touched. Records are sorted by text so that equal texts stand next to each other,
// and each run of two or more becomes a group written by reports_CompileDup_Aux.
void BatchWizardJobClass::reports_CompileDup_Work(int mode)
{
    if (mode != 1 && mode != 2)
        throw Exception(u"BatchWizardJobClass::reports_CompileDup_Work(): bad mode");
    // Has to come first: a page reached through two targets would otherwise be reported as a
    // duplicate of itself.
    reports_SortPageVariables();
    // A null result means the page has no such text. It differs from an empty text, which takes
    // part in the grouping.
    auto textOf = [mode](const PageVariableClass *record) -> const StrStoreW * {
        return mode == 1 ? record->title.get() : record->metaDescription.get();
    };
    // Only borrows the pointers; pageVariables goes on owning the records, so its own order is not
    // changed by the sort.
    std::vector<PageVariableClass *> records;
    if (pageVariables != nullptr)
        for (uint32_t i = 0; i < pageVariables->getCount(); ++i)
            if (PageVariableClass *record = pageVariables->getAt(i))
                records.push_back(record);
    std::stable_sort(records.begin(), records.end(),
                     [&](const PageVariableClass *a, const PageVariableClass *b) {
                         const StrStoreW *x = textOf(a), *y = textOf(b);
                         // Puts records without text at the end and treats two of them as equal,
                         // which std::stable_sort needs for a consistent order.
                         if (x == nullptr || y == nullptr)
                             return x != nullptr && y == nullptr;
                         return compareNoCase(x->view(), y->view()) < 0;
                     });
    // The body is gathered apart because the heading in front of it shows the number of groups,
    // which is known only after the loop.
    FileStoreW local;
    addText(local, u"  <ul class=\"dpt_titles\">");
    size_t extracted = 0;
    // Finds where the records without text begin. This works only after the sort above, and
    // everything before this index can be dereferenced without a null test.
    while (extracted < records.size() && textOf(records[extracted]) != nullptr)
        ++extracted;
    int32_t groups = 0;
    // For the titles "Home", "home" and "News" extracted is 3: the first run covers indexes 0 and
    // 1 and makes a group, the second covers only index 2 and makes none, so groups is 1.
    for (size_t start = 0; start < extracted;) {
        size_t end = start + 1;
        while (end < extracted &&
               compareNoCase(textOf(records[end])->view(), textOf(records[start])->view()) == 0)
            ++end;
        if (end - start >= 2) {
            reports_CompileDup_Aux(mode, local, records.data() + start,
                                   static_cast<int32_t>(end - start));
            ++groups;
        }
        start = end;
    }
    if (groups == 0)
        addText(local, mode == 1 ? u"   <li>No duplicate page titles to report (out of " +
                                       numberText(static_cast<int64_t>(extracted)) +
                                       u" titles extracted)</li>"
                                 : u"   <li>No duplicate meta descriptions to report (out of " +
                                       numberText(static_cast<int64_t>(extracted)) +
                                       u" descriptions extracted)</li>");
    addText(local, u"  </ul>\n\n");
    if (mode == 1 && groups > 0)
        addText(local,
                std::u16string(
                    u"  <div class=\"note\"><p><strong>NOTE:</strong> If page titles are the "
                    u"same, then they cannot be used to distinguish pages. Consider "
                    u"changing the page titles so that every page has a unique "
                    u"title.</p><p>This is also a WCAG 2.0 Level A accessibility issue "
                    u"(see <a href=\"") +
                    kF25Address + u"\">F25</a>) [A, 2.4.2; F25].</p></div>");
    reports_WriteSectionFooter(local, 0);
    // Kept for the Other Reports links in reports_CompileSummary, which show the number of groups.
    if (mode == 1)
        duplicateTitleCount = groups;
    else
        duplicateDescriptionCount = groups;
    FileStoreW &buffer = *pageInWork().buffer;
    addText(buffer, mode == 1 ? u"\n  <h2 class=\"dpt_header\">Duplicate Page Titles (" +
                                    numberText(groups) + u")</h2>\n"
                              : u"\n  <h2 class=\"dmd_header\">Duplicate Meta Descriptions (" +
                                    numberText(groups) + u")</h2>\n");
    buffer.appendLines(local);
}

// Writes one group as a list item with a nested list of its pages. The caller must pass at least
// one record, since the first is read without a test, and the records must share the same text
// apart from case.
void BatchWizardJobClass::reports_CompileDup_Aux(int mode, FileStoreW &lines,
                                                 PageVariableClass *const *records, int32_t count)
{
    if (mode != 1 && mode != 2)
        throw Exception(u"BatchWizardJobClass::reports_CompileDup_Aux(): bad mode");
    const char16_t *cls = mode == 1 ? u"dpt_title" : u"dmd_desc";
    const char16_t *label = mode == 1 ? u"Title: " : u"Description: ";
    const char16_t *listClass = mode == 1 ? u"dpt_targets" : u"dmd_targets";
    const StrStoreW *text = mode == 1 ? records[0]->title.get() : records[0]->metaDescription.get();
    // The spelling of the first record stands for the whole group, so "Home" and "home" appear
    // under whichever comes first.
    const std::u16string shown =
        text != nullptr ? reportEscapedKeepQuotes(text->view()) : std::u16string();
    // The item stays open here because the nested list belongs inside it; the last line of the
    // method closes it.
    addText(lines, u"   <li><span class=\"" + std::u16string(cls) + u"\">" + label + u"\"" + shown +
                       u"\"" + (shown.empty() ? u" (empty/missing)" : u"") + u"</span>");
    addText(lines, u"    <ul class=\"" + std::u16string(listClass) + u"\">");
    // The names are copied so they can be sorted for display without touching the records. A
    // record without a target gives an empty name but still has its row, so the rows match count.
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < count; ++i) {
        StrStoreW name;
        if (records[i]->target != nullptr)
            records[i]->target->getDisplayName(name);
        names.emplace_back(name.view());
    }
    std::sort(names.begin(), names.end());
    for (const std::u16string &name : names)
        addText(lines, u"     <li>" + reportAddressLink(name, true) + u"</li>");
    addText(lines, u"    </ul>");
    addText(lines, u"   </li>");
}
