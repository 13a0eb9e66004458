/*
 * Splits a report's file name into base and extension, then tells which of the report's files
 * another name would be. roleOf does the matching and returns a readable role, or empty text for a
 * foreign name; isPage and isOwnFile are built on that answer.
 */
#include "batchjob/reportfilenames.h"

#include "batchjob/reportpage.h"
#include "platform/charclass.h"

#include <utility>

namespace {

constexpr std::pair<std::u16string_view, std::u16string_view> kExtraPages[] = {
    {kReportSuffixMasterLinks, u"the Master Link Report page"},
    {kReportSuffixImportantMessages, u"the Important Messages page"},
    {kReportSuffixDuplicateTitles, u"the Duplicate Page Titles page"},
    {kReportSuffixDuplicateDescriptions, u"the Duplicate Meta Descriptions page"},
};

constexpr std::u16string_view kStyleSheetCopy = u"the stylesheet copy";

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

ReportFileNames ReportFileNames::of(std::u16string_view reportFileName)
{
    ReportFileNames names;
    // The last dot divides the name: "site.v2.html" gives base "site.v2" and extension "html".
    // Without a dot the whole name is the base and the extension stays empty.
    const size_t dot = reportFileName.find_last_of(u'.');
    if (dot == std::u16string_view::npos) {
        names.baseFileName = reportFileName;
        return names;
    }
    names.extension = reportFileName.substr(dot + 1);
    names.baseFileName = reportFileName.substr(0, dot);
    return names;
}

bool ReportFileNames::isPage(std::u16string_view found) const
{
    const std::u16string role = roleOf(found);
    // The stylesheet copy is a file of the report but not a page, so it is told apart by its role
    // text.
    return !role.empty() && role != kStyleSheetCopy;
}

bool ReportFileNames::isOwnFile(std::u16string_view found) const
{
    return !roleOf(found).empty();
}

std::u16string ReportFileNames::roleOf(std::u16string_view found) const
{
    // An empty base would be a prefix of every name, so it matches none.
    if (baseFileName.empty() || !found.starts_with(baseFileName))
        return {};
    std::u16string_view rest = found.substr(baseFileName.size());
    std::u16string role;
    if (!rest.empty() && isDigit(rest[0])) {
        // All leading digits are taken as the page number: for base "site", "site12.html" leaves
        // "12.html", which gives "page 12" and the rest ".html".
        size_t digits = 0;
        while (digits < rest.size() && isDigit(rest[digits]))
            ++digits;
        role = u"page " + std::u16string(rest.substr(0, digits));
        rest.remove_prefix(digits);
    } else {
        // Suffixes match without regard to case, whereas the base and the extension must match
        // exactly.
        for (const auto &[suffix, name] : kExtraPages)
            if (startsWithNoCase(rest, suffix)) {
                role = name;
                rest.remove_prefix(suffix.size());
                break;
            }
    }
    // What remains must be exactly the dot and extension, or nothing when the report has no
    // extension; "site1.html.bak" is therefore no page of "site.html".
    const bool pageEnd = extension.empty() ? rest.empty()
                                           : rest.size() == extension.size() + 1 &&
                                                 rest[0] == u'.' && rest.substr(1) == extension;
    if (pageEnd)
        return role.empty() ? u"the main page" : role;
    // Only the bare base takes ".css": "site.css" is the copy, but "site1.css" already has a page
    // role and belongs to nothing.
    return role.empty() && rest == u".css" ? std::u16string(kStyleSheetCopy) : std::u16string();
}
