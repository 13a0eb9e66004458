// How a run of the real program reads the text of a page, on disk and over HTTP: the encoding
// its byte-order mark, its server or its own declaration names, as a browser takes it, and a
// page from which no text could be read, which is never called clean.
#include "headlessrun.h"
#include "support/tempfolder.h"
#include "webserver/testwebserver.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QUrl>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

std::string readAll(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// A page linking to a file that exists (its name written in the page's own encoding) and to
// one that does not: read right, it has exactly one bad link.
std::string linkingPage(const std::string &name, const std::string &written,
                        const std::string &head = {},
                        const std::string &before = "<!DOCTYPE html>\n")
{
    return before + "<html><head>" + head + "<title>t</title></head><body>\n<p><a href=\"" +
           written + ".html\">x</a> <a href=\"gone-" + name + ".html\">g</a></p>\n</body></html>\n";
}

std::string utf16(const std::string &utf8, bool bigEndian)
{
    const std::u16string units = QString::fromStdString(utf8).toStdU16String();
    std::string bytes;
    for (const char16_t unit : units) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

struct Page
{
    std::string name; // the page is <name>.html; its missing link gone-<name>.html
    std::string bytes;
    QByteArray contentType; // as served; lines after a '\n' are Content-Type lines of their own
    bool onDisk;            // checked on disk too (read there by its own bytes alone)
    bool readable;          // false: no text can be read from it
};

struct Verdicts
{
    std::set<std::string> bad;        // the pages with a bad link, each gone-<name> alone
    std::set<std::string> notChecked; // pages reported as not checked
    int failedTargets = -1;
    std::string output;
};

int jsonCount(const std::string &json, const std::string &name)
{
    std::smatch match;
    return std::regex_search(json, match, std::regex("\"" + name + "\": (-?\\d+)"))
               ? std::stoi(match[1].str())
               : -1;
}

std::string lastComponent(const std::string &address)
{
    return address.substr(address.rfind('/') + 1);
}

// Runs a link check of target and reads which pages had which bad links from its Master Link
// Report, and which were not checked from its log.
Verdicts linkCheck(const TempFolder &folder, const std::string &target, const std::string &tag,
                   const std::vector<Page> &pages)
{
    const std::string out = folder.file("out-" + tag);
    std::filesystem::create_directories(out);
    const Finished finished =
        runBatch({"-b7", q(folder.file(target)), "--report", q(out + "/r.html"), "--no-settings",
                  "--summary-json", q(out + "/r.json")},
                 folder.file("settings"));
    Verdicts verdicts;
    verdicts.output = finished.output;
    const std::string master = readAll(out + "/r_MLR.html");
    const std::regex line(
        R"(<li><span class="mlr_status">[^<]*</span>, (.*?)<span class="mlr_linkedfrom"> \(linked from (.*?)\))");
    const std::regex tags("<[^>]*>");
    for (std::sregex_iterator it(master.begin(), master.end(), line), end; it != end; ++it) {
        const std::string link = lastComponent(std::regex_replace((*it)[1].str(), tags, ""));
        const std::string from = lastComponent(std::regex_replace((*it)[2].str(), tags, ""));
        verdicts.bad.insert(from + " -> " + link);
    }
    for (const Page &page : pages) {
        if (contains(finished.output,
                     "/" + page.name + ".html\". Details: \"No text could be read"))
            verdicts.notChecked.insert(page.name);
    }
    verdicts.failedTargets = jsonCount(readAll(out + "/r.json"), "failedTargets");
    return verdicts;
}

// The linked files, written and served under their UTF-8 names.
void addLinkedFiles(const TempFolder &folder, TestWebServer &server, const std::string &site,
                    const std::set<std::string> &names)
{
    for (const std::string &name : names) {
        const std::string file = name + ".html";
        folder.write(site + "/" + file, "<!DOCTYPE html>\n<html lang=\"en\"><head><meta "
                                        "charset=\"utf-8\"><title>t</title></head><body>\n<p>" +
                                            name + "</p>\n</body></html>\n");
        server.route("/" + QUrl::toPercentEncoding(QString::fromStdString(file)),
                     [](const TestWebServer::Request &) {
                         return TestWebServer::text("<!DOCTYPE html><title>t</title><p>x</p>");
                     });
    }
}

// Checks the pages on disk (those that can be) and over HTTP; a readable page has its one bad
// link and no other, an unreadable one is not checked and says so. Returns the request lines
// the server received.
std::set<std::string> expectReadAsABrowserReadsThem(const std::vector<Page> &pages,
                                                    const std::set<std::string> &linkedNames)
{
    TempFolder folder;
    TestWebServer server;
    addLinkedFiles(folder, server, "disk", linkedNames);
    std::string list;
    for (const Page &page : pages) {
        if (page.onDisk)
            folder.write("disk/" + page.name + ".html", page.bytes);
        const QByteArray body = QByteArray::fromStdString(page.bytes);
        const QByteArray type = page.contentType;
        server.route(QByteArray::fromStdString("/" + page.name + ".html"),
                     [body, type](const TestWebServer::Request &) {
                         const QList<QByteArray> lines = type.split('\n');
                         TestWebServer::Reply reply = TestWebServer::text(body, lines.front());
                         for (qsizetype i = 1; i < lines.size(); ++i)
                             reply.addHeader("Content-Type", lines[i]);
                         return reply;
                     });
        list +=
            "URL : " + server.url(QString::fromStdString("/" + page.name + ".html")).toStdString() +
            "\n";
    }
    folder.write("web.lst", list);
    for (const bool web : {false, true}) {
        SCOPED_TRACE(web ? "over HTTP" : "on disk");
        std::set<std::string> bad;
        std::set<std::string> unreadable;
        for (const Page &page : pages) {
            if (!web && !page.onDisk)
                continue;
            if (page.readable)
                bad.insert(page.name + ".html -> gone-" + page.name + ".html");
            else
                unreadable.insert(page.name);
        }
        const Verdicts verdicts =
            linkCheck(folder, web ? "web.lst" : "disk", web ? "web" : "disk", pages);
        EXPECT_EQ(verdicts.bad, bad) << verdicts.output;
        EXPECT_EQ(verdicts.notChecked, unreadable) << verdicts.output;
        EXPECT_EQ(verdicts.failedTargets, static_cast<int>(unreadable.size()));
    }
    std::set<std::string> requested;
    for (const TestWebServer::Request &request : server.requests())
        requested.insert(request.path.toStdString());
    return requested;
}

struct EncodedName
{
    const char *label;  // as its <meta> names it
    const char *header; // another label of it, as its server names it
    const char *bytes;  // the linked file's name in the encoding
    const char *name;   // the same name in UTF-8
};

// A page in each encoding of the Encoding Standard that a page can be written in.
const EncodedName kEncodedNames[] = {
    {"utf-8", "UTF8",
     "caf\xC3\xA9-\xD1\x81\xD1\x82\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x86\xD0\xB0",
     "café-страница"},
    {"ibm866", "866", "\xE1\xE2\xE0\xA0\xAD\xA8\xE6\xA0", "страница"},
    {"iso-8859-2", "latin2",
     "\xB3\xF3"
     "d\xBC",
     "łódź"},
    {"iso-8859-3", "l3",
     "\xB1"
     "a\xF5"
     "ar",
     "ħaġar"},
    {"iso-8859-4", "csisolatin4", "\xB6\xE0\xF1", "ļāņ"},
    {"iso-8859-5", "cyrillic", "\xE1\xE2\xE0\xD0\xDD\xD8\xE6\xD0", "страница"},
    {"iso-8859-6", "arabic", "\xD5\xE1\xCD\xC9", "صفحة"},
    {"iso-8859-7", "greek", "\xF3\xE5\xEB\xDF\xE4\xE1", "σελίδα"},
    {"iso-8859-8", "hebrew", "\xF2\xEE\xE5\xE3", "עמוד"},
    {"iso-8859-8-i", "logical", "\xE3\xF3", "דף"},
    {"iso-8859-10", "latin6", "\xBF\xE0\xB6", "ŋāķ"},
    {"iso-8859-13", "iso885913", "\xE0\xE8\xE6", "ąčę"},
    {"iso-8859-14", "iso8859-14", "\xF0\xFE", "ŵŷ"},
    {"iso-8859-15", "l9", "\xBD\xA4", "œ€"},
    {"iso-8859-16", "ISO-8859-16", "\xBA\xFE\xE3", "șță"},
    {"koi8-r", "koi", "\xD3\xD4\xD2\xC1\xCE\xC9\xC3\xC1", "страница"},
    {"koi8-u", "koi8-ru", "\xD3\xD4\xCF\xD2\xA6\xCE\xCB\xC1", "сторінка"},
    {"macintosh", "mac", "caf\x8E", "café"},
    {"windows-874", "tis-620", "\xCB\xB9\xE9\xD2", "หน้า"},
    {"windows-1250", "x-cp1250",
     "\xB3\xF3"
     "d\x9F",
     "łódź"},
    {"windows-1251", "cp1251", "\xF1\xF2\xF0\xE0\xED\xE8\xF6\xE0", "страница"},
    {"windows-1252", "iso-8859-1", "caf\xE9\x80", "café€"},
    {"windows-1253", "cp1253", "\xF3\xE5\xEB\xDF\xE4\xE1", "σελίδα"},
    {"windows-1254", "iso-8859-9", "sayfa\xF0\xFD\xFE", "sayfağış"},
    {"windows-1255", "cp1255", "\xF2\xEE\xE5\xE3", "עמוד"},
    {"windows-1256", "cp1256", "\xD5\xDD\xCD\xC9", "صفحة"},
    {"windows-1257", "cp1257", "\xE0\xE8\xE6", "ąčę"},
    {"windows-1258", "cp1258", "tr\xFD\xF5", "trươ"},
    {"x-mac-cyrillic", "x-mac-ukrainian", "\xF1\xF2\xF0\xE0\xED\xE8\xF6\xE0", "страница"},
    {"gbk", "GB2312", "\xCD\xF8\xD2\xB3\x80\xA2\xE3", "网页€€"},
    {"gb18030", "gb18030", "\xCD\xF8\xD2\xB3", "网页"},
    {"big5", "big5-hkscs",
     "\xBA\xF4\xAD\xB6\x9D\xEE\xC7"
     "a",
     "網頁㗎ぺ"},
    {"euc-jp", "x-euc-jp", "\xA5\xDA\xA1\xBC\xA5\xB8", "ページ"},
    {"iso-2022-jp", "csiso2022jp", "\x1B$B%Z!<%8\x1B(B", "ページ"},
    {"shift_jis", "Shift_JIS", "\x83y\x81[\x83W", "ページ"},
    {"euc-kr", "ks_c_5601-1987", "\xC6\xE4\xC0\xCC\xC1\xF6", "페이지"},
};

const char *const kKoi8Page = "\xD3\xD4\xD2\xC1\xCE\xC9\xC3\xC1"; // "страница" in koi8-r

} // namespace

// Pages in many encodings were read otherwise than browsers read them (labels missing from the
// table, iso-8859-9 as ISO-8859-9, Big5 without the Hong Kong supplement, GBK's A2E3), so their
// links to files with non-ASCII names were false bad links. Each page, named by its <meta>, by
// its server alone or by both, has only its one planted bad link.
TEST(HeadlessReading, APageInEachEncodingHasNoFalseBadLinkOnDiskOrOverHttp)
{
    std::vector<Page> pages;
    std::set<std::string> names;
    for (const EncodedName &encoding : kEncodedNames) {
        const std::string label = encoding.label;
        names.insert(encoding.name);
        pages.push_back({label,
                         linkingPage(label, encoding.bytes, "<meta charset=\"" + label + "\">"),
                         "text/html", true, true});
        pages.push_back({label + "-served", linkingPage(label + "-served", encoding.bytes),
                         QByteArray("text/html; charset=") + encoding.header, false, true});
        pages.push_back(
            {label + "-both",
             linkingPage(label + "-both", encoding.bytes, "<meta charset=\"" + label + "\">"),
             QByteArray("text/html; charset=") + encoding.header, false, true});
    }
    expectReadAsABrowserReadsThem(pages, names);
}

// A page read as nothing was reported clean: UTF-8 with <meta charset="utf-16"> (HTML reads it
// as UTF-8), UTF-16LE served as utf-16 (the label means UTF-16LE), UTF-16LE with a byte-order
// mark served as utf-8 (the mark decides first). And whatever the cause, a page from which no
// text could be read (the replacement encoding, bytes in another encoding than the one named)
// is not checked, and the log says why.
TEST(HeadlessReading, APageIsReadAsBrowsersReadItAndOneReadAsNothingIsNeverClean)
{
    const std::string cafe =
        "caf\xC3\xA9-\xD1\x81\xD1\x82\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x86\xD0\xB0";
    const std::string sjis = "\x83y\x81[\x83W";
    const auto koi8 = [](const std::string &name, const std::string &head,
                         const std::string &before = "<!DOCTYPE html>\n") {
        return linkingPage(name, kKoi8Page, head, before);
    };
    const std::string koi8Meta = "<meta charset=\"koi8-r\">";
    const std::vector<Page> pages = {
        {"utf8-meta-utf16", linkingPage("utf8-meta-utf16", cafe, "<meta charset=\"utf-16\">"),
         "text/html", true, true},
        {"utf16le-served-utf16", utf16(linkingPage("utf16le-served-utf16", cafe), false),
         "text/html; charset=utf-16", false, true},
        {"utf16le-mark-served-utf8",
         "\xFF\xFE" + utf16(linkingPage("utf16le-mark-served-utf8", cafe), false),
         "text/html; charset=utf-8", true, true},
        {"utf16be-mark", "\xFE\xFF" + utf16(linkingPage("utf16be-mark", cafe), true),
         "text/html; charset=utf-16le", true, true},
        {"utf16be-served-utf16", utf16(linkingPage("utf16be-served-utf16", cafe), true),
         "text/html; charset=utf-16", false, false},
        {"replacement-meta", koi8("replacement-meta", "<meta charset=\"iso-2022-kr\">"),
         "text/html", true, false},
        {"replacement-served", linkingPage("replacement-served", cafe, "<meta charset=\"utf-8\">"),
         "text/html; charset=hz-gb-2312", false, false},
        // The server's charset, read as a MIME type's parameter.
        {"served-shift-jis", linkingPage("served-shift-jis", sjis), "text/html; charset=Shift_JIS",
         false, true},
        {"served-ms-kanji", linkingPage("served-ms-kanji", sjis), "text/html;charset=ms_kanji",
         false, true},
        {"served-quoted", koi8("served-quoted", ""), "text/html; charset=\"koi8-r\"", false, true},
        {"served-in-quotes", linkingPage("served-in-quotes", cafe, "<meta charset=\"utf-8\">"),
         "text/html; x=\"a;charset=koi8-r\"", false, true},
        {"served-unknown", koi8("served-unknown", koi8Meta), "text/html; charset=x-unheard-of",
         false, true},
        // A byte-order mark comes before the server's charset; Latin-1 and ASCII are
        // windows-1252.
        {"mark-before-served", "\xEF\xBB\xBF" + linkingPage("mark-before-served", cafe),
         "text/html; charset=windows-1251", true, true},
        {"served-latin1", linkingPage("served-latin1", "caf\xE9\x80"),
         "text/html; charset=iso-8859-1", false, true},
        {"served-ascii", linkingPage("served-ascii", "caf\xE9\x80"), "text/html; charset=us-ascii",
         false, true},
        // HTML's prescan of <meta>, on disk and over HTTP alike.
        {"meta-spaces", koi8("meta-spaces", "<meta charset = \"koi8-r\">"), "text/html", true,
         true},
        {"meta-padded", koi8("meta-padded", "<meta charset=\" koi8-r \">"), "text/html", true,
         true},
        {"meta-in-comment",
         koi8("meta-in-comment", "<!-- <meta charset=\"windows-1251\"> -->" + koi8Meta),
         "text/html", true, true},
        {"meta-description",
         koi8("meta-description",
              "<meta name=\"description\" content=\"charset=windows-1251\">" + koi8Meta),
         "text/html", true, true},
        {"meta-pragma",
         koi8("meta-pragma",
              "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\">"),
         "text/html", true, true},
        {"no-doctype", koi8("no-doctype", koi8Meta, ""), "text/html", true, true},
        {"comment-first", koi8("comment-first", koi8Meta, "<!-- c -->\n<!DOCTYPE html>\n"),
         "text/html", true, true},
        {"doctype-broken", koi8("doctype-broken", koi8Meta, "<!DOCTYPE\nhtml>\n"), "text/html",
         true, true},
        {"xml-single-quotes",
         koi8("xml-single-quotes", "", "<?xml version='1.0' encoding='koi8-r'?>\n"), "text/html",
         true, true},
    };
    expectReadAsABrowserReadsThem(
        pages, {"caf\xC3\xA9-\xD1\x81\xD1\x82\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x86\xD0\xB0",
                "\xE3\x83\x9A\xE3\x83\xBC\xE3\x82\xB8",
                "\xD1\x81\xD1\x82\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x86\xD0\xB0",
                "caf\xC3\xA9\xE2\x82\xAC"});
}

// Over HTTP a NUL byte cut the page: what followed it was never read, so a missing link after a
// NUL in a comment, script, style element or textarea was never asked for and the page was
// called clean. UTF-16BE served as utf-16 (UTF-16LE) was called clean when it held CJK text,
// whose swapped units give ASCII ('0' from U+3000, 'N' from U+4E00). And HTML's prescan: a
// charset attribute after content= wins, an XML declaration without an encoding leaves the page
// to its <meta>, a <meta> ending at byte 1,024 counts on disk as over HTTP, a NUL before it
// does not stop the search. Two Content-Type lines of one type keep the first one's charset, as
// Fetch combines them.
TEST(HeadlessReading, APageIsReadWholeAndAsHtmlsPrescanFindsItsEncoding)
{
    const std::string nul(1, '\0');
    const std::string koi8Meta = "<meta charset=\"koi8-r\">";
    const auto koi8 = [](const std::string &name, const std::string &head,
                         const std::string &before = "<!DOCTYPE html>\n") {
        return linkingPage(name, kKoi8Page, head, before);
    };
    // A page whose <meta> ends at its 1,024th byte.
    std::string padded = koi8("meta-at-1024", "<!-- -->" + koi8Meta);
    padded.insert(padded.find("<!-- ") + 5,
                  std::string(1024 - (padded.find(koi8Meta) + koi8Meta.size()), 'x'));
    ASSERT_EQ(padded.find(koi8Meta) + koi8Meta.size(), 1024u);
    struct NulPlace
    {
        const char *name;
        std::string head;
    };
    const NulPlace places[] = {
        {"nul-in-comment", "<!-- a" + nul + "b -->"},
        {"nul-in-script", "<script>var a = \"" + nul + "\";</script>"},
        {"nul-in-style", "<style>/* " + nul + " */</style>"},
        {"nul-in-textarea", "</head><body><textarea>" + nul + "</textarea>"},
        {"nul-in-title", "<title>" + nul + "</title>"},
    };
    std::vector<Page> pages;
    for (const NulPlace &place : places) {
        pages.push_back({place.name, linkingPage(place.name, kKoi8Page, koi8Meta + place.head),
                         "text/html", false, true});
        pages.push_back({std::string(place.name) + "-utf8",
                         linkingPage(std::string(place.name) + "-utf8", "caf\xC3\xA9", place.head),
                         "text/html; charset=utf-8", false, true});
    }
    const std::string cjk = "<p>\xE4\xB8\x80\xE3\x81\xA4\xE3\x80\x80</p>"; // 一つ and U+3000
    pages.push_back({"utf16be-cjk-served-utf16",
                     utf16(linkingPage("utf16be-cjk-served-utf16", "caf\xC3\xA9", cjk), true),
                     "text/html; charset=utf-16", false, false});
    pages.push_back({"utf16le-cjk-served-utf16",
                     utf16(linkingPage("utf16le-cjk-served-utf16", "caf\xC3\xA9", cjk), false),
                     "text/html; charset=utf-16", false, true});
    pages.push_back(
        {"meta-charset-after-content",
         koi8("meta-charset-after-content",
              "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\" "
              "charset=\"koi8-r\">"),
         "text/html", true, true});
    pages.push_back({"xml-without-encoding",
                     koi8("xml-without-encoding", koi8Meta, "<?xml version=\"1.0\"?>\n"),
                     "text/html", true, true});
    pages.push_back({"meta-at-1024", padded, "text/html", true, true});
    pages.push_back({"content-type-twice", koi8("content-type-twice", ""),
                     "text/html; charset=koi8-r\ntext/html", false, true});
    pages.push_back({"nul-before-meta", koi8("nul-before-meta", "<!--" + nul + "-->" + koi8Meta),
                     "text/html", false, true});
    expectReadAsABrowserReadsThem(
        pages, {"caf\xC3\xA9", "\xD1\x81\xD1\x82\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x86\xD0\xB0"});
}

// Bytes ICU's converters read otherwise than the Encoding Standard's indexes gave false bad
// links to files named with them: KOI8-U 0xAE and 0xBE (ў Ў), windows-1255 0xCA (U+05BA),
// gb18030's lone 0x80 (the euro sign), big5's pairs ICU's Big5-HKSCS reads otherwise;
// Shift_JIS's 0x7F (read as 0x1C), an ASCII byte after a Shift_JIS or EUC-KR lead byte whose pair
// has no character (dropped), EUC-JP's 8E E0 (read as U+00A2), ISO-2022-JP's IBM rows,
// windows-1253's 0xAA and windows-874's 0xDB, which their indexes leave empty.
TEST(HeadlessReading, APageReadsEachByteAsTheEncodingStandardsIndexSays)
{
    const EncodedName names[] = {
        {"koi8-u", "koi8-ru", "\xAE\xBE", "\xD1\x9E\xD0\x8E"},
        {"windows-1255", "cp1255", "\xE0\xCA", "\xD7\x90\xD6\xBA"},
        {"gb18030", "gb18030", "\xCD\xF8\x80", "\xE7\xBD\x91\xE2\x82\xAC"},
        // 箸 (U+FFFD before), U+9FA6 (a private-use point before) and Ê̄, two characters.
        {"big5", "csbig5", "\x8E\x69\x8C\x43\x88\x62", "\xE7\xAE\xB8\xE9\xBE\xA6\xC3\x8A\xCC\x84"},
        {"shift_jis", "sjis", "x\x7Fy", "x\x7Fy"},
        {"ms_kanji", "csshiftjis",
         "\x85"
         "Ab\x82_b",
         "\xEF\xBF\xBD"
         "Ab\xEF\xBF\xBD_b"},
        {"euc-kr", "korean",
         "\xC7"
         "Ab",
         "\xEF\xBF\xBD"
         "Ab"},
        {"euc-jp", "x-euc-jp", "\x8E\xE0x", "\xEF\xBF\xBDx"},
        {"iso-2022-jp", "csiso2022jp", "\x1B$By!\x1B(B", "\xE7\xBA\x8A"},
        {"windows-1253", "cp1253", "x\xAAy", "x\xEF\xBF\xBDy"},
        {"windows-874", "dos-874", "z\xDBy", "z\xEF\xBF\xBDy"},
    };
    std::vector<Page> pages;
    std::set<std::string> linked;
    for (const EncodedName &encoding : names) {
        const std::string label = encoding.label;
        linked.insert(encoding.name);
        pages.push_back({label,
                         linkingPage(label, encoding.bytes, "<meta charset=\"" + label + "\">"),
                         "text/html", true, true});
        pages.push_back({label + "-served", linkingPage(label + "-served", encoding.bytes),
                         QByteArray("text/html; charset=") + encoding.header, false, true});
    }
    expectReadAsABrowserReadsThem(pages, linked);
}

// A link's address lost an ideographic or an em space at either end (white space of Unicode's,
// which HTML keeps): the files so named were not found. Only ASCII white space is stripped.
TEST(HeadlessReading, ALinkKeepsTheSpacesHtmlDoesNotStrip)
{
    TempFolder folder;
    TestWebServer server;
    for (const std::string name : {"f/t1_\xE3\x80\x80", "f/\xE2\x80\x83t2"}) {
        folder.write("disk/" + name, "x");
        server.route("/" + QUrl::toPercentEncoding(QString::fromStdString(name), "/"),
                     [](const TestWebServer::Request &) { return TestWebServer::text("x"); });
    }
    const Page spaces = {"spaces",
                         "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>t</title>"
                         "</head><body>\n<p><a href=\"\n f/t1_\xE3\x80\x80 \">1</a> "
                         "<a href=\"f/\xE2\x80\x83t2\">2</a> <a href=\"gone-spaces.html\">g</a>"
                         "</p>\n</body></html>\n",
                         "text/html", true, true};
    folder.write("disk/spaces.html", spaces.bytes);
    const QByteArray body = QByteArray::fromStdString(spaces.bytes);
    server.route("/spaces.html",
                 [body](const TestWebServer::Request &) { return TestWebServer::text(body); });
    folder.write("web.lst",
                 "URL : " + server.url(QStringLiteral("/spaces.html")).toStdString() + "\n");
    for (const bool web : {false, true}) {
        SCOPED_TRACE(web ? "over HTTP" : "on disk");
        const Verdicts verdicts =
            linkCheck(folder, web ? "web.lst" : "disk", web ? "web" : "disk", {spaces});
        EXPECT_EQ(verdicts.bad, std::set<std::string>{"spaces.html -> gone-spaces.html"})
            << verdicts.output;
    }
}

// A reference to a character past U+FFFF or to two code points was left as written in a link:
// the '#' of "&#128512;" began a fragment, so a link to a file that exists was bad, and the query
// "?x=&#128512;&amp;y=1" was cut to "?x=&". Each is read as HTML reads an attribute, a name
// without its ';' before '=' kept as written. "&lang;" and "&rang;" were read as HTML 4 read
// them (U+2329, U+232A), so a link to a file named with HTML's U+27E8 or U+27E9 was not found.
TEST(HeadlessReading, ALinksCharacterReferencesAreReadAsHtmlReadsThem)
{
    std::string links;
    for (const char *written : {"&#128512;", "&#x1F600;", "&#65536;", "&#x10000;", "&Afr;",
                                "&nesim;", "&fjlig;", "&lang;", "&rang;"})
        links += "<a href=\"f_" + std::string(written) + ".html\">r</a>\n";
    links += "<a href=\"q.html?x=&#128512;&amp;y=1\">q</a>\n<a href=\"q.html?a=1&copy=2\">c</a>\n"
             "<a href=\"gone-refs.html\">g</a>\n";
    const Page page = {"refs",
                       "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>t</title>"
                       "</head><body>\n<p>" +
                           links + "</p>\n</body></html>\n",
                       "text/html", true, true};
    // 😀, U+10000, 𝔄, ≂̸ (two code points), "fj", ⟨ and ⟩.
    const std::set<std::string> requested = expectReadAsABrowserReadsThem(
        {page}, {"f_\xF0\x9F\x98\x80", "f_\xF0\x90\x80\x80", "f_\xF0\x9D\x94\x84",
                 "f_\xE2\x89\x82\xCC\xB8", "f_fj", "f_\xE2\x9F\xA8", "f_\xE2\x9F\xA9", "q"});
    EXPECT_EQ(requested.count("/q.html?x=%F0%9F%98%80&y=1"), 1u);
    EXPECT_EQ(requested.count("/q.html?a=1&copy=2"), 1u);
}

// A query character the page's encoding cannot write went out as "&%23N;": its '&' split the
// parameter, and a server read it empty. Browsers send the reference percent-encoded.
TEST(HeadlessQueries, ACharacterThePagesEncodingCannotWriteIsSentAsItsEscapedReference)
{
    TestWebServer server;
    server.route("/find", [](const TestWebServer::Request &) {
        return TestWebServer::text("<p>found</p>");
    });
    struct Case
    {
        const char *label;
        const char *reference; // of a character the encoding cannot write
        const char *sent;      // the request line's query
    };
    const Case cases[] = {
        {"shift_jis", "&#223;", "shift_jis=%26%23223%3B&y=1"},
        {"shift_jis", "&#8253;", "shift_jis=%26%238253%3B&y=1"},
        {"big5", "&#223;", "big5=%26%23223%3B&y=1"},
        {"iso-2022-jp", "&#223;", "iso-2022-jp=%26%23223%3B&y=1"},
        {"windows-1252", "&#20013;", "windows-1252=%26%2320013%3B&y=1"},
        {"gbk", "&#223;", "gbk=%26%23223%3B&y=1"},
    };
    TempFolder folder;
    const std::string address = server.url(QStringLiteral("/find")).toStdString();
    for (const Case &c : cases) {
        const std::string label = c.label;
        folder.write("site/" + std::to_string(&c - cases) + ".htm",
                     "<!DOCTYPE html>\n<html><head><meta charset=\"" + label +
                         "\"><title>Q</title></head><body>\n<p><a href=\"" + address + "?" + label +
                         "=" + c.reference + "&amp;y=1\">1</a></p>\n</body></html>\n");
    }
    const Verdicts verdicts = linkCheck(folder, "site", "site", {});
    EXPECT_TRUE(verdicts.bad.empty()) << verdicts.output;
    std::set<std::string> requested;
    for (const TestWebServer::Request &request : server.requests())
        requested.insert(request.path.toStdString());
    for (const Case &c : cases)
        EXPECT_EQ(requested.count("/find?" + std::string(c.sent)), 1u) << c.sent;
}

// A style sheet without @charset followed from a page in a legacy encoding takes the page's
// encoding on disk as over HTTP (on disk it was read as UTF-8, so url(f/r_жя.png) was not
// found); one labelled with a replacement label reads as nothing, as CSS reads it, and is not
// checked.
TEST(HeadlessReading, AFollowedStyleSheetTakesTheEncodingOfItsPage)
{
    struct Case
    {
        const char *label;
        const char *written; // "жя" in the encoding
    };
    const Case cases[] = {{"windows-1251", "\xE6\xFF"}, {"ibm866", "\xA6\xEF"}};
    TempFolder folder;
    TestWebServer server;
    const auto serve = [&](const std::string &name, const std::string &body,
                           const QByteArray &type) {
        folder.write("site/" + name, body);
        const QByteArray bytes = QByteArray::fromStdString(body);
        server.route(QByteArray::fromStdString("/" + name),
                     [bytes, type](const TestWebServer::Request &) {
                         return TestWebServer::text(bytes, type);
                     });
    };
    folder.write("site/f/r_\xD0\xB6\xD1\x8F.png", "png");
    server.route("/f/r_%D0%B6%D1%8F.png", [](const TestWebServer::Request &) {
        return TestWebServer::text("png", "image/png");
    });
    std::string web;
    std::string disk;
    std::set<std::string> bad;
    for (const Case &c : cases) {
        const std::string label = c.label;
        serve(label + ".html",
              "<!DOCTYPE html>\n<html><head><meta charset=\"" + label +
                  "\"><title>t</title><link rel=\"stylesheet\" href=\"" + label +
                  ".css\"></head><body><p>x</p></body></html>\n",
              "text/html");
        serve(label + ".css",
              ".a { background: url(f/r_" + std::string(c.written) +
                  ".png); }\n.b { background: url(gone-" + label + ".png); }\n",
              "text/css");
        bad.insert(label + ".css -> gone-" + label + ".png");
        web += " <target flags=\"148\" target=\"" +
               server.url(QString::fromStdString("/" + label + ".html")).toStdString() +
               "\" fldepthlimit=\"1\"/>\n";
        disk += " <target flags=\"145\" target=\"" + folder.file("site/" + label + ".html") +
                "\" fldepthlimit=\"1\"/>\n";
    }
    // Labelled iso-2022-kr by its server or by its @charset.
    const std::string replaced = ".c { background: url(gone-replaced.png); }\n";
    serve("served-replaced.css", replaced, "text/css; charset=iso-2022-kr");
    serve("charset-replaced.css", "@charset \"iso-2022-kr\";\n" + replaced, "text/css");
    for (const char *sheet : {"served-replaced.css", "charset-replaced.css"})
        web += " <target flags=\"148\" target=\"" +
               server.url(QString::fromStdString(std::string("/") + sheet)).toStdString() +
               "\"/>\n";
    disk += " <target flags=\"17\" target=\"" + folder.file("site/charset-replaced.css") + "\"/>\n";
    // Flags: 0x1 a file, 0x4 a web address, 0x10 processed, 0x80 its links followed.
    const auto list = [&](const std::string &name, const std::string &targets) {
        folder.write(name, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vyxbatchwizardtargetlist "
                           "version=\"8\">\n" +
                               targets + "</vyxbatchwizardtargetlist>\n");
        return name;
    };
    const auto notChecked = [](const Verdicts &verdicts, const char *sheet) {
        return contains(verdicts.output,
                        std::string("/") + sheet + "\". Details: \"No text could be read");
    };
    const Verdicts onDisk = linkCheck(folder, list("disk.lst", disk), "disk", {});
    EXPECT_EQ(onDisk.bad, bad) << onDisk.output;
    EXPECT_TRUE(notChecked(onDisk, "charset-replaced.css")) << onDisk.output;
    const Verdicts overHttp = linkCheck(folder, list("web.lst", web), "web", {});
    EXPECT_EQ(overHttp.bad, bad) << overHttp.output;
    EXPECT_TRUE(notChecked(overHttp, "served-replaced.css")) << overHttp.output;
    EXPECT_TRUE(notChecked(overHttp, "charset-replaced.css")) << overHttp.output;
}
