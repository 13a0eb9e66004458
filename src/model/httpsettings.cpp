/*
 * Works out the parts of a request's settings that need more than copying: the agent text, the
 * proxy and the POST body. setHttpProxy first empties the four proxy fields, then fills them from
 * the environment or from the validator library's configuration strings. Proxy text without a
 * scheme is cut into host and port by QvProxyStoreClass, which can also pick the entry for a URL's
 * scheme out of a longer list. The environment route reads settings.url, so the URL has to be set
 * before setHttpProxy is called.
 */
#include "model/httpsettings.h"

#include "app/bridge/validatorfunctions.h"
#include "app/productinfo.h"
#include "app/qstringadapter.h"
#include "foundation/stringarraystorew.h"
#include "model/httptransfer.h"
#include "model/internpool.h"
#include "platform/charclass.h"
#include "platform/utf.h"

#include <QUrl>

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace {

// The scheme whose proxy entry serves the URL; null for a URL no proxy serves.
const char16_t *proxySchemeOf(const StrStoreW &url)
{
    const char16_t *text = url.getString();
    if (url.isEmpty() || compareNoCaseN(text, u"http:", 5) == 0)
        return u"http";
    if (compareNoCaseN(text, u"https:", 6) == 0)
        return u"https";
    if (compareNoCaseN(text, u"ftp:", 4) == 0)
        return u"ftp";
    return nullptr;
}

QString environmentValue(std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        const QString value = qEnvironmentVariable(name).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return {};
}

// Whether no_proxy names the host: "*", the host itself or a domain it lies in.
bool bypassesProxy(const QString &noProxy, const QString &host)
{
    const QString wanted = host.toLower();
    for (QString entry : noProxy.split(u',', Qt::SkipEmptyParts)) {
        entry = entry.trimmed().toLower();
        if (entry == u"*")
            return true;
        if (entry.startsWith(u'.'))
            entry.remove(0, 1);
        // A single colon marks a port, which is cut off: "example.org:8080" becomes "example.org"
        // and then covers the host on every port. A bare IPv6 address has at least two colons and
        // stays whole.
        if (!entry.startsWith(u'[') && entry.count(u':') == 1)
            entry.truncate(entry.indexOf(u':'));
        if (!entry.isEmpty() && (wanted == entry || wanted.endsWith(u'.' + entry)))
            return true;
    }
    return false;
}

// The system's proxy on Linux: the environment variables libcurl and other programs read
// (http_proxy only in lower case, as libcurl does, since HTTP_PROXY can come from a web
// request's header in CGI programs).
void setProxyFromEnvironment(HttpRequestSettings &settings)
{
    const char16_t *scheme = proxySchemeOf(settings.url);
    if (scheme == nullptr)
        return;
    const QUrl target(toQString(settings.url), QUrl::TolerantMode);
    if (bypassesProxy(environmentValue({"no_proxy", "NO_PROXY"}), target.host()))
        return;
    const std::u16string_view name(scheme);
    const QString value =
        name == u"https"
            ? environmentValue({"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        : name == u"ftp" ? environmentValue({"ftp_proxy", "FTP_PROXY", "all_proxy", "ALL_PROXY"})
                         : environmentValue({"http_proxy", "all_proxy", "ALL_PROXY"});
    if (value.isEmpty())
        return;
    // In text such as "proxy.lan:3128" QUrl would take the host name for a scheme, so the plain
    // host and port parser handles it.
    if (!value.contains(u"://")) {
        QvProxyStoreClass store;
        if (!store.SetHostPort(toStrStoreW(value).getString()))
            return;
        settings.proxy = *store.host;
        if (store.port >= 0)
            settings.proxyPort.appendInt(store.port);
        return;
    }
    const QUrl proxy(value, QUrl::TolerantMode);
    if (!proxy.isValid() || proxy.host().isEmpty())
        return;
    // QUrl returns an IPv6 host without its brackets. They are put back because configureHop joins
    // host and port with a colon, and "::1" with port 3128 has to become "[::1]:3128".
    const QString host = proxy.host().contains(u':') ? u'[' + proxy.host() + u']' : proxy.host();
    const QString proxyScheme = proxy.scheme().toLower();
    assignQString(settings.proxy,
                  proxyScheme == u"http" ? host : proxyScheme + QStringLiteral("://") + host);
    if (proxy.port() >= 0)
        settings.proxyPort.appendInt(proxy.port());
    assignQString(settings.proxyUsername, proxy.userName(QUrl::FullyDecoded));
    assignQString(settings.proxyPassword, proxy.password(QUrl::FullyDecoded));
}

void setLibraryString(StrStoreW &target, int32_t handle, int32_t id)
{
    const char16_t *text = vyxFn.VyxGetStringW ? vyxFn.VyxGetStringW(handle, id) : nullptr;
    target.setString(text != nullptr ? text : u"");
}

} // namespace

StrStoreW &getUserAgentText(StrStoreW &out, uint32_t flags)
{
    out.setString(u"");
    if ((flags & kAgentVersionForm) == 0)
        return out;
    out.setString((flags & kAgentEditionForm) ? u"Tessaline Professional" : u"Tessaline Pro 15.04");
    out.append(u" (");
    out.append(kMakerWebServer);
    out.append(u")");
    return out;
}

const StrStoreW *programUserAgent()
{
    StrStoreW agent;
    return userAgentPool().intern(getUserAgentText(agent, kAgentVersionForm).view());
}

QvProxyStoreClass::~QvProxyStoreClass()
{
    delete host;
}

bool QvProxyStoreClass::SetFromProxyServer(const char16_t *proxyServer, const StrStoreW &url)
{
    if (proxyServer == nullptr)
        return false;
    const std::u16string_view value(proxyServer);
    if (value.find_first_of(u";=") == std::u16string_view::npos)
        return SetHostPort(proxyServer);
    const char16_t *scheme = proxySchemeOf(url);
    if (scheme == nullptr)
        return false;
    // The plain entry is also the fallback when the scheme's own entry exists but has an empty
    // host: for an http URL, "http=;proxy.lan:80" gives "proxy.lan" and port 80.
    return SetFromSchemeEntry(proxyServer, scheme) || SetFromSchemeEntry(proxyServer, u"");
}

bool QvProxyStoreClass::SetFromSchemeEntry(const char16_t *proxyServer, const char16_t *scheme)
{
    if (proxyServer == nullptr || scheme == nullptr)
        return false;
    if (scheme[0] != 0) {
        StrStoreW key(scheme);
        key.appendChar(u'=');
        // The '=' in the key keeps "http" from matching an "https=" entry. In "https=a:1;http=b:2"
        // the key "http=" is found at index 10, and parsing starts 5 characters later at "b:2".
        const int found = StrStoreW::findNoCase(proxyServer, key.getString());
        return found >= 0 && SetHostPort(proxyServer + found + key.getLength());
    }
    StringArrayStoreW entries;
    entries.split(proxyServer, u';',
                  StringArrayStoreW::kSplitDropEmpty | StringArrayStoreW::kSplitSkipRepeated |
                      StringArrayStoreW::kSplitTrim);
    for (uint32_t i = 0; i < entries.getCount(); ++i) {
        const StringArrayStoreObject *entry = entries.getAt(i);
        if (entry != nullptr && !entry->text().containsChar(u'='))
            return SetHostPort(entry->text().getString());
    }
    return false;
}

bool QvProxyStoreClass::SetHostPort(const char16_t *text)
{
    if (text == nullptr)
        return false;
    const char16_t *end = text;
    while (*end != 0 && *end != u':' && *end != u';' && *end != u'=')
        ++end;
    // An '=' before any ':' or ';' means that a whole entry such as "http=host" was passed in; it
    // is refused before the old host is touched.
    if (*end == u'=')
        return false;
    delete host;
    host = new StrStoreW(std::u16string_view(text, static_cast<size_t>(end - text))); // owned
    if (host->isEmpty())
        return false;
    if (*end == u':') {
        int64_t value = 0;
        // The value is held at INT32_MAX after each digit, so a long run of digits cannot
        // overflow: one further step is at most 2147483647 * 10 + 9, which fits in 64 bits. The
        // first character that is not a digit ends the number.
        for (const char16_t *digit = end + 1; *digit >= u'0' && *digit <= u'9'; ++digit)
            value = std::min<int64_t>(value * 10 + (*digit - u'0'), INT32_MAX);
        port = static_cast<int32_t>(value);
    }
    return true;
}

void setHttpProxy(HttpTransfer *client, int32_t configHandle)
{
    if (client == nullptr)
        return;
    HttpRequestSettings &settings = client->settings();
    for (StrStoreW *field :
         {&settings.proxy, &settings.proxyPort, &settings.proxyUsername, &settings.proxyPassword})
        field->setString(u"");
    if (configHandle < 0 || vyxFn.VyxGetIntegerEZ == nullptr)
        return;
    const int32_t mode = vyxFn.VyxGetIntegerEZ(configHandle, vyx::kCfgProxyMode);
    // The system bit wins when both are set: mode 0x5 uses the environment, and the library's own
    // proxy strings are not read.
    if (mode & 0x4) {
        setProxyFromEnvironment(settings);
    } else if (mode & 0x1) {
        setLibraryString(settings.proxy, configHandle, vyx::kCfgProxyHost);
        setLibraryString(settings.proxyPort, configHandle, vyx::kCfgProxyPort);
        setLibraryString(settings.proxyUsername, configHandle, vyx::kCfgProxyUser);
        setLibraryString(settings.proxyPassword, configHandle, vyx::kCfgProxyPassword);
    }
}

void setHttpPostData(HttpTransfer *client, const StrStoreW *body, uint32_t flags)
{
    if (client == nullptr)
        return;
    HttpRequestSettings &settings = client->settings();
    settings.sendStream.reset();
    if (body == nullptr)
        return;
    // UTF-8, which every server reads: a legacy code page would lose characters.
    settings.sendStream = QByteArray::fromStdString(utf16ToUtf8(body->view()));
    if (!(flags & kPostKeepContentType))
        settings.postContentType = "application/x-www-form-urlencoded";
}
