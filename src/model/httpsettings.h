#pragma once

#include "foundation/strstorew.h"

#include <cstdint>

class HttpTransfer;

// getUserAgentText flags.
constexpr uint32_t kAgentVersionForm = 0x1; // "Tessaline Pro 15.04 (<web site>)"
constexpr uint32_t kAgentEditionForm = 0x2; // with 0x1: "Tessaline Professional (<web site>)"

// setHttpPostData flags.
constexpr uint32_t kPostKeepContentType = 0x1; // the body is not declared a form

// The program's own User-Agent text; empty without kAgentVersionForm. Returns out.
StrStoreW &getUserAgentText(StrStoreW &out, uint32_t flags);
// The version form, interned in the user-agent pool: the default agent of every request.
const StrStoreW *programUserAgent();

// A proxy host and port picked from a proxy-server list: "host:port" for every scheme, or
// entries such as "http=host:port;https=host:port" with an optional plain "host:port".
class QvProxyStoreClass
{
public:
    QvProxyStoreClass() = default;
    QvProxyStoreClass(const QvProxyStoreClass &) = delete;
    QvProxyStoreClass &operator=(const QvProxyStoreClass &) = delete;
    ~QvProxyStoreClass();

    // The entry for the URL's scheme (an empty URL counts as http), else the plain entry.
    bool SetFromProxyServer(const char16_t *proxyServer, const StrStoreW &url);
    // The entry "scheme=..." (no case); with an empty scheme the first entry without '='.
    bool SetFromSchemeEntry(const char16_t *proxyServer, const char16_t *scheme);
    // "host" or "host:port", up to the first ';' or '='; false for an empty host or an '='.
    bool SetHostPort(const char16_t *text);

    StrStoreW *host = nullptr; // owned; null: none
    int32_t port = -1;         // -1: none given
};

// Sets the client's proxy from the proxy options of the validator library's configuration
// handle: mode 0x4 the system's proxy (the environment's http_proxy, https_proxy, all_proxy
// and no_proxy here), else mode 0x1 the library's own host, port, user name and password.
// Anything else, or a negative handle, leaves the client without proxy.
void setHttpProxy(HttpTransfer *client, int32_t configHandle);
// The client's POST body: the text in UTF-8, declared a form unless kPostKeepContentType.
// A null body makes the request a GET.
void setHttpPostData(HttpTransfer *client, const StrStoreW *body, uint32_t flags);
