#include "results/resultsfixture.h"
#include "webengine/webenginebrowser.h"

#include "app/settings/interfaceclass.h"
#include "mainwindow/mainstatusbar.h"
#include "results/browserpanel.h"
#include "results/browserpreview.h"
#include "support/eventwait.h"
#include "webserver/testwebserver.h"

#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The Browser tab on the real engine, switched on to browse.
class BrowserTabFailure : public ResultsWindowTest
{
protected:
    static constexpr uint32_t kPanelOn = 0x100000;      // Flags40
    static constexpr uint32_t kPreviewMode = 0x40000;   // Flags2V45
    static constexpr uint32_t kAutoValidate = 0x100000; // Flags2V45

    void SetUp() override
    {
        ResultsWindowTest::SetUp();
        setBrowserEngineFactory([](QWidget *parent, QString &) -> std::unique_ptr<BrowserEngine> {
            return std::make_unique<WebEngineBrowser>(parent, QString());
        });
        preview = &results->browserPreview();
        form->resize(900, 700);
        form->show();
        interfaceclass &words = *prg->interfaceSettings;
        words.Flags2V45 &= ~(kPreviewMode | kAutoValidate);
        words.Flags40 &= ~kPanelOn;
        preview->ToggleWebBrowserPanel(3);
        ASSERT_NE(preview->engine(), nullptr);
    }
    void TearDown() override
    {
        ResultsWindowTest::TearDown();
        setBrowserEngineFactory(nullptr);
    }
    QString statusText() const { return form->statusBarItems().StatusTextStatusBarLabel->text(); }
    // The user types the address into the tab's address box and clicks Go; the status bar's
    // line once the load has failed.
    QString failureOf(const QString &address)
    {
        preview->panel()->setAddress(address);
        preview->WBGoButtonClick();
        const QString failed = QStringLiteral("Could not load ") + address + QStringLiteral(": ");
        if (!runEventsUntil([this, &failed] { return statusText().startsWith(failed); }))
            return QStringLiteral("(still: %1)").arg(statusText());
        return statusText();
    }

    BrowserPreview *preview = nullptr;
};

// A port on 127.0.0.1 nothing listens on: one just given up by a server of the test's own.
int closedPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return 0;
    return server.serverPort();
}

// A server on 127.0.0.1 that sends each connection the bytes given, whatever it asks, and
// closes it: no web server's answer, or not the secure one asked for.
class RawServer
{
public:
    explicit RawServer(QByteArray bytes)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this, bytes] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                // Once the request is read: a connection closed with bytes unread is reset.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, bytes] {
                    socket->readAll();
                    socket->write(bytes);
                    socket->disconnectFromHost();
                });
            }
        });
        (void)m_server.listen(QHostAddress::LocalHost);
    }
    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
};

} // namespace

// A refused port and an unknown host said "net::ERR_UNSAFE_PORT" and "net::ERR_NAME_NOT_RESOLVED"
// in the status bar, the engine's names for its errors. Each failure says why in plain words.
TEST_F(BrowserTabFailure, AnAddressThatCannotBeLoadedSaysWhyInPlainWords)
{
    TestWebServer server;
    server.route("/loop", [](const TestWebServer::Request &) {
        return TestWebServer::redirect(302, "/loop");
    });
    const int nothingThere = closedPort();
    ASSERT_NE(nothingThere, 0);
    const QString refused = QStringLiteral("127.0.0.1:%1").arg(nothingThere);
    const RawServer silent{QByteArray()};
    const RawServer plain{"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nplain"};
    struct Case
    {
        QString address;
        std::vector<QString> words;
    };
    const Case cases[] = {
        // Browsers keep off ports of other services (6000 is the X server's).
        {QStringLiteral("http://127.0.0.1:6000/"), {QStringLiteral("port 6000")}},
        // A name under .invalid never resolves.
        {QStringLiteral("http://nowhere.invalid/page.html"),
         {QStringLiteral("no server named nowhere.invalid")}},
        {QStringLiteral("http://%1/").arg(refused), {refused, QStringLiteral("refused")}},
        {QStringLiteral("http://%1/").arg(silent.server()),
         {silent.server(), QStringLiteral("without sending anything")}},
        {QStringLiteral("https://%1/").arg(plain.server()),
         {plain.server(), QStringLiteral("secure connection")}},
        {server.url(QStringLiteral("/loop")), {QStringLiteral("too many times")}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.address.toStdString());
        const QString said = failureOf(each.address);
        EXPECT_TRUE(said.startsWith(QStringLiteral("Could not load ") + each.address + ": "))
            << said.toStdString();
        for (const QString &word : each.words)
            EXPECT_TRUE(said.contains(word)) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("ERR_")) ||
                     said.contains(QStringLiteral("net::")))
            << said.toStdString();
    }
}
