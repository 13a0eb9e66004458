#include "foundation/addresstext.h"

#include "foundation/qvurl.h"
#include "foundation/stringarraystorew.h"
#include "platform/charclass.h"
#include "platform/utf.h"

#include <algorithm>
#include <string>

namespace {

// Where the authority of an http or https address begins and ends as the browser engine reads
// it: after the scheme any run of slashes and backslashes (or none), then up to the next slash,
// backslash, '?' or '#' ("http:user:secret@host/" sends the password too).
bool findHttpAuthority(std::u16string_view text, size_t &start, size_t &end)
{
    if (!isHttpAddress(text))
        return false;
    start = text.find(u':') + 1;
    while (start < text.size() && (text[start] == u'/' || text[start] == u'\\'))
        ++start;
    end = std::min(text.find_first_of(u"/\\?#", start), text.size());
    return true;
}

// Where the password of an address's authority starts (after "user:") and ends (at the last
// "@"); false when the text shows none.
bool findPassword(std::u16string_view text, size_t &start, size_t &end)
{
    size_t authorityStart = 0;
    size_t authorityEnd = 0;
    if (!findHttpAuthority(text, authorityStart, authorityEnd)) {
        const size_t schemeEnd = text.find(u"://");
        if (schemeEnd == std::u16string_view::npos)
            return false;
        authorityStart = schemeEnd + 3;
        authorityEnd = std::min(text.find_first_of(u"/?#", authorityStart), text.size());
    }
    const std::u16string_view authority =
        text.substr(authorityStart, authorityEnd - authorityStart);
    const size_t at = authority.rfind(u'@');
    if (at == std::u16string_view::npos)
        return false;
    const size_t colon = authority.substr(0, at).find(u':');
    if (colon == std::u16string_view::npos)
        return false;
    start = authorityStart + colon + 1;
    end = authorityStart + at;
    return true;
}

std::u16string withPasswordAt(std::u16string_view text, size_t start, size_t end)
{
    std::u16string hidden(text.substr(0, start));
    hidden += u"***";
    hidden += text.substr(end);
    return hidden;
}

// The parts of an http or https address that say where a request goes.
struct RequestPlace
{
    std::string scheme; // lower case
    std::string host;   // lower case, without user information
    int port = 0;
    std::string path; // UTF-8; escapes decoded but those of '/', '.', '\\' and '%'
};

// Escapes decoded, but those of the characters that would change where the path leads
// ("%2F", "%2E", "%5C") or what it escapes ("%25"), which stay, in upper case.
std::string decodedPath(std::string_view path)
{
    std::string out;
    out.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        const int high = path[i] == '%' && i + 2 < path.size() ? hexDigitValue(path[i + 1]) : -1;
        const int low = high >= 0 ? hexDigitValue(path[i + 2]) : -1;
        if (low < 0) {
            out.push_back(path[i]);
            continue;
        }
        const char byte = static_cast<char>(high * 16 + low);
        if (byte == '/' || byte == '.' || byte == '\\' || byte == '%') {
            constexpr char kHex[] = "0123456789ABCDEF";
            out += {'%', kHex[high], kHex[low]};
        } else {
            out.push_back(byte);
        }
        i += 2;
    }
    return out;
}

bool requestPlace(std::u16string_view text, RequestPlace &place)
{
    const std::string address = utf16ToUtf8(text);
    const size_t schemeEnd = address.find("://");
    if (schemeEnd == std::string::npos)
        return false;
    place.scheme = address.substr(0, schemeEnd);
    for (char &c : place.scheme)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (place.scheme != "http" && place.scheme != "https")
        return false;
    const size_t authorityStart = schemeEnd + 3;
    size_t pathStart = address.find_first_of("/?#", authorityStart);
    if (pathStart == std::string::npos)
        pathStart = address.size();
    std::string authority = address.substr(authorityStart, pathStart - authorityStart);
    if (const size_t at = authority.rfind('@'); at != std::string::npos)
        authority.erase(0, at + 1);
    // "[::1]:8080", "host:8080", "host"; an empty port is the scheme's.
    const size_t bracket = authority.rfind(']');
    const size_t colon = authority.rfind(':');
    std::string port;
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        port = authority.substr(colon + 1);
        authority.erase(colon);
    }
    if (authority.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos)
        return false;
    place.port = port.empty() ? (place.scheme == "https" ? 443 : 80) : std::stoi(port);
    for (char &c : authority)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    place.host = std::move(authority);
    const size_t pathEnd = address.find_first_of("?#", pathStart);
    place.path = decodedPath(std::string_view(address).substr(
        pathStart, pathEnd == std::string::npos ? std::string::npos : pathEnd - pathStart));
    if (place.path.empty() || place.path.front() != '/')
        place.path.insert(place.path.begin(), '/');
    return true;
}

// Whether a path below a folder stays there whatever a server makes of it.
bool staysBelow(std::string_view rest)
{
    if (rest.find('\\') != std::string_view::npos)
        return false;
    for (const std::string_view escape : {"%2F", "%2E", "%5C"})
        if (rest.find(escape) != std::string_view::npos)
            return false;
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        std::string_view segment = rest.substr(0, slash);
        // "..;x" is ".." to servers that drop a segment's parameters.
        segment = segment.substr(0, segment.find(';'));
        if (segment == "." || segment == "..")
            return false;
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    return true;
}

} // namespace

bool addressLiesBelowFolder(std::u16string_view address, std::u16string_view folder)
{
    RequestPlace asked;
    RequestPlace kept;
    if (!requestPlace(address, asked) || !requestPlace(folder, kept))
        return false;
    if (asked.scheme != kept.scheme || asked.host != kept.host || asked.port != kept.port)
        return false;
    std::string_view folderPath = kept.path;
    folderPath = folderPath.substr(0, folderPath.rfind('/') + 1);
    return std::string_view(asked.path).starts_with(folderPath) &&
           staysBelow(std::string_view(asked.path).substr(folderPath.size()));
}

void hideAddressPassword(StrStoreW &text)
{
    size_t start = 0, end = 0;
    if (!findPassword(text.view(), start, end))
        return;
    const std::u16string hidden = withPasswordAt(text.view(), start, end);
    text.setStringAndStringLength(hidden.data(), static_cast<int>(hidden.size()));
}

std::u16string withAddressPasswordHidden(std::u16string_view text)
{
    size_t start = 0, end = 0;
    return findPassword(text, start, end) ? withPasswordAt(text, start, end) : std::u16string(text);
}

std::u16string withAddressPasswordRemoved(std::u16string_view text)
{
    size_t start = 0, end = 0;
    if (!findPassword(text, start, end))
        return std::u16string(text);
    // The ':' before the password goes with it.
    std::u16string kept(text.substr(0, start - 1));
    kept += text.substr(end);
    return kept;
}

std::u16string_view hideAddressPassword(const StrStoreW &text, StrStoreW &scratch)
{
    size_t start = 0, end = 0;
    if (!findPassword(text.view(), start, end))
        return text.view();
    scratch = text;
    hideAddressPassword(scratch);
    return scratch.view();
}

std::u16string engineSpelledAddress(std::u16string_view text)
{
    const std::u16string address(text);
    QvURL url;
    if (!isHttpAddress(text) || !url.setURL(address.c_str(), nullptr))
        return address;
    StrStoreW href;
    url.getHref(href, 0);
    return std::u16string(href.view());
}

bool isHttpAddress(std::u16string_view text)
{
    return startsWithNoCase(text, u"http:") || startsWithNoCase(text, u"https:");
}

bool removeAddressPasswords(
    StringArrayStoreW &list,
    const std::function<std::u16string(std::u16string_view)> &withoutPassword)
{
    bool removed = false;
    for (uint32_t i = 0; i < list.getInArray(); ++i) {
        StrStoreW &address = list.entry(i)->text();
        const std::u16string kept = withoutPassword(address.view());
        if (kept != address.view()) {
            address = StrStoreW(kept);
            removed = true;
        }
    }
    if (removed)
        list.removeDuplicates(true);
    return removed;
}
