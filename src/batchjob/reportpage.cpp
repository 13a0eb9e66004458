/*
 * Supplies the fixed and computed pieces of a report page: the built-in stylesheet, file names
 * encoded for hrefs, and the navigation bar. The bar works out a window of page numbers around the
 * current page, adds a jump page on either side where the gap is large, and asks the caller's
 * function for the address of each page it wants to link. An empty address turns the entry into a
 * plain label, so the bar needs no knowledge of which pages exist.
 */
#include "batchjob/reportpage.h"

#include "platform/pathnames.h"
#include "platform/atomicfile.h"
#include "platform/utf.h"

#include <algorithm>
#include <string>

// Defined here and not in the header, where AtomicFile is only declared: destroying the unique_ptr
// to it needs the complete type.
ReportPageClass::ReportPageClass() = default;
ReportPageClass::~ReportPageClass() = default;

const std::u16string &defaultReportStyleSheet()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const std::u16string sheet =
        u"  <style type=\"text/css\">\n"
        u"body { background-color: white; font-family: arial, helvetica, sans-serif; font-size: "
        u"small; color: black; }\n"
        u"a:link:hover, a:visited:hover { color: red; }\n"
        u"\n"
        u"*.reportfooter { text-align: right; }\n"
        u"\n"
        u"h1 { font-weight: bold; font-size: x-large; }\n"
        u"h1.title { font-weight: bold; font-size: x-large; color: #202070; }\n"
        u"h2 { font-size: large; }\n"
        u"h3 { font-size: medium; }\n"
        u"h3.target, a.target { color: #202070; text-decoration: none; }\n"
        u"\n"
        u"th { padding: .3em; background-color: navy; color: white; font-weight: bold; text-align: "
        u"left; font-size: 1.1em; }\n"
        u"td { padding: .3em; background-color: #f2f2fd; color: black; }\n"
        u"\n"
        u"td.grandtotaldata1 { text-align: right; }\n"
        u"td.grandtotaldata2 { text-align: right; font-weight: bold; }\n"
        u"\n"
        u"table.validatormsgs { width: 100%; }\n"
        u"table.linkcheck { margin-top: 10px; width: 100%; }\n"
        u"\n"
        u"*.msgdescription { color: black; }\n"
        u"*.docsource { margin-bottom: .1em; font-family: consolas, \"courier new\", monospace; "
        u"color: blue; font-size:1.1em; }\n"
        u"*.docsourcehighlight { padding: .1em; background-color: black; color: #88ff88; "
        u"font-weight: bold; }\n"
        u"\n"
        u"th.locationcell { width: 5em; }\n"
        u"th.msgtypecell { width: 12em; }\n"
        u"td.locationcell { text-align: center; font-weight: bold; }\n"
        u"td.msgdesccell { vertical-align: top; }\n"
        u"td.msgtypecell { text-align: center; vertical-align: top; }\n"
        u"td.linkordercell { text-align: center; }\n"
        u"td.linkloc { text-align: center; }\n"
        u"td.linksummary { font-weight: bold; }\n"
        u"\n"
        u"span[class=\"mlr_status\"] { font-weight: bold }\n"
        u"ul[class=\"mlr_errors\"] li span[class=\"mlr_status\"] { color: maroon; }\n"
        u"ul[class=\"mlr_warnings\"] li span[class=\"mlr_status\"] { color: black; }\n"
        u"\n"
        u"*.linkstatus { display: block; -moz-border-radius: .4em; border-radius: .4em; padding: "
        u".1em .2em; margin: .1em; font-weight: bold; font-size: 1em; text-align: center; }\n"
        u"*.badlinkstatus { color: white; background-color: maroon; border: 1px solid black; }\n"
        u"*.warninglinkstatus { color: black; background-color: yellow; border: 1px solid #bfbf00; "
        u"}\n"
        u"*.notcheckedlinkstatus { color: white; background-color: navy; border: 1px solid black; "
        u"}\n"
        u"*.oklinkstatus { color: white; background-color: darkgreen; border: 1px solid black; }\n"
        u"\n"
        u"*.msgtype { display: block; -moz-border-radius: .4em; border-radius: .4em; padding: .3em "
        u".5em; margin: .1em 0 .3em; font-weight: bold; font-size: 1.1em; text-align: center; }\n"
        u"*.errormsgtype { color: white; background-color: maroon; border: 1px solid black; }\n"
        u"*.warningmsgtype { color: black; background-color: yellow; border: 1px solid #bfbf00; }\n"
        u"*.messagemsgtype { color: white; background-color: navy; border: 1px solid black; }\n"
        u"*.commentmsgtype { color: white; background-color: darkgreen; border: 1px solid black; "
        u"}\n"
        u"\n"
        u"p.cloud { font-family: consolas, arial, helvetica, sans-serif; margin: .8em 0; color: "
        u"navy; }\n"
        u"span.cloudword { padding: .1em .2em; }\n"
        u"span.cloudword:hover { background-color: black; color: yellow; }\n"
        u"\n"
        u"p.navbar { font-weight: bold; background: #e6f6e6; padding: .3em .4em; line-height: 2em; "
        u"}\n"
        u"p.navbar a, p.navbar a:link, p.navbar a:visited { text-decoration: none; color: navy; }\n"
        u"*.navbarlink { -moz-border-radius: .3em; border-radius: .3em; padding: .15em .4em; "
        u"margin: 0em; color: navy; background-color: white; border: 1px solid #c4c4cc; }\n"
        u"*.navbarlink:hover { -moz-border-radius: .3em; border-radius: .3em; padding: .15em .4em; "
        u"margin: 0em; color: black; background-color: #fdfdbf; border: 1px solid #bbbb89; }\n"
        u"*.navbarnolink { -moz-border-radius: .3em; border-radius: .3em; padding: .15em .4em; "
        u"margin: 0em; color: white; background-color: #444444; border: 1px solid black; }\n"
        u"\n"
        u"*.footer { font-family: tahoma, verdana, sans-serif; font-size: small; }\n"
        u"\n"
        u"div.note { background-color: #EEEEEE; max-width: 50em; padding: 0 1em; border: 3px "
        u"#36648B solid; -moz-border-radius: .4em; border-radius: .4em; box-shadow: .1em .2em .5em "
        u"#aaaaaa; }\n"
        u"span.dpt_title, span.dmd_desc { color: navy; font-weight: bold; }\n"
        u"li { margin: .5em 0; }\n"
        u"  </style>\n";
    return sheet;
}

std::u16string reportHref(std::u16string_view fileName)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Encoding works on the bytes of the name, so a character outside ASCII becomes one escape per
    // byte. "a b#1.html" comes out as "a%20b%231.html".
    const std::string bytes = pathToBytes(fileName);
    std::u16string out;
    // This is only the least size needed: an encoded byte takes three characters, and the string
    // grows as required.
    out.reserve(bytes.size());
    for (const char byte : bytes) {
        // Where char is signed, a byte from 0x80 up would be negative, and the shift below would
        // then index before the start of the digit table.
        const auto c = static_cast<unsigned char>(byte);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           c == '/';
        if (plain) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            out.push_back(u'%');
            // The high half of the byte comes first: 0xE9 gives 14 and 9, written as "%E9".
            out.push_back(static_cast<char16_t>(kHex[c >> 4]));
            out.push_back(static_cast<char16_t>(kHex[c & 0xf]));
        }
    }
    // Nothing is left that HTML would read as markup: '&', '<', '>' and '"' were encoded.
    return out;
}

std::u16string buildReportNavBar(int32_t page, int32_t pageCount, int32_t spread,
                                 const std::function<std::u16string(int32_t)> &linkOf)
{
    // The count includes the summary, so 1 means that there are no numbered pages to navigate.
    if (pageCount <= 1)
        return u"  <p class=\"navbar\">0 page report (summary page only)</p>";
    static constexpr std::u16string_view kSep = u"&#x2009;&bull;&#x2009;";
    const int32_t n = pageCount;
    // The number of detail pages, and so also the number of the last one: a count of 21 gives 20.
    const int32_t d = n - 1;
    const int32_t s = std::max(spread, 0);
    const int32_t a = page;
    auto number = [](int64_t value) { return utf8ToUtf16(std::to_string(value)); };
    auto linked = [&](int32_t target, std::u16string_view label, std::u16string_view anchor = {}) {
        // The address goes into the attribute as it is, so the caller's function must return it
        // already escaped, and without a fragment where an anchor is added.
        const std::u16string href = linkOf(target);
        if (href.empty())
            return u"<span class=\"navbarnolink\">" + std::u16string(label) + u"</span>";
        return u"<a href=\"" + href + std::u16string(anchor) + u"\"><span class=\"navbarlink\">" +
               std::u16string(label) + u"</span></a>";
    };
    auto plain = [](std::u16string_view label) {
        return u"<span class=\"navbarnolink\">" + std::u16string(label) + u"</span>";
    };

    std::u16string bar = u"  <p class=\"navbar\">" + number(d) + u" page report: ";
    // The sums are made in 64 bits, so a large spread cannot overflow them.
    int64_t lo = std::max<int64_t>(static_cast<int64_t>(a) - s, 1);
    int64_t hi = std::min<int64_t>(static_cast<int64_t>(a) + s, d);
    // Near an end of the set the window is widened on the other side, so that it still shows twice
    // the spread plus one pages. With 20 pages and a spread of 3, page 2 starts as 1 to 5 and
    // grows to 1 to 7, and page 20 starts as 17 to 20 and grows to 14 to 20. The summary and the
    // extra reports, whose numbers are below 1, get the window at the start.
    while (hi - lo < 2 * static_cast<int64_t>(s)) {
        if (lo == 1)
            ++hi;
        else if (hi == d)
            --lo;
        else
            break;
    }
    // In a set smaller than the window the loop runs past the last page: with 3 pages and a spread
    // of 3 it reaches 7, and this brings it back to 3.
    lo = std::max<int64_t>(lo, 1);
    hi = std::min<int64_t>(hi, d);

    // The summary and the extra reports, numbered 0 and below, have no previous page; for page 1
    // it is the summary.
    bar += a - 1 < 0 ? plain(u"&laquo;&nbsp;Prev") : linked(a - 1, u"&laquo;&nbsp;Prev");
    bar += kSep;
    bar += a == 0 ? plain(u"Summary") : linked(0, u"Summary", u"#top");
    bar += kSep;
    bar += a == 1 ? plain(u"First") : linked(1, u"First");
    bar += kSep;
    // A jump to about halfway between the start and the window: a window from 14 links page 7.
    // With 5 or fewer the gap is too small to be worth one.
    if (lo > 5) {
        const auto k = static_cast<int32_t>(lo / 2);
        bar += linked(k, number(k));
        bar += kSep;
    }
    for (int64_t i = lo; i <= hi; ++i) {
        bar += i == a ? plain(number(i)) : linked(static_cast<int32_t>(i), number(i));
        bar += kSep;
    }
    // The same on the far side: with a count of 21 and a window ending at 7 the gap is 14, and the
    // jump goes to page 14. As the gap is at least 6 here, the jump lies beyond the window and
    // before the count, so it is a valid page number.
    if (n - hi > 5) {
        const auto k = static_cast<int32_t>(hi + (n - hi) / 2);
        bar += linked(k, number(k));
        bar += kSep;
    }
    const std::u16string last = u"Last&nbsp;(" + number(d) + u")";
    bar += a == d ? plain(last) : linked(d, last);
    bar += kSep;
    // The extra reports also step upwards, from -5 to -4, -3 and -2. The step must stop at the
    // master links page, because -2 + 1 is the index of the single page, which is no part of a
    // set. Asking for the address first shows a missing next page as a label.
    if (a + 1 < n && a != kReportMasterLinks && !linkOf(a + 1).empty())
        bar += linked(a + 1, u"Next&nbsp;&raquo;");
    else
        bar += plain(u"Next&nbsp;&raquo;");
    bar += u"</p>";
    return bar;
}
