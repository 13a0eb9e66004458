/*
 * Keeps the process-wide state of the library: callbacks registered by the host program, and a
 * cookie jar held in memory. The callback getters read fixed slots of the LibraryGlobals
 * singleton. storeCookie parses a Set-Cookie value against the URL it came from and puts the
 * result in the jar, and cookieHeader picks the cookies that fit a URL for a request. Both split
 * the URL the same way and share the domain test, and all access to the jar happens under the
 * singleton's mutex.
 */
#include "validator/libraryglobals.h"

#include "platform/charclass.h"
#include "validator/globals.h"
#include "validator/markupscan.h"

#include <algorithm>

namespace validator {

namespace {

// The parts of a URL that cookie matching needs: the host is in lower case without user name or
// port, and the path has no query or fragment.
struct UrlParts
{
    bool secure = false;
    std::u16string host;
    std::u16string path;
};

// Fails for anything but http and https and for an empty host; `parts` may be partly filled by
// then, so callers must drop it on false.
bool splitUrl(const std::u16string &url, UrlParts &parts)
{
    size_t scheme = url.find(u"://");
    if (scheme == std::u16string::npos)
        return false;
    std::u16string name = toLowerAscii(url.substr(0, scheme));
    if (name != u"http" && name != u"https")
        return false;
    parts.secure = name == u"https";
    size_t hostStart = scheme + 3;
    size_t pathStart = url.find_first_of(u"/?#", hostStart);
    std::u16string authority = url.substr(hostStart, pathStart == std::u16string::npos
                                                         ? std::u16string::npos
                                                         : pathStart - hostStart);
    size_t at = authority.rfind(u'@');
    if (at != std::u16string::npos)
        authority = authority.substr(at + 1);
    size_t colon = authority.rfind(u':');
    // A bracketed IPv6 address has colons of its own, so an authority with a bracket is kept
    // whole.
    if (colon != std::u16string::npos && authority.find(u']') == std::u16string::npos)
        authority = authority.substr(0, colon);
    parts.host = toLowerAscii(authority);
    parts.path.assign(1, u'/');
    if (pathStart != std::u16string::npos && url[pathStart] == u'/') {
        size_t end = url.find_first_of(u"?#", pathStart);
        parts.path = url.substr(pathStart, end == std::u16string::npos ? std::u16string::npos
                                                                       : end - pathStart);
    }
    return !parts.host.empty();
}

std::u16string trim(std::u16string_view text)
{
    size_t start = 0;
    size_t end = text.size();
    while (start < end && isSpaceChar(text[start]))
        ++start;
    while (end > start && isSpaceChar(text[end - 1]))
        --end;
    return std::u16string(text.substr(start, end - start));
}

bool domainMatches(const Cookie &cookie, const std::u16string &host)
{
    if (host == cookie.domain)
        return true;
    if (cookie.hostOnly || host.size() <= cookie.domain.size())
        return false;
    return host.compare(host.size() - cookie.domain.size(), cookie.domain.size(),
                        cookie.domain) == 0 &&
           host[host.size() - cookie.domain.size() - 1] == u'.';
}

// A prefix counts only at a segment border: "/docs" fits "/docs" and "/docs/a" but not "/docsets".
// The cookie's path must not be empty, which storeCookie ensures by storing only paths that start
// with a slash.
bool pathMatches(const Cookie &cookie, const std::u16string &path)
{
    if (path.rfind(cookie.path, 0) != 0)
        return false;
    return path.size() == cookie.path.size() || cookie.path.back() == u'/' ||
           path[cookie.path.size()] == u'/';
}

} // namespace

LibraryGlobals &LibraryGlobals::instance()
{
    static LibraryGlobals globals;
    return globals;
}

// The cast checks nothing, so slot 0 must hold a function of exactly this type; the same goes for
// the three getters below and their slots.
VyxSpellServiceCallback spellService()
{
    return reinterpret_cast<VyxSpellServiceCallback>(LibraryGlobals::instance().pointers[0].load());
}

VyxMainDictionaryNameCallback dictionaryNameService()
{
    return reinterpret_cast<VyxMainDictionaryNameCallback>(
        LibraryGlobals::instance().pointers[1].load());
}

VyxPostCommandCallback postCommandService()
{
    return reinterpret_cast<VyxPostCommandCallback>(LibraryGlobals::instance().pointers[2].load());
}

VyxMessageBoxCallback messageBoxService()
{
    return reinterpret_cast<VyxMessageBoxCallback>(LibraryGlobals::instance().pointers[3].load());
}

int32_t showMessage(intptr_t owner, const std::u16string &text, const std::u16string &caption,
                    int32_t type, int32_t fallback)
{
    // Read once into a local, so that the test and the call use the same pointer even if the slot
    // changes in between.
    VyxMessageBoxCallback box = messageBoxService();
    return box ? box(owner, text.c_str(), caption.c_str(), type) : fallback;
}

void storeCookie(const std::u16string &setCookie, const std::u16string &url)
{
    UrlParts parts;
    if (!splitUrl(url, parts))
        return;
    std::vector<std::u16string> pieces;
    size_t start = 0;
    // Adds at least one piece even for an empty string, so pieces[0] below exists. "a=1; Path=/"
    // gives "a=1" and " Path=/"; the blanks are trimmed later.
    for (;;) {
        size_t semi = setCookie.find(u';', start);
        pieces.push_back(setCookie.substr(start, semi == std::u16string::npos
                                                     ? std::u16string::npos
                                                     : semi - start));
        if (semi == std::u16string::npos)
            break;
        start = semi + 1;
    }
    // Splits at the first equals sign, so the value may contain more of them: "a=b=c" is name "a"
    // with value "b=c".
    size_t eq = pieces[0].find(u'=');
    if (eq == std::u16string::npos)
        return;
    Cookie cookie;
    cookie.name = trim(std::u16string_view(pieces[0]).substr(0, eq));
    cookie.value = trim(std::u16string_view(pieces[0]).substr(eq + 1));
    if (cookie.name.empty())
        return;
    cookie.domain = parts.host;
    // Without a Path attribute the cookie covers the directory of the URL: "/docs/a.html" gives
    // "/docs", and "/a.html" gives "/".
    size_t slash = parts.path.rfind(u'/');
    cookie.path = slash == 0 || slash == std::u16string::npos ? std::u16string(1, u'/')
                                                                 : parts.path.substr(0, slash);
    bool remove = false;
    for (size_t i = 1; i < pieces.size(); ++i) {
        size_t equals = pieces[i].find(u'=');
        std::u16string key = toLowerAscii(trim(std::u16string_view(pieces[i]).substr(0, equals)));
        std::u16string value = equals == std::u16string::npos
                                   ? std::u16string()
                                   : trim(std::u16string_view(pieces[i]).substr(equals + 1));
        if (key == u"domain" && !value.empty()) {
            std::u16string domain = toLowerAscii(value[0] == u'.' ? value.substr(1) : value);
            Cookie probe;
            probe.domain = domain;
            probe.hostOnly = false;
            if (!domainMatches(probe, parts.host))
                return; // a site may not set cookies for another
            cookie.domain = domain;
            cookie.hostOnly = false;
        } else if (key == u"path" && !value.empty() && value[0] == u'/') {
            cookie.path = value;
        } else if (key == u"secure") {
            cookie.secure = true;
        } else if (key == u"max-age" && !value.empty() && (value[0] == u'-' || value == u"0")) {
            remove = true;
        }
    }
    LibraryGlobals &globals = LibraryGlobals::instance();
    std::lock_guard<std::mutex> lock(globals.mutex);
    auto &jar = globals.cookies;
    // Name, domain and path together identify a cookie. The old entry goes first, so the jar holds
    // no duplicates and a replaced cookie moves to the end.
    jar.erase(std::remove_if(jar.begin(), jar.end(),
                             [&](const Cookie &old) {
                                 return old.name == cookie.name && old.domain == cookie.domain &&
                                        old.path == cookie.path;
                             }),
              jar.end());
    if (!remove)
        jar.push_back(std::move(cookie));
}

// Joins the fitting cookies in jar order, as in "a=1; b=2"; the result is empty when none fits or
// the URL cannot be split. Cookies marked secure are left out unless the URL is https.
std::u16string cookieHeader(const std::u16string &url)
{
    UrlParts parts;
    if (!splitUrl(url, parts))
        return {};
    LibraryGlobals &globals = LibraryGlobals::instance();
    std::lock_guard<std::mutex> lock(globals.mutex);
    std::u16string header;
    for (const Cookie &cookie : globals.cookies) {
        if (!domainMatches(cookie, parts.host) || !pathMatches(cookie, parts.path) ||
            (cookie.secure && !parts.secure))
            continue;
        if (!header.empty())
            header += u"; ";
        header += cookie.name + u"=" + cookie.value;
    }
    return header;
}

void clearCookies()
{
    LibraryGlobals &globals = LibraryGlobals::instance();
    std::lock_guard<std::mutex> lock(globals.mutex);
    globals.cookies.clear();
}

} // namespace validator
