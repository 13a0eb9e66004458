/*
 * Serves canned HTTPS answers to a client under test, one connection at a time, on a thread that
 * runs from the constructor to the destructor. For each connection that thread completes the TLS
 * handshake, reads the request header, records it and picks an answer: a matching route first,
 * then a generated body, then the fixed reply. The test's thread sets those answers and reads back
 * the requests through methods that share one mutex with the server thread. Since serving is
 * sequential, a stalled or silent answer holds up later clients until its wait ends.
 */
#pragma once

#include "validator/testservers.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <QString>

#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// An HTTPS server on 127.0.0.1 with a throwaway certificate for the name given (written to
// caFile for the client to trust). A path may have a route of its own; every other request
// gets the same reply: a whole response, a body of a given size, or silence.
class TlsReplyServer
{
public:
    static constexpr int64_t kExactLength = -1; // Content-Length is the body's size
    static constexpr int64_t kNoLength = -2;    // no Content-Length; the body ends at close

    // Left as it is, a route gives status 200 with an empty body and a Content-Length of 0.
    struct Route
    {
        int status = 200;
        std::string body;
        std::string bodyFile;                 // sent instead of body when not empty
        int64_t announcedLength = kExactLength; // or a Content-Length that differs from the body
        int64_t stallAfter = -1; // the body stops here, the connection kept open; -1 never
    };

    // The CA file is written and closed before the thread starts, so a client can load it as soon
    // as the constructor returns.
    TlsReplyServer(const std::string &certifiedName, const std::string &caFile)
    {
        m_key = EVP_EC_gen("P-256");
        m_certificate = X509_new();
        // X.509 versions count from zero, so 2 means version 3, the one that allows the extensions
        // added below.
        X509_set_version(m_certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(m_certificate), 7);
        // Valid from a minute ago, which tolerates small clock differences, until an hour from
        // now.
        X509_gmtime_adj(X509_getm_notBefore(m_certificate), -60);
        X509_gmtime_adj(X509_getm_notAfter(m_certificate), 3600);
        X509_set_pubkey(m_certificate, m_key);
        X509_NAME *name = X509_get_subject_name(m_certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char *>(certifiedName.c_str()),
                                   -1, -1, 0);
        // Issuer and subject are the same and the certificate is signed with its own key, so
        // trusting this one file is enough.
        X509_set_issuer_name(m_certificate, name);
        const std::string alternative =
            (certifiedName == "127.0.0.1" ? "IP:" : "DNS:") + certifiedName;
        addExtension(NID_subject_alt_name, alternative.c_str());
        addExtension(NID_basic_constraints, "critical,CA:TRUE");
        // Signing comes last because the signature covers the names, the dates and the extensions;
        // a change after it would invalidate the certificate.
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
    ~TlsReplyServer()
    {
        // The thread may be blocked waiting for a client, so it is woken before the join, and
        // joined before the context it uses is freed.
        m_listener.wakeAll();
        m_thread.join();
        SSL_CTX_free(m_context);
        X509_free(m_certificate);
        EVP_PKEY_free(m_key);
    }
    TlsReplyServer(const TlsReplyServer &) = delete;
    TlsReplyServer &operator=(const TlsReplyServer &) = delete;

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
        // A positive count takes precedence over the text set by reply(); zero brings that text
        // back into use.
        m_bodyBytes = bytes;
    }
    // The answer to a GET of this path (with its query, as it stands in the request line).
    void route(const std::string &path, const Route &route)
    {
        std::scoped_lock lock(m_lock);
        m_routes[path] = route;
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
            // X509_add_ext stores a copy, so the extension made here still has to be freed.
            X509_EXTENSION_free(extension);
        }
    }

    void acceptLoop()
    {
        // Writing to a connection the client has closed can raise SIGPIPE, which by default ends
        // the whole process.
        blockPipeSignalInThisThread();
        for (;;) {
            const int client = m_listener.accept();
            if (client < 0)
                return;
            SSL *ssl = SSL_new(m_context);
            SSL_set_fd(ssl, client);
            // A failed handshake, such as from a client that rejects the certificate, records no
            // request and the loop goes on to the next client.
            if (SSL_accept(ssl) == 1)
                serve(ssl, client);
            // SSL_set_fd leaves the descriptor with the caller, so freeing the SSL object does not
            // close it.
            SSL_free(ssl);
            ::close(client);
        }
    }

    static bool writeAll(SSL *ssl, const char *data, size_t size)
    {
        while (size > 0) {
            // SSL_write takes an int length, so each call is capped at 1 MiB and the loop carries
            // on from what was accepted.
            const int n = SSL_write(ssl, data, static_cast<int>(std::min<size_t>(size, 1 << 20)));
            if (n <= 0)
                return false;
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    void serveRoute(SSL *ssl, int client, const Route &route)
    {
        std::ifstream file;
        int64_t size = static_cast<int64_t>(route.body.size());
        if (!route.bodyFile.empty()) {
            // Opening at the end makes tellg() give the file's size; the seek then returns to the
            // start for sending.
            file.open(route.bodyFile, std::ios::binary | std::ios::ate);
            size = static_cast<int64_t>(file.tellg());
            file.seekg(0);
        }
        std::string head = "HTTP/1.1 " + std::to_string(route.status) +
                           (route.status < 300 ? " OK" : " Failed") +
                           "\r\nContent-Type: application/octet-stream\r\n";
        // With a 100-byte body, kExactLength announces 100, an announcedLength of 500 announces
        // 500 though 100 follow, and kNoLength leaves the header out.
        if (route.announcedLength != kNoLength)
            head += "Content-Length: " +
                    std::to_string(route.announcedLength == kExactLength ? size
                                                                         : route.announcedLength) +
                    "\r\n";
        head += "Connection: close\r\n\r\n";
        if (!writeAll(ssl, head.data(), head.size()))
            return;
        // With a body of 1000 bytes and stallAfter 300, the client is told 1000, gets 300 and then
        // waits; 0 sends the header alone.
        if (route.stallAfter >= 0) {
            if (writeAll(ssl, route.body.data(),
                         std::min<size_t>(route.body.size(), route.stallAfter)))
                (void)m_listener.waitReadable(client);
            return;
        }
        if (route.bodyFile.empty()) {
            if (!writeAll(ssl, route.body.data(), route.body.size()))
                return;
        } else {
            std::vector<char> chunk(1 << 20);
            // The last read usually falls short and ends the loop, but its bytes are still sent: a
            // 1.5 MiB file goes out as 1 MiB, then 512 KiB.
            while (file) {
                file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
                if (file.gcount() > 0 &&
                    !writeAll(ssl, chunk.data(), static_cast<size_t>(file.gcount())))
                    return;
            }
        }
        // The TLS closing alert tells the client that the data ended on purpose, which matters
        // when no length was announced.
        SSL_shutdown(ssl);
    }

    void serve(SSL *ssl, int client)
    {
        std::string request;
        char buffer[4096];
        // The header may arrive over several reads, so they are gathered until the blank line; a
        // client that closes earlier is dropped unrecorded.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const int n = SSL_read(ssl, buffer, sizeof buffer);
            if (n <= 0)
                return;
            request.append(buffer, static_cast<size_t>(n));
        }
        std::string response;
        int64_t bodyBytes = 0;
        const Route *route = nullptr;
        {
            // The settings are copied under the lock and sent after it is released, so a long or
            // stalled answer does not block the test's calls. Recording comes before answering, so
            // a client that has its answer will find its request in requests().
            std::scoped_lock lock(m_lock);
            m_requests.push_back(request);
            response = m_reply;
            bodyBytes = m_bodyBytes;
            // The path lies between the first two spaces: in "GET /a?x=1 HTTP/1.1" start is 4 and
            // the next space is at 10, giving the six characters "/a?x=1". The method is not
            // compared.
            const size_t start = request.find(' ') + 1;
            const auto found =
                m_routes.find(request.substr(start, request.find(' ', start) - start));
            if (found != m_routes.end())
                route = &found->second; // routes are only added, never removed
        }
        if (route != nullptr) {
            serveRoute(ssl, client, *route);
            return;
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
    mutable std::mutex m_lock; // guards the replies, the routes and the requests
    std::string m_reply;
    int64_t m_bodyBytes = 0;
    std::map<std::string, Route> m_routes;
    std::vector<std::string> m_requests;
};
