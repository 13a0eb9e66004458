/*
 * Answers a Tags command with the texts to insert before and after the caret or selection, taken
 * from three constant tables: plain elements, commands with texts of their own, and document
 * declarations. tagCommandInsertions searches them in that order and takes the first matching row,
 * so an id belongs in one table only. Its xhtml argument chooses between HTML and XHTML texts and
 * affects whether case is kept; declarations come out the same either way. tagInsertionCommands
 * lists the ids of the same tables, so a new row is both answered and listed.
 */
#include "mainwindow/tagcommands.h"

#include "mainwindow/textinsertion.h"

#include <algorithm>

namespace {

using A = ActionId;

// Start and end tags of the element around the caret or the selection.
struct ElementPair
{
    ActionId id;
    // The bare name: tagCommandInsertions builds both tags from it, so start and end cannot
    // differ.
    const char16_t *name;
};

constexpr ElementPair kElementPairs[] = {
    {A::TagsBold, u"b"},
    {A::TagsItalic, u"i"},
    {A::TagsUnderline, u"u"},
    {A::TagsBlockquote, u"blockquote"},
    {A::TagsCenter, u"center"},
    {A::TagsParagraph, u"p"},
    {A::TagsHeadingsH1, u"h1"},
    {A::TagsHeadingsH2, u"h2"},
    {A::TagsHeadingsH3, u"h3"},
    {A::TagsHeadingsH4, u"h4"},
    {A::TagsHeadingsH5, u"h5"},
    {A::TagsHeadingsH6, u"h6"},
    {A::TagsTablesTABLE, u"table"},
    {A::TagsTablesTR, u"tr"},
    {A::TagsTablesTH, u"th"},
    {A::TagsTablesTD, u"td"},
    {A::TagsTablesCAPTION, u"caption"},
    {A::TagsTablesTHEAD, u"thead"},
    {A::TagsTablesTBODY, u"tbody"},
    {A::TagsTablesTFOOT, u"tfoot"},
    {A::TagsFormsOPTION, u"option"},
    {A::TagsFormsSELECT, u"select"},
    {A::TagsFormsTEXTAREA, u"textarea"},
    {A::TagsFramesFRAMESET, u"frameset"},
    {A::TagsFramesIFRAME, u"iframe"},
    {A::TagsFramesNOFRAMES, u"noframes"},
    {A::TagsListsOL, u"ol"},
    {A::TagsListsUL, u"ul"},
    {A::TagsListsLI, u"li"},
    {A::TagsListsDD, u"dd"},
    {A::TagsListsDT, u"dt"},
    {A::TagsListsMENU, u"menu"},
    {A::TagsMediaAPPLET, u"applet"},
    {A::TagsMediaEMBED, u"embed"},
    {A::TagsMediaOBJECT, u"object"},
    {A::TagsTextACRONYM, u"acronym"},
    {A::TagsTextCITE, u"cite"},
    {A::TagsTextCODE, u"code"},
    {A::TagsTextDEL, u"del"},
    {A::TagsTextDFN, u"dfn"},
    {A::TagsTextEM, u"em"},
    {A::TagsTextINS, u"ins"},
    {A::TagsTextKBD, u"kbd"},
    {A::TagsTextQ, u"q"},
    {A::TagsTextS, u"s"},
    {A::TagsTextSAMP, u"samp"},
    {A::TagsTextSMALL, u"small"},
    {A::TagsTextSTRIKE, u"strike"},
    {A::TagsTextSTRONG, u"strong"},
    {A::TagsTextSUB, u"sub"},
    {A::TagsTextSUP, u"sup"},
    {A::TagsTextTT, u"tt"},
    {A::TagsTextVAR, u"var"},
};

// A marker for the tables, not an insertion option: tagCommandInsertions replaces it by kKeep or 0
// before the options leave. It is compared as a whole value, so it must stand alone in a row;
// combined with kNewLine it would not be recognised and the bit would be passed on.
constexpr uint32_t kAware = 0x100; // options: keep case in XHTML, the upper-case rule in HTML
constexpr uint32_t kNewLine = kInsertNewLineAfter;
constexpr uint32_t kKeep = kInsertKeepCase;

// A command with texts of its own; a null XHTML text is the HTML one.
struct SpecialRow
{
    ActionId id;
    const char16_t *start;
    // With an empty end text insertText puts the start text in the selection's place; with a
    // non-empty one it wraps the selection.
    const char16_t *end;
    uint32_t options; // kAware, or the HTML options (XHTML adds kKeep)
    const char16_t *xhtmlStart = nullptr;
    const char16_t *xhtmlEnd = nullptr;
};

// These two close the content attribute that the start texts of the meta rows leave open.
constexpr const char16_t *kMetaEnd = u"\">";
constexpr const char16_t *kMetaXhtmlEnd = u"\" />";

const SpecialRow kSpecialRows[] = {
    {A::TagsStartTag, u"<", u">", 0},
    {A::TagsEndTag, u"</", u">", 0},
    {A::TagsComment, u"<!-- ", u" -->", 0},
    {A::TagsBreak, u"<br>", u"", 0, u"<br />"},
    {A::TagsBreakAndNewline, u"<br>", u"", kNewLine, u"<br />"},
    {A::TagsHorizontalRule, u"<hr>", u"", 0, u"<hr />"},
    {A::TagsA, u"<a href=\"", u"\"></a>", kAware},
    {A::TagsFormsFORM, u"<form action=\"", u"\"></form>", kAware},
    {A::TagsFormsINPUT, u"<input type=\"", u"\"></input>", kAware},
    {A::TagsFramesFRAME, u"<frame src=\"", u"\">", 0, nullptr, u"\" />"},
    {A::TagsMediaIMG, u"<img src=\"", u"\" alt=\"\">", 0, nullptr, u"\" alt=\"\" />"},
    {A::TagsTextFONT, u"<font ", u"></font>", kAware},
    {A::TagsMetaAuthor, u"<meta name=\"author\" content=\"", kMetaEnd, kNewLine, nullptr,
     kMetaXhtmlEnd},
    {A::TagsMetaCopyright, u"<meta name=\"copyright\" content=\"", kMetaEnd, kNewLine, nullptr,
     kMetaXhtmlEnd},
    {A::TagsMetaDescription, u"<meta name=\"description\" content=\"", kMetaEnd, kNewLine,
     nullptr, kMetaXhtmlEnd},
    {A::TagsMetaKeywords, u"<meta name=\"keywords\" content=\"", kMetaEnd, kNewLine, nullptr,
     kMetaXhtmlEnd},
    {A::TagsMetaRSACiRating, u"<meta http-equiv=\"PICS-Label\" content='", u"'>", kNewLine,
     nullptr, u"' />"},
    {A::TagsMetaCSS1, u"<meta http-equiv=\"Content-Style-Type\" content=\"text/css\">", u"",
     kNewLine, u"<meta http-equiv=\"Content-Style-Type\" content=\"text/css\" />"},
    {A::TagsMetaCSS2, u"<meta http-equiv=\"Content-Style-Type\" content=\"text/css2\">", u"",
     kNewLine, u"<meta http-equiv=\"Content-Style-Type\" content=\"text/css2\" />"},
    // Entities always keep their case.
    {A::TagsEntitiesSpace, u"&nbsp;", u"", kKeep},
    {A::TagsEntitiesDoubleQuote, u"&quot;", u"", kKeep},
    {A::TagsEntitiesLessThan, u"&lt;", u"", kKeep},
    {A::TagsEntitiesGreaterThan, u"&gt;", u"", kKeep},
    {A::TagsEntitiesAmpersand, u"&amp;", u"", kKeep},
    {A::TagsEntitiesCopyright, u"&copy;", u"", kKeep},
    {A::TagsEntitiesTrademark, u"&#8482;", u"", kKeep},
};

// Declarations: an XML declaration, a doctype and an html start tag, each of them optional
// and each followed by a new line, case kept.
struct DeclarationRow
{
    ActionId id;
    const char16_t *xmlDeclaration; // null: none
    const char16_t *doctypeName;    // null: only the XML declaration
    const char16_t *publicId;       // null: "<!DOCTYPE name>"
    // Must not be null when publicId is set, because declarationLines builds a string view from
    // it.
    const char16_t *systemId;       // a path on the W3C site, or a whole address
    const char16_t *htmlAttributes = nullptr; // after the namespace; null: no html start tag
};

constexpr const char16_t *kXmlUtf8 = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr const char16_t *kXml = u"<?xml version=\"1.0\"?>";
// Starts with a blank because declarationLines appends it directly to the closing quote of the
// namespace.
constexpr const char16_t *kXhtmlLang = u" xml:lang=\"en\" lang=\"en\"";

const DeclarationRow kDeclarations[] = {
    {A::TagsHTML5, nullptr, u"html", nullptr, nullptr},
    {A::TagsHTML401Strict, nullptr, u"HTML", u"-//W3C//DTD HTML 4.01//EN",
     u"/TR/html4/strict.dtd"},
    {A::TagsHTML401Transitional, nullptr, u"HTML", u"-//W3C//DTD HTML 4.01 Transitional//EN",
     u"/TR/html4/loose.dtd"},
    {A::TagsHTML401Frameset, nullptr, u"HTML", u"-//W3C//DTD HTML 4.01 Frameset//EN",
     u"/TR/html4/frameset.dtd"},
    {A::TagsXHTML10Strict, kXmlUtf8, u"html", u"-//W3C//DTD XHTML 1.0 Strict//EN",
     u"/TR/xhtml1/DTD/xhtml1-strict.dtd", kXhtmlLang},
    {A::TagsXHTML10Transitional, kXmlUtf8, u"html", u"-//W3C//DTD XHTML 1.0 Transitional//EN",
     u"/TR/xhtml1/DTD/xhtml1-transitional.dtd", kXhtmlLang},
    {A::TagsXHTML10Frameset, kXmlUtf8, u"html", u"-//W3C//DTD XHTML 1.0 Frameset//EN",
     u"/TR/xhtml1/DTD/xhtml1-frameset.dtd", kXhtmlLang},
    {A::XHTML111, kXmlUtf8, u"html", u"-//W3C//DTD XHTML 1.1//EN", u"/TR/xhtml11/DTD/xhtml11.dtd",
     u" xml:lang=\"en\""},
    {A::TagsXHTMLBasic10, nullptr, u"html", u"-//W3C//DTD XHTML Basic 1.0//EN",
     u"/TR/xhtml-basic/xhtml-basic10.dtd"},
    {A::TagsXHTMLBasic11, nullptr, u"html", u"-//W3C//DTD XHTML Basic 1.1//EN",
     u"/TR/xhtml-basic/xhtml-basic11.dtd"},
    {A::TagsXMLDeclaration, kXml, nullptr, nullptr, nullptr},
    {A::TagsXMLUTF8Declaration, kXmlUtf8, nullptr, nullptr, nullptr},
    {A::TagsWMLPrologue, kXml, u"wml", u"-//WAPFORUM//DTD WML 1.2//EN",
     u"http://www.wapforum.org/DTD/wml_1.2.xml"},
};

// Ends without a slash, as both the system identifiers given as paths and the namespace path bring
// their own.
constexpr const char16_t *kW3c = u"http://www.w3.org";

// Builds the lines in document order; an XML declaration has to come first, as XML allows nothing
// before it. TagsHTML5 gives one line, TagsXHTML10Strict three.
std::vector<std::u16string> declarationLines(const DeclarationRow &row)
{
    std::vector<std::u16string> lines;
    if (row.xmlDeclaration != nullptr)
        lines.emplace_back(row.xmlDeclaration);
    // A row without a doctype ends here, so htmlAttributes has no effect in it.
    if (row.doctypeName == nullptr)
        return lines;
    std::u16string doctype = u"<!DOCTYPE ";
    doctype += row.doctypeName;
    if (row.publicId != nullptr) {
        const std::u16string_view system = row.systemId;
        doctype += std::u16string(u" PUBLIC \"") + row.publicId + u"\" \"";
        // A leading slash marks a path that needs the site in front; the TagsWMLPrologue row has a
        // whole address, which goes in unchanged.
        if (system.starts_with(u"/"))
            doctype += kW3c;
        doctype += system;
        doctype += u"\"";
    }
    lines.push_back(doctype + u">");
    // The namespace is written here, so a row gives only the attributes after it. The XHTML Basic
    // and WML rows leave this null and end with the doctype.
    if (row.htmlAttributes != nullptr)
        lines.push_back(std::u16string(u"<html xmlns=\"") + kW3c + u"/1999/xhtml\"" +
                        row.htmlAttributes + u">");
    return lines;
}

// Must go through the same tables as tagCommandInsertions; a further table would have to be added
// in both places.
std::vector<ActionId> allCommands()
{
    std::vector<ActionId> ids;
    for (const ElementPair &row : kElementPairs)
        ids.push_back(row.id);
    for (const SpecialRow &row : kSpecialRows)
        ids.push_back(row.id);
    for (const DeclarationRow &row : kDeclarations)
        ids.push_back(row.id);
    return ids;
}

} // namespace

std::vector<TagInsertion> tagCommandInsertions(ActionId id, bool xhtml)
{
    // XHTML element names are case-sensitive, so kKeep holds them in lower case. In HTML no bit is
    // set, and insertText applies the upper-case preference.
    const uint32_t aware = xhtml ? kKeep : 0;
    for (const ElementPair &row : kElementPairs) {
        if (row.id == id)
            return {{std::u16string(u"<") + row.name + u">",
                     std::u16string(u"</") + row.name + u">", aware}};
    }
    for (const SpecialRow &row : kSpecialRows) {
        if (row.id != id)
            continue;
        // Each side falls back to its HTML text on its own: TagsFramesFRAME has only an XHTML end,
        // so its start text serves both kinds of document, while TagsBreak replaces only the
        // start.
        const char16_t *start = xhtml && row.xhtmlStart ? row.xhtmlStart : row.start;
        const char16_t *end = xhtml && row.xhtmlEnd ? row.xhtmlEnd : row.end;
        uint32_t options = row.options == kAware ? aware : row.options;
        // Added to the row's own options, not put in their place: TagsBreakAndNewline in XHTML
        // gives 0x01 | 0x02 = 0x03, so the new line still follows.
        if (xhtml && (row.xhtmlStart || row.xhtmlEnd))
            options |= kKeep;
        return {{start, end, options}};
    }
    for (const DeclarationRow &row : kDeclarations) {
        if (row.id != id)
            continue;
        // One insertion for each line, each with its own new line after it, so the caller has to
        // carry them out in this order. kKeep is set for HTML too, because the upper-case
        // preference must not alter a declaration.
        std::vector<TagInsertion> insertions;
        for (std::u16string &line : declarationLines(row))
            insertions.push_back({std::move(line), u"", kNewLine | kKeep});
        return insertions;
    }
    return {};
}

std::span<const ActionId> tagInsertionCommands()
{
    // Built at the first call and not changed afterwards, so the returned span stays valid for
    // later use.
    static const std::vector<ActionId> ids = allCommands();
    return ids;
}
