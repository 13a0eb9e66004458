/*
 * Takes apart and rewrites the paths, URLs and command lines that a store holds: extensions, last
 * components, fragments, queries, options, file URLs and HTML links. The larger rewrites read
 * through a view of the store, build the new text in a separate string and overwrite the store
 * last, because views and pointers into it may not outlive a write. An out parameter is usually
 * cleared before the input has been read in full, so the input should not live in it. Flags are
 * plain bits whose meaning differs from method to method.
 */
#include "foundation/strstorew.h"

#include "foundation/pathprocessorw.h"
#include "foundation/qvurl.h"
#include "platform/charclass.h"
#include "platform/pathnames.h"
#include "platform/utf.h"

#include <sys/stat.h>

#include <string>

namespace {

// Looked through by getExtension's flag 8, compared without case.
constexpr const char16_t *kLanguageCodes[] = {
    u"dk", u"nl", u"en", u"ee", u"fr", u"de", u"el", u"he", u"it", u"ja", u"kr", u"nn",
    u"no", u"po", u"pt", u"pt-br", u"lu", u"ca", u"es", u"se", u"cz", u"ru", u"tw",
};

// Longest text a file URL may have, terminator excluded.
constexpr size_t kMaxFileUrlLength = 2083;

// The sizes are compared first because compareNoCaseN looks at no more than the code's length:
// without that test "english" would count as "en".
bool isLanguageCode(std::u16string_view text)
{
    for (const char16_t *code : kLanguageCodes) {
        const std::u16string_view codeView(code);
        if (text.size() == codeView.size() &&
            compareNoCaseN(text.data(), code, codeView.size()) == 0)
            return true;
    }
    return false;
}

// Directories, names that convert to an empty string and stat errors all give false. stat follows
// symbolic links, so a link is judged by its target.
bool fileExists(const StrStoreW &path)
{
    struct stat info {};
    const std::string name = utf16ToUtf8(path.view());
    return !name.empty() && ::stat(name.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// Returns text.size() when only space is left, an index that substr still accepts, so callers need
// no range check of their own.
size_t skipSpace(std::u16string_view text, size_t i)
{
    while (i < text.size() && isSpaceChar(text[i]))
        ++i;
    return i;
}

// Only space ends a word; quotes do not. On "my file" in quotes it stops after my, which is why
// removeCommandLineOption handles quoted values itself.
size_t skipWord(std::u16string_view text, size_t i)
{
    while (i < text.size() && !isSpaceChar(text[i]))
        ++i;
    return i;
}

// Characters a local path keeps as they are in a file URL; the others are ASCII.
bool staysInFileUrl(char16_t c)
{
    // Units above 0x7F pass, so whatever is rejected here fits the two hex digits that
    // convertPathToFileUrl writes. A kept '%' would make the name "a%20b" come back as "a b", and
    // a kept '#' or '?' would end the path in convertFileUrlToPath.
    return c > 0x20 && c != 0x7F && c != u'%' && c != u'#' && c != u'?';
}

} // namespace

// Scans back to the last dot and gives what follows it, without the dot, or nothing if there is
// none. Flag 1 ends the scan at kPathSep and flag 2 at either slash; without them "dir.d/name"
// gives "d/name". path must not point into out, which is cleared before path is copied.
void StrStoreW::getExtension(StrStoreW &out, const char16_t *path, uint32_t flags)
{
    out.setString(u"");
    StrStoreW copy(path ? path : u"");
    if (flags & 4) {
        PathProcessorW::getLastUrlSegment(copy, copy.getString(), 0);
        PathProcessorW::stripFragment(copy, copy.getString());
    }
    // The view is taken only now because the flag 4 steps above rewrite copy.
    const std::u16string_view text = copy.view();
    size_t i = text.size();
    while (i > 0) {
        const char16_t c = text[i - 1];
        if (c == u'.')
            break;
        if ((flags & 1) && c == kPathSep)
            return;
        if ((flags & 2) && (c == u'/' || c == u'\\'))
            return;
        --i;
    }
    // i is the index just past the dot, so 0 means that no dot was found. ".profile" leaves i at 1
    // and gives "profile".
    if (i == 0)
        return;
    out.append(text.substr(i));
    // For "page.html.en" this drops "en" and its dot, 2 + 1 units, and gives "html". Clearing flag
    // 8 in the inner call limits this to one code, so "a.html.en.fr" gives "en". For "readme.en"
    // inner stays empty and "en" is kept.
    if ((flags & 8) && isLanguageCode(out.view())) {
        StrStoreW rest(copy);
        rest.removeLast(static_cast<int>(out.getLength()) + 1);
        StrStoreW inner;
        getExtension(inner, rest.getString(), flags & ~8u);
        if (!inner.isEmpty())
            out.assignFrom(inner);
    }
}

// extension comes without its dot. If it is null or empty, or path already has an extension, out
// is simply a copy of path.
void StrStoreW::addDefaultExtension(StrStoreW &out, const char16_t *path,
                                    const char16_t *extension, uint32_t flags)
{
    out.setString(path ? path : u"");
    if (extension == nullptr || extension[0] == 0)
        return;
    StrStoreW current;
    // Flag 1 confines the search to the last component, so "/v1.2/name" still counts as having no
    // extension.
    getExtension(current, out.getString(), 1);
    if (!current.isEmpty())
        return;
    if ((flags & 1) && fileExists(out))
        return;
    // "name." gets this far because nothing follows its dot; without this step the result would be
    // "name..txt".
    if (out.getLength() > 0 && out[out.getLength() - 1] == u'.')
        out.removeLast(1);
    out.appendChar(u'.');
    out.append(extension);
}

int StrStoreW::removeLastPathComponent(uint32_t flags)
{
    if ((flags & 3) == 0)
        return -1;
    // Both forms use '/' here: local paths and URLs share the separator.
    const char16_t sep = (flags & 1) ? kPathSep : u'/';
    trim(kTrimBoth);
    std::u16string text(view());
    // Otherwise the trailing separator would be the last one found, and "/a/b/" would keep its
    // "b".
    if (!text.empty() && text.back() == sep)
        text.pop_back();
    int result = 0;
    const size_t last = text.rfind(sep);
    if (last != std::u16string::npos) {
        bool cut = true;
        if (last > 0 && text[last - 1] == sep) {
            // A leading double separator, as before a URL's host, stays whole.
            const std::u16string doubled{sep, sep};
            const size_t first = text.find(doubled);
            cut = first < last - 1;
        }
        if (cut) {
            text.resize(last);
            result = 1;
        }
    }
    setStringAndStringLength(text.c_str(), static_cast<int>(text.size()));
    return result;
}

// Cuts by writing a terminator into the caller's own buffer, which must be writable. When the
// separator is the last unit, last[1] is the old terminator and nothing changes.
bool StrStoreW::cutAfterLastSeparatorRaw(char16_t *text, uint32_t flags)
{
    if (text == nullptr)
        return false;
    char16_t *last = nullptr;
    for (char16_t *p = text; *p != 0; ++p) {
        if (*p == kPathSep)
            last = p;
    }
    if (last == nullptr)
        return false;
    if (flags & 1)
        *last = 0;
    else
        last[1] = 0;
    return true;
}

bool StrStoreW::cutAfterLastSeparator(uint32_t flags)
{
    const size_t last = view().rfind(kPathSep);
    if (last == std::u16string_view::npos)
        return false;
    // In "/a/b" the length is 4 and last is 2: flag 1 removes 2 units and leaves "/a", otherwise 1
    // unit goes and "/a/" is left.
    removeLast(static_cast<int>(getLength() - last - ((flags & 1) ? 0 : 1)));
    return true;
}

// Splits at the last '#': "a#b#c" becomes "a#b", out gets "#c" and the result is 2, as the '#'
// counts. out may be null but must not be this store, because it is cleared before the search.
int StrStoreW::cutFragment(StrStoreW *out)
{
    if (out != nullptr)
        out->setString(u"");
    const size_t hash = view().rfind(u'#');
    if (hash == std::u16string_view::npos)
        return 0;
    const int removed = static_cast<int>(getLength() - hash);
    // Has to run before removeLast, which takes these very units off the store.
    if (out != nullptr)
        out->append(view().substr(hash));
    removeLast(removed);
    return removed;
}

int StrStoreW::cutQuery()
{
    const size_t question = view().rfind(u'?');
    if (question == std::u16string_view::npos)
        return 0;
    // A slash after the last '?' leaves the text whole: "/p?u=/q" gives 0, while "/p?x=1" loses 4
    // units.
    const size_t slash = view().rfind(u'/');
    if (slash != std::u16string_view::npos && slash > question)
        return 0;
    const int removed = static_cast<int>(getLength() - question);
    removeLast(removed);
    return removed;
}

void StrStoreW::toFileUrl()
{
    std::u16string url(isEmpty() || (*this)[0] != kPathSep ? u"file:///" : u"file://");
    url.append(view());
    setStringAndStringLength(url.c_str(), static_cast<int>(url.size()));
}

// The visible text stays the path as held; only the href target becomes a file URL, and only if
// isDrivePath accepts the path. out must not be this store when append is false, since it is
// cleared before the text is copied.
void StrStoreW::appendAsLink(StrStoreW &out, bool asFileUrl, bool append) const
{
    if (!append)
        out.setString(u"");
    StrStoreW target(*this);
    if (asFileUrl && PathProcessorW::isDrivePath(getString(), 1)) {
        target.toFileUrl();
        std::u16string spaced;
        for (const char16_t c : target.view()) {
            if (c == u' ')
                spaced.append(u"%20");
            else
                spaced.push_back(c);
        }
        target.setStringAndStringLength(spaced.c_str(), static_cast<int>(spaced.size()));
    }
    StrStoreW escaped;
    out.append(u"<a href=\"");
    escapeHtmlChars(escaped, target.getString(), nullptr, 0);
    out.append(escaped);
    out.append(u"\">");
    escapeHtmlChars(escaped, getString(), nullptr, 0);
    out.append(escaped);
    out.append(u"</a>");
}

// Gives the first quoted string after the opening parenthesis: with flag 1,
// javascript:openWindow('a.htm', 1) yields a.htm. On failure it returns null and out keeps its old
// content. text must not point into out, which is cleared just before the copy.
StrStoreW *StrStoreW::extractScriptUrl(const char16_t *text, StrStoreW &out, uint32_t flags)
{
    if (text == nullptr)
        return nullptr;
    const std::u16string_view in(text);
    size_t i = skipSpace(in, 0);
    if (flags & 1) {
        if (!startsWithNoCase(in.substr(i), u"javascript"))
            return nullptr;
        // The 10 skips "javascript"; the 10 added below skips "openwindow", whose index counts
        // from the start of text.
        const int word = findNoCaseFrom(text, u"openwindow", static_cast<int>(i) + 10, 0);
        if (word < 0)
            return nullptr;
        i = static_cast<size_t>(word) + 10;
    } else if (flags & 2) {
        if (!startsWithNoCase(in.substr(i), u"linkpage"))
            return nullptr;
        i += 8;
    } else {
        return nullptr;
    }
    const size_t paren = in.find(u'(', i);
    if (paren == std::u16string_view::npos)
        return nullptr;
    const size_t open = in.find_first_of(u"'\"", paren + 1);
    if (open == std::u16string_view::npos)
        return nullptr;
    // The closing quote must be of the opening kind, so an apostrophe inside a double-quoted
    // address is kept.
    const size_t close = in.find(in[open], open + 1);
    if (close == std::u16string_view::npos)
        return nullptr;
    out.setString(u"");
    out.append(in.substr(open + 1, close - open - 1));
    return &out;
}

// Takes one option and its value off the front and leaves the rest in the store. Returns 1 even if
// no value follows. On 0 the store is unchanged, but both outputs have been cleared.
int StrStoreW::takeCommandLineOption(StrStoreW &nameOut, StrStoreW &valueOut,
                                     const char16_t *const *table, uint32_t flags)
{
    nameOut.setString(u"");
    valueOut.setString(u"");
    const std::u16string_view in = view();
    const size_t dash = skipSpace(in, 0);
    int index = -1;
    // The table is matched by prefix and the first hit wins, so a longer name must stand before a
    // shorter one it begins with: if "out" precedes "output", "-output" is taken as "out" and
    // parsing goes on at "put".
    if (dash >= in.size() || in[dash] != u'-' ||
        !matchPrefixTableNoCase(getString() + dash + 1, table, &index))
        return 0;
    nameOut.setString(table[index]);
    const char16_t *position = getString() + dash + 1 + textLength(table[index]);
    const char16_t *last = nullptr;
    const char16_t *next = nullptr;
    const int token = nextToken(&position, &last, &next);
    std::u16string rest;
    if (token >= 0) {
        // An empty quoted token leaves position on its closing quote.
        const bool emptyQuoted = token == 1 && *position == position[-1];
        if (emptyQuoted)
            next = position + 1;
        else if (*position != 0)
            valueOut.append(position, static_cast<int>(last - position) + 1);
        // next points into the store's text, so the remainder is copied to rest before the store
        // is overwritten. Without a token rest stays empty, which empties the store.
        size_t restStart = static_cast<size_t>(next - getString());
        if (flags & 1)
            restStart = skipSpace(in, restStart);
        rest.assign(in.substr(restStart));
    }
    setStringAndStringLength(rest.c_str(), static_cast<int>(rest.size()));
    return 1;
}

// Returns 1 if the option is not found, as with a null or empty one, and 2 after a removal. Taking
// "-x" from "a -x val b" leaves "a b"; with flag 1 the option has no value and "a val b" is left.
int StrStoreW::removeCommandLineOption(const char16_t *option, uint32_t flags)
{
    const std::u16string_view in = view();
    const int found = findNoCase(getString(), option ? option : u"");
    if (found < 0)
        return 1;
    size_t start = static_cast<size_t>(found);
    if (start > 0 && in[start - 1] == u'"')
        --start;
    std::u16string kept(in.substr(0, start));
    size_t i = skipSpace(in, skipWord(in, static_cast<size_t>(found)));
    if ((flags & 1) == 0 && i < in.size()) {
        if (in[i] == u'"') {
            // A quoted value may hold spaces; without a closing quote it runs to the end of the
            // text.
            const size_t close = in.find(u'"', i + 1);
            i = close == std::u16string_view::npos ? in.size() : close + 1;
        } else {
            i = skipWord(in, i);
        }
        // The space before the option is already in kept, so the space after the value has to go
        // or both would remain.
        if (kept.empty() || isSpaceChar(kept.back()))
            i = skipSpace(in, i);
    }
    kept.append(in.substr(i));
    setStringAndStringLength(kept.c_str(), static_cast<int>(kept.size()));
    return 2;
}

// Local paths are escaped, text with a scheme is copied unchanged, and anything else fails and
// clears the store. path may point into this store, because url is complete before the store is
// written.
bool StrStoreW::convertPathToFileUrl(const char16_t *path)
{
    const std::u16string_view in(path ? path : u"");
    std::u16string url;
    if (PathProcessorW::isDrivePath(path, 1)) {
        url.assign(u"file://");
        for (size_t i = 0; i < in.size(); ++i) {
            const char16_t c = in[i];
            // A byte of a name that is not UTF-8 (pathnames.h) goes out as that byte.
            const int nameByte = nameByteAt(in, i);
            if (staysInFileUrl(c) && nameByte < 0) {
                url.push_back(c);
            } else {
                constexpr char16_t kHex[] = u"0123456789ABCDEF";
                // A space is 0x20, so the shift gives 2, the mask gives 0 and "%20" comes out.
                const unsigned byte = nameByte >= 0 ? static_cast<unsigned>(nameByte) : c;
                url.push_back(u'%');
                url.push_back(kHex[byte >> 4]);
                url.push_back(kHex[byte & 0xF]);
            }
        }
    } else if (PathProcessorW::hasScheme(path) && !in.empty()) {
        url.assign(in);
    }
    // The limit applies after escaping, where one escaped unit counts as three.
    if (url.empty() || url.size() > kMaxFileUrlLength) {
        setString(u"");
        return false;
    }
    setStringAndStringLength(url.c_str(), static_cast<int>(url.size()));
    return true;
}

// Works on copies up to the last step, so the store is unchanged when the result is false.
bool StrStoreW::convertFileUrlToPath()
{
    std::u16string_view in = view();
    if (in.size() > kMaxFileUrlLength)
        return false;
    // The path keeps its leading '/'.
    if (startsWithNoCase(in, u"file:///"))
        in.remove_prefix(7);
    else if (startsWithNoCase(in, u"file://localhost/"))
        in.remove_prefix(16);
    else
        return false;
    in = in.substr(0, in.find_first_of(u"?#"));
    // Escapes stand for bytes, not characters: "%C3%A9" makes one letter only once both bytes are
    // joined, hence the way through UTF-8. The cut at '?' and '#' comes first, so "%23" can still
    // put a '#' into the name.
    const std::string utf8 = utf16ToUtf8(in);
    std::string bytes;
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%') {
            bytes.push_back(utf8[i]);
            continue;
        }
        // A cut-off escape such as "%4" at the end counts as a bad digit and fails the whole
        // conversion.
        const int high = i + 1 < utf8.size() ? hexDigitValue(static_cast<char16_t>(utf8[i + 1])) : -1;
        const int low = i + 2 < utf8.size() ? hexDigitValue(static_cast<char16_t>(utf8[i + 2])) : -1;
        // A NUL would cut the name short when it reaches the operating system.
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return false;
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    // Bytes that are no UTF-8 name a file all the same (pathnames.h).
    const std::u16string path = pathToUtf16(bytes);
    setStringAndStringLength(path.c_str(), static_cast<int>(path.size()));
    return true;
}

int StrStoreW::findHttpUrl(int from, const char16_t **end) const
{
    if (from < 0)
        from = 0;
    const std::u16string_view in = view();
    const int plain = findNoCaseFrom(getString(), u"http://", from, 0);
    const int secure = findNoCaseFrom(getString(), u"https://", from, 0);
    int start = plain;
    if (start < 0 || (secure >= 0 && secure < start))
        start = secure;
    if (start < 0)
        return -1;
    size_t i = static_cast<size_t>(start) + 7;
    bool hashSeen = false;
    while (i < in.size()) {
        const char16_t c = in[i];
        if (c == u'#' && !hashSeen)
            hashSeen = true;
        else if (!isUrlCodePoint(c))
            break;
        ++i;
    }
    // i is at least start + 7, so stepping back stays inside the match. At most one closing
    // punctuation mark is dropped.
    size_t last = i - 1;
    const char16_t tail = in[last];
    if (tail == u')' || tail == u',' || tail == u'.' || tail == u':' || tail == u';')
        --last;
    if (end != nullptr)
        *end = getString() + last;
    return start;
}

void StrStoreW::linkifyUrls(bool escapeHref)
{
    if (findNoCase(getString(), u"http") < 0)
        return;
    int from = 0;
    for (;;) {
        const char16_t *end = nullptr;
        const int start = findHttpUrl(from, &end);
        if (start < 0)
            return;
        // end is inclusive, hence the + 1. The address is copied because replaceAllFrom changes
        // the text that end and the view refer to.
        const size_t length = static_cast<size_t>(end - getString()) + 1 - start;
        const std::u16string address(view().substr(static_cast<size_t>(start), length));
        // A bare scheme is left as text; moving from past it keeps the loop from finding it again.
        if (compareNoCase(address.c_str(), u"http://") == 0 ||
            compareNoCase(address.c_str(), u"https://") == 0) {
            from = start + static_cast<int>(length);
            continue;
        }
        StrStoreW link(u"<a href=\"");
        if (escapeHref) {
            StrStoreW escaped;
            escapeHtmlChars(escaped, address.c_str(), nullptr, 0);
            link.append(escaped);
        } else {
            link.append(address);
        }
        link.append(u"\">");
        link.append(address);
        link.append(u"</a>");
        const StrStoreW find(address);
        replaceAllFrom(find, link.getString(), static_cast<int>(link.getLength()), true, start,
                       true);
        // The link holds the address itself, so the search must resume behind the whole link or it
        // would wrap the same address again and again.
        from = start + static_cast<int>(link.getLength());
    }
}
