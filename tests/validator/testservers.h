#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A server thread writing to a client that has gone gets EPIPE, not a signal that ends the
// test program: OpenSSL writes with write(), which has no MSG_NOSIGNAL.
inline void blockPipeSignalInThisThread()
{
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

// A listening socket on 127.0.0.1 with a port of its own, and a pipe that wakes its threads.
class TestListener
{
public:
    TestListener()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_socket, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            ::listen(m_socket, 64) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length) != 0 ||
            ::pipe(m_wake) != 0)
            throw std::runtime_error("test server: no socket");
        m_port = ntohs(address.sin_port);
    }
    ~TestListener()
    {
        ::close(m_socket);
        ::close(m_wake[0]);
        ::close(m_wake[1]);
    }
    TestListener(const TestListener &) = delete;
    TestListener &operator=(const TestListener &) = delete;

    int port() const { return m_port; }
    void wakeAll() { (void)!::write(m_wake[1], "x", 1); }
    // The next connection, or -1 once woken.
    int accept() const
    {
        pollfd fds[2] = {{m_socket, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) <= 0 || (fds[1].revents & POLLIN))
            return -1;
        return ::accept(m_socket, nullptr, nullptr);
    }
    // Waits until the socket is readable; false once woken.
    bool waitReadable(int socket) const
    {
        pollfd fds[2] = {{socket, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        return ::poll(fds, 2, -1) > 0 && !(fds[1].revents & POLLIN);
    }

private:
    int m_socket = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
};

// An HTTP/1.1 server for link-check tests: answers each request from a handler, one
// connection per request, and counts requests by method and path. A hanging answer keeps
// its connection open, unanswered, until the server ends.
class TestHttpServer
{
public:
    struct Response
    {
        int status = 200;
        std::string headers; // extra header lines, each ending in "\r\n"
        std::string body;
        bool hang = false;
    };
    using Handler = std::function<Response(const std::string &method, const std::string &path)>;

    explicit TestHttpServer(Handler handler) : m_handler(std::move(handler))
    {
        m_acceptor = std::thread([this] { acceptLoop(); });
    }
    ~TestHttpServer()
    {
        m_listener.wakeAll();
        m_acceptor.join();
        for (std::thread &connection : m_connections)
            connection.join();
    }
    TestHttpServer(const TestHttpServer &) = delete;
    TestHttpServer &operator=(const TestHttpServer &) = delete;

    std::string url(const std::string &path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_listener.port()) + path;
    }
    int requests(const std::string &method, const std::string &path) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_counts.find(method + " " + path);
        return found == m_counts.end() ? 0 : found->second;
    }
    // Waits (at most a minute, so a broken test ends) until `count` requests hang.
    bool waitForHanging(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::minutes(1),
                                  [&] { return m_hanging >= count; });
    }
    // Waits until every hanging connection was closed by the client.
    bool waitForHangsClosed()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::minutes(1), [&] { return m_hanging == 0; });
    }

private:
    void acceptLoop()
    {
        blockPipeSignalInThisThread();
        for (;;) {
            int client = m_listener.accept();
            if (client < 0)
                return;
            m_connections.emplace_back([this, client] {
                serve(client);
                ::close(client);
            });
        }
    }

    void serve(int client)
    {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            if (!m_listener.waitReadable(client))
                return;
            ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            request.append(buffer, static_cast<size_t>(got));
        }
        std::string method = request.substr(0, request.find(' '));
        size_t pathStart = method.size() + 1;
        std::string path = request.substr(pathStart, request.find(' ', pathStart) - pathStart);
        Response response = m_handler(method, path);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_counts[method + " " + path];
        }
        if (response.hang) {
            hangUntilClosed(client);
            return;
        }
        std::string reply = "HTTP/1.1 " + std::to_string(response.status) + " Test\r\n" +
                            "Content-Length: " + std::to_string(response.body.size()) + "\r\n" +
                            "Connection: close\r\n" + response.headers + "\r\n";
        if (method != "HEAD")
            reply += response.body;
        (void)!::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
    }

    void hangUntilClosed(int client)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_hanging;
        }
        m_changed.notify_all();
        char buffer[256];
        while (m_listener.waitReadable(client) && ::recv(client, buffer, sizeof buffer, 0) > 0) {
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_hanging;
        }
        m_changed.notify_all();
    }

    Handler m_handler;
    TestListener m_listener;
    std::thread m_acceptor;
    std::vector<std::thread> m_connections; // only the acceptor thread adds
    mutable std::mutex m_mutex;             // guards the counts and the hanging number
    std::condition_variable m_changed;
    std::map<std::string, int> m_counts;
    int m_hanging = 0;
};

// A TLS server whose certificate, made for the test, no client trusts: every handshake fails
// on the client's side.
class TestTlsServer
{
public:
    TestTlsServer()
    {
        m_key = EVP_EC_gen("P-256");
        m_certificate = X509_new();
        X509_set_version(m_certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(m_certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(m_certificate), 0);
        X509_gmtime_adj(X509_getm_notAfter(m_certificate), 3600);
        X509_set_pubkey(m_certificate, m_key);
        X509_NAME *name = X509_get_subject_name(m_certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(m_certificate, name);
        X509_sign(m_certificate, m_key, EVP_sha256());
        m_context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(m_context, m_certificate);
        SSL_CTX_use_PrivateKey(m_context, m_key);
        m_thread = std::thread([this] { acceptLoop(); });
    }
    ~TestTlsServer()
    {
        m_listener.wakeAll();
        m_thread.join();
        SSL_CTX_free(m_context);
        X509_free(m_certificate);
        EVP_PKEY_free(m_key);
    }
    TestTlsServer(const TestTlsServer &) = delete;
    TestTlsServer &operator=(const TestTlsServer &) = delete;

    std::string url() const
    {
        return "https://127.0.0.1:" + std::to_string(m_listener.port()) + "/";
    }

private:
    void acceptLoop()
    {
        blockPipeSignalInThisThread();
        for (;;) {
            int client = m_listener.accept();
            if (client < 0)
                return;
            SSL *ssl = SSL_new(m_context);
            SSL_set_fd(ssl, client);
            SSL_accept(ssl); // the client gives up on the certificate
            SSL_free(ssl);
            ::close(client);
        }
    }

    TestListener m_listener;
    EVP_PKEY *m_key = nullptr;
    X509 *m_certificate = nullptr;
    SSL_CTX *m_context = nullptr;
    std::thread m_thread;
};

// A port on 127.0.0.1 that nothing listens on.
inline int closedPort()
{
    TestListener listener;
    return listener.port(); // closed again when the listener goes
}
