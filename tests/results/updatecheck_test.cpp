/*
 * Runs the window's update checks against a local TLS server and compares the requests that reach
 * it and the boxes the presenter records with what is expected. A test sets the server's reply,
 * points the interface settings at its address and CA file, starts a check and lets events run
 * until it has ended. Requests and boxes build up within a test, so the counts asserted depend on
 * what ran before.
 */
#include "resultsfixture.h"

#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "mainwindow/actionid.h"
#include "mainwindow/commandrouter.h"
#include "platform/utf.h"
#include "results/updatecheck.h"
#include "support/eventwait.h"
#include "support/tempfolder.h"
#include "webserver/tlsreplyserver.h"
#include "webserver/testwebserver.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The length is counted in bytes from the body: for DISPLAYINFOMESSAGE=x it is 20.
std::string okReply(const std::string &body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

class UpdateCheckRun : public ResultsWindowTest
{
protected:
    UpdateCheck &check() { return results->updateCheck(); }
    // Has to run again for each new server. The tests give the same caFile to the server's
    // constructor, so both sides name one file.
    void useServer(const TlsReplyServer &server)
    {
        assignQString(prg->interfaceSettings->UpdateServer, server.url());
        prg->interfaceSettings->UpdateServerCAFile = StrStoreW(utf8ToUtf16(caFile));
    }
    // Starts a check from the Help menu and waits until it is over and its boxes shown.
    void runCheck(size_t boxes)
    {
        // A failed ASSERT leaves only this helper, not the test that called it. The wait also
        // accepts more boxes than asked for, so callers check the exact number themselves.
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

    // Must stay declared before caFile, whose initializer calls folder.file().
    TempFolder folder;
    std::string caFile = folder.file("ca.pem");
};

const QString kFailed = QStringLiteral("Tessaline: Update Check Failed");

} // namespace

TEST_F(UpdateCheckRun, ReplyTalksThroughBoxes)
{
    TlsReplyServer server("127.0.0.1", caFile);
    // Four lines give two boxes: the footer from the second line is seen on the third line's box,
    // its backslash and n turned into a line break, and GOTOURL adds no box.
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
    // No events are run between the two calls, so the first check is still under way at the
    // second. The server then holds two requests: the one from runCheck and one from this pair.
    check().CheckForUpdates(UpdateCheckSender::HelpMenu, 0);
    check().CheckForUpdates(UpdateCheckSender::HelpMenu, 0);
    ASSERT_TRUE(runEventsUntil([&] { return !check().state().running; }));
    EXPECT_EQ(server.requests().size(), 2u);
}

// A reply outside 2xx, silence, a certificate for another name, a redirect to plain http and
// an oversized reply all end in the one time-out box.
TEST_F(UpdateCheckRun, FailuresEndInTheTimeoutBox)
{
    // The redirect's target. It would answer if asked, so its empty request list at the end shows
    // that the redirect was not followed.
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
    // Set once for all cases, as check() refers to the same object each time; it keeps the case of
    // the silent server short.
    check().setTimeoutMilliseconds(400);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a box left from the case before would already meet runCheck's count, and
        // titles() would list both.
        presenter.dialogs.clear();
        TlsReplyServer server(c.certifiedName, caFile);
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
    TlsReplyServer server("127.0.0.1", caFile);
    // Set once, this reply serves both the quick and the full request. The spaces put the last key
    // more than 4000 characters in, and no box may come of it.
    server.reply(okReply(":BEEP: :FREEUPDATEAVAIL: ::Version 15.05 is out" +
                         std::string(4000, ' ') + "DISPLAYINFOMESSAGE=beyond the limit"));
    useServer(server);
    interfaceclass &settings = *prg->interfaceSettings;
    settings.Flags5 &= ~0x2u;
    settings.QuickUpdateCheckLastDate_proV150 = 0;
    results->startQuickUpdateCheck();
    // Not running could also mean that the full check has not begun, so the second request is
    // waited for as well.
    ASSERT_TRUE(
        runEventsUntil([&] { return server.requests().size() >= 2 && !check().state().running; }));
    const std::vector<std::string> seen = server.requests();
    EXPECT_EQ(seen[0].rfind("GET /php/quickupdatecheck.php?majorv=V150&minorv=&r=0 ", 0), 0u);
    // Quiet (0x8000), the bits always sent, automatic updates allowed.
    EXPECT_EQ(seen[1].rfind("GET /php/updatecheck.php3?", 0), 0u);
    // 100992 is 0x18A80, that is 0x8000 plus 0x10A80. The Help menu's 68228 is 0x10A84, the same
    // 0x10A80 plus 0x4.
    EXPECT_NE(seen[1].find("&flags=100992&force=0 "), std::string::npos);
    // The full check announced no update: the free-update bit the quick reply set goes again.
    EXPECT_EQ(settings.Flags5 & 0x2u, 0u);
    // The date was set to 0 above, so a value this high was stored during the check.
    EXPECT_GT(settings.QuickUpdateCheckLastDate_proV150, 700000);
    EXPECT_TRUE(presenter.dialogs.empty()) << "the full reply held no keys";

    // Without the marker the free-update bit goes and no full check follows.
    check().ProcessQuickUpdateReply(StrStoreW(u"::Nothing new"));
    EXPECT_EQ(settings.Flags5 & 0x2u, 0u);
    EXPECT_FALSE(check().state().running);
}
