// The frame every report page shares: the head, the navigation bar, the section footer line
// and the closing part.
#include "batchjob/batchwizardjobclass.h"

#include "app/prgclass.h"
#include "app/productinfo.h"
#include "app/settings/batchwizclass.h"
#include "batchjob/reportmanifest.h"
#include "platform/exception.h"
#include "platform/utf.h"

#include <string>

namespace {

// Flags40: the report is split into pages.
constexpr uint32_t kReportPages = 0x10;
// Holds the &copy; entity ready for HTML, so it is added as it stands; running it through
// escapeHtmlChars would turn the ampersand into visible text.
constexpr const char16_t *kCopyrightNotice = u"Copyright &copy; Brindlecote. All rights reserved.";

// Allocates the line and hands it over through the address of the pointer; nothing here deletes
// it. The text travels as c_str(), so it ends at the first null character.
void addText(FileStoreW &lines, const std::u16string &text)
{
    auto *line = new StrStoreW(text.c_str());
    lines.addLine(&line, 0);
}

std::u16string numberText(int64_t value)
{
    return utf8ToUtf16(std::to_string(value));
}

} // namespace

// Gives an empty string both for a page that is not written and for one without a file name.
// reports_BuildNavBar passes this method on as the lookup for the targets of the bar.
std::u16string BatchWizardJobClass::reportPageHref(int32_t page) const
{
    if (!reportPageWritten(page))
        return {};
    StrStoreW name;
    reports_GetFilename(name, page, 1);
    return name.isEmpty() ? std::u16string() : reportHref(name.view());
}

// Starts the page in work once; later calls return at the begun flag. The prefix, externalCss and
// title must be filled in before reports_WriteHeader, which reads them back from the page. The
// flag is set before the work, so a page whose start failed is not started again.
void BatchWizardJobClass::reports_BeginPage()
{
    ReportPageClass &page = pageInWork();
    if (page.begun)
        return;
    page.begun = true;
    const int32_t index = pageIndexInWork();
    switch (index) {
    case kReportDuplicateDescriptions:
        page.pagePrefix.setString(u"[Duplicate Meta Descriptions Report] ");
        break;
    case kReportDuplicateTitles:
        page.pagePrefix.setString(u"[Duplicate Page Titles Report] ");
        break;
    case kReportImportantMessages:
        page.pagePrefix.setString(u"[Important Messages Report] ");
        break;
    case kReportMasterLinks:
        page.pagePrefix.setString(u"[Master Link Report] ");
        break;
    case kReportSummaryPage:
        page.pagePrefix.setString(u"[Summary Page] ");
        break;
    default:
        // Numbered detail pages get their number, so index 3 gives "[Page 3] "; an index below 1
        // that has no case above gets no prefix.
        page.pagePrefix.setString(index >= 1 ? (u"[Page " + numberText(index) + u"] ").c_str()
                                             : u"");
        break;
    }
    page.externalCss = (reportFlags.load() & kReportExternalCss) != 0;
    std::u16string title = u"Batch Wizard Report";
    if (!listFileName.isEmpty())
        title += u" for " + std::u16string(listFileName.view());
    title += u" - Tessaline Pro";
    // The list file name may hold characters such as & or <, and the title goes into the head
    // without further escaping.
    StrStoreW::escapeHtmlChars(page.title, title.c_str(), nullptr, 0);

    FileStoreW lines;
    StrStoreW text;
    reports_WriteHeader(text);
    addText(lines, std::u16string(text.view()));
    for (const std::u16string &note : reportNotes)
        addText(lines, u"  <div class=\"note\"><p><strong>" + note + u"</strong></p></div>");
    // The bar is kept in the page because reports_WriteFooter repeats it at the bottom.
    reports_BuildNavBar(page.navBar, index);
    if (!page.navBar.isEmpty())
        addText(lines, std::u16string(page.navBar.view()));
    StrStoreW totals;
    // Comes back empty for pages that carry no totals, so the call needs no test of the page kind
    // here.
    reports_CompileGrandTotals(totals, index);
    if (!totals.isEmpty())
        addText(lines, std::u16string(totals.view()));
    page.buffer->clear();
    page.buffer->appendLines(lines);
    writeReportFile(*page.buffer, false);
}

// Builds the head from what reports_BeginPage stored in the page; called earlier, it would show an
// empty title and prefix.
void BatchWizardJobClass::reports_WriteHeader(StrStoreW &out)
{
    const ReportPageClass &page = pageInWork();
    std::u16string head = u"<!DOCTYPE html>\n\n";
    head += kReportPageSignature;
    // The --> further down closes a comment that nothing in this method opens, so
    // kReportPageSignature has to begin with the opening mark.
    head += u"v15.04 (15.0401). Visit ";
    head += kMakerWebServer;
    head += u" for more information. -->\n";
    head += u"<!-- ";
    head += kCopyrightNotice;
    head += u" -->\n\n";
    head += u"<html lang=\"en\">\n <head>\n  <title>" + std::u16string(page.title.view()) +
            u"</title>\n";
    // A page either links to the style sheet file or carries the default styles inline further
    // down, depending on the same flag.
    if (page.externalCss)
        head += u"  <link rel=\"stylesheet\" href=\"" + reportHref(cssFileName.view()) +
                u"\" type=\"text/css\">\n";
    head += u"  <meta charset=\"utf-8\">\n  <meta name=\"Generator\" content=\"Tessaline "
            u"Professional v15.04\">\n";
    if (!page.externalCss)
        head += defaultReportStyleSheet();
    // The id "top" is the target of the "To the top" links and of the Summary link in
    // reports_WriteSectionFooter.
    head += u" </head>\n <body>\n  <h1 class=\"title\"><a id=\"top\">" +
            std::u16string(page.pagePrefix.view()) + u"Batch Wizard Report</a></h1>\n";
    out.setString(head.c_str());
}

// Leaves out empty when the report is not split into pages; the caller then adds no line for it.
void BatchWizardJobClass::reports_BuildNavBar(StrStoreW &out, int32_t page)
{
    out.setString(u"");
    if (!(optionFlags & kReportPages))
        return;
    // Must come before the bar is built, which takes reportPageCount as its number of pages.
    countReportPages();
    const int32_t spread =
        prg != nullptr && prg->batchWizard != nullptr ? prg->batchWizard->ReportNavSpread : 3;
    const std::u16string bar = buildReportNavBar(
        page, reportPageCount, spread, [this](int32_t target) { return reportPageHref(target); });
    out.setString(bar.c_str());
}

// Bit 1 of linkFlags adds the link to the master links and bit 2 the one to the important
// messages. Both lead to anchors in the same file, so a caller sets a bit only where that section
// shares the page.
void BatchWizardJobClass::reports_WriteSectionFooter(FileStoreW &lines, uint32_t linkFlags)
{
    std::u16string line = u"\n  <p class=\"reportfooter\">";
    if (optionFlags & kReportPages)
        line += u"[ <a href=\"" + reportPageHref(kReportSummaryPage) + u"#top\">Summary</a> ] ";
    if (linkFlags & 1)
        line += u"[ <a href=\"#masterlinkreport\">Master Link Report</a> ] ";
    if (linkFlags & 2)
        line += u"[ <a href=\"#importantmsgs\">Important Messages Report</a> ] ";
    line += u"[ <a href=\"#top\">To the top</a> ]</p>\n\n";
    addText(lines, line);
}

// Appends nothing when the variable does not exist, so the fixed words around it in the footer and
// the Grand Totals remain.
void BatchWizardJobClass::appendJobVariableEscaped(const char16_t *key, StrStoreW &out)
{
    StrStoreW value;
    if (!getJobVariable(key, value))
        return;
    StrStoreW escaped;
    StrStoreW::escapeHtmlChars(escaped, value.getString(), nullptr, 0);
    out.append(escaped);
}

void BatchWizardJobClass::reports_WriteFooter()
{
    ReportPageClass &page = pageInWork();
    // Drops lines left from an earlier call, which the destructor below would otherwise append a
    // second time.
    page.footerLines.clear();
    struct AppendAtEnd // the closing part reaches the buffer even when building it fails
    {
        ReportPageClass &page;
        ~AppendAtEnd()
        {
            if (page.buffer != nullptr)
                page.buffer->appendLines(page.footerLines);
        }
    } appendAtEnd{page};
    page.footerNavBar = page.navBar;
    addText(page.footerLines, std::u16string(page.footerNavBar.view()));
    StrStoreW footer;
    // A footer variable replaces the whole default footer and goes in unescaped, so it can carry
    // its own markup.
    if (getReportVariable(u"footer", footer)) {
        addText(page.footerLines, std::u16string(footer.view()));
    } else {
        StrStoreW text(u"\n<!-- Begin default footer (can be changed in the Batch Wizard Options) "
                       u"-->\n  <p class=\"footer\">Report created by <a href=\"");
        text.append(kMakerWebServer);
        text.append(u"\">Tessaline Professional v15.0401</a>.<br>\n");
        if (!listFileNameHtml.isEmpty()) {
            text.append(u"  Target list: ");
            text.append(listFileNameHtml);
            text.append(u"<br>\n");
        }
        text.append(u"  Created ");
        appendJobVariableEscaped(u"startdate", text);
        text.append(u" at ");
        appendJobVariableEscaped(u"starttime", text);
        text.append(u". ");
        text.append(kCopyrightNotice);
        text.append(u"</p>\n<!-- End default footer -->\n");
        addText(page.footerLines, std::u16string(text.view()));
    }
    // Follows either kind of footer, so a custom one must not close the body or html element
    // itself.
    addText(page.footerLines, u"\n </body>\n</html>");
}
