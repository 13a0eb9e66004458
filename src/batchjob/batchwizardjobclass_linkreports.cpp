// The link reports: each target's link table and the Master Link Report of the run.
#include "batchjob/batchwizardjobclass.h"

#include "app/prgclass.h"
#include "app/settings/batchwizclass.h"
#include "batchjob/batchwiztargetclass.h"
#include "batchjob/reportlinks.h"
#include "model/editorlinkstore.h"
#include "platform/exception.h"
#include "platform/utf.h"
#include "script/interpreterw.h"
#include "script/variablestore.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Flags40: which links the tables list, reports for every target, every address a link.
constexpr uint32_t kNotCheckedLinks = 0x40;
constexpr uint32_t kGoodLinks = 0x80;
constexpr uint32_t kAlwaysLinkReport = 0x100;
constexpr uint32_t kErrorLinks = 0x80000;
constexpr uint32_t kLinkEachLink = 0x100000;
constexpr uint32_t kWarningLinks = 0x1000000;
// Flags2: the optional columns, the Master Link Report.
constexpr uint32_t kBytesColumn = 0x2;
constexpr uint32_t kLineCharColumn = 0x200;
constexpr uint32_t kOrderColumn = 0x400;
constexpr uint32_t kContentTypeColumn = 0x10000;
constexpr uint32_t kMasterLinkReport = 0x40;
// Entries of the Master Link Report written at a time.
constexpr uint32_t kEntryChunk = 200;

std::u16string numberText(int64_t value)
{
    return utf8ToUtf16(std::to_string(value));
}

std::u16string plural(const char16_t *noun, int64_t count)
{
    return std::u16string(noun) + (count == 1 ? u"" : u"s");
}

void addText(FileStoreW &lines, const std::u16string &text)
{
    auto *line = new StrStoreW(text.c_str());
    lines.addLine(&line, 0);
}

uint32_t currentFlags2()
{
    return prg != nullptr && prg->batchWizard != nullptr ? prg->batchWizard->Flags2 : 0;
}

std::u16string textOf(const StrStoreW *text)
{
    return text != nullptr ? std::u16string(text->view()) : std::u16string();
}

// The fields of a Master Link Report entry are kept apart by CR LF. A name may hold CR LF
// itself ("a\r\nb.html"), so every CR of a field is followed by this mark, which reading the
// field drops again: no field holds CR LF, and every field reads back as it was.
constexpr char16_t kFieldCrMark = u'\x01';

std::u16string entryField(std::u16string_view text)
{
    std::u16string field;
    field.reserve(text.size());
    for (const char16_t c : text) {
        field.push_back(c);
        if (c == u'\r')
            field.push_back(kFieldCrMark);
    }
    return field;
}

std::u16string fieldText(std::u16string_view field)
{
    std::u16string text;
    text.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        text.push_back(field[i]);
        if (field[i] == u'\r')
            ++i; // its mark
    }
    return text;
}

} // namespace

void BatchWizardJobClass::ProcessLinkReport(BatchWizTargetClass &target)
{
    if (linkCheckValue() == 0 || target.links == nullptr ||
        !(target.badLinks > 0 || (optionFlags & kAlwaysLinkReport)))
        return;
    target.report_Prepare();
    const uint32_t flags2 = currentFlags2();
    const bool order = flags2 & kOrderColumn, lineChar = flags2 & kLineCharColumn,
               bytes = flags2 & kBytesColumn, contentType = flags2 & kContentTypeColumn;
    const bool linkEach = optionFlags & kLinkEachLink;
    std::u16string table = u"\n  <table class=\"linkcheck\">\n   <thead>\n    <tr>";
    if (order)
        table += u"<th scope=\"col\" style=\"min-width:3em\">Order</th>";
    if (lineChar)
        table += u"<th scope=\"col\" style=\"min-width:5em\">Line:Char</th>";
    table +=
        u"<th scope=\"col\">Absolute URL</th><th scope=\"col\" style=\"min-width:9em\">Status</th>"
        u"<th scope=\"col\" style=\"min-width:6em\">Type</th>";
    if (bytes)
        table += u"<th scope=\"col\" style=\"min-width:4em\">Bytes</th>";
    if (contentType)
        table += u"<th scope=\"col\">Content-Type</th>";
    table += u"<th scope=\"col\">Comment</th></tr>\n   </thead>\n   <tbody>\n";
    bool hook = false; // the user's onLinkReportAdding may leave rows out
    if (functionsLoaded.load()) {
        std::lock_guard lock(interpreterLock);
        hook = hookDefined(u"onLinkReportAdding", &hookIndexLinkReportAdding);
    }
    LinkLocationList &list = *target.links;
    int64_t listed = 0, excluded = 0;
    for (uint32_t j = 0; j < list.getCount(); ++j) {
        const EditorLinkStore_Loc *location = list.getAt(j);
        const EditorLinkStore_Main *link = location != nullptr ? location->link : nullptr;
        if (link == nullptr)
            continue;
        const bool selected =
            (link->status == EditorLinkStore_Main::kNotChecked &&
             (optionFlags & kNotCheckedLinks)) ||
            (link->status == EditorLinkStore_Main::kGood && (optionFlags & kGoodLinks)) ||
            (link->status == EditorLinkStore_Main::kWarning && (optionFlags & kWarningLinks)) ||
            (link->status == EditorLinkStore_Main::kBad && (optionFlags & kErrorLinks));
        if (!selected)
            continue;
        // Local links are checked by validation itself and never pass the link filter: only a
        // link the filter refused counts as excluded.
        if (!link->local && !(link->flags & EditorLinkStore_Main::kAcceptedByFilter)) {
            ++excluded;
            continue;
        }
        const std::u16string address(link->url.view());
        if (hook && !userAddsLinkToReport(target, *link))
            continue;
        table += u"    <tr>";
        if (order)
            table += u"<td class=\"linkordercell\">" + numberText(j + 1) + u"</td>";
        if (lineChar)
            table += u"<td class=\"linkloc\">" +
                     (location->line != 0
                          ? numberText(location->line) + u":" + numberText(location->character)
                          : std::u16string(u"&nbsp;")) +
                     u"</td>";
        table += u"<td>" +
                 reportAddressLink(address,
                                   linkEach && !address.starts_with(u"[error computing path]")) +
                 u"</td><td>";
        switch (link->status) {
        case EditorLinkStore_Main::kNotChecked:
            table += u"<span class=\"linkstatus notcheckedlinkstatus\">";
            break;
        case EditorLinkStore_Main::kGood:
            table += u"<span class=\"linkstatus oklinkstatus\">";
            break;
        case EditorLinkStore_Main::kBad:
            table += u"<span class=\"linkstatus badlinkstatus\">";
            break;
        case EditorLinkStore_Main::kWarning:
            table += u"<span class=\"linkstatus warninglinkstatus\">";
            break;
        default:
            table += u"<span class=\"linkstatus\">";
            break;
        }
        // Status texts, types and content types come from servers: escaped like the rest.
        table += reportEscaped(textOf(link->statusText)) + u"</span></td><td>" +
                 reportEscaped(textOf(link->linkType)) + u"</td>";
        if (bytes)
            table += u"<td>" +
                     (link->bytes > 0 ? numberText(static_cast<uint32_t>(link->bytes)) : u"-") +
                     u"</td>";
        if (contentType)
            table += u"<td>" + reportEscaped(textOf(link->receivedMediaType)) + u"</td>";
        StrStoreW comment;
        link->getComment(comment);
        table += u"<td>" + reportEscapedKeepQuotes(comment.view()) + u"</td></tr>\n";
        ++listed;
    }
    if (listed == 0 && !(optionFlags & kAlwaysLinkReport))
        return;
    IntStoreW *counters = list.getCounters();
    auto counter = [counters](uint32_t which) -> int64_t {
        return counters != nullptr && counters->getCount() > which ? (*counters)[which] : -1;
    };
    const int64_t locations = list.getInArray();
    const int columns =
        4 + (order ? 1 : 0) + (lineChar ? 1 : 0) + (bytes ? 1 : 0) + (contentType ? 1 : 0);
    table += u"    <tr><td class=\"linksummary\" colspan=\"" + numberText(columns) + u"\">" +
             numberText(locations) + u" " + plural(u"link", locations) + u" extracted; " +
             numberText(target.badLinks) + u" bad, " + numberText(target.warningLinks) +
             u" warning, " + numberText(counter(LinkCounter::kGood)) + u" good, " +
             numberText(counter(LinkCounter::kNotChecked)) + u" not checked, " +
             numberText(excluded) + u" excluded, " + numberText(listed) +
             u" in this link report</td></tr>\n"
             u"   </tbody>\n  </table>\n";
    if (target.reportPart == nullptr)
        target.reportPart = new FileStoreW();
    addText(*target.reportPart, table);
}

bool BatchWizardJobClass::userAddsLinkToReport(BatchWizTargetClass &target,
                                               const EditorLinkStore_Main &link)
{
    // The inputs, the call and the result are one exchange: no other hook may come between.
    std::lock_guard lock(interpreterLock);
    const auto counted = interpreter->countedScope();
    scriptVariable(u"olra_add", true)->setInt(1);
    // A text the link lacks keeps the variable's earlier value.
    if (link.checkComment != nullptr)
        scriptVariable(u"olra_comment", true)->setString(link.checkComment->view());
    scriptVariable(u"olra_link", true)->setString(link.url.view());
    if (link.linkType != nullptr)
        scriptVariable(u"olra_linktype", true)->setString(link.linkType->view());
    if (link.statusText != nullptr)
        scriptVariable(u"olra_statusstring", true)->setString(link.statusText->view());
    if (!runHook(u"onLinkReportAdding", &hookIndexLinkReportAdding, &target, 0))
        return true; // a failing hook lists the row
    return readHookResult(u"olra_add") != 0;
}

void BatchWizardJobClass::collectMasterLinkData()
{
    if (linkCheckValue() == 0 || !(optionFlags2 & kMasterLinkReport) || masterLinkData == nullptr ||
        targets == nullptr)
        return;
    // Every page's links, whether or not a link table shows them, in the order the pages are
    // written (the targets of each numbered page in list order, then those without a page):
    // an entry the sort leaves in place stays where it was.
    std::vector<BatchWizTargetClass *> pages;
    for (uint32_t i = 0; i < targets->getCount(); ++i) {
        BatchWizTargetClass *target = targets->getAt(i);
        if (target != nullptr && (target->flags & BatchWizTargetClass::kProcessed) &&
            target->links != nullptr)
            pages.push_back(target);
    }
    std::stable_sort(pages.begin(), pages.end(),
                     [](const BatchWizTargetClass *a, const BatchWizTargetClass *b) {
                         const auto order = [](const BatchWizTargetClass *target) {
                             return target->reportPage >= 1 ? target->reportPage : INT32_MAX;
                         };
                         return order(a) < order(b);
                     });
    for (BatchWizTargetClass *target : pages)
        collectMasterLinkData(*target);
}

void BatchWizardJobClass::collectMasterLinkData(BatchWizTargetClass &target)
{
    MLRDataClass &data = *masterLinkData;
    // One line of the report: a status and an address on one page, with its occurrences.
    struct Line
    {
        const EditorLinkStore_Main *link;
        int32_t count;
    };
    std::vector<Line> bad, warning;
    // A page may hold a hundred thousand links: each record found by hash, not by a search.
    std::unordered_map<const EditorLinkStore_Main *, size_t> badAt, warningAt;
    auto count = [](std::vector<Line> &lines,
                    std::unordered_map<const EditorLinkStore_Main *, size_t> &at,
                    const EditorLinkStore_Main *link) {
        const auto [place, added] = at.try_emplace(link, lines.size());
        if (added)
            lines.push_back({link, 1});
        else
            ++lines[place->second].count;
    };
    const LinkLocationList &list = *target.links;
    for (uint32_t i = 0; i < list.getCount(); ++i) {
        const EditorLinkStore_Loc *location = list.getAt(i);
        const EditorLinkStore_Main *link = location != nullptr ? location->link : nullptr;
        if (link == nullptr)
            continue;
        if (link->status == EditorLinkStore_Main::kBad)
            count(bad, badAt, link);
        else if (link->status == EditorLinkStore_Main::kWarning)
            count(warning, warningAt, link);
    }
    // Every entry names the page that holds the link, local or not, so that one missing file
    // linked from many pages gives one entry per page. Links written differently that lead to
    // one address with one status ("a.html", "./a.html") are one record each but one line:
    // their occurrences are added up. The heading counts the occurrences of the lines listed:
    // a page reached twice adds nothing the second time.
    const std::u16string document = entryField(target.text.view());
    auto enter = [&](const std::vector<Line> &records, FileStoreW &entries, uint32_t &occurrences) {
        std::vector<std::pair<std::u16string, int64_t>> lines;
        std::unordered_map<std::u16string, size_t> lineAt;
        for (const Line &record : records) {
            std::u16string shown = entryField(textOf(record.link->statusText)) + u"\r\n" +
                                   entryField(record.link->url.view()) + u"\r\n" + document;
            const auto [place, added] = lineAt.try_emplace(shown, lines.size());
            if (added)
                lines.emplace_back(std::move(shown), record.count);
            else
                lines[place->second].second += record.count;
        }
        for (auto &[shown, total] : lines) {
            if (!data.entered.insert(shown).second)
                continue;
            const std::u16string text = shown + u"\r\n" + numberText(total);
            entries.add(new StrStoreW(text.c_str())); // one entry, its CR LF kept
            occurrences += static_cast<uint32_t>(total);
        }
    };
    enter(bad, data.badEntries, data.badCount);
    enter(warning, data.warningEntries, data.warningCount);
}

void BatchWizardJobClass::reports_CompileMasterLinkReport()
{
    FileStoreW &buffer = *pageInWork().buffer;
    const bool singlePage = pageIndexInWork() == kReportSinglePage;
    try {
        if (singlePage)
            addText(
                buffer,
                u"\n<h1 class=\"title\"><a id=\"masterlinkreport\">Master Link Report</a></h1>\n");
        addText(buffer, u"\n<p>NOTE: One line listed per link per document.</p>\n");
        // Without the data (a run stopped before the links were checked) both lists are empty.
        const MLRDataClass *data = masterLinkData.get();
        addText(buffer, u"\n<h2 class=\"mlr_header\"><a id=\"mlr_bad\">Bad Links (" +
                            numberText(data != nullptr ? data->badCount : 0) + u")</a></h2>\n");
        if (data != nullptr && data->badEntries.getInArray() > 0) {
            addText(buffer, u"\n<ul class=\"mlr_errors\">\n");
            writeReportFile(buffer, true);
            reports_WriteMasterLinkEntries(1);
            addText(buffer, u"</ul>\n");
            reports_WriteSectionFooter(buffer, singlePage ? 1 : 0);
        } else {
            addText(buffer, u"\n<ul><li>No bad links to report.</li></ul>\n");
        }
        addText(buffer, u"\n<h2><a class=\"mlr_header\" id=\"mlr_warning\">Warning Links (" +
                            numberText(data != nullptr ? data->warningCount : 0) + u")</a></h2>\n");
        if (data != nullptr && data->warningEntries.getInArray() > 0) {
            addText(buffer, u"\n<ul class=\"mlr_warnings\">\n");
            writeReportFile(buffer, true);
            reports_WriteMasterLinkEntries(2);
            addText(buffer, u"</ul>\n");
            reports_WriteSectionFooter(buffer, singlePage ? 1 : 0);
        } else {
            addText(buffer, u"\n<ul><li>No warning links to report.</li></ul>\n\n");
        }
    } catch (const Exception &caught) {
        StrStoreW line(
            u"*** An exception occurred in reports_CompileMasterLinkReport() (2011120614): ");
        StrStoreW::appendExceptionText(line, caught);
        line.append(u". ***");
        addMessage(1, line.getString(), 0x83);
        if (masterLinkData != nullptr) {
            masterLinkData->badEntries.deleteAll();
            masterLinkData->warningEntries.deleteAll();
        }
    }
}

void BatchWizardJobClass::reports_WriteMasterLinkEntries(int kind)
{
    if (masterLinkData == nullptr)
        return;
    FileStoreW &entries = kind == 1 ? masterLinkData->badEntries : masterLinkData->warningEntries;
    entries.sortAscendingNoCase();
    const bool linkEach = optionFlags & kLinkEachLink;
    FileStoreW chunk;
    const uint32_t count = entries.getCount();
    for (uint32_t i = 0; i < count; ++i) {
        const StrStoreW *entry = entries.getAt(i);
        if (entry != nullptr) {
            const std::u16string_view text = entry->view();
            std::u16string_view parts[4];
            size_t from = 0;
            int found = 0;
            for (; found < 3; ++found) {
                const size_t at = text.find(u"\r\n", from);
                if (at == std::u16string_view::npos)
                    break;
                parts[found] = text.substr(from, at - from);
                from = at + 2;
            }
            if (found == 3) {
                parts[3] = text.substr(from);
                int64_t occurrences = 0;
                for (const char16_t c : parts[3])
                    occurrences =
                        c >= u'0' && c <= u'9' ? occurrences * 10 + (c - u'0') : occurrences;
                std::u16string line = u"<li><span class=\"mlr_status\">" +
                                      reportEscaped(fieldText(parts[0])) + u"</span>, " +
                                      reportAddressLink(fieldText(parts[1]), linkEach) +
                                      u"<span class=\"mlr_linkedfrom\"> (linked from " +
                                      reportAddressLink(fieldText(parts[2]), linkEach) + u")";
                if (occurrences > 1)
                    line += u" (" + numberText(occurrences) + u")";
                chunk.add(new StrStoreW((line + u"</span></li>").c_str()));
            }
        }
        if (chunk.getCount() >= kEntryChunk || (i + 1 == count && chunk.getCount() > 0))
            writeReportFile(chunk, true);
    }
}
