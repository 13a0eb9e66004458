/*
 * Turns addresses and text into HTML for the report. The link builder asks the href builder for a
 * target, and an empty answer makes it fall back to the escaped text.
 */
#include "batchjob/reportlinks.h"

#include "foundation/addresstext.h"
#include "foundation/strstorew.h"
#include "platform/charclass.h"
#include "platform/pathnames.h"

namespace {

std::u16string escapedWith(std::u16string_view text, uint32_t flags)
{
    StrStoreW out;
    // The copy gives the null-terminated string that the call needs; a view need not end in a
    // null.
    const std::u16string source(text);
    StrStoreW::escapeHtmlChars(out, source.c_str(), nullptr, flags);
    return std::u16string(out.view());
}

bool hasLinkScheme(std::u16string_view address)
{
    for (const std::u16string_view scheme :
         {u"http://", u"https://", u"ftp://", u"file:", u"mailto:"})
        if (startsWithNoCase(address, scheme))
            return true;
    return false;
}

} // namespace

std::u16string reportEscaped(std::u16string_view text)
{
    return escapedWith(text, 0);
}

std::u16string reportEscapedKeepQuotes(std::u16string_view text)
{
    // Text escaped this way must not go inside a double-quoted attribute, which a kept quote would
    // end.
    return escapedWith(text, 4);
}

std::u16string reportAddressHref(std::u16string_view address)
{
    std::u16string target;
    // A path with one leading slash, "/a/b", becomes a file URL, while "//host/a" gets no link.
    if (hasLinkScheme(address)) {
        target = withAddressPasswordHidden(address);
    } else if (!address.empty() && address[0] == u'/' &&
               (address.size() < 2 || address[1] != u'/')) {
        StrStoreW url;
        const std::u16string path(address);
        if (!url.convertPathToFileUrl(path.c_str()))
            return {};
        target = std::u16string(url.view());
    } else {
        return {};
    }
    return reportEscaped(target);
}

std::u16string reportAddressLink(std::u16string_view address, bool makeLink)
{
    // A line break or a byte that is not UTF-8 in a name is shown escaped.
    const std::u16string shown = reportEscaped(printableName(withAddressPasswordHidden(address)));
    if (!makeLink)
        return shown;
    const std::u16string href = reportAddressHref(address);
    if (href.empty())
        return shown;
    // The href comes back already escaped; escaping it again would encode its ampersands twice.
    return u"<a href=\"" + href + u"\">" + shown + u"</a>";
}
