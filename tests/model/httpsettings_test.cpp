#include "fakevalidator/fakevalidatorlibrary.h"
#include "model/httpsettings.h"
#include "model/httptransfer.h"
#include "platform/utf.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string text(const StrStoreW &value)
{
    return utf16ToUtf8(value.view());
}

// Sets environment variables for a scope and puts the old values back.
class ScopedEnvironment
{
public:
    ScopedEnvironment(std::initializer_list<std::pair<const char *, const char *>> values)
    {
        for (const auto &[name, value] : values) {
            m_saved.emplace_back(name, qgetenv(name), qEnvironmentVariableIsSet(name));
            if (value != nullptr)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
    }
    ~ScopedEnvironment()
    {
        for (const auto &[name, value, wasSet] : m_saved) {
            if (wasSet)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
    }

private:
    std::vector<std::tuple<const char *, QByteArray, bool>> m_saved;
};

struct NoEvents : HttpTransferEvents
{
    void httpRequestDone(HttpTransfer &, int) override {}
};

} // namespace

TEST(ProxyServerValue, PicksTheEntryOfTheScheme)
{
    struct Case
    {
        const char16_t *value;
        const char16_t *url;
        bool found;
        const char *host;
        int port;
    };
    const Case cases[] = {
        {u"proxy:8080", u"https://a/", true, "proxy", 8080},
        {u"http=p1:80;https=p2:443", u"https://a/", true, "p2", 443},
        {u"HTTP=p1:80;https=p2:443", u"http://a/", true, "p1", 80},
        {u"http=p1:80;p3:81", u"ftp://a/", true, "p3", 81},
        {u"http=p1:80; ;;p3:81", u"ftp://a/", true, "p3", 81},
        {u"proxy", u"http://a/", true, "proxy", -1}, // no port: no proxy in the end
        {u"ftp=f:21", u"http://a/", false, "", -1},
        {u"http=p1:80", u"", true, "p1", 80}, // an empty URL is http
        {u"http=p1:80;p3:81", u"mailto:x", false, "", -1},
        {u"=x:1", u"http://a/", false, "", -1},
        {u"http=:80;p3:81", u"http://a/", true, "p3", 81}, // an empty entry falls back
        {u"p4:99999999999", u"http://a/", true, "p4", 2147483647},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.value) + " for " + utf16ToUtf8(c.url));
        QvProxyStoreClass store;
        EXPECT_EQ(store.SetFromProxyServer(c.value, StrStoreW(c.url)), c.found);
        if (c.found) {
            ASSERT_NE(store.host, nullptr);
            EXPECT_EQ(text(*store.host), c.host);
            EXPECT_EQ(store.port, c.port);
        }
    }
}

TEST(HttpProxy, ComesFromTheLibraryOrTheEnvironment)
{
    FakeValidatorLibrary fake;
    constexpr int32_t kConfig = 7;
    fake->strings[{kConfig, 7002}] = u"libproxy";
    fake->strings[{kConfig, 7003}] = u"3128";
    fake->strings[{kConfig, 7006}] = u"user";
    fake->strings[{kConfig, 7007}] = u"pw";
    ScopedEnvironment environment({{"http_proxy", "http://u%40x:p%3Aw@envproxy:8080/"},
                                   {"https_proxy", "socks5h://[::1]:1080"},
                                   {"all_proxy", nullptr},
                                   {"ALL_PROXY", nullptr},
                                   {"no_proxy", "localhost, .internal.example"},
                                   {"NO_PROXY", nullptr}});
    struct Case
    {
        int32_t handle;
        int32_t mode;
        const char16_t *url;
        const char *proxy;
        const char *port;
        const char *user;
        const char *password;
    };
    const Case cases[] = {
        {kConfig, 0x1, u"http://a/", "libproxy", "3128", "user", "pw"},
        {kConfig, 0x5, u"http://a/", "envproxy", "8080", "u@x", "p:w"}, // system settings win
        {kConfig, 0x4, u"https://a/", "socks5h://[::1]", "1080", "", ""},
        {kConfig, 0x4, u"http://www.internal.example/", "", "", "", ""},
        {kConfig, 0x4, u"http://localhost:8000/", "", "", "", ""},
        {kConfig, 0x4, u"ftp://a/", "", "", "", ""},
        {kConfig, 0x0, u"http://a/", "", "", "", ""},
        {-1, 0x1, u"http://a/", "", "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + utf16ToUtf8(c.url));
        fake->integers[{kConfig, 4003}] = c.mode;
        HttpTransfer client(std::make_unique<NoEvents>());
        client.settings().url.setString(c.url);
        client.settings().proxy.setString(u"stale");
        setHttpProxy(&client, c.handle);
        EXPECT_EQ(text(client.settings().proxy), c.proxy);
        EXPECT_EQ(text(client.settings().proxyPort), c.port);
        EXPECT_EQ(text(client.settings().proxyUsername), c.user);
        EXPECT_EQ(text(client.settings().proxyPassword), c.password);
    }
}

TEST(HttpPostData, IsUtf8AndDeclaredAForm)
{
    HttpTransfer client(std::make_unique<NoEvents>());
    const StrStoreW body(u"name=Zo\u00eb&city=\u5317\u4eac");
    setHttpPostData(&client, &body, 0);
    ASSERT_TRUE(client.settings().sendStream.has_value());
    EXPECT_EQ(*client.settings().sendStream,
              QByteArray("name=Zo\xc3\xab&city=\xe5\x8c\x97\xe4\xba\xac"));
    EXPECT_EQ(client.settings().postContentType, "application/x-www-form-urlencoded");

    HttpTransfer kept(std::make_unique<NoEvents>());
    const StrStoreW empty;
    setHttpPostData(&kept, &empty, kPostKeepContentType);
    ASSERT_TRUE(kept.settings().sendStream.has_value());
    EXPECT_TRUE(kept.settings().sendStream->isEmpty());
    EXPECT_TRUE(kept.settings().postContentType.isEmpty());
    setHttpPostData(&kept, nullptr, 0);
    EXPECT_FALSE(kept.settings().sendStream.has_value());
}
