/*
 * Guesses what kind of text is held, from a file extension, a content type or the lines
 * themselves. The HTML check searches the lines until one matches, while the XML, JavaScript and
 * CSS checks stop at the first line that settles the question. For CSS, the single-line test
 * reports through a flag whether it reached a verdict, and the loop over the lines goes on until
 * it did.
 */
#include "foundation/filestorew.h"

#include "platform/charclass.h"

#include <string_view>

namespace {

// The table is handed over without a count, so the null entry has to stay last.
constexpr const char16_t *kAtRuleNames[] = {
    u"charset", u"font-face", u"import", u"media", u"namespace", u"page", u"phonetic-alphabet",
    nullptr,
};

const char16_t *skipSpace(const char16_t *p)
{
    while (*p != 0 && isSpaceChar(*p))
        ++p;
    return p;
}

bool startsWithNoCase(const char16_t *text, std::u16string_view prefix)
{
    // Stops at the text's terminator, which never equals a prefix character.
    return compareNoCaseN(text, prefix.data(), prefix.size()) == 0;
}

// p stands on '@'.
bool isAtRule(const char16_t *p)
{
    return StrStoreW::startsWithTableEntryNoCase(p + 1, kAtRuleNames);
}

} // namespace

const StrStoreW &htmlExtensionList()
{
    static const StrStoreW list(u"htm,html,shtm,shtml,asa,asp,aspx,cfm,cfml,dwt,inc,jsp,php,php3,"
                                u"php4,rt,sgml,sgm,smi,smil,tpl,vtm,vtml,wml,xhtml");
    return list;
}

int getFileTypeFromExtension(const StrStoreW &extension)
{
    if (extension.isEmpty())
        return 10;
    return extension.commaListContains(htmlExtensionList(), 1) >= 0 ? 1 : 7;
}

int getFileTypeFromContentType(const StrStoreW &contentType)
{
    // Only the start is compared, so "text/html; charset=utf-8" gives 1 too.
    return startsWithNoCase(contentType.getString(), u"text/html") ? 1 : 7;
}

bool FileStoreW::looksLikeHtml() const
{
    for (uint32_t i = 0; i < getCount(); ++i) {
        const StrStoreW *line = getAt(i);
        if (line != nullptr && (StrStoreW::findNoCase(line->getString(), u"<!doctype") >= 0 ||
                                StrStoreW::findNoCase(line->getString(), u"<html") >= 0))
            return true;
    }
    return false;
}

bool FileStoreW::looksLikeXml() const
{
    for (uint32_t i = 0; i < getCount(); ++i) {
        const StrStoreW *line = getAt(i);
        if (line == nullptr)
            continue;
        const char16_t *p = skipSpace(line->getString());
        // The first non-blank line decides alone, and case matters here: "<?XML" gives false.
        if (*p != 0)
            return std::u16string_view(p).starts_with(u"<?xml");
    }
    return false;
}

bool FileStoreW::looksLikeJavaScript() const
{
    for (uint32_t i = 0; i < getCount(); ++i) {
        const StrStoreW *line = getAt(i);
        if (line == nullptr)
            continue;
        const char16_t *p = skipSpace(line->getString());
        // This test must precede the search for '{', or "function f() {" would be rejected. A line
        // like "var x;" decides nothing and the loop moves on.
        if (startsWithNoCase(p, u"function"))
            return true;
        const std::u16string_view rest(p);
        if (rest.find_first_of(u"<{") != std::u16string_view::npos)
            return false;
    }
    return false;
}

bool FileStoreW::looksLikeCss() const
{
    for (uint32_t i = 0; i < getCount(); ++i) {
        const StrStoreW *line = getAt(i);
        if (line == nullptr)
            continue;
        bool decided = false;
        const bool css = lineLooksLikeCss(line->getString(), &decided, 0);
        if (decided)
            return css;
    }
    return false;
}

bool lineLooksLikeCss(const char16_t *line, bool *decided, int mode)
{
    bool localDecided = false;
    bool &isDecided = decided != nullptr ? *decided : localDecided;
    // Set in advance so that every early return counts as a verdict; only running off the end
    // clears it.
    isDecided = true;
    const char16_t *p = skipSpace(line != nullptr ? line : u"");
    if (startsWithNoCase(p, u"function"))
        return false;
    // Mode 1 judges the first non-space character alone: "@media" is true, "body {" is a decided
    // false.
    if (mode == 1) {
        if (*p == u'@' && isAtRule(p))
            return true;
        if (*p != 0)
            return false;
    } else {
        for (; *p != 0; ++p) {
            // Whichever mark comes first wins: "p { <" is CSS, "<p {" is not.
            if (*p == u'<')
                return false;
            if (*p == u'{' || (*p == u'@' && isAtRule(p)) || (p[0] == u'/' && p[1] == u'*'))
                return true;
        }
    }
    isDecided = false;
    return false;
}
