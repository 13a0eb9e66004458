#include "webengine/webenginebrowser.h"

#include "app/services/desktoplauncher.h"
#include "app/services/desktopschemes.h"
#include "appfakes/scripteddialogs.h"
#include "platform/processlauncher.h"
#include "probepage.h"
#include "support/changedfilelimit.h"
#include "support/eventwait.h"
#include "support/tempfolder.h"
#include "testpaths.h"

#include <QApplication>
#include <QFile>
#include <QPrintDialog>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <sys/resource.h>

namespace {

rlim_t startingSoftLimit()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    return limit.rlim_cur;
}

// Read as the test program loads, before any engine runs.
const rlim_t kStartingSoftLimit = startingSoftLimit();

std::string readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// One engine over a profile in memory, in a window of its own.
class WebEngineBrowserTest : public testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(400, 300);
        browser = std::make_unique<WebEngineBrowser>(&window, QString());
        browser->view()->resize(400, 300);
        window.show();
        QObject::connect(browser.get(), &BrowserEngine::titleChanged, [this](const QString &title) {
            if (const QUrlQuery fields = ProbePage::reportOfTitle(title); !fields.isEmpty())
                report = fields;
        });
    }
    void TearDown() override { browser.reset(); }
    // Loads the address and waits for the end of the load: whether it ended well; none when it
    // did not end.
    std::optional<bool> loadAddress(const QUrl &address)
    {
        bool finished = false;
        bool ok = false;
        // The connection ends with this call: a later load must not write to its locals.
        QObject context;
        QObject::connect(browser.get(), &BrowserEngine::loadFinished, &context,
                         [&finished, &ok](bool success) {
                             finished = true;
                             ok = success;
                         });
        browser->load(address);
        if (!runEventsUntil([&finished] { return finished; }))
            return std::nullopt;
        return ok;
    }
    // Loads the file and waits for the end of the load; false when it did not end well.
    bool loadFile(const std::string &path)
    {
        return loadAddress(QUrl::fromLocalFile(QString::fromStdString(path))).value_or(false);
    }

    TempFolder folder;
    QWidget window;
    std::unique_ptr<WebEngineBrowser> browser;
    QUrlQuery report; // of the last title "report?<fields>" a page gave
};

} // namespace

TEST_F(WebEngineBrowserTest, SavesThePagesBytesAsTheyCameNotAsScriptsChangedThem)
{
    const std::string bytes = "<html><body>  <p>caf\xc3\xa9 &amp; bytes</p>\n"
                              "<script>document.body.appendChild(document.createElement('hr'))"
                              "</script></body></html>\n";
    ASSERT_TRUE(loadFile(folder.write("page.html", bytes)));
    EXPECT_FALSE(browser->isBusy());
    EXPECT_EQ(browser->readyState(), BrowserState::kReadyComplete);

    const QString target = QString::fromStdString(folder.file("source.html"));
    bool finished = false;
    bool saved = false;
    ASSERT_EQ(browser->saveSource(target,
                                  [&finished, &saved](bool ok) {
                                      finished = true;
                                      saved = ok;
                                  }),
              BrowserEngine::SaveStart::Started);
    ASSERT_TRUE(runEventsUntil([&finished] { return finished; }));
    EXPECT_TRUE(saved);
    EXPECT_EQ(readAll(target), bytes);
}

// The print dialog is one of the program's own: keys typed while it comes up reach it, and the
// user (here a script) answers it, not a loop of its own.
TEST_F(WebEngineBrowserTest, ThePrintDialogIsAnsweredAsTheProgramsOtherDialogsAre)
{
    ASSERT_TRUE(loadFile(folder.write("print.html", "<p>x</p>\n")));
    ScriptedDialogs dialogs;
    bool asked = false;
    dialogs.then([&asked](QDialog &dialog) {
        asked = qobject_cast<QPrintDialog *>(&dialog) != nullptr;
        dialog.reject();
    });
    // A dialog run by a loop of its own would wait for a user: it is turned away instead.
    QTimer refuse;
    QObject::connect(&refuse, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    refuse.start(1000);
    EXPECT_TRUE(browser->print());
    EXPECT_TRUE(asked);
}

TEST_F(WebEngineBrowserTest, APagesCloseRequestIsReportedAndSilentModeKeepsAlertsAway)
{
    QSignalSpy closing(browser.get(), &BrowserEngine::closeRequested);
    browser->setSilent(true);
    // An alert in silent mode returns at once, so the close request after it comes.
    browser->load(QUrl::fromLocalFile(QString::fromStdString(folder.write(
        "close.html", "<html><body><p>x</p><script>alert('hello'); window.close();</script>"
                      "</body></html>\n"))));
    EXPECT_TRUE(runEventsUntil([&closing] { return !closing.isEmpty(); }));
    EXPECT_TRUE(browser->isSilent());
}

// A refresh followed by a save of the page, as the preview does after the document was saved:
// the engine is busy from the refresh on, so the save waits for the new page instead of
// cancelling its load.
TEST_F(WebEngineBrowserTest, ARefreshIsBusyUntilItsPageLoadedAndTheSaveThenHoldsTheNewBytes)
{
    const std::string path = folder.write("page.html", "<p>old</p>\n");
    ASSERT_TRUE(loadFile(path));
    ASSERT_TRUE(QFile::remove(QString::fromStdString(path)));
    folder.write("page.html", "<p>new</p>\n");
    QSignalSpy finished(browser.get(), &BrowserEngine::loadFinished);
    browser->reload();
    EXPECT_TRUE(browser->isBusy());
    EXPECT_NE(browser->readyState(), BrowserState::kReadyComplete);
    ASSERT_TRUE(runEventsUntil([this] { return !browser->isBusy(); }));
    ASSERT_EQ(finished.size(), 1);

    // A name without an extension is kept as it is (the engine would add ".html").
    const QString target = QString::fromStdString(folder.file("~source"));
    bool saved = false;
    ASSERT_EQ(browser->saveSource(target, [&saved](bool ok) { saved = ok; }),
              BrowserEngine::SaveStart::Started);
    ASSERT_TRUE(runEventsUntil([&saved] { return saved; }));
    EXPECT_EQ(readAll(target), "<p>new</p>\n");
    EXPECT_FALSE(QFile::exists(target + QStringLiteral(".html")));

    // Stopped before it began, a refresh leaves the engine idle, not busy for ever.
    browser->reload();
    browser->stop();
    EXPECT_FALSE(browser->isBusy());
    EXPECT_EQ(browser->readyState(), BrowserState::kReadyComplete);
}

// A local page read the user's files: the engine let a page of a file: address read any other
// file: address.
TEST_F(WebEngineBrowserTest, ALocalPageShowsWhatItNamesButReadsNoOtherFile)
{
    TestWebServer server;
    ProbePage::write(folder, server);
    browser->load(QUrl::fromLocalFile(QString::fromStdString(folder.file("page.html"))));
    ASSERT_TRUE(runEventsUntil([this] { return !report.isEmpty(); }));
    EXPECT_EQ(report.queryItemValue(QStringLiteral("img")), QStringLiteral("1"));
    EXPECT_EQ(report.queryItemValue(QStringLiteral("css"), QUrl::FullyDecoded),
              QStringLiteral("rgb(1, 2, 3)"));
    EXPECT_EQ(report.queryItemValue(QStringLiteral("js")), QStringLiteral("ran"));
    EXPECT_EQ(report.queryItemValue(QStringLiteral("read"), QUrl::FullyDecoded).toStdString(), "");
    EXPECT_EQ(report.queryItemValue(QStringLiteral("pixels"), QUrl::FullyDecoded).toStdString(),
              "refused");
    EXPECT_EQ(report.queryItemValue(QStringLiteral("rules"), QUrl::FullyDecoded).toStdString(),
              "refused");
}

// Web pages reach no local file through the scheme local pages are shown under, as they reach
// none through file: addresses.
TEST_F(WebEngineBrowserTest, AWebPageReachesNoLocalFile)
{
    folder.write("secret.txt", ProbePage::kSecret);
    folder.write("pic.png", ProbePage::picture().toStdString());
    const std::string local = "tessaline-local://local" + folder.path();
    TestWebServer server;
    server.route("/page.html", [&local](const TestWebServer::Request &) {
        return TestWebServer::text(QByteArray::fromStdString(
            "<!DOCTYPE html><title>web</title><img id=\"i\" src=\"" + local +
            "/pic.png\">"
            "<script>window.onload = function () {\n"
            "  document.title = 'report?img=' + document.getElementById('i').naturalWidth;\n"
            "  location.href = '" +
            local +
            "/secret.txt';\n"
            "};</script>"));
    });
    QList<bool> loads;
    QObject::connect(browser.get(), &BrowserEngine::loadFinished,
                     [&loads](bool ok) { loads << ok; });
    browser->load(QUrl(server.url(QStringLiteral("/page.html"))));
    // The way to the file ends the page's load, which the engine then reports as failed.
    ASSERT_TRUE(runEventsUntil([&] { return !report.isEmpty() && loads.contains(false); }));
    EXPECT_EQ(report.queryItemValue(QStringLiteral("img")), QStringLiteral("0"));
    // Nor does the page shown in its place give the file to the page's source.
    const QString target = QString::fromStdString(folder.file("source.html"));
    bool saved = false;
    if (browser->saveSource(target, [&saved](bool ok) { saved = ok; }) ==
        BrowserEngine::SaveStart::Started)
        runEventsUntil([&saved] { return saved; });
    EXPECT_EQ(readAll(target).find(ProbePage::kSecret), std::string::npos);
}

// A document opened from the web shows at its web address: that is its origin, and its
// relative images come from there. A text longer than the engine takes in one piece (2 MB as
// a percent-encoded data: address) showed as a local page instead, its scripts with a local
// page's rights.
TEST_F(WebEngineBrowserTest, ATextShowsAtAWebAddressWhichIsItsOriginWhateverItsSize)
{
    TestWebServer server;
    server.route("/site/pic.png", [](const TestWebServer::Request &) {
        return TestWebServer::text(ProbePage::picture(), "image/png");
    });
    // The page says what it is and where, and its one word with a letter of its encoding.
    auto page = [](const QByteArray &head, qsizetype fill) {
        return "<!DOCTYPE html><html><head>" + head + "<title>t</title></head><body><!-- " +
               QByteArray(fill, '<') +
               " --><p id=\"w\">caf\xE9</p><img id=\"i\" src=\"pic.png\"><script>\n"
               "window.onload = function () { document.title = 'report?origin=' +\n"
               "  encodeURIComponent(location.origin) +\n"
               "  '&url=' + encodeURIComponent(document.URL) +\n"
               "  '&word=' + encodeURIComponent(document.getElementById('w').textContent) +\n"
               "  '&img=' + document.getElementById('i').naturalWidth; };</script></body></html>\n";
    };
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    const QByteArray latin1 = "<meta charset=\"windows-1252\">";
    const Case cases[] = {
        {"short", page(latin1, 10)},
        {"over 2 MB percent-encoded", page(latin1, 800 * 1024)},
        {"over 2 MB without a declared encoding", page(QByteArray(), 800 * 1024)},
        {"over 2 MB in UTF-8",
         "\xEF\xBB\xBF" + page(QByteArray(), 800 * 1024).replace("caf\xE9", "caf\xC3\xA9")},
    };
    const QUrl address(server.url(QStringLiteral("/site/page.html")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool reloaded : {false, true}) {
            report.clear();
            if (reloaded)
                browser->reload();
            else
                browser->loadWebPage(address, c.bytes, "text/html");
            ASSERT_TRUE(runEventsUntil([&] { return !report.isEmpty() && !browser->isBusy(); }));
            EXPECT_EQ(report.queryItemValue(QStringLiteral("origin"), QUrl::FullyDecoded),
                      server.url(QString()));
            EXPECT_EQ(report.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded),
                      address.toString());
            EXPECT_EQ(report.queryItemValue(QStringLiteral("word"), QUrl::FullyDecoded),
                      QStringLiteral("caf\u00e9"));
            EXPECT_EQ(report.queryItemValue(QStringLiteral("img")), QStringLiteral("1"));
            EXPECT_EQ(browser->url(), address);
        }
        // Its source is the text given; the server is never asked for the page.
        const QString target = QString::fromStdString(folder.file("source.html"));
        bool saved = false;
        ASSERT_EQ(browser->saveSource(target, [&saved](bool ok) { saved = ok; }),
                  BrowserEngine::SaveStart::Started);
        ASSERT_TRUE(runEventsUntil([&saved] { return saved; }));
        EXPECT_TRUE(readAll(target) == c.bytes.toStdString());
    }
    for (const TestWebServer::Request &request : server.requests())
        EXPECT_NE(request.path, "/site/page.html");
}

// The program ended with SIGSEGV when a quit took the engine away inside the page's own
// signals, which the page went on emitting after the slot.
TEST_F(WebEngineBrowserTest, ASlotOfAnyOfItsSignalsMayDeleteTheEngine)
{
    using Connect = std::function<void(BrowserEngine *, std::function<void()>)>;
    const std::pair<const char *, Connect> signalsOfALoad[] = {
        {"loadStarted",
         [](BrowserEngine *engine, std::function<void()> slot) {
             QObject::connect(engine, &BrowserEngine::loadStarted, slot);
         }},
        {"titleChanged",
         [](BrowserEngine *engine, std::function<void()> slot) {
             QObject::connect(engine, &BrowserEngine::titleChanged, slot);
         }},
        {"loadFinished",
         [](BrowserEngine *engine, std::function<void()> slot) {
             QObject::connect(engine, &BrowserEngine::loadFinished, slot);
         }},
    };
    const QUrl page = QUrl::fromLocalFile(QString::fromStdString(
        folder.write("page.html", "<!DOCTYPE html><title>a title</title><p>page</p>\n")));
    for (const auto &[name, connectTo] : signalsOfALoad) {
        SCOPED_TRACE(name);
        if (browser == nullptr)
            browser = std::make_unique<WebEngineBrowser>(&window, QString());
        connectTo(browser.get(), [this] { browser.reset(); });
        browser->load(page);
        EXPECT_TRUE(runEventsUntil([this] { return browser == nullptr; }));
        // Whatever the page had still to deliver comes now.
        QCoreApplication::processEvents();
    }
}

// Hosts of local documents restarted with each run while the engine kept what pages stored on
// disk: a page previewed first after a restart had the origin another document had had, and
// read what that one stored.
TEST(WebEngineBrowserStorage, NothingAPageStoresIsSeenByAnotherDocumentInThisRunOrTheNext)
{
    TempFolder folder;
    const QString engineFolder = QString::fromStdString(folder.file("engine"));
    const QUrl storing = QUrl::fromLocalFile(QString::fromStdString(
        folder.write("a/store.html",
                     "<!DOCTYPE html><title>storing</title><script>\n"
                     "localStorage.setItem('kept', 'secret-of-a');\n"
                     "var open = indexedDB.open('kept', 1);\n"
                     "open.onupgradeneeded = function () { open.result.createObjectStore('s'); };\n"
                     "open.onsuccess = function () {\n"
                     "  var t = open.result.transaction('s', 'readwrite');\n"
                     "  t.objectStore('s').put('secret-of-a', 'k');\n"
                     "  t.oncomplete = function () {\n"
                     "    open.result.close(); document.title = 'report?stored=1'; };\n"
                     "};\n"
                     "</script>\n")));
    const QUrl reading = QUrl::fromLocalFile(QString::fromStdString(folder.write(
        "b/read.html",
        "<!DOCTYPE html><title>reading</title><script>\n"
        "var local = localStorage.getItem('kept');\n"
        "function report(indexed) { document.title = 'report?local=' + local +\n"
        "  '&indexed=' + indexed + '&origin=' + encodeURIComponent(location.origin); }\n"
        "var open = indexedDB.open('kept', 1);\n"
        "open.onupgradeneeded = function () { open.result.createObjectStore('s'); };\n"
        "open.onerror = function () { report('failed'); };\n"
        "open.onsuccess = function () {\n"
        "  var r = open.result.transaction('s').objectStore('s').get('k');\n"
        "  r.onsuccess = function () { report(r.result); };\n"
        "  r.onerror = function () { report('failed'); };\n"
        "};\n"
        "</script>\n")));
    QWidget window;
    window.resize(400, 300);
    window.show();
    // One run of the engine over the folder: the reports of the pages loaded in turn.
    auto run = [&](const QList<QUrl> &pages) {
        QList<QUrlQuery> reports;
        WebEngineBrowser browser(&window, engineFolder);
        QUrlQuery report;
        QObject::connect(&browser, &BrowserEngine::titleChanged, [&report](const QString &title) {
            if (const QUrlQuery fields = ProbePage::reportOfTitle(title); !fields.isEmpty())
                report = fields;
        });
        for (const QUrl &page : pages) {
            report.clear();
            browser.load(page);
            EXPECT_TRUE(runEventsUntil([&report] { return !report.isEmpty(); }))
                << page.toString().toStdString();
            reports << report;
        }
        return reports;
    };
    const QList<QUrlQuery> first = run({storing, reading});
    const QList<QUrlQuery> second = run({reading});
    ASSERT_EQ(first.size(), 2);
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(first[0].queryItemValue(QStringLiteral("stored")), QStringLiteral("1"));
    for (const QUrlQuery &read : {first[1], second[0]}) {
        SCOPED_TRACE(
            read.queryItemValue(QStringLiteral("origin"), QUrl::FullyDecoded).toStdString());
        EXPECT_EQ(read.queryItemValue(QStringLiteral("local")).toStdString(), "null");
        EXPECT_EQ(read.queryItemValue(QStringLiteral("indexed")).toStdString(), "undefined");
    }
}

// Each web page was held back until its last byte, for its source: a page that trickles showed
// nothing until its end, and one held too long was loaded once more by the program itself,
// after the user had stopped it or gone on to another page.
TEST_F(WebEngineBrowserTest, AWebPageShowsAsItComesAndIsAskedForOncePerVisit)
{
    TestWebServer server;
    std::atomic<int> visits = 0;
    server.route("/slow.html", [&visits](const TestWebServer::Request &) {
        TestWebServer::Reply reply = TestWebServer::text({}, "text/html");
        reply.mode = TestWebServer::BodyMode::Paced;
        reply.withoutLength = true;
        reply.chunks = {"<!DOCTYPE html><title>first " + QByteArray::number(++visits) +
                            "</title><p>first part\n",
                        "<script>document.title = 'second';</script>\n", "<p>end\n"};
        return reply;
    });
    const QByteArray next = "<!DOCTYPE html><title>next</title><p>\xc3\xa9 next</p>\n";
    server.route("/next.html",
                 [&next](const TestWebServer::Request &) { return TestWebServer::text(next); });
    QString title;
    QObject::connect(browser.get(), &BrowserEngine::titleChanged,
                     [&title](const QString &now) { title = now; });
    const auto requests = [&server](const QByteArray &path) {
        int count = 0;
        for (const TestWebServer::Request &request : server.requests())
            count += request.path == path ? 1 : 0;
        return count;
    };
    const QUrl slow(server.url(QStringLiteral("/slow.html")));

    // The first part shows while the rest has not been sent; the user stops the load.
    browser->load(slow);
    ASSERT_TRUE(runEventsUntil([&] { return requests("/slow.html") == 1; }));
    server.sendNextChunk();
    ASSERT_TRUE(runEventsUntil([&title] { return title == QLatin1String("first 1"); }));
    EXPECT_TRUE(browser->isBusy());
    server.sendNextChunk();
    ASSERT_TRUE(runEventsUntil([&title] { return title == QLatin1String("second"); }));
    browser->stop();
    ASSERT_TRUE(runEventsUntil([this] { return !browser->isBusy(); }));

    // Visited again, and left for another page before its end.
    browser->load(slow);
    ASSERT_TRUE(runEventsUntil([&] { return requests("/slow.html") == 2; }));
    server.sendNextChunk();
    ASSERT_TRUE(runEventsUntil([&title] { return title == QLatin1String("first 2"); }));
    browser->load(QUrl(server.url(QStringLiteral("/next.html"))));
    ASSERT_TRUE(
        runEventsUntil([&] { return title == QLatin1String("next") && !browser->isBusy(); }));

    // The source of the page shown is its bytes, from the engine's cache.
    const QString target = QString::fromStdString(folder.file("source.html"));
    bool saved = false;
    ASSERT_EQ(browser->saveSource(target, [&saved](bool ok) { saved = ok; }),
              BrowserEngine::SaveStart::Started);
    ASSERT_TRUE(runEventsUntil([&saved] { return saved; }));
    EXPECT_EQ(readAll(target), next.toStdString());
    EXPECT_EQ(requests("/slow.html"), 2);
    EXPECT_EQ(requests("/next.html"), 1);
}

// An address the server answered 404 or 500 with no page of its own: the status bar said why in
// the engine's markup ("<strong jscontent="failedUrl"></strong>"). Why is said in plain words.
TEST_F(WebEngineBrowserTest, AFailedPageSaysWhyInPlainWords)
{
    TestWebServer server;
    server.route("/gone.html", [](const TestWebServer::Request &) {
        return TestWebServer::status(404, "Not Found");
    });
    server.route("/broken.html", [](const TestWebServer::Request &) {
        return TestWebServer::status(500, "Internal Server Error");
    });
    for (const char *path : {"/gone.html", "/broken.html"}) {
        SCOPED_TRACE(path);
        const std::optional<bool> ok = loadAddress(QUrl(server.url(QString::fromLatin1(path))));
        ASSERT_TRUE(ok.has_value());
        EXPECT_FALSE(*ok);
        const QString why = browser->loadError();
        const bool gone = QLatin1String(path) == QLatin1String("/gone.html");
        EXPECT_TRUE(why.contains(gone ? QStringLiteral("404") : QStringLiteral("500")))
            << why.toStdString();
        EXPECT_FALSE(why.contains(QLatin1Char('<')) || why.contains(QLatin1Char('>')) ||
                     why.contains(QLatin1Char('&')))
            << why.toStdString();
        // The engine's words name the address, or its host.
        EXPECT_TRUE(why.contains(gone ? server.url(QString::fromLatin1(path))
                                      : QStringLiteral("127.0.0.1")))
            << why.toStdString();
    }
}

// A form posting to its own page's address: its source was the earlier GET's body, not the
// answer shown. The answer is never asked for again.
TEST_F(WebEngineBrowserTest, TheSourceOfAFormsAnswerIsTheAnswerShown)
{
    TestWebServer server;
    server.route("/form.html", [](const TestWebServer::Request &request) {
        if (request.method == "POST")
            return TestWebServer::text("<!DOCTYPE html><title>answer</title><p>answer to " +
                                       request.body + "</p>\n");
        return TestWebServer::text(
            "<!DOCTYPE html><title>form</title><form method=post action=/form.html>"
            "<input name=q value=caf\xc3\xa9></form><script>document.forms[0].submit()</script>\n");
    });
    QString title;
    QObject::connect(browser.get(), &BrowserEngine::titleChanged,
                     [&title](const QString &now) { title = now; });
    browser->load(QUrl(server.url(QStringLiteral("/form.html"))));
    ASSERT_TRUE(
        runEventsUntil([&] { return title == QLatin1String("answer") && !browser->isBusy(); }));

    const QString target = QString::fromStdString(folder.file("source.html"));
    bool saved = false;
    ASSERT_EQ(browser->saveSource(target, [&saved](bool ok) { saved = ok; }),
              BrowserEngine::SaveStart::Started);
    ASSERT_TRUE(runEventsUntil([&saved] { return saved; }));
    const std::string source = readAll(target);
    EXPECT_NE(source.find("answer to q=caf%C3%A9"), std::string::npos) << source;
    EXPECT_EQ(source.find("<form"), std::string::npos) << source;
    std::vector<QByteArray> asked;
    for (const TestWebServer::Request &request : server.requests()) {
        if (request.path != "/favicon.ico") // the engine's own, whenever it likes
            asked.push_back(request.method + ' ' + request.path);
    }
    EXPECT_EQ(asked, (std::vector<QByteArray>{"GET /form.html", "POST /form.html"}));
}

// A form's answer left for another site before the renderer gave its source (the answer page
// busy) kept its save under way for good: every later source save failed. That save ends,
// failed, as its page goes; the next page's source is saved.
TEST_F(WebEngineBrowserTest, ASaveOfAFormsAnswerLeftUnfinishedEndsWithItsPage)
{
    TestWebServer server;
    server.route("/form.html", [](const TestWebServer::Request &request) {
        if (request.method == "POST")
            return TestWebServer::text(
                "<!DOCTYPE html><title>answer</title><p>answer</p><script>window.onload = () => "
                "setTimeout(() => { const end = Date.now() + 4000; while (Date.now() < end); }, "
                "50);</script>\n");
        return TestWebServer::text("<!DOCTYPE html><title>form</title><form method=post "
                                   "action=/form.html><input name=q value=1></form>"
                                   "<script>document.forms[0].submit()</script>\n");
    });
    QString title;
    QObject::connect(browser.get(), &BrowserEngine::titleChanged,
                     [&title](const QString &now) { title = now; });
    browser->load(QUrl(server.url(QStringLiteral("/form.html"))));
    ASSERT_TRUE(
        runEventsUntil([&] { return title == QLatin1String("answer") && !browser->isBusy(); }));
    QTest::qWait(200); // the answer page is busy now

    std::optional<bool> first;
    ASSERT_EQ(browser->saveSource(QString::fromStdString(folder.file("first.html")),
                                  [&first](bool ok) { first = ok; }),
              BrowserEngine::SaveStart::Started);
    const std::string next =
        folder.write("next.html", "<!DOCTYPE html><title>next</title><p>next page</p>\n");
    ASSERT_TRUE(loadFile(next));
    ASSERT_TRUE(runEventsUntil([&first] { return first.has_value(); }));
    EXPECT_FALSE(*first);

    const QString target = QString::fromStdString(folder.file("next-source.html"));
    std::optional<bool> second;
    ASSERT_EQ(browser->saveSource(target, [&second](bool ok) { second = ok; }),
              BrowserEngine::SaveStart::Started);
    ASSERT_TRUE(runEventsUntil([&second] { return second.has_value(); }));
    EXPECT_TRUE(*second);
    EXPECT_NE(readAll(target).find("next page"), std::string::npos);
}

// The source of a form's answer lost every character its encoding could not write (0x1A in its
// place). Such a character is written as a numeric character reference.
TEST_F(WebEngineBrowserTest, TheSourceOfAFormsAnswerKeepsCharactersItsEncodingCannotWrite)
{
    struct Case
    {
        const char *charset;
        QByteArray answer;   // as the server sends it, in the charset
        std::string written; // what the source holds
    };
    const Case cases[] = {
        {"windows-1252", "<p>caf\xe9 &#20013;&#25991; &#128512;</p>",
         "<p>caf\xe9 &#20013;&#25991; &#128512;</p>"},
        {"koi8-r", "<p>\xc4\xc1 caf&#233; &#20013; &#128512;</p>",
         "<p>\xc4\xc1 caf&#233; &#20013; &#128512;</p>"},
        // Each run in its mode, the reference in ASCII, and back to ASCII at the end.
        {"iso-2022-jp", "<p>\x1b$B4A;z\x1b(B &#169; x</p>", "<p>\x1b$B4A;z\x1b(B &#169; x</p>"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.charset);
        TestWebServer server;
        server.route("/form.html", [&test](const TestWebServer::Request &request) {
            if (request.method == "POST")
                return TestWebServer::text("<!DOCTYPE html><title>answer</title>" + test.answer +
                                               "\n",
                                           QByteArray("text/html; charset=") + test.charset);
            return TestWebServer::text("<!DOCTYPE html><title>form</title><form method=post "
                                       "action=/form.html><input name=q value=1></form>"
                                       "<script>document.forms[0].submit()</script>\n");
        });
        QString title;
        QObject context;
        QObject::connect(browser.get(), &BrowserEngine::titleChanged, &context,
                         [&title](const QString &now) { title = now; });
        browser->load(QUrl(server.url(QStringLiteral("/form.html"))));
        ASSERT_TRUE(runEventsUntil(
            [&] { return title == QLatin1String("answer") && !browser->isBusy(); }));

        const QString target = QString::fromStdString(folder.file("source.html"));
        std::optional<bool> saved;
        ASSERT_EQ(browser->saveSource(target, [&saved](bool ok) { saved = ok; }),
                  BrowserEngine::SaveStart::Started);
        ASSERT_TRUE(runEventsUntil([&saved] { return saved.has_value(); }));
        EXPECT_TRUE(*saved);
        const std::string source = readAll(target);
        EXPECT_NE(source.find(test.written), std::string::npos) << source;
        title.clear();
    }
}

// A page's scripts ran files other than their own, or nothing: each main-frame request, also
// one answered 204 or taken as a download, let go of the descriptors held for the scripts of
// the page still loading, and the engine then opened whatever had taken their numbers. The
// page asks for such requests while it adds its scripts; each script counts its own run.
// The scripts are added by the page's script, not its markup: the engine stops parsing a
// document once one of its navigations starts, whatever answers it.
TEST_F(WebEngineBrowserTest, EveryScriptRunsItsOwnFileWhileThePageAsksForNoNewPage)
{
    constexpr int kScripts = 600;
    TestWebServer server;
    server.route("/nothing", [](const TestWebServer::Request &) {
        return TestWebServer::status(204, "No Content");
    });
    folder.write("archive.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    for (int i = 0; i < kScripts; ++i) {
        const std::string index = std::to_string(i);
        folder.write("s/" + index + ".js", "ran[" + index + "] = (ran[" + index + "] || 0) + 1;\n");
    }
    const std::string page = folder.write(
        "page.html",
        "<!DOCTYPE html><title>own</title><script>\n"
        "const scripts = " + std::to_string(kScripts) + ";\n"
        "var ran = [];\n"
        "let failed = 0, ended = 0, added = 0;\n"
        "for (let i = 0; i < 12; ++i)\n"
        "  setTimeout(() => { location.href = i % 4 === 3 ? 'archive.zip' : '" +
            server.url(QStringLiteral("/nothing")).toStdString() +
            "?' + i; }, i * 15);\n"
            "const end = () => {\n"
            "  if (++ended < scripts) return;\n"
            "  let own = 0, other = 0;\n"
            "  for (let i = 0; i < scripts; ++i) { if (ran[i] === 1) ++own; else if (ran[i] !== undefined) ++other; }\n"
            "  document.title = 'report?own=' + own + '&other=' + other + '&failed=' + failed;\n"
            "};\n"
            "const add = () => {\n"
            "  for (let k = 0; k < 25 && added < scripts; ++k, ++added) {\n"
            "    const s = document.createElement('script');\n"
            "    s.src = 's/' + added + '.js';\n"
            "    s.onload = end;\n"
            "    s.onerror = () => { ++failed; end(); };\n"
            "    document.head.appendChild(s);\n"
            "  }\n"
            "  if (added < scripts) setTimeout(add, 5);\n"
            "};\n"
            "add();\n"
            "</script>\n");
    browser->load(QUrl::fromLocalFile(QString::fromStdString(page)));

    ASSERT_TRUE(runEventsUntil([this] { return !report.isEmpty(); }));
    int nothings = 0;
    for (const TestWebServer::Request &request : server.requests())
        nothings += request.path.startsWith("/nothing") ? 1 : 0;
    EXPECT_GT(nothings, 0);
    EXPECT_EQ(report.queryItemValue(QStringLiteral("own")).toStdString(), std::to_string(kScripts));
    EXPECT_EQ(report.queryItemValue(QStringLiteral("other")).toStdString(), "0");
    EXPECT_EQ(report.queryItemValue(QStringLiteral("failed")).toStdString(), "0");
}

// A browser raises this process's soft open-file limit for the engine (to the hard limit, at
// most 32,768; the engine itself to 8,192); programs started after that get the limit the
// program started with, through the launcher as through the desktop's. Where nothing changed
// (the program started at the most it may have), there is nothing to see.
TEST_F(WebEngineBrowserTest, ProgramsStartedAfterAPageGetTheLimitTheProgramStartedWith)
{
    ASSERT_TRUE(loadFile(folder.write("page.html", "<p>a page</p>\n")));
    rlimit now{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &now), 0);
    if (now.rlim_cur == kStartingSoftLimit)
        GTEST_SKIP() << "the engine left the limit at " << now.rlim_cur;
    const std::string started = std::to_string(kStartingSoftLimit) + "\n";
    FileLimitProbe direct;
    ASSERT_EQ(systemProcessLauncher().run("/bin/sh", direct.shellArguments()), 0);
    EXPECT_EQ(direct.seen(), started);
    FileLimitProbe desktop;
    QStringList arguments;
    for (const std::string &argument : desktop.shellArguments())
        arguments << QString::fromStdString(argument);
    ASSERT_TRUE(desktopLauncher().startDetached(QStringLiteral("sh"), arguments));
    EXPECT_EQ(desktop.seen(), started);
}

// A clicked link of a scheme outside the usual ones (foo-app:, vscode:) reached the desktop
// through Qt's own opener: xdg-open got the engine's raised open-file limit and some of the
// editor's descriptors. Every scheme the engine hands to the desktop goes through the program's
// launcher, as the program routes them, and still only on the user's click: the page's own
// tries (a new address, a frame, a window, a click of its script's) start nothing.
TEST_F(WebEngineBrowserTest, ALinkOfAnySchemeStartsItsProgramThroughTheLauncherOnAClickOnly)
{
    const DesktopSchemeRoute route;
    TempFolder opener;
    std::filesystem::create_symlink(OPENER_PROBE_PATH, opener.file("xdg-open"));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(opener.path()) + ":" + path);
    qputenv("OPENER_PROBE_LOG", QByteArray::fromStdString(opener.file("opened")));
    const auto restore = qScopeGuard([&path] {
        qputenv("PATH", path);
        qunsetenv("OPENER_PROBE_LOG");
    });
    const ChangedFileLimit limit;
    ASSERT_NE(limit.changed(), limit.started());
    const std::string page = folder.write(
        "page.html",
        "<!DOCTYPE html><title>links</title><body style=\"margin: 0\">\n"
        "<a href=\"foo-app:x\" style=\"display: block; height: 100px\">foo</a>\n"
        "<a href=\"vscode://file/tmp/x.html\" style=\"display: block; height: 100px\">code</a>\n"
        "<a id=\"own\" href=\"own-app:clicked-by-script\"></a><script>\n"
        "location.href = 'bar-app:without-a-click';\n"
        "const f = document.createElement('iframe'); f.src = 'frame-app:x';\n"
        "document.body.appendChild(f);\n"
        "window.open('window-app:x');\n"
        "document.getElementById('own').click();\n"
        "setTimeout(() => { document.title = 'tried'; }, 500);\n"
        "</script></body>\n");
    QString title;
    QObject context;
    QObject::connect(browser.get(), &BrowserEngine::titleChanged, &context,
                     [&title](const QString &now) { title = now; });
    // The page's own tries may end its load as failed: its title says when they were made.
    browser->load(QUrl::fromLocalFile(QString::fromStdString(page)));
    ASSERT_TRUE(runEventsUntil([&title] { return title == QLatin1String("tried"); }));

    QWidget *surface = browser->view()->focusProxy();
    ASSERT_NE(surface, nullptr);
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(20, 50));
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(20, 150));
    QStringList lines;
    QTimer looks; // the opener writes its line without a word to this process
    looks.start(20);
    ASSERT_TRUE(runEventsUntil([&] {
        lines = QString::fromStdString(TempFolder::read(opener.file("opened")))
                    .split(u'\n', Qt::SkipEmptyParts);
        return lines.filter(QStringLiteral("foo-app:x ")).size() > 0 &&
               lines.filter(QStringLiteral("vscode://file/tmp/x.html ")).size() > 0;
    })) << lines.join(u'\n').toStdString();
    const QString started =
        QStringLiteral(" limit=%1 fds=").arg(QString::fromStdString(limit.started()).trimmed());
    for (const QString &line : lines) {
        EXPECT_TRUE(line == QStringLiteral("foo-app:x") + started ||
                    line == QStringLiteral("vscode://file/tmp/x.html") + started)
            << line.toStdString();
    }
}
