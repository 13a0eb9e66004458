#include "webengine/shownfileserver.h"

#include "support/tempfolder.h"

#include <QUrl>

#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// A connection to the server's port on 127.0.0.1, its reads bounded in time; -1 when none.
int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    timeval wait{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What a GET of the address's path on a new connection brings back, until the server closes it
// or the reads time out.
std::string fetch(const QUrl &address)
{
    const int fd = connectTo(static_cast<quint16>(address.port()));
    if (fd < 0)
        return std::string();
    const std::string request = "GET " + address.path(QUrl::FullyEncoded).toStdString() +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    std::string answer;
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
        static_cast<ssize_t>(request.size())) {
        char piece[4096];
        ssize_t got = 0;
        while ((got = ::recv(fd, piece, sizeof piece, 0)) > 0)
            answer.append(piece, static_cast<size_t>(got));
    }
    ::close(fd);
    return answer;
}

} // namespace

// Anyone on the machine may connect to the server. Connections that ask for nothing took every
// place it keeps, and the page's own loads were turned away until they timed out a minute later.
TEST(ShownFileServerTest, ConnectionsAskingForNothingGiveWayToAPagesLoad)
{
    TempFolder folder;
    const std::string file = folder.write("shown.png", "the picture's bytes");
    ShownFileServer server;
    const QUrl address =
        server.pass(QUrl::fromLocalFile(QString::fromStdString(file)).path(QUrl::FullyEncoded),
                    ShownKind::Shown);
    ASSERT_TRUE(address.isValid());

    std::vector<int> idle;
    for (int i = 0; i < 100; ++i)
        if (const int fd = connectTo(static_cast<quint16>(address.port())); fd >= 0)
            idle.push_back(fd);
    EXPECT_EQ(idle.size(), 100u);
    const std::string answer = fetch(address);
    for (const int fd : idle)
        ::close(fd);

    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
    EXPECT_TRUE(answer.ends_with("\r\n\r\nthe picture's bytes")) << answer;
}
