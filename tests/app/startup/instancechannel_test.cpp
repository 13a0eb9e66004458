#include "app/startup/instancechannel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Each test gets its own runtime folder, so no real editor of the user is found.
class InstanceChannelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid());
        m_previous = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", m_previous); }

    // Runs `send` on another thread while this thread serves the event loop.
    bool sendFromAnotherThread(const QString &caption, bool captionGiven, const QString &command)
    {
        std::atomic<bool> done = false;
        bool sent = false;
        std::thread sender([&] {
            QString path;
            if (InstanceChannel::findInstance(caption, captionGiven, path) ==
                InstanceChannel::FindResult::Found)
                sent = InstanceChannel::sendCommand(path, command);
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        sender.join();
        QCoreApplication::processEvents();
        return sent;
    }

    QTemporaryDir m_runtime;
    QByteArray m_previous;
};

} // namespace

TEST_F(InstanceChannelTest, HandsOverCommandsInOrder)
{
    TVYXEditorMessageWindow window(QStringLiteral("Test Window"));
    ASSERT_TRUE(window.listen()) << window.errorString().toStdString();
    QStringList received;
    window.setDelivery([&](const QString &command) { received.append(command); });

    EXPECT_TRUE(sendFromAnotherThread(QStringLiteral("Test Window"), true,
                                      QStringLiteral("\"/tmp/a b.html\" /tmp/c.html")));
    EXPECT_TRUE(sendFromAnotherThread(QStringLiteral("Test Window"), true, QString()));
    EXPECT_EQ(received, (QStringList{QStringLiteral("\"/tmp/a b.html\" /tmp/c.html"),
                                     QStringLiteral("-BringToFront")}));
}

TEST_F(InstanceChannelTest, CaptionsSelectTheInstance)
{
    TVYXEditorMessageWindow window(QStringLiteral("Editor A"));
    ASSERT_TRUE(window.listen());
    QString path;
    EXPECT_EQ(InstanceChannel::findInstance(QStringLiteral("Editor B"), true, path),
              InstanceChannel::FindResult::NoInstance);
    // Without a caption any editor of this user is found.
    EXPECT_EQ(InstanceChannel::findInstance(QString(), false, path),
              InstanceChannel::FindResult::Found);
    EXPECT_EQ(path, window.socketPath());
}

TEST_F(InstanceChannelTest, SecondListenerOnTheSameCaptionFails)
{
    TVYXEditorMessageWindow first(QString{});
    ASSERT_TRUE(first.listen());
    EXPECT_EQ(first.caption(), QStringLiteral("Vyx Editor Message Window"));
    TVYXEditorMessageWindow second(QString{});
    EXPECT_FALSE(second.listen());
}

// A crashed editor leaves its socket file behind; it must not block the next start.
TEST_F(InstanceChannelTest, LeftOverSocketIsRemoved)
{
    const QString path = InstanceChannel::socketPathFor(QStringLiteral("Crashed"));
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    std::memcpy(address.sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    close(fd);
    ASSERT_TRUE(QFile::exists(path));

    QString found;
    EXPECT_EQ(InstanceChannel::findInstance(QStringLiteral("Crashed"), true, found),
              InstanceChannel::FindResult::NoInstance);
    EXPECT_FALSE(QFile::exists(path));
    TVYXEditorMessageWindow window(QStringLiteral("Crashed"));
    EXPECT_TRUE(window.listen());
}

// The socket gets its path only once it listens, under a name of the process's own until
// then: a crash there, or a crashed editor's socket at the path, must not block the next start,
// and nothing but the socket is left in the folder while it runs, nothing once it closes.
TEST_F(InstanceChannelTest, ListeningLeavesOnlyItsSocketInTheFolder)
{
    const auto leaveSocket = [](const QString &path) {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray encoded = QFile::encodeName(path);
        std::memcpy(address.sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
        const bool bound = bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        close(fd);
        return bound;
    };
    const QString path = InstanceChannel::socketPathFor(QStringLiteral("Crashed"));
    ASSERT_TRUE(leaveSocket(path));
    ASSERT_TRUE(leaveSocket(m_runtime.filePath(QStringLiteral(".listening-%1").arg(getpid()))));
    const QDir folder(m_runtime.path());
    const auto entries = [&] {
        return folder.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    {
        TVYXEditorMessageWindow window(QStringLiteral("Crashed"));
        ASSERT_TRUE(window.listen()) << window.errorString().toStdString();
        EXPECT_EQ(window.socketPath(), path);
        EXPECT_EQ(entries(), QStringList{QFileInfo(path).fileName()});
        TVYXEditorMessageWindow second(QStringLiteral("Crashed"));
        EXPECT_FALSE(second.listen()) << "a listening editor keeps its path";
        EXPECT_EQ(entries(), QStringList{QFileInfo(path).fileName()});
        QString found;
        EXPECT_EQ(InstanceChannel::findInstance(QStringLiteral("Crashed"), true, found),
                  InstanceChannel::FindResult::Found);
    }
    EXPECT_EQ(entries(), QStringList());
}

// A program that ends without its teardown (std::quick_exit) still gives its path up.
TEST_F(InstanceChannelTest, AChannelListeningWhenTheProcessEndsQuicklyLeavesNoSocket)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto *window = new TVYXEditorMessageWindow(QStringLiteral("Quick")); // never destroyed
        const bool ok = window->listen() && QFileInfo::exists(window->socketPath());
        std::quick_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(QDir(m_runtime.path())
                  .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

TEST_F(InstanceChannelTest, FailedHandOverIsReported)
{
    EXPECT_FALSE(InstanceChannel::sendCommand(
        InstanceChannel::socketPathFor(QStringLiteral("Nobody")), QStringLiteral("-x")));
    TVYXEditorMessageWindow window(QStringLiteral("Big"));
    ASSERT_TRUE(window.listen());
    const QString tooLong(static_cast<int>(InstanceChannel::kMaxFrameBytes) + 1, u'a');
    EXPECT_FALSE(InstanceChannel::sendCommand(window.socketPath(), tooLong));
}

// A client that stays connected must not trip the editor's exit.
TEST_F(InstanceChannelTest, ClosesWithAnIdleClientStillConnected)
{
    auto window = std::make_unique<TVYXEditorMessageWindow>(QStringLiteral("Idle Client"));
    ASSERT_TRUE(window->listen());
    QStringList received;
    window->setDelivery([&](const QString &command) { received.append(command); });

    // One command, acknowledged, then the connection is kept open and idle.
    QLocalSocket client;
    client.connectToServer(window->socketPath());
    ASSERT_TRUE(client.waitForConnected());
    const QByteArray frame = QByteArray("\0\0\0\x05", 4) + "-Quit";
    client.write(frame);
    client.flush();
    while (client.bytesAvailable() < 1 && client.state() == QLocalSocket::ConnectedState)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(received, QStringList{QStringLiteral("-Quit")});

    window.reset();
    client.waitForDisconnected();
    EXPECT_EQ(client.state(), QLocalSocket::UnconnectedState);
}

// The editor reads whatever the socket holds: a frame may come in pieces, several may come
// on one connection, and a sender that leaves halfway delivers nothing.
TEST_F(InstanceChannelTest, FramesArriveInPiecesAndTogether)
{
    TVYXEditorMessageWindow window(QStringLiteral("Pieces"));
    ASSERT_TRUE(window.listen());
    QStringList received;
    window.setDelivery([&](const QString &command) { received.append(command); });
    const auto frame = [](const QByteArray &text) {
        QByteArray bytes(4, '\0');
        bytes[3] = static_cast<char>(text.size());
        return bytes + text;
    };
    // Serves the editor's loop until the client holds `count` acknowledgements or is cut off.
    const auto awaitAcks = [](QLocalSocket &client, int count) {
        while (client.bytesAvailable() < count && client.state() == QLocalSocket::ConnectedState)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return client.readAll();
    };

    QLocalSocket client;
    client.connectToServer(window.socketPath());
    ASSERT_TRUE(client.waitForConnected());
    const QByteArray first = frame("-Quit \"/tmp/\xc3\xa4.html\"");
    client.write(first.left(2));
    client.flush();
    for (int pass = 0; pass < 5; ++pass)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(received.isEmpty());
    client.write(first.mid(2) + frame("-a") + frame("-b"));
    client.flush();
    EXPECT_EQ(awaitAcks(client, 3), QByteArray(3, InstanceChannel::kAck));
    EXPECT_EQ(received, (QStringList{QString::fromUtf8("-Quit \"/tmp/\xc3\xa4.html\""),
                                     QStringLiteral("-a"), QStringLiteral("-b")}));

    QLocalSocket leaving;
    leaving.connectToServer(window.socketPath());
    ASSERT_TRUE(leaving.waitForConnected());
    leaving.write(frame("-never").left(6));
    leaving.flush();
    leaving.disconnectFromServer();
    for (int pass = 0; pass < 5; ++pass)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(received.size(), 3);
    // The channel still serves the next sender.
    EXPECT_TRUE(sendFromAnotherThread(QStringLiteral("Pieces"), true, QStringLiteral("-c")));
    EXPECT_EQ(received.last(), QStringLiteral("-c"));
}
