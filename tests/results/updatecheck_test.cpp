#include "resultsfixture.h"

#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "mainwindow/actionid.h"
#include "mainwindow/commandrouter.h"
#include "platform/utf.h"
#include "results/updatecheck.h"
#include "support/eventwait.h"
#include "support/tempfolder.h"
#include "validator/testservers.h"
#include "webserver/testwebserver.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// An HTTPS server on 127.0.0.1 with a throwaway certificate for the name given, answering
// every request with the same reply: a whole response, a body of a given size, or silence.
class UpdateTlsServer
{
public:
    explicit UpdateTlsServer(const std::string &certifiedName, const std::string &caFile)
    {
        m_key = EVP_EC_gen("P-256");
        m_certificate = X509_new();
        X509_set_version(m_certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(m_certificate), 7);
        X509_gmtime_adj(X509_getm_notBefore(m_certificate), -60);
        X509_gmtime_adj(X509_getm_notAfter(m_certificate), 3600);
        X509_set_pubkey(m_certificate, m_key);
        X509_NAME *name = X509_get_subject_name(m_certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char *>(certifiedName.c_str()),
                                   -1, -1, 0);
        X509_set_issuer_name(m_certificate, name);
        const std::string alternative =
            (certifiedName == "127.0.0.1" ? "IP:" : "DNS:") + certifiedName;
        addExtension(NID_subject_alt_name, alternative.c_str());
        addExtension(NID_basic_constraints, "critical,CA:TRUE");
        X509_sign(m_certificate, m_key, EVP_sha256());
        if (FILE *out = std::fopen(caFile.c_str(), "w")) {
            PEM_write_X509(out, m_certificate);
            std::fclose(out);
        }
        m_context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(m_context, m_certificate);
        SSL_CTX_use_PrivateKey(m_context, m_key);
        m_thread = std::thread([this] { acceptLoop(); });
    }
    ~UpdateTlsServer()
    {
        m_listener.wakeAll();
        m_thread.join();
        SSL_CTX_free(m_context);
        X509_free(m_certificate);
        EVP_PKEY_free(m_key);
    }
    UpdateTlsServer(const UpdateTlsServer &) = delete;
    UpdateTlsServer &operator=(const UpdateTlsServer &) = delete;

    QString url() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_listener.port()); }
    // The whole response; empty: never answer.
    void reply(const std::string &response)
    {
        std::scoped_lock lock(m_lock);
        m_reply = response;
    }
    // A 200 response whose body of this many bytes is made as it goes.
    void replyWithBody(int64_t bytes)
    {
        std::scoped_lock lock(m_lock);
        m_bodyBytes = bytes;
    }
    std::vector<std::string> requests() const
    {
        std::scoped_lock lock(m_lock);
        return m_requests;
    }

private:
    void addExtension(int nid, const char *value)
    {
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, m_certificate, m_certificate, nullptr, nullptr, 0);
        if (X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value)) {
            X509_add_ext(m_certificate, extension, -1);
            X509_EXTENSION_free(extension);
        }
    }

    void acceptLoop()
    {
        for (;;) {
            const int client = m_listener.accept();
            if (client < 0)
                return;
            SSL *ssl = SSL_new(m_context);
            SSL_set_fd(ssl, client);
            if (SSL_accept(ssl) == 1)
                serve(ssl, client);
            SSL_free(ssl);
            ::close(client);
        }
    }

    void serve(SSL *ssl, int client)
    {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const int n = SSL_read(ssl, buffer, sizeof buffer);
            if (n <= 0)
                return;
            request.append(buffer, static_cast<size_t>(n));
        }
        std::string response;
        int64_t bodyBytes = 0;
        {
            std::scoped_lock lock(m_lock);
            m_requests.push_back(request);
            response = m_reply;
            bodyBytes = m_bodyBytes;
        }
        if (bodyBytes > 0) {
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                                     "Content-Length: " +
                                     std::to_string(bodyBytes) + "\r\nConnection: close\r\n\r\n";
            if (SSL_write(ssl, head.data(), static_cast<int>(head.size())) <= 0)
                return;
            const std::string chunk(64 * 1024, 'x');
            for (int64_t sent = 0; sent < bodyBytes; sent += chunk.size())
                if (SSL_write(ssl, chunk.data(), static_cast<int>(chunk.size())) <= 0)
                    return;
            return;
        }
        if (response.empty()) {
            // Silence until the client gives up or the server stops.
            (void)m_listener.waitReadable(client);
            return;
        }
        (void)SSL_write(ssl, response.data(), static_cast<int>(response.size()));
        SSL_shutdown(ssl);
    }

    TestListener m_listener;
    EVP_PKEY *m_key = nullptr;
    X509 *m_certificate = nullptr;
    SSL_CTX *m_context = nullptr;
    std::thread m_thread;
    mutable std::mutex m_lock; // guards the reply and the requests
    std::string m_reply;
    int64_t m_bodyBytes = 0;
    std::vector<std::string> m_requests;
};

std::string okReply(const std::string &body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

class UpdateCheckRun : public ResultsWindowTest
{
protected:
    UpdateCheck &check() { return results->updateCheck(); }
    void useServer(const UpdateTlsServer &server)
    {
        assignQString(prg->interfaceSettings->UpdateServer, server.url());
        prg->interfaceSettings->UpdateServerCAFile = StrStoreW(utf8ToUtf16(caFile));
    }
    // Starts a check from the Help menu and waits until it is over and its boxes shown.
    void runCheck(size_t boxes)
    {
        ASSERT_TRUE(form->router().run(ActionId::HelpCheckVersion));
        ASSERT_TRUE(runEventsUntil(
            [&] { return !check().state().running && presenter.dialogs.size() >= boxes; }));
    }
    std::vector<QString> titles() const
    {
        std::vector<QString> all;
        for (const TaskDialogRequest &box : presenter.dialogs)
            all.push_back(box.title);
        return all;
    }

    TempFolder folder;
    std::string caFile = folder.file("ca.pem");
};

const QString kFailed = QStringLiteral("Tessaline: Update Check Failed");

} // namespace

TEST_F(UpdateCheckRun, ReplyTalksThroughBoxes)
{
    UpdateTlsServer server("127.0.0.1", caFile);
    server.reply(okReply("DISPLAYINFOMESSAGE=Version 15.05 <b>is out</b>\r\n"
                         "QVTDINFOSETFOOTERINFOONCE=Footer\\nline two\r\n"
                         "DISPLAYERRORMESSAGE=Second\r\n"
                         "GOTOURL=file:///etc/passwd\r\n"));
    useServer(server);
    runCheck(2);
    ASSERT_EQ(presenter.dialogs.size(), 2u);
    EXPECT_EQ(presenter.dialogs[0].title,
              QStringLiteral("Tessaline: Update Check Information Message"));
    EXPECT_EQ(presenter.dialogs[0].content, QStringLiteral("Version 15.05 <b>is out</b>"));
    EXPECT_FALSE(presenter.dialogs[0].liveLinks) << "shown as plain text";
    EXPECT_EQ(presenter.dialogs[1].instruction, QStringLiteral("Error!"));
    EXPECT_EQ(presenter.dialogs[1].footer, QStringLiteral("Footer\nline two"));

    const std::vector<std::string> seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].rfind("GET /php/updatecheck.php3?version=15.0401&configversion=", 0), 0u);
    // Help menu 0x4, the bits always sent, and automatic updates allowed.
    EXPECT_NE(seen[0].find("&flags=68228&force=0 HTTP/1.1"), std::string::npos);
    EXPECT_NE(seen[0].find("User-Agent: Tessaline Update Check"), std::string::npos);

    // Pressed twice quickly, the second is refused.
    server.reply(okReply("DISPLAYINFOMESSAGE=x\r\n"));
    check().CheckForUpdates(UpdateCheckSender::HelpMenu, 0);
    check().CheckForUpdates(UpdateCheckSender::HelpMenu, 0);
    ASSERT_TRUE(runEventsUntil([&] { return !check().state().running; }));
    EXPECT_EQ(server.requests().size(), 2u);
}

// A reply outside 2xx, silence, a certificate for another name, a redirect to plain http and
// an oversized reply all end in the one time-out box.
TEST_F(UpdateCheckRun, FailuresEndInTheTimeoutBox)
{
    TestWebServer plain;
    plain.route("/php/updatecheck.php3", [](const TestWebServer::Request &) {
        return TestWebServer::text("DISPLAYINFOMESSAGE=should never be read");
    });
    struct Case
    {
        const char *name;
        std::string certifiedName;
        std::string reply;
        int64_t bodyBytes;
    };
    const Case cases[] = {
        {"404", "127.0.0.1", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", 0},
        {"no answer", "127.0.0.1", "", 0},
        {"certificate for another name", "updates.example.test", okReply("DISPLAYINFOMESSAGE=x"),
         0},
        {"redirect to http", "127.0.0.1",
         "HTTP/1.1 302 Found\r\nLocation: " + plain.url("/php/updatecheck.php3").toStdString() +
             "\r\nContent-Length: 0\r\n\r\n",
         0},
        {"100 MB reply", "127.0.0.1", "", 100 * 1024 * 1024},
    };
    check().setTimeoutMilliseconds(400);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        presenter.dialogs.clear();
        UpdateTlsServer server(c.certifiedName, caFile);
        server.reply(c.reply);
        server.replyWithBody(c.bodyBytes);
        useServer(server);
        runCheck(1);
        EXPECT_EQ(titles(), std::vector<QString>{kFailed});
        EXPECT_TRUE(presenter.dialogs.back().content.startsWith(
            QStringLiteral("Make sure Tessaline has Internet access")));
    }
    EXPECT_TRUE(plain.requests().empty());
}

TEST_F(UpdateCheckRun, WithoutAServerNothingIsAsked)
{
    prg->interfaceSettings->UpdateServer = StrStoreW();
    check().CheckForUpdates(UpdateCheckSender::HelpMenu, 0);
    EXPECT_FALSE(check().state().running);
    EXPECT_TRUE(presenter.dialogs.empty());
}

// The quick check's notice, its free-update marker and day, then the quiet full check.
TEST_F(UpdateCheckRun, QuickReplyLeadsToTheQuietCheck)
{
    UpdateTlsServer server("127.0.0.1", caFile);
    server.reply(okReply(":BEEP: :FREEUPDATEAVAIL: ::Version 15.05 is out" +
                         std::string(4000, ' ') + "DISPLAYINFOMESSAGE=beyond the limit"));
    useServer(server);
    interfaceclass &settings = *prg->interfaceSettings;
    settings.Flags5 &= ~0x2u;
    settings.QuickUpdateCheckLastDate_proV150 = 0;
    results->startQuickUpdateCheck();
    ASSERT_TRUE(
        runEventsUntil([&] { return server.requests().size() >= 2 && !check().state().running; }));
    const std::vector<std::string> seen = server.requests();
    EXPECT_EQ(seen[0].rfind("GET /php/quickupdatecheck.php?majorv=V150&minorv=&r=0 ", 0), 0u);
    // Quiet (0x8000), the bits always sent, automatic updates allowed.
    EXPECT_EQ(seen[1].rfind("GET /php/updatecheck.php3?", 0), 0u);
    EXPECT_NE(seen[1].find("&flags=100992&force=0 "), std::string::npos);
    EXPECT_NE(settings.Flags5 & 0x2u, 0u);
    EXPECT_GT(settings.QuickUpdateCheckLastDate_proV150, 700000);
    EXPECT_TRUE(presenter.dialogs.empty()) << "the full reply held no keys";

    // Without the marker the free-update bit goes and no full check follows.
    check().ProcessQuickUpdateReply(StrStoreW(u"::Nothing new"));
    EXPECT_EQ(settings.Flags5 & 0x2u, 0u);
    EXPECT_FALSE(check().state().running);
}
