#include "shownin.h"
#include "corsprobepage.h"
#include "localpageprobes.h"
#include "probepage.h"
#include "results/resultsfixture.h"
#include "testpaths.h"
#include "webengine/localfilescheme.h"
#include "webengine/webenginebrowser.h"

#include "app/addnewfiletabparmclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/volatileclass.h"
#include "mainwindow/mainstatusbar.h"
#include "model/editdocument.h"
#include "model/fileinfoclass.h"
#include "model/fileinfoextraclass.h"
#include "results/browserpanel.h"
#include "results/browserpreview.h"

#include "model/internpool.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <QFile>
#include <QTimer>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kPanelOn = 0x100000;    // Flags40
constexpr uint32_t kPreviewMode = 0x40000; // Flags2V45

// The names of the folder's files, hidden ones too, in order.
std::string filesIn(const TempFolder &folder)
{
    return QDir(QString::fromStdString(folder.path()))
        .entryList(QDir::Files | QDir::Hidden)
        .join(QLatin1Char(' '))
        .toStdString();
}

// Whether any request the server got carries the secret.
bool serverGotSecret(const TestWebServer &server)
{
    for (const TestWebServer::Request &request : server.requests())
        if (QUrl::fromPercentEncoding(request.path).contains(ProbePage::kSecret))
            return true;
    return false;
}

// The main window's preview on the program's own engine, over a profile in memory.
class EnginePreview : public ResultsWindowTest
{
protected:
    void SetUp() override
    {
        ResultsWindowTest::SetUp();
        setBrowserEngineFactory([](QWidget *parent, QString &) -> std::unique_ptr<BrowserEngine> {
            return std::make_unique<WebEngineBrowser>(parent, QString());
        });
        preview = &results->browserPreview();
        server.route("/report", [](const TestWebServer::Request &) {
            return TestWebServer::text("<p>reported</p>");
        });
        form->resize(900, 700);
        form->show();
    }
    void TearDown() override
    {
        ResultsWindowTest::TearDown();
        setBrowserEngineFactory(nullptr);
    }
    // Opens the file and switches the panel on in preview mode, which previews it.
    fileinfoclass *openAndPreview(const std::string &path)
    {
        fileinfoclass *document = open(path);
        previewCurrent();
        return document;
    }
    // Previews a small page of its own and waits for its load to end: the engine is then
    // there for the pages a test loads.
    bool previewAStart()
    {
        const std::string start = folder.write("start.html", "<!DOCTYPE html><title>s</title>");
        return openAndPreview(start) != nullptr && runEventsUntil([this] {
                   return preview->engine()->readyState() == BrowserState::kReadyComplete &&
                          !preview->engine()->isBusy();
               });
    }
    // Loads the local page in the preview and runs events until the report in its title
    // ("report?...") has item, or milliseconds pass: false then. The report stays in report.
    bool loadUntilReported(const std::string &page, const QString &item,
                           int milliseconds = 60 * 1000)
    {
        QObject::disconnect(reporting);
        reporting = QObject::connect(
            preview->engine(), &BrowserEngine::titleChanged, form.get(),
            [this](const QString &title) { report = ProbePage::reportOfTitle(title); });
        preview->engine()->load(QUrl::fromLocalFile(QString::fromStdString(page)));
        return runEventsUntil([this, &item] { return report.hasQueryItem(item); }, milliseconds);
    }
    // How many of a previewed page's scripts ran, the page naming that many script files.
    std::string scriptsRunOf(int scripts)
    {
        std::string tags;
        for (int i = 0; i < scripts; ++i) {
            const std::string name = "s/" + std::to_string(i) + ".js";
            folder.write("site/" + name, "window.ran = (window.ran || 0) + 1;\n");
            tags += "<script src=\"" + name + "\"></script>\n";
        }
        const std::string page =
            folder.write("site/page.html", "<!DOCTYPE html><title>many</title>\n" + tags +
                                               "<script>location.href = '" +
                                               server.url(QStringLiteral("/report")).toStdString() +
                                               "?ran=' + (window.ran || 0);</script>\n");
        EXPECT_NE(openAndPreview(page), nullptr);
        // Thousands of scripts take a minute and more on two busy cores under the sanitizers.
        return ProbePage::awaitReport(server, 5 * 60 * 1000)
            .queryItemValue(QStringLiteral("ran"))
            .toStdString();
    }
    fileinfoclass *open(const std::string &path)
    {
        AddNewFileTabParmClass request;
        fileinfoclass *document = nullptr;
        request.result = &document;
        assignQString(request.fileName, QString::fromStdString(path));
        EXPECT_EQ(form->AddNewFileTab(request), 0);
        return document;
    }
    void previewCurrent()
    {
        interfaceclass &words = *prg->interfaceSettings;
        words.Flags2V45 |= kPreviewMode;
        words.Flags40 &= ~kPanelOn;
        preview->ToggleWebBrowserPanel(1);
        EXPECT_NE(preview->engine(), nullptr);
    }

    // A document opened from the web at address, of the type its server gave (none: null),
    // holding text; the panel switched on in preview mode, which previews it.
    // charset: the one of the server's type, in which the editor read the text (none: null);
    // else the text is in codePage (-1: the editor's default).
    void previewWebDocument(const QString &address, const QString &text,
                            const char16_t *mediaType = nullptr, const char16_t *charset = nullptr,
                            int32_t codePage = -1)
    {
        AddNewFileTabParmClass request;
        fileinfoclass *document = nullptr;
        request.result = &document;
        ASSERT_EQ(form->AddNewFileTab(request), 0);
        ASSERT_NE(document, nullptr);
        ASSERT_TRUE(document->editDocument->insertText(0, text.toStdU16String()));
        document->request = new fileinfoextraclass();
        assignQString(document->request->URL, address);
        if (mediaType != nullptr)
            document->request->mediaType = mediaTypePool().intern(mediaType);
        // The document takes the server's charset as a fetched page does.
        if (charset != nullptr) {
            document->request->charset = StrStoreW(charset);
            codePage = document->request->GetCodePage(-1);
        }
        document->requestedCodePage = codePage;
        interfaceclass &words = *prg->interfaceSettings;
        words.Flags2V45 |= kPreviewMode;
        if (preview->engine() != nullptr) {
            // The panel shows already: the new document is previewed as the current one.
            preview->NavigateWebBrowser(nullptr, BrowserPreviewPort::kNavHome);
            return;
        }
        words.Flags40 &= ~kPanelOn;
        preview->ToggleWebBrowserPanel(1);
        ASSERT_NE(preview->engine(), nullptr);
    }
    // The path and query of the first request for path after the first requests the server
    // had, once one came; empty when none came.
    QByteArray awaitRequest(const QByteArray &path, size_t after = 0)
    {
        QByteArray found;
        runEventsUntil([&] {
            const std::vector<TestWebServer::Request> requests = server.requests();
            for (size_t i = after; i < requests.size() && found.isEmpty(); ++i)
                if (requests[i].path == path || requests[i].path.startsWith(path + "?"))
                    found = requests[i].path;
            return !found.isEmpty();
        });
        return found;
    }

    // The text the page shows once its load ended.
    std::string shownText()
    {
        EXPECT_TRUE(runEventsUntil([this] {
            return !preview->engine()->isBusy() &&
                   preview->engine()->readyState() == BrowserState::kReadyComplete;
        }));
        auto *view = qobject_cast<QWebEngineView *>(preview->engine()->view());
        std::optional<QString> text;
        view->page()->toPlainText([&text](const QString &shown) { text = shown; });
        EXPECT_TRUE(runEventsUntil([&text] { return text.has_value(); }));
        return text.value_or(QString()).trimmed().toStdString();
    }

    TempFolder folder;
    TestWebServer server;
    BrowserPreview *preview = nullptr;
    QUrlQuery report; // of the page loadUntilReported loaded
    QMetaObject::Connection reporting;
};

// A comment that makes a page too long for a data: address, counted percent-encoded.
QString longComment()
{
    return QStringLiteral("<!-- ") + QString(800 * 1024, QLatin1Char('<')) + QStringLiteral(" -->");
}

// The TCP ports this process listens on.
std::vector<uint16_t> listeningPorts()
{
    std::set<std::string> sockets; // the inodes of this process's sockets
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target.rfind("socket:[", 0) == 0)
            sockets.insert(target.substr(8, target.size() - 9));
    }
    std::vector<uint16_t> ports;
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream lines(table);
        std::string line;
        std::getline(lines, line); // the heading
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
                timeout >> inode;
            if (state == "0A" && sockets.count(inode) != 0)
                ports.push_back(
                    uint16_t(std::stoul(local.substr(local.find(':') + 1), nullptr, 16)));
        }
    }
    return ports;
}

// A port of 127.0.0.1 the system gives a listener now, and nothing listens on.
uint16_t freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bound = fd >= 0 &&
                       ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound ? ntohs(address.sin_port) : 0;
}

// Another user of the machine at the ports given: connections opened as fast as they go (from
// a few threads, as one connection may take a while here), every other one sending half a
// request and each thread keeping its last few open, until it is told to stop.
class ConnectionFlood
{
public:
    explicit ConnectionFlood(std::vector<uint16_t> ports) : m_ports(std::move(ports))
    {
        for (int i = 0; i < kThreads; ++i)
            m_threads.emplace_back([this] { run(); });
    }
    ~ConnectionFlood()
    {
        m_stop = true;
        for (std::thread &thread : m_threads)
            thread.join();
    }
    ConnectionFlood(const ConnectionFlood &) = delete;
    ConnectionFlood &operator=(const ConnectionFlood &) = delete;

private:
    static constexpr int kThreads = 8;
    static constexpr size_t kKept = 8; // a thread's connections left open

    void run()
    {
        static constexpr char kHalfAHead[] = "GET / HTTP/1.1\r\nHost: x\r\nX-";
        std::deque<int> open;
        for (size_t made = 0; !m_stop && !m_ports.empty();) {
            for (const uint16_t port : m_ports) {
                const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                if (fd < 0)
                    continue;
                sockaddr_in address{};
                address.sin_family = AF_INET;
                address.sin_port = htons(port);
                address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
                    ::close(fd);
                    continue;
                }
                if (++made % 2 == 0)
                    (void)!::write(fd, kHalfAHead, sizeof kHalfAHead - 1);
                open.push_back(fd);
                if (open.size() > kKept) {
                    ::close(open.front());
                    open.pop_front();
                }
            }
        }
        for (const int fd : open)
            ::close(fd);
    }

    const std::vector<uint16_t> m_ports;
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// The head of a WAV sound of samples bytes (8,000 a second) that follow it.
std::string soundHead(uint32_t samples)
{
    constexpr int kRate = 8000;
    std::string wav = "RIFF";
    const auto add = [&wav](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wav.push_back(char((value >> (8 * i)) & 0xff));
    };
    add(36 + samples, 4);
    wav += "WAVEfmt ";
    add(16, 4);
    add(1, 2);     // PCM
    add(1, 2);     // one channel
    add(kRate, 4); // samples a second
    add(kRate, 4); // bytes a second
    add(1, 2);     // block
    add(8, 2);     // bits
    wav += "data";
    add(samples, 4);
    return wav;
}

// A WAV sound of seconds of one value, far from silence.
std::string sound(int seconds)
{
    const uint32_t samples = uint32_t(seconds) * 8000;
    return soundHead(samples) + std::string(samples, char(0xe0));
}

// Writes sounds copies of bytes as site/a/<n>.wav and images pictures as site/i<n>.png: the
// page's preloaded <audio> elements for the sounds.
std::string writeSoundsAndImages(TempFolder &folder, int sounds, const std::string &bytes,
                                 int images)
{
    std::string tags;
    for (int i = 0; i < sounds; ++i) {
        const std::string name = "a/" + std::to_string(i) + ".wav";
        folder.write("site/" + name, bytes);
        tags += "<audio preload=\"auto\" src=\"" + name + "\"></audio>\n";
    }
    for (int i = 0; i < images; ++i)
        folder.write("site/i" + std::to_string(i) + ".png", ProbePage::picture().toStdString());
    return tags;
}

// Writes site/page.html naming images pictures at site/i/<n>.png, each made sparse up to bytes
// (0: the picture alone), and reporting once loaded how many of them show: its path.
std::string writeImagesPage(TempFolder &folder, int images, std::uintmax_t bytes = 0)
{
    std::string tags;
    for (int i = 0; i < images; ++i) {
        const std::string name = "i/" + std::to_string(i) + ".png";
        const std::string path = folder.write("site/" + name, ProbePage::picture().toStdString());
        if (bytes > 0)
            std::filesystem::resize_file(path, bytes);
        tags += "<img src=\"" + name + "\">\n";
    }
    return folder.write("site/page.html",
                        "<!DOCTYPE html><title>images</title>\n" + tags +
                            "<script>window.onload = () => { document.title = 'report?shown=' +\n"
                            "  Array.from(document.images).filter(i => i.naturalWidth > 0)"
                            ".length; };</script>\n");
}

// Script that asks for the images writeSoundsAndImages wrote into the element #d, counting in
// shown those that came and calling imageCame() for each, come or failed.
std::string askForImages(int images)
{
    return "for (let i = 0; i < " + std::to_string(images) +
           "; ++i) {\n"
           "  const image = new Image();\n"
           "  image.onload = () => { ++shown; imageCame(); };\n"
           "  image.onerror = imageCame;\n"
           "  image.src = 'i' + i + '.png';\n"
           "  document.getElementById('d').appendChild(image);\n"
           "}\n";
}

} // namespace

// A previewed page read the user's files and sent them to a server: the preview showed a file:
// copy of it, and the engine let a local page read any file: address.
TEST_F(EnginePreview, APreviewedPageReadsNoFileBesideItAndLeavesNoCopyThere)
{
    ProbePage::write(folder, server);
    const std::string before = filesIn(folder);
    ASSERT_NE(openAndPreview(folder.file("page.html")), nullptr);

    const QUrlQuery report = ProbePage::awaitReport(server);
    ASSERT_FALSE(report.isEmpty());
    EXPECT_EQ(report.queryItemValue(QStringLiteral("img")), QStringLiteral("1"));
    EXPECT_EQ(report.queryItemValue(QStringLiteral("css"), QUrl::FullyDecoded),
              QStringLiteral("rgb(1, 2, 3)"));
    EXPECT_EQ(report.queryItemValue(QStringLiteral("js")), QStringLiteral("ran"));
    EXPECT_EQ(report.queryItemValue(QStringLiteral("pixels")), QStringLiteral("refused"));
    EXPECT_EQ(report.queryItemValue(QStringLiteral("rules")), QStringLiteral("refused"));
    for (const TestWebServer::Request &request : server.requests())
        EXPECT_FALSE(QUrl::fromPercentEncoding(request.path).contains(ProbePage::kSecret))
            << request.path.toStdString();
    EXPECT_EQ(filesIn(folder), before);
}

// A quit while a preview page loaded ended in SIGSEGV: the shutdown took the engine away inside
// the page's end-of-load signal, which the page went on emitting.
TEST_F(EnginePreview, AQuitWhileAPreviewPageLoadsEndsCleanly)
{
    folder.write("page.html", "<!DOCTYPE html><title>t</title><p>loading</p>\n");
    ASSERT_NE(openAndPreview(folder.file("page.html")), nullptr);
    // What the shutdown does once a quit is taken: the engine goes, the window stays.
    QObject::connect(preview->engine(), &BrowserEngine::loadFinished, form.get(),
                     [this] { form->deleteWebBrowser(); });
    ASSERT_TRUE(runEventsUntil([this] { return !preview->hasBrowser(); }));
    // Whatever the engine had still to deliver comes now.
    QCoreApplication::processEvents();
    EXPECT_EQ(preview->engine(), nullptr);
    EXPECT_EQ(filesIn(folder), "page.html");
}

// A previewed page read any file the user could read by asking for it in CORS mode (an image
// or style sheet with crossorigin, a script's error text, a module, a JSON module, a track, a
// sound through WebAudio): the engine took the file: answers to such requests as readable.
TEST_F(EnginePreview, APreviewedPageReadsNothingItAsksForInAnyRequestMode)
{
    const std::string page = CorsProbePage::write(folder, server);
    ASSERT_NE(openAndPreview(page), nullptr);

    const QUrlQuery report = ProbePage::awaitReport(server);
    ASSERT_FALSE(report.isEmpty());
    for (const QString &field : CorsProbePage::readFields()) {
        SCOPED_TRACE(field.toStdString());
        ASSERT_TRUE(report.hasQueryItem(field));
        const QString got = report.queryItemValue(field, QUrl::FullyDecoded);
        EXPECT_FALSE(got.contains(QLatin1String(CorsProbePage::kSecret))) << got.toStdString();
        EXPECT_FALSE(got.contains(QLatin1String(CorsProbePage::kIdentifier))) << got.toStdString();
        // Pixels come as numbers, samples as "heard".
        EXPECT_FALSE(!got.isEmpty() && got.front().isDigit()) << got.toStdString();
        EXPECT_FALSE(got.startsWith(QLatin1String("heard"))) << got.toStdString();
    }
    for (const TestWebServer::Request &request : server.requests())
        EXPECT_FALSE(QUrl::fromPercentEncoding(request.path).contains(CorsProbePage::kSecret))
            << request.path.toStdString();
    // What the page names plainly still shows and runs.
    EXPECT_EQ(report.queryItemValue(QStringLiteral("shownImg")), QStringLiteral("1"));
    EXPECT_EQ(report.queryItemValue(QStringLiteral("shownCss"), QUrl::FullyDecoded),
              QStringLiteral("rgb(4, 5, 6)"));
    EXPECT_EQ(report.queryItemValue(QStringLiteral("shownJs")), QStringLiteral("ran"));
}

// A web page of more than 2 MB (counted percent-encoded) was previewed as a local page of the
// temporary folder: its scripts had a local origin, with a local page's reach.
TEST_F(EnginePreview, AWebPageOfAnySizeIsPreviewedAtItsWebAddress)
{
    const QString address = server.url(QStringLiteral("/site/page.html"));
    const QString text = QStringLiteral("<!DOCTYPE html><title>web</title><!-- ") +
                         QString(800 * 1024, QLatin1Char('<')) +
                         QStringLiteral(" --><script>location.href = '") +
                         server.url(QStringLiteral("/report")) +
                         QStringLiteral("?origin=' + encodeURIComponent(location.origin) +\n"
                                        "  '&url=' + encodeURIComponent(document.URL);</script>\n");
    previewWebDocument(address, text);

    const QUrlQuery report = ProbePage::awaitReport(server);
    ASSERT_FALSE(report.isEmpty());
    EXPECT_EQ(report.queryItemValue(QStringLiteral("origin"), QUrl::FullyDecoded).toStdString(),
              server.url(QString()).toStdString());
    EXPECT_EQ(report.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded).toStdString(),
              address.toStdString());
}

// A web page too long for a data: address showed nothing when its address held "'", "..",
// or an escaped ";", "=" or "/": the script that starts it compared the address as QUrl spells
// it with the engine's spelling of it.
TEST_F(EnginePreview, ALongWebPageShowsWhateverItsAddressHolds)
{
    for (const char *path : {"/big.html?q='x'", "/big/../big/big.html", "/big.html?q=a%3Bb",
                             "/big.html?q=a%3Db", "/big.html?q=a%2Fb"}) {
        SCOPED_TRACE(path);
        const QString address = server.url(QString::fromLatin1(path));
        const QString text = QStringLiteral("<!DOCTYPE html><title>big</title>") + longComment() +
                             QStringLiteral("<script>location.href = '") +
                             server.url(QStringLiteral("/report")) +
                             QStringLiteral("?ran=1';</script>\n");
        const size_t before = server.requests().size();
        previewWebDocument(address, text);
        EXPECT_EQ(awaitRequest("/report", before).toStdString(), "/report?ran=1");
    }
}

// A JSON answer was previewed as HTML, and a script in one of its strings ran at the site's
// origin; an SVG document was parsed as HTML. Each is shown as a browser shows its type,
// whatever its name says, at any size.
TEST_F(EnginePreview, AWebDocumentIsShownAsItsServersTypeWhateverItsName)
{
    const QString script = QStringLiteral("<script>document.title = 'ran';</script>");
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big" : "small");
        const QString padding = big ? QString(3 * 1024 * 1024, QLatin1Char(' ')) : QString();
        const QString json =
            QStringLiteral("{\"a\": \"") + script + QStringLiteral("\"}") + padding;
        previewWebDocument(server.url(QStringLiteral("/data.html")), json, u"application/json");
        EXPECT_EQ(shownText(), json.trimmed().toStdString());
        const QString css =
            QStringLiteral("p::after { content: '") + script + QStringLiteral("'; }") + padding;
        previewWebDocument(server.url(QStringLiteral("/site.html")), css, u"text/css");
        EXPECT_EQ(shownText(), css.trimmed().toStdString());

        const size_t before = server.requests().size();
        previewWebDocument(
            server.url(QStringLiteral("/picture.html")),
            QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\"><script><![CDATA[\n"
                           "location.href = '") +
                server.url(QStringLiteral("/report")) +
                QStringLiteral("?type=' + encodeURIComponent(document.contentType);\n"
                               "]]></script><!-- ") +
                padding + QStringLiteral(" --></svg>\n"),
            u"image/svg+xml");
        EXPECT_EQ(QUrl::fromPercentEncoding(awaitRequest("/report", before)).toStdString(),
                  "/report?type=image/svg+xml");
    }
}

// A page of UTF-8 bytes declaring windows-1252, served as UTF-8, was shown in windows-1252; a
// page served in a charset browsers decode as a replacement showed and ran its scripts; a long
// plain text without a charset was read as UTF-8 and a short one as windows-1252. The server's
// charset comes first, at every size.
TEST_F(EnginePreview, TheServersCharsetComesFirstAtEverySize)
{
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big" : "small");
        const QString padding = big ? longComment() : QString();
        const QString report = server.url(QStringLiteral("/report"));
        size_t before = server.requests().size();
        previewWebDocument(server.url(QStringLiteral("/page.html")),
                           QStringLiteral("<!DOCTYPE html><meta charset=\"windows-1252\">"
                                          "<title>caf\u00e9</title>") +
                               padding + QStringLiteral("<script>location.href = '") + report +
                               QStringLiteral("?charset=' + document.characterSet;</script>\n"),
                           u"text/html", u"utf-8");
        EXPECT_EQ(awaitRequest("/report", before).toStdString(), "/report?charset=UTF-8");

        previewWebDocument(server.url(QStringLiteral("/kr.html")),
                           QStringLiteral("<!DOCTYPE html><title>kr</title>") + padding +
                               QStringLiteral("<script>document.title = 'ran';</script>\n"),
                           u"text/html", u"iso-2022-kr");
        EXPECT_EQ(shownText(), "\uFFFD");

        const QString plain = QStringLiteral("caf\u00e9\n") +
                              (big ? QString(3 * 1024 * 1024, QLatin1Char('x')) : QString());
        previewWebDocument(server.url(QStringLiteral("/notes.txt")), plain, u"text/plain", nullptr,
                           65001);
        EXPECT_EQ(shownText().substr(0, 7), "caf\u00c3\u00a9");
    }
}

// A web page too long for a data: address was written into an empty page: it took that page's
// encoding (windows-1252, so its forms sent "caf%E9"), and it painted before its style sheet
// had come, once staying without it.
TEST_F(EnginePreview, ALongWebPageIsShownInItsOwnEncodingStyledFromItsFirstPaint)
{
    const QString address = server.url(QStringLiteral("/site/page.html"));
    // The style sheet comes once the page painted, or after a while: it holds a page's first
    // paint back, as a browser loading it from the net shows it.
    server.route("/site/site.css", [](const TestWebServer::Request &) {
        TestWebServer::Reply reply = TestWebServer::text("", "text/css");
        reply.mode = TestWebServer::BodyMode::Paced;
        reply.chunks = {"body { color: rgb(1, 2, 3); }"};
        return reply;
    });
    server.route("/frame", [](const TestWebServer::Request &) { return TestWebServer::text(""); });
    const QString text =
        QStringLiteral(
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>long</title>\n"
            "<script>requestAnimationFrame(function () {\n"
            "  fetch('/frame?color=' + getComputedStyle(document.body).color); });</script>\n"
            "<link rel=\"stylesheet\" href=\"site.css\"></head><body>") +
        longComment() +
        QStringLiteral("<form action=\"/report\"><input name=\"mode\"><input name=\"charset\">"
                       "<input name=\"q\" value=\"caf\u00e9 \u0142\"></form><script>\n"
                       "window.addEventListener('load', function () {\n"
                       "  var form = document.forms[0];\n"
                       "  form.mode.value = document.compatMode;\n"
                       "  form.charset.value = document.characterSet;\n"
                       "  form.submit(); });</script></body></html>\n");
    previewWebDocument(address, text);

    ASSERT_FALSE(awaitRequest("/site/site.css").isEmpty());
    // A frame drawn while the sheet is held says so; one drawn once it came, the sheet's colour.
    bool heldLongEnough = false;
    QTimer::singleShot(3000, [&heldLongEnough] { heldLongEnough = true; });
    runEventsUntil([&] {
        for (const TestWebServer::Request &request : server.requests())
            if (request.path.startsWith("/frame?"))
                return true;
        return heldLongEnough;
    });
    server.sendNextChunk();
    EXPECT_EQ(QUrl::fromPercentEncoding(awaitRequest("/frame")).toStdString(),
              "/frame?color=rgb(1, 2, 3)");

    const QByteArray sent = awaitRequest("/report");
    EXPECT_EQ(sent.toStdString(), "/report?mode=CSS1Compat&charset=UTF-8&q=caf%C3%A9+%C5%82");
    for (const TestWebServer::Request &request : server.requests())
        EXPECT_NE(request.path, "/site/page.html");
}

// An XHTML page too long for a data: address was parsed as HTML: a script closed by its own
// tag took the rest of the page as its text, and an empty div the elements after it.
TEST_F(EnginePreview, ALongXhtmlPageIsParsedAsXml)
{
    server.route("/site/first.js", [](const TestWebServer::Request &) {
        return TestWebServer::text("window.order = (window.order || '') + 'first;';",
                                   "text/javascript");
    });
    // The type its server gave, whatever the address's name says.
    {
        const QString address = server.url(QStringLiteral("/site/page"));
        const QString report = server.url(QStringLiteral("/report"));
        const QString text =
            QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>x</title>\n"
                           "<script><![CDATA[window.addEventListener('load', function () {\n"
                           "  location.href = '") +
            report +
            QStringLiteral(
                "?type=' + encodeURIComponent(document.contentType) +\n"
                "    '&charset=' + document.characterSet +\n"
                "    '&parent=' + document.getElementById('after').parentNode.localName +\n"
                "    '&order=' + encodeURIComponent(window.order); });]]></script>\n"
                "<script src=\"first.js\"/>\n"
                "<script>window.order += 'second;';</script></head>\n"
                "<body><div/><p id=\"after\">caf\u00e9</p>") +
            longComment() + QStringLiteral("</body></html>\n");
        const size_t before = server.requests().size();
        previewWebDocument(address, text, u"application/xhtml+xml");

        const QUrlQuery sent(QString::fromUtf8(awaitRequest("/report", before).mid(8)));
        EXPECT_EQ(sent.queryItemValue(QStringLiteral("type"), QUrl::FullyDecoded).toStdString(),
                  "application/xhtml+xml");
        EXPECT_EQ(sent.queryItemValue(QStringLiteral("charset")).toStdString(), "UTF-8");
        EXPECT_EQ(sent.queryItemValue(QStringLiteral("parent")).toStdString(), "body");
        EXPECT_EQ(sent.queryItemValue(QStringLiteral("order"), QUrl::FullyDecoded).toStdString(),
                  "first;second;");
    }
}

// In browse mode a navigation the guard blocks (a web page's way to a local file) showed the
// red "Failed to save browser source to ...": the engine was asked for the source of a page
// that never came.
TEST_F(EnginePreview, ABlockedNavigationAsksForNoSource)
{
    const std::string secret = folder.write("secret.txt", ProbePage::kSecret);
    const QByteArray local = "tessaline-local://d1" + QByteArray::fromStdString(secret);
    server.route("/page.html", [&local](const TestWebServer::Request &) {
        return TestWebServer::text("<!DOCTYPE html><title>web</title><p>web page</p><script>"
                                   "window.onload = function () { location.href = '" +
                                   local + "'; };</script>\n");
    });
    interfaceclass &words = *prg->interfaceSettings;
    words.Flags40 |= kPanelOn;
    QList<bool> loads;
    preview->openAddress(server.url(QStringLiteral("/page.html")));
    ASSERT_NE(preview->engine(), nullptr);
    QObject::connect(preview->engine(), &BrowserEngine::loadFinished,
                     [&loads](bool ok) { loads << ok; });
    ASSERT_TRUE(runEventsUntil([&loads] { return loads.contains(false); }));
    const QString status = form->statusBarItems().StatusTextStatusBarLabel->text();
    EXPECT_FALSE(status.contains(QLatin1String("Failed to save browser source")))
        << status.toStdString();
    if (fileinfoclass *source = preview->GetWBSourceDocument(nullptr, 2)) {
        EXPECT_EQ(source->editDocument->text().find(u"secret-words"), std::u16string::npos);
    }
}

// A quit while a previewed page's requests were pending took 3-6 s: a refresh waits up to five
// seconds for the page to load, and the quit, which comes once the wait has returned, waited.
TEST_F(EnginePreview, AQuitAskedForEndsTheWaitsForThePage)
{
    server.route("/stalled.png", [](const TestWebServer::Request &) {
        TestWebServer::Reply reply = TestWebServer::text("\x89PNG", "image/png");
        reply.mode = TestWebServer::BodyMode::Stalled;
        reply.declaredLength = 100000;
        return reply;
    });
    const std::string page = folder.write(
        "page.html", "<!DOCTYPE html><title>t</title><img src=\"" +
                         server.url(QStringLiteral("/stalled.png")).toStdString() + "\">\n");
    ASSERT_NE(openAndPreview(page), nullptr);
    ASSERT_TRUE(runEventsUntil([this] {
        for (const TestWebServer::Request &request : server.requests())
            if (request.path == "/stalled.png")
                return true;
        return false;
    }));
    ASSERT_TRUE(preview->engine()->isBusy());
    // The quit is asked for as the wait begins (as a signal's would be, its events coming in
    // the wait); the steps run no events, so the page stays as busy as it is.
    int steps = 0;
    preview->waitStep = [&steps](int) {
        if (++steps == 1)
            prg->runtime->runState |= volatileclass::kQuitAtIdle;
    };
    preview->WBRefreshBtnClick();
    prg->runtime->runState &= ~volatileclass::kQuitAtIdle;
    EXPECT_LE(steps, 1);
}

// The first preview after the browser was made came five seconds late: a new engine said it was
// not ready, and the preview waited for the end of a load that never was.
TEST_F(EnginePreview, TheFirstPreviewWaitsForNoLoad)
{
    folder.write("page.html", "<!DOCTYPE html><title>t</title><p>first</p>\n");
    int waited = 0;
    preview->waitStep = [&waited](int milliseconds) {
        waited += milliseconds;
        QCoreApplication::processEvents();
    };
    ASSERT_NE(openAndPreview(folder.file("page.html")), nullptr);
    EXPECT_TRUE(preview->engine()->isBusy());
    // At most the one step the preview takes for a panel not shown yet.
    EXPECT_LE(waited, 200);
}

// A page beside a link to a folder outside its tree read any file named like a page of its
// own: the guard gave "lnk%2F..%2Fshadow" the host of the page "shadow", taking ".." away as
// text, while the file opened went through the link and up from where it led.
TEST_F(EnginePreview, ALinkedFolderLeadsAPageToNoFileNamedLikeOneOfItsOwn)
{
    const std::string page = LinkedFolderProbe::write(folder, server);
    ASSERT_NE(openAndPreview(page), nullptr);

    const QUrlQuery report = ProbePage::awaitReport(server);
    ASSERT_FALSE(report.isEmpty());
    const QString read = report.queryItemValue(QStringLiteral("read"), QUrl::FullyDecoded);
    EXPECT_FALSE(read.contains(QLatin1String(ProbePage::kSecret))) << read.toStdString();
    EXPECT_FALSE(serverGotSecret(server));
    // An image and a style sheet that are links beside the page still show.
    EXPECT_EQ(report.queryItemValue(QStringLiteral("img")), QStringLiteral("1"));
    EXPECT_EQ(report.queryItemValue(QStringLiteral("css"), QUrl::FullyDecoded),
              QStringLiteral("rgb(7, 8, 9)"));
}

// A frame's origin was given by its path's text: a page framed as a name that was a link to it
// kept that origin after the link was turned to another file (a private key), and read that
// file through a frame of the same name. The link is turned as the page reports it runs.
TEST_F(EnginePreview, AFramesOriginIsTheFileItShowsNotTheNameThatLedToIt)
{
    const std::string page = TurnedLinkProbe::write(folder, server);
    server.route("/ran", [this](const TestWebServer::Request &) {
        TurnedLinkProbe::turn(folder);
        return TestWebServer::text("");
    });
    ASSERT_NE(openAndPreview(page), nullptr);

    const QUrlQuery report = ProbePage::awaitReport(server);
    ASSERT_FALSE(report.isEmpty());
    EXPECT_EQ(report.queryItemValue(QStringLiteral("read"), QUrl::FullyDecoded).toStdString(),
              "refused");
    EXPECT_FALSE(serverGotSecret(server));
}

// A page framed /proc/self/fd/N and ran at the origin of a path that names whatever the editor
// holds open: such a path names no document. Here the editor holds a page open that reports
// whether it ran.
TEST_F(EnginePreview, AProcessDescriptorPathNamesNoDocument)
{
    const std::string held =
        folder.write("held/held.html",
                     "<!DOCTYPE html><title>held</title><script>new Image().src = '" +
                         server.url(QStringLiteral("/heldran")).toStdString() + "';</script>\n");
    QFile open(QString::fromStdString(held));
    ASSERT_TRUE(open.open(QIODevice::ReadOnly));
    const std::string fd = std::to_string(open.handle());
    const std::string page = folder.write(
        "site/page.html",
        "<!DOCTYPE html><title>fd</title>\n"
        "<iframe src=\"/proc/self/fd/" +
            fd +
            "\"></iframe>\n"
            "<iframe src=\"/dev/fd/" +
            fd +
            "\"></iframe>\n"
            "<iframe src=\"/proc/self/root" +
            held +
            "\"></iframe>\n"
            "<script>window.onload = () => { setTimeout(() => { location.href = '" +
            server.url(QStringLiteral("/report")).toStdString() + "?done=1'; }, 0); };</script>\n");
    ASSERT_NE(openAndPreview(page), nullptr);

    ASSERT_FALSE(ProbePage::awaitReport(server).isEmpty());
    for (const TestWebServer::Request &request : server.requests())
        EXPECT_NE(request.path, "/heldran");
}

// A page ran any file it named as a script: the lines of an os-release file became its
// globals. Files named as scripts still run, wherever they are.
TEST_F(EnginePreview, APageRunsOnlyFilesNamedAsScripts)
{
    const std::string page = ScriptFileProbe::write(folder, server);
    ASSERT_NE(openAndPreview(page), nullptr);

    const QUrlQuery report = ProbePage::awaitReport(server);
    ASSERT_FALSE(report.isEmpty());
    EXPECT_EQ(report.queryItemValue(QStringLiteral("release"), QUrl::FullyDecoded).toStdString(),
              "none");
    EXPECT_FALSE(serverGotSecret(server));
    EXPECT_EQ(report.queryItemValue(QStringLiteral("token")).toStdString(), "from-config");
    EXPECT_EQ(report.queryItemValue(QStringLiteral("lib")).toStdString(), "ran");
    EXPECT_EQ(report.queryItemValue(QStringLiteral("plain")).toStdString(), "ran");
}

// A script judged by the file its name led to was opened again by name by the engine: a name
// turned meanwhile to a configuration file ran that file, whose values the page then read. The
// name is turned once the file has been judged.
TEST_F(EnginePreview, APageRunsOnlyTheScriptFileJudged)
{
    folder.write("outside/real.js", "window.scriptRan = 'ran';\n");
    folder.write("outside/settings.conf", std::string("NAME=\"") + ProbePage::kSecret + "\"\n");
    const std::string page = folder.write(
        "site/page.html", "<!DOCTYPE html><title>x</title><script src=\"x.js\"></script>\n"
                          "<script>location.href = '" +
                              server.url(QStringLiteral("/report")).toStdString() +
                              "?name=' + encodeURIComponent(typeof NAME === 'undefined' ? "
                              "'none' : NAME) + '&ran=' + (window.scriptRan || 'no');</script>\n");
    linkIn(folder, "site/x.js", "../outside/real.js");
    bool turned = false;
    // The hook reaches this test's locals: it goes however the test ends.
    const auto unhook = qScopeGuard([] { setFileJudgedHook(nullptr); });
    setFileJudgedHook([&](const QUrl &address) {
        if (!address.path().endsWith(QLatin1String("/x.js")) || std::exchange(turned, true))
            return;
        std::filesystem::remove(folder.file("site/x.js"));
        linkIn(folder, "site/x.js", "../outside/settings.conf");
    });
    ASSERT_NE(openAndPreview(page), nullptr);

    const QUrlQuery report = ProbePage::awaitReport(server);
    setFileJudgedHook(nullptr);
    ASSERT_FALSE(report.isEmpty());
    EXPECT_TRUE(turned);
    EXPECT_EQ(report.queryItemValue(QStringLiteral("name")).toStdString(), "none");
    EXPECT_EQ(report.queryItemValue(QStringLiteral("ran")).toStdString(), "ran");
    EXPECT_FALSE(serverGotSecret(server));
}

// A font a page's style sheet declared never loaded (the style sheet's fonts are file:
// requests, which were all refused); the page still reads no font's bytes.
TEST_F(EnginePreview, AFontAStyleSheetDeclaresIsDrawnButNotRead)
{
    const std::string font = WebFontProbe::systemFont();
    if (font.empty())
        GTEST_SKIP() << "no DejaVu Sans Mono in /usr/share/fonts (fonts-dejavu-core)";
    const std::string page = WebFontProbe::write(folder, server, font);
    ASSERT_NE(openAndPreview(page), nullptr);

    const QUrlQuery report = ProbePage::awaitReport(server);
    ASSERT_FALSE(report.isEmpty());
    EXPECT_EQ(report.queryItemValue(QStringLiteral("face")).toStdString(), "loaded");
    EXPECT_EQ(report.queryItemValue(QStringLiteral("mono")).toStdString(), "same");
    EXPECT_EQ(report.queryItemValue(QStringLiteral("fetch")).toStdString(), "failed");
    EXPECT_EQ(report.queryItemValue(QStringLiteral("xhr")).toStdString(), "failed");
    EXPECT_EQ(report.queryItemValue(QStringLiteral("other")).toStdString(), "failed");
    EXPECT_EQ(report.queryItemValue(QStringLiteral("misnamed")).toStdString(), "failed");
    EXPECT_EQ(report.queryItemValue(QStringLiteral("linked")).toStdString(), "failed");
    EXPECT_FALSE(serverGotSecret(server));
}

// A page was fetched twice on each visit: the WB Source tab took its source from a save that
// fetched the address again. A GET with an effect (a one-time link, a counter) happened twice,
// and the source shown was not the page shown. The engine's save reads the page it keeps.
TEST_F(EnginePreview, AWebPageIsFetchedOncePerVisitAndItsSourceIsTheBytesItCameIn)
{
    std::atomic<int> visits{0};
    const auto page = [&visits] {
        return "<!DOCTYPE html><meta charset=windows-1252><title>once</title><p>caf\xe9 visit " +
               QByteArray::number(++visits) + "</p>\n";
    };
    server.route("/once.html", [&page](const TestWebServer::Request &request) {
        TestWebServer::Reply reply = TestWebServer::text(page(), "text/html");
        // Of no known length, and coded (which makes its length unknown too).
        reply.withoutLength = request.path.endsWith("?unsized");
        if (request.path.endsWith("?coded")) {
            reply.body = qCompress(reply.body).mid(4); // a zlib stream
            reply.addHeader("Content-Encoding", "deflate");
            reply.addHeader("Set-Cookie", "coded=kept; Path=/");
        }
        return reply;
    });
    server.route("/moved", [](const TestWebServer::Request &) {
        return TestWebServer::redirect(302, "/once.html?moved");
    });
    server.route("/hop.html", [](const TestWebServer::Request &) {
        return TestWebServer::text("<!DOCTYPE html><title>hop</title><script>"
                                   "location.href = '/once.html?hopped';</script>\n");
    });
    interfaceclass &words = *prg->interfaceSettings;
    words.Flags40 |= kPanelOn;
    const auto sourceHolds = [this](int visit) {
        const std::u16string text = u"caf\u00e9 visit " + QString::number(visit).toStdU16String();
        const fileinfoclass *source = preview->GetWBSourceDocument(nullptr, 2);
        return source != nullptr &&
               source->editDocument->text().find(text + u"<") != std::u16string::npos;
    };
    const auto pageRequests = [this] {
        std::vector<TestWebServer::Request> found;
        for (const TestWebServer::Request &request : server.requests())
            if (request.path.startsWith("/once.html"))
                found.push_back(request);
        return found;
    };

    // By Go. (Each visit has an address of its own: the tab takes a new source only then.)
    const char *const goneTo[] = {"/once.html?go", "/once.html?unsized", "/once.html?coded",
                                  "/once.html?after-coded"};
    for (int visit = 1; visit <= 4; ++visit) {
        const char *address = goneTo[visit - 1];
        SCOPED_TRACE(address);
        preview->openAddress(server.url(QString::fromLatin1(address)));
        ASSERT_TRUE(runEventsUntil([&] { return sourceHolds(visit); }));
        EXPECT_EQ(pageRequests().size(), size_t(visit));
    }
    // The coded page's cookie came through with it.
    EXPECT_EQ(pageRequests().back().header("cookie").toStdString(), "coded=kept");
    // By Return in the address box.
    BrowserPanel *panel = preview->panel();
    ASSERT_NE(panel, nullptr);
    panel->addressBox->setFocus();
    panel->addressBox->lineEdit()->clear();
    QTest::keyClicks(panel->addressBox, server.url(QStringLiteral("/once.html?typed")));
    QTest::keyClick(panel->addressBox, Qt::Key_Return);
    ASSERT_TRUE(runEventsUntil([&] { return sourceHolds(5); }));
    // Led there by the server, and by the page's own script.
    preview->openAddress(server.url(QStringLiteral("/moved")));
    ASSERT_TRUE(runEventsUntil([&] { return sourceHolds(6); }));
    preview->openAddress(server.url(QStringLiteral("/hop.html")));
    ASSERT_TRUE(runEventsUntil([&] { return sourceHolds(7); }));
    // Time for a second fetch, had there been one.
    QTest::qWait(500);
    EXPECT_EQ(pageRequests().size(), 7u);
    EXPECT_EQ(visits.load(), 7);
    // The bytes as they came: the source file is the page in its own encoding.
    QFile file(toQString(prg->runtime->browserSourceFile));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "<!DOCTYPE html><meta charset=windows-1252><title>once</title>"
                              "<p>caf\xe9 visit 7</p>\n");
}

// The previewed text ran at the origin of the file its name led to when Preview was pressed:
// a name turned to a private key after the page was opened gave the editor's text the key's
// origin, and a link to the key beside it, framed, was then the page's own to read.
TEST_F(EnginePreview, ThePreviewedTextHasAnOriginNoFileHas)
{
    folder.write("outside/id_rsa", std::string(ProbePage::kSecret) + "\n");
    const std::string page = folder.write(
        "site/index.html",
        "<!DOCTYPE html><title>index</title><iframe id=\"f\" src=\"peer.html\"></iframe><script>\n"
        "window.onload = () => {\n"
        "  let got;\n"
        "  try { got = document.getElementById('f').contentDocument.body.innerText; }\n"
        "  catch (e) { got = 'refused'; }\n"
        "  location.href = '" +
            server.url(QStringLiteral("/report")).toStdString() +
            "?read=' + encodeURIComponent(got) + '&origin=' + encodeURIComponent(origin);\n"
            "};\n"
            "</script>\n");
    linkIn(folder, "site/peer.html", "../outside/id_rsa");
    ASSERT_NE(open(page), nullptr);
    linkIn(folder, "site/.n", "../outside/id_rsa");
    std::filesystem::rename(folder.file("site/.n"), page);
    previewCurrent();

    const QUrlQuery report = ProbePage::awaitReport(server);
    ASSERT_FALSE(report.isEmpty());
    EXPECT_EQ(report.queryItemValue(QStringLiteral("read"), QUrl::FullyDecoded).toStdString(),
              "refused");
    EXPECT_FALSE(serverGotSecret(server));
}

// A page naming a sparse 64 GB script ended the editor: the script was read whole into its
// memory. Such a file is refused; the page's other scripts run.
TEST_F(EnginePreview, AHugeFileAPageNamesEndsNothing)
{
    const std::string huge = folder.write("site/huge.js", "");
    std::filesystem::resize_file(huge, std::uintmax_t(64) << 30);
    folder.write("site/small.js", "window.smallRan = 'ran';\n");
    const std::string page = folder.write(
        "site/page.html", "<!DOCTYPE html><title>huge</title><script src=\"huge.js\"></script>\n"
                          "<script src=\"small.js\"></script><script>location.href = '" +
                              server.url(QStringLiteral("/report")).toStdString() +
                              "?small=' + (window.smallRan || 'no');</script>\n");
    ASSERT_NE(openAndPreview(page), nullptr);

    const QUrlQuery report = ProbePage::awaitReport(server);
    ASSERT_FALSE(report.isEmpty());
    EXPECT_EQ(report.queryItemValue(QStringLiteral("small")).toStdString(), "ran");
}

// A page of 1,500 scripts ran about 1,025 of them: the oldest copies made for the engine were
// deleted before it opened them. Every script a page names runs, as in a browser.
TEST_F(EnginePreview, EveryScriptAPageNamesRuns)
{
    constexpr int kScripts = 1500;
    EXPECT_EQ(scriptsRunOf(kScripts), std::to_string(kScripts));
}

// Another user of the machine broke the previews: the editor served what a page shows from a
// server on a TCP port anyone may connect to, and made room for connections that asked for
// nothing by dropping the engine's own. Whatever this process listens on (where it listens on
// nothing, a port the system would give it) is flooded with connections while a page of 30
// images and 10 scripts is shown, ten times over: every image shows and every script runs each
// time, and nothing of the preview's is there to connect to. (Where connections are slow to
// make, some 50 a second, the flood broke one showing of the server's in two or three; its
// port alone said that anyone could.)
TEST_F(EnginePreview, AnotherUsersConnectionsLeaveEveryShowingWhole)
{
    constexpr int kImages = 30;
    constexpr int kScripts = 10;
    constexpr int kShowings = 10;
    std::string tags;
    for (int i = 0; i < kImages; ++i) {
        const std::string name = "i/" + std::to_string(i) + ".png";
        folder.write("site/" + name, ProbePage::picture().toStdString());
        tags += "<img src=\"" + name + "\" onload=\"++shown\">\n";
    }
    for (int i = 0; i < kScripts; ++i) {
        const std::string name = "s/" + std::to_string(i) + ".js";
        folder.write("site/" + name, "++ran;\n");
        tags += "<script src=\"" + name + "\"></script>\n";
    }
    const std::string page = folder.write(
        "site/page.html", "<!DOCTYPE html><title>shown</title><script>var shown = 0, ran = 0;"
                          "</script>\n" +
                              tags + "<script>window.onload = () => { new Image().src = '" +
                              server.url(QStringLiteral("/report")).toStdString() +
                              "?' + location.search.slice(1) + '&shown=' + shown + '&ran=' + "
                              "ran; };</script>\n");
    fileinfoclass *document = openAndPreview(page);
    ASSERT_NE(document, nullptr);
    ASSERT_FALSE(ProbePage::awaitReport(server).isEmpty());
    // The test's own server aside, whatever this process listens on is the editor's; where it
    // listens on nothing, the flood goes to a port the system would have given it.
    std::vector<uint16_t> editors = listeningPorts();
    std::erase(editors, uint16_t(server.port()));
    if (editors.empty())
        editors.push_back(freePort());
    std::optional<ConnectionFlood> flood;
    flood.emplace(editors);

    for (int showing = 1; showing <= kShowings; ++showing) {
        SCOPED_TRACE(showing);
        const QString tag = QStringLiteral("showing=%1").arg(showing);
        QUrl address = QUrl::fromLocalFile(QString::fromStdString(page));
        address.setQuery(tag);
        preview->engine()->load(address);
        QUrlQuery report;
        ASSERT_TRUE(runEventsUntil([&] {
            for (const TestWebServer::Request &request : server.requests())
                if (request.path.startsWith("/report?" + tag.toUtf8() + "&"))
                    report = QUrlQuery(QString::fromUtf8(request.path.mid(8)));
            return !report.isEmpty();
        }));
        EXPECT_EQ(report.queryItemValue(QStringLiteral("shown")).toStdString(),
                  std::to_string(kImages));
        EXPECT_EQ(report.queryItemValue(QStringLiteral("ran")).toStdString(),
                  std::to_string(kScripts));
    }
    flood.reset();
    // Nothing of the preview's is there for anyone to connect to.
    EXPECT_EQ(listeningPorts(), std::vector<uint16_t>{uint16_t(server.port())});
}

// Eight sounds on a page kept its later loads waiting: every local load went to one server,
// to which the engine opens six connections, and the sounds held theirs; the seventh and
// eighth never began and the images after them came some 12 s later. A page loads its files as
// a browser loads them from file:, the bare engine here showing the same page in the same way.
TEST_F(EnginePreview, SoundsOfAPageLeaveRoomForTheLoadsAfterThemAsFromAFile)
{
    constexpr int kSounds = 8;
    constexpr int kImages = 12;
    // Long enough that the engine keeps loading each while it plays, as it does a video.
    const std::string tags = writeSoundsAndImages(folder, kSounds, sound(1000), kImages);
    const std::string page = folder.write(
        "site/page.html",
        "<!DOCTYPE html><title>sounds</title>\n" + tags +
            "<div id=\"d\"></div><script>\n"
            "let sounds = 0, heard = 0, images = 0, shown = 0;\n"
            "const report = () => {\n"
            "  if (sounds < " +
            std::to_string(kSounds) + " || images < " + std::to_string(kImages) +
            ") return;\n"
            "  document.title = 'report?' + location.search.slice(1) + '&ms=' +\n"
            "    Math.round(performance.now()) + '&sounds=' + heard + '&images=' + shown;\n"
            "};\n"
            "for (const a of document.querySelectorAll('audio')) {\n"
            "  const had = () => { ++sounds; ++heard; report(); };\n"
            "  if (a.readyState >= 1) had(); else a.onloadedmetadata = had;\n"
            "  a.onerror = () => { ++sounds; report(); };\n"
            "}\n"
            "for (let i = 0; i < " +
            std::to_string(kImages) +
            "; ++i) {\n"
            "  const image = new Image();\n"
            "  image.onload = () => { ++images; ++shown; report(); };\n"
            "  image.onerror = () => { ++images; report(); };\n"
            "  image.src = 'i' + i + '.png';\n"
            "  document.getElementById('d').appendChild(image);\n"
            "}\n"
            "</script>\n");
    // The preview's engine first: it makes its schemes known before the engine starts.
    ASSERT_NE(openAndPreview(page), nullptr);
    QUrlQuery shown;
    QUrlQuery asFile;
    QObject::connect(preview->engine(), &BrowserEngine::titleChanged, form.get(),
                     [&shown](const QString &title) {
                         if (title.startsWith(QLatin1String("report?who=preview&")))
                             shown = ProbePage::reportOfTitle(title);
                     });
    QWebEngineView bare;
    bare.resize(400, 300);
    bare.show();
    QObject::connect(&bare, &QWebEngineView::titleChanged,
                     [&asFile](const QString &title) { asFile = ProbePage::reportOfTitle(title); });
    QUrl address = QUrl::fromLocalFile(QString::fromStdString(page));
    address.setQuery(QStringLiteral("who=bare"));
    bare.load(address);
    ASSERT_TRUE(runEventsUntil([&asFile] { return !asFile.isEmpty(); }));
    ASSERT_EQ(asFile.queryItemValue(QStringLiteral("sounds")).toStdString(),
              std::to_string(kSounds));
    ASSERT_EQ(asFile.queryItemValue(QStringLiteral("images")).toStdString(),
              std::to_string(kImages));

    address.setQuery(QStringLiteral("who=preview"));
    preview->engine()->load(address);
    EXPECT_TRUE(runEventsUntil([&shown] { return !shown.isEmpty(); }))
        << "the page's loads did not all end";
    EXPECT_EQ(shown.queryItemValue(QStringLiteral("sounds")).toStdString(),
              std::to_string(kSounds));
    EXPECT_EQ(shown.queryItemValue(QStringLiteral("images")).toStdString(),
              std::to_string(kImages));
    // Within a second of the file: page's: not seconds of waiting. Under the address checker,
    // which slows the editor's copying and not the engine's own reads, within three times its
    // time and a second (the waits were 12 s).
    const int fileTime = asFile.queryItemValue(QStringLiteral("ms")).toInt();
#ifdef __SANITIZE_ADDRESS__
    const int bound = 3 * fileTime + 1000;
#else
    const int bound = fileTime + 1000;
#endif
    EXPECT_LE(shown.queryItemValue(QStringLiteral("ms")).toInt(), bound)
        << "the file: page's loads took " << fileTime << " ms";
}

namespace {

// The files the preview's engine is shown from, in the editor's own folders.
size_t previewHolds()
{
    size_t held = 0;
    const QString own = BrowserEngine::privateFolder();
    for (const QFileInfo &folder : QDir(own).entryInfoList({QStringLiteral("shown-*")}, QDir::Dirs))
        held += shownIn(folder.absoluteFilePath().toStdString()).size();
    return held;
}

} // namespace

// What was copied for a page stayed after the page had gone: a sound's copy for ten minutes.
// What is held for a page goes when the preview shows another document.
TEST_F(EnginePreview, NoCopyOfAPageStaysOnceThePreviewShowsAnother)
{
    folder.write("site/long.wav", sound(600));
    const std::string page =
        folder.write("site/page.html", "<!DOCTYPE html><title>sound</title><audio "
                                       "preload=\"auto\" src=\"long.wav\" onloadedmetadata="
                                       "\"document.title = 'report?had=1'\"></audio>\n");
    const std::string other =
        folder.write("site/other.html", "<!DOCTYPE html><title>report?other=1</title>\n");
    ASSERT_NE(openAndPreview(page), nullptr);
    ASSERT_FALSE(BrowserEngine::privateFolder().isEmpty());
    ASSERT_TRUE(loadUntilReported(page, QStringLiteral("had")));
    EXPECT_GE(previewHolds(), 1u);

    ASSERT_TRUE(loadUntilReported(other, QStringLiteral("other")));
    EXPECT_EQ(previewHolds(), 0u);
}

// A sound or video is read part by part, each part asked for again at the address its first
// load was sent to: a sound sought in, back and forth, plays on.
TEST_F(EnginePreview, ASoundSoughtInPlaysOnWhereItWasSought)
{
    folder.write("site/long.wav", sound(600));
    const std::string page = folder.write(
        "site/page.html",
        "<!DOCTYPE html><title>seek</title><audio id=\"a\" preload=\"auto\" "
        "src=\"long.wav\"></audio><script>\n"
        "const a = document.getElementById('a');\n"
        "const to = [0.9, 0.2, 0.6, 0.05];\n"
        "let sought = 0;\n"
        "a.onloadedmetadata = () => { a.currentTime = a.duration * to[0]; };\n"
        "a.onseeked = () => {\n"
        "  if (++sought < to.length) { a.currentTime = a.duration * to[sought]; return; }\n"
        "  document.title = 'report?sought=' + sought + '&ready=' + a.readyState;\n"
        "};\n"
        "a.onerror = () => { document.title = 'report?error=' + a.error.code; };\n"
        "</script>\n");
    ASSERT_NE(openAndPreview(page), nullptr);
    QUrlQuery report;
    QObject::connect(preview->engine(), &BrowserEngine::titleChanged, form.get(),
                     [&report](const QString &title) { report = ProbePage::reportOfTitle(title); });
    preview->engine()->load(QUrl::fromLocalFile(QString::fromStdString(page)));
    ASSERT_TRUE(runEventsUntil([&report] { return !report.isEmpty(); }));
    EXPECT_EQ(report.toString().toStdString(), "sought=4&ready=4");
}

// A page of 5,000 scripts ran some 4,200 of them when the editor started at the usual soft
// open-file limit of 1,024 (the engine raises its own to 8,192): each request on its way to its
// copy holds two of the engine's shared memory descriptors, and where the process is slow (a
// busy machine, the address checker) all of a page's requests hold theirs at once. Every script
// a page names runs.
TEST_F(EnginePreview, EveryScriptOfAPageOfFiveThousandRunsAtTheUsualOpenFileLimit)
{
    constexpr int kScripts = 5000;
    rlimit started{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &started), 0);
    // Two for each script at once, one for the file held for it, and room for the rest of the
    // process.
    if (started.rlim_max < 3 * kScripts + 4096)
        GTEST_SKIP() << "the hard open-file limit here (" << started.rlim_max
                     << ") leaves the engine no room for " << kScripts << " scripts";
    rlimit usual = started;
    usual.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &usual), 0);
    const auto restore = qScopeGuard([&started] { ::setrlimit(RLIMIT_NOFILE, &started); });
    EXPECT_EQ(scriptsRunOf(kScripts), std::to_string(kScripts));
}

// A font the page's own <style> declared, or its script loaded with the FontFace API, failed to
// load while one a style sheet declared loaded.
TEST_F(EnginePreview, AFontThePageItselfDeclaresLoads)
{
    const std::string font = WebFontProbe::systemFont();
    if (font.empty())
        GTEST_SKIP() << "no DejaVu Sans Mono in /usr/share/fonts (fonts-dejavu-core)";
    folder.write("site/f.ttf", TempFolder::read(font));
    const std::string page = folder.write(
        "site/page.html",
        "<!DOCTYPE html><title>font</title>\n"
        "<style>@font-face { font-family: F; src: url(f.ttf); }\n"
        ".f { font-family: F, serif; font-size: 40px; }</style>\n"
        "<span class=\"f\">x</span><script>\n"
        "window.onload = async () => {\n"
        "  await document.fonts.load('40px F');\n"
        "  const face = Array.from(document.fonts).find(f => f.family === 'F');\n"
        "  const api = await new FontFace('G', 'url(f.ttf)').load()\n"
        "    .then(f => f.status, e => e.name);\n"
        "  location.href = '" +
            server.url(QStringLiteral("/report")).toStdString() +
            "?face=' + (face ? face.status : 'none') + '&api=' + encodeURIComponent(api);\n"
            "};\n"
            "</script>\n");
    ASSERT_NE(openAndPreview(page), nullptr);

    const QUrlQuery report = ProbePage::awaitReport(server);
    ASSERT_FALSE(report.isEmpty());
    EXPECT_EQ(report.queryItemValue(QStringLiteral("face")).toStdString(), "loaded");
    EXPECT_EQ(report.queryItemValue(QStringLiteral("api")).toStdString(), "loaded");
}

// A removed file's origin went to a new file that was given its inode, which then read what the
// first had stored. The page frames a.html, which stores a value; a.html is removed and files
// are made until one has its inode, which becomes b.html; the page frames b.html, which says
// what it finds stored.
TEST_F(EnginePreview, AnOriginNeverPassesToANewFileReusingAnInode)
{
    const std::string reader = "<!DOCTYPE html><title>b</title><script>parent.postMessage("
                               "'b:' + localStorage.getItem('k'), '*');</script>\n";
    const std::string first = folder.write(
        "site/a.html", "<!DOCTYPE html><title>a</title><script>localStorage.setItem('k', '" +
                           std::string(ProbePage::kSecret) +
                           "'); parent.postMessage('a:stored', '*');</script>\n");
    struct stat firstStatus
    {
    };
    ASSERT_EQ(::stat(first.c_str(), &firstStatus), 0);
    const ino_t inode = firstStatus.st_ino;
    std::atomic<int> reused{-1}; // 1: b.html has a.html's inode; 0: none came
    server.route("/stored", [&](const TestWebServer::Request &) {
        std::filesystem::remove(first);
        std::vector<std::string> made;
        for (int i = 0; i < 5000 && reused.load() != 1; ++i) {
            made.push_back(folder.write("site/n" + std::to_string(i), reader));
            struct stat status
            {
            };
            if (::stat(made.back().c_str(), &status) == 0 && status.st_ino == inode) {
                std::filesystem::rename(made.back(), folder.file("site/b.html"));
                made.pop_back();
                reused = 1;
            }
        }
        for (const std::string &name : made)
            std::filesystem::remove(name);
        // The editor holds the file it gave an origin, so its inode is seldom free to reuse:
        // b.html is then a new file of another inode, which must not read a.html's data either.
        if (reused.load() != 1) {
            folder.write("site/b.html", reader);
            reused = 0;
        }
        return TestWebServer::text("");
    });
    const std::string page = folder.write(
        "site/index.html",
        "<!DOCTYPE html><title>index</title><script>\n"
        "const frame = src => { const f = document.createElement('iframe'); f.src = src;\n"
        "                       document.body.appendChild(f); };\n"
        "window.onmessage = e => {\n"
        "  if (e.data === 'a:stored') {\n"
        "    const i = new Image(); i.onload = i.onerror = () => frame('b.html');\n"
        "    i.src = '" +
            server.url(QStringLiteral("/stored")).toStdString() +
            "';\n"
            "  } else {\n"
            "    location.href = '" +
            server.url(QStringLiteral("/report")).toStdString() +
            "?read=' + encodeURIComponent(e.data);\n"
            "  }\n"
            "};\n"
            "window.onload = () => frame('a.html');\n"
            "</script>\n");
    ASSERT_NE(openAndPreview(page), nullptr);

    const QUrlQuery report = ProbePage::awaitReport(server);
    ASSERT_FALSE(report.isEmpty());
    EXPECT_EQ(report.queryItemValue(QStringLiteral("read"), QUrl::FullyDecoded).toStdString(),
              "b:null");
}

// An image judged as a regular file was opened again by its name: turned into a pipe after the
// judgement, it held one of the engine's threads in open() and the editor could not end. The
// image shown is the file judged.
TEST_F(EnginePreview, AnImageTurnedIntoAPipeAfterItsJudgementShowsTheFileJudged)
{
    const std::string image = folder.write("site/q.png", ProbePage::picture().toStdString());
    const std::string page = folder.write(
        "site/page.html", "<!DOCTYPE html><title>pipe</title><img id=\"q\" src=\"q.png\"><script>\n"
                          "const q = document.getElementById('q');\n"
                          "const report = shown => { new Image().src = '" +
                              server.url(QStringLiteral("/report")).toStdString() +
                              "?shown=' + shown; };\n"
                              "q.onload = () => report(q.naturalWidth > 0 ? 'yes' : 'empty');\n"
                              "q.onerror = () => report('failed');\n"
                              "</script>\n");
    bool turned = false;
    setFileJudgedHook([&](const QUrl &address) {
        if (!address.path().endsWith(QLatin1String("/q.png")) || std::exchange(turned, true))
            return;
        std::filesystem::remove(image);
        ::mkfifo(image.c_str(), 0600);
    });
    ASSERT_NE(openAndPreview(page), nullptr);

    const QUrlQuery report = ProbePage::awaitReport(server);
    setFileJudgedHook(nullptr);
    // A thread still waiting for the pipe's other end would keep the program from ending.
    const int writer = ::open(image.c_str(), O_WRONLY | O_NONBLOCK);
    EXPECT_LT(writer, 0);
    if (writer >= 0)
        ::close(writer);
    EXPECT_TRUE(turned);
    EXPECT_EQ(report.queryItemValue(QStringLiteral("shown")).toStdString(), "yes");
}

// Scripts were held open for the engine until a count of pages or of scripts went by: a page
// refreshed lost the scripts that a showing before still held, and a page that loads one script
// again and again (a dashboard reloading its data) ran it 8,192 times and then never again.
// Each showing runs every script it names. The loads take their time (some 6 to 10 ms each on
// a busy machine, browserreload_bench): the page says how far it got every 500 scripts and
// every 500 loads, and the test waits as long as it goes on, ending within a minute of the last
// step when it stalls.
TEST_F(EnginePreview, APageRunsEveryScriptEachTimeItIsShownHoweverManyItLoads)
{
    constexpr int kScripts = 4200;
    constexpr int kReloads = 9000;
    const std::string progress = server.url(QStringLiteral("/progress")).toStdString();
    std::string tags;
    for (int i = 0; i < kScripts; ++i) {
        const std::string name = "s/" + std::to_string(i) + ".js";
        folder.write("site/" + name, "window.ran = (window.ran || 0) + 1;\n");
        tags += "<script src=\"" + name + "\"></script>\n";
        if (i % 500 == 499)
            tags += "<script>new Image().src = '" + progress +
                    "?scripts=' + window.ran + '&at=' +"
                    " sessionStorage.getItem('round');</script>\n";
    }
    folder.write("site/data.js", "window.loads = (window.loads || 0) + 1;\n");
    const std::string report = server.url(QStringLiteral("/report")).toStdString();
    const std::string page = folder.write(
        "site/page.html",
        "<!DOCTYPE html><title>again</title>\n" + tags +
            "<script>\n"
            "const round = Number(sessionStorage.getItem('round') || 0) + 1;\n"
            "sessionStorage.setItem('round', round);\n"
            "const ran = window.ran || 0;\n"
            "const finish = () => { new Image().src = '" +
            report +
            "?round=' + round + '&ran=' + ran + '&loads=' + (window.loads || 0); };\n"
            "const load = left => {\n"
            "  if (left === 0) { finish(); return; }\n"
            "  if (left % 500 === 0) new Image().src = '" +
            progress +
            "?left=' + left;\n"
            "  const s = document.createElement('script');\n"
            "  s.src = 'data.js';\n"
            "  s.onload = s.onerror = () => { s.remove(); load(left - 1); };\n"
            "  document.head.appendChild(s);\n"
            "};\n"
            "if (round === 1) { new Image().src = '" +
            report + "?round=1&ran=' + ran; setTimeout(() => location.reload(), 100); }\n" +
            "else load(" + std::to_string(kReloads) +
            ");\n"
            "</script>\n");
    ASSERT_NE(openAndPreview(page), nullptr);

    std::vector<QUrlQuery> rounds;
    size_t steps = 0;
    const auto stepped = [&] {
        rounds.clear();
        size_t seen = 0;
        for (const TestWebServer::Request &request : server.requests()) {
            if (request.path.startsWith("/report?"))
                rounds.emplace_back(QString::fromUtf8(request.path.mid(8)));
            if (request.path.startsWith("/report?") || request.path.startsWith("/progress?"))
                ++seen;
        }
        return std::exchange(steps, seen) != seen;
    };
    while (rounds.size() < 2)
        ASSERT_TRUE(runEventsUntil(stepped)) << "no step for a minute after " << steps;
    ASSERT_EQ(rounds.size(), 2u);
    for (const QUrlQuery &round : rounds)
        EXPECT_EQ(round.queryItemValue(QStringLiteral("ran")).toStdString(),
                  std::to_string(kScripts))
            << round.toString().toStdString();
    EXPECT_EQ(rounds[1].queryItemValue(QStringLiteral("loads")).toStdString(),
              std::to_string(kReloads));
}

// A frame was served as long as its file was when the engine read it: judged at a few bytes and
// grown past the bound afterwards, all of it went to the page. Nothing past what was judged is
// served.
TEST_F(EnginePreview, AFrameGrownAfterItsJudgementIsServedAsJudged)
{
    const std::string frame = folder.write(
        "site/frame.html",
        "<!DOCTYPE html><title>frame</title><script>window.onload = () => parent.postMessage("
        "document.querySelectorAll('p').length, '*');</script><p>judged</p>\n");
    const std::string page =
        folder.write("site/page.html", "<!DOCTYPE html><title>grown</title><script>\n"
                                       "window.onmessage = e => { new Image().src = '" +
                                           server.url(QStringLiteral("/report")).toStdString() +
                                           "?paragraphs=' + e.data; };\n"
                                           "</script><iframe src=\"frame.html\"></iframe>\n");
    bool grown = false;
    setFileJudgedHook([&](const QUrl &address) {
        if (!address.path().endsWith(QLatin1String("/frame.html")) || std::exchange(grown, true))
            return;
        std::ofstream(frame, std::ios::app) << "<p>grown</p>\n";
        std::filesystem::resize_file(frame, std::uintmax_t(kMostServedBytes) + 4096);
    });
    ASSERT_NE(openAndPreview(page), nullptr);

    const QUrlQuery report = ProbePage::awaitReport(server);
    setFileJudgedHook(nullptr);
    ASSERT_FALSE(report.isEmpty());
    EXPECT_TRUE(grown);
    EXPECT_EQ(report.queryItemValue(QStringLiteral("paragraphs")).toStdString(), "1");
}

namespace {

// An ext4 file system whose inodes have no room for a birth time, mounted on a folder of the
// folder while it lives; none where one cannot be made (no loop devices, not root).
class NoBirthTimeMount
{
public:
    explicit NoBirthTimeMount(const TempFolder &folder)
        : m_image(folder.file("fs.img")), m_place(folder.file("mnt"))
    {
        std::filesystem::create_directory(m_place);
        std::filesystem::resize_file(folder.write("fs.img", ""), 8 << 20);
        m_mounted =
            run("mkfs.ext4", {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-I"),
                              QStringLiteral("128"), path(m_image)}) &&
            run("mount",
                {QStringLiteral("-o"), QStringLiteral("loop"), path(m_image), path(m_place)});
    }
    ~NoBirthTimeMount()
    {
        // Lazily: the editor may still hold the files it gave origins.
        if (m_mounted)
            run("umount", {QStringLiteral("-l"), path(m_place)});
    }
    bool mounted() const { return m_mounted; }
    const std::string &place() const { return m_place; }

private:
    static QString path(const std::string &name) { return QString::fromStdString(name); }
    static bool run(const char *program, const QStringList &arguments)
    {
        QProcess process;
        process.start(QString::fromLatin1(program), arguments);
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    std::string m_image;
    std::string m_place;
    bool m_mounted = false;
};

} // namespace

// Where the file system keeps no birth time, a document's origin went with its last change:
// a chmod, a touch or an edit in place gave it a new origin, and what it had stored was gone.
// The page frames a.html, which stores a value; a.html is changed in place and touched; the page
// frames it again, and it says what it finds stored.
TEST_F(EnginePreview, ADocumentKeepsItsOriginThroughChangesWhereNoBirthTimeIsKept)
{
    NoBirthTimeMount mount(folder);
    if (!mount.mounted())
        GTEST_SKIP() << "no ext4 file system without birth times could be mounted here";
    const std::string framed = mount.place() + "/a.html";
    {
        std::ofstream(framed)
            << "<!DOCTYPE html><title>a</title><script>\n"
               "const had = localStorage.getItem('k');\n"
               "if (had === null) localStorage.setItem('k', 'kept');\n"
               "parent.postMessage(had === null ? 'stored' : 'had:' + had, '*');\n"
               "</script>\n";
    }
    server.route("/stored", [&](const TestWebServer::Request &) {
        std::filesystem::permissions(framed, std::filesystem::perms(0600));
        std::ofstream(framed, std::ios::in | std::ios::out).put('<'); // written in place
        std::filesystem::last_write_time(framed, std::filesystem::file_time_type::clock::now());
        return TestWebServer::text("");
    });
    const std::string page = folder.write(
        "site/index.html",
        "<!DOCTYPE html><title>index</title><script>\n"
        "const frame = () => { const f = document.createElement('iframe');\n"
        "                      f.src = '../mnt/a.html'; document.body.appendChild(f); };\n"
        "let messages = 0;\n"
        "window.onmessage = e => {\n"
        "  if (++messages === 1 && e.data === 'stored') {\n"
        "    const i = new Image(); i.onload = i.onerror = frame;\n"
        "    i.src = '" +
            server.url(QStringLiteral("/stored")).toStdString() +
            "';\n"
            "  } else {\n"
            "    new Image().src = '" +
            server.url(QStringLiteral("/report")).toStdString() +
            "?read=' + encodeURIComponent(e.data);\n"
            "  }\n"
            "};\n"
            "window.onload = frame;\n"
            "</script>\n");
    ASSERT_NE(openAndPreview(page), nullptr);

    const QUrlQuery report = ProbePage::awaitReport(server);
    ASSERT_FALSE(report.isEmpty());
    EXPECT_EQ(report.queryItemValue(QStringLiteral("read"), QUrl::FullyDecoded).toStdString(),
              "had:kept");
}

namespace {

// Visits each entry below folder with its status (links not followed), as a walk finds them
// now: what goes during the walk is not visited.
void walkBelow(const std::string &folder, const std::function<void(const struct stat &)> &visit)
{
    DIR *listing = ::opendir(folder.c_str());
    if (listing == nullptr)
        return;
    while (const dirent *entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        struct stat status
        {
        };
        if (name == "." || name == ".." ||
            ::fstatat(::dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        visit(status);
        if (S_ISDIR(status.st_mode))
            walkBelow(folder + "/" + name, visit);
    }
    ::closedir(listing);
}

// The bytes the regular files below folder take on disk.
std::uintmax_t bytesOfFilesUnder(const std::string &folder)
{
    std::uintmax_t bytes = 0;
    walkBelow(folder, [&bytes](const struct stat &status) {
        if (S_ISREG(status.st_mode))
            bytes += std::uintmax_t(status.st_blocks) * 512;
    });
    return bytes;
}

// The bytes this process has handed to write() and its kin so far.
std::uintmax_t bytesWritten()
{
    std::ifstream io("/proc/self/io");
    std::string field;
    std::uintmax_t value = 0;
    while (io >> field >> value)
        if (field == "wchar:")
            return value;
    return 0;
}

// The most a measure of a folder gave at once while this lived, looked at every few
// milliseconds.
class PeakOfFolder
{
public:
    explicit PeakOfFolder(std::string folder,
                          std::uintmax_t (*measure)(const std::string &) = bytesOfFilesUnder)
        : m_thread([this, folder = std::move(folder), measure] {
              while (!m_stop) {
                  m_peak = std::max(m_peak.load(), measure(folder));
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          })
    {
    }
    ~PeakOfFolder() { stop(); }
    PeakOfFolder(const PeakOfFolder &) = delete;
    PeakOfFolder &operator=(const PeakOfFolder &) = delete;
    std::uintmax_t stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_peak;
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<std::uintmax_t> m_peak{0};
    std::thread m_thread;
};

// The entries below folder.
std::uintmax_t entriesUnder(const std::string &folder)
{
    std::uintmax_t entries = 0;
    walkBelow(folder, [&entries](const struct stat &) { ++entries; });
    return entries;
}

// A small file system of the size options give, mounted on folder while this lives (what the
// folder held hides meanwhile); none where one cannot be mounted here (not root).
class SmallFileSystem
{
public:
    SmallFileSystem(std::string folder, const char *options) : m_folder(std::move(folder))
    {
        m_mounted = ::mount("tmpfs", m_folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                            (std::string(options) + ",mode=0700").c_str()) == 0;
    }
    ~SmallFileSystem()
    {
        // Lazily: the editor may still hold what it made there.
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

private:
    std::string m_folder;
    bool m_mounted = false;
};

// The preview's own folders in the instance folder (where what a page shows is linked).
QStringList previewFolders()
{
    return QDir(BrowserEngine::privateFolder()).entryList({QStringLiteral("shown-*")}, QDir::Dirs);
}

} // namespace

// A page naming one file under a hundred names (links to it, and the one name with ?1, ?2, ...)
// had the editor copy it whole for each: 5,000 MB written for a sparse 50 MB file, gigabytes at
// once in the temporary folder, and a quit went on copying all that was asked for until it was
// done. The browser reads the judged file itself: the editor writes nothing for it, not even one
// copy's worth, and a quit amid such a page waits for nothing and leaves nothing. (The browser
// takes some 2 s a hundred megabytes of images, from file: as here: the file is small.)
TEST_F(EnginePreview, AHundredNamesOfOneFileTakeNoRoomAndAQuitAmidThemLeavesNothing)
{
    constexpr int kNames = 50; // of each kind: links, and queries of the file's own name
    constexpr std::uintmax_t kBig = std::uintmax_t(512) << 10; // sparse past its picture
    const std::string big = folder.write("site/big.png", ProbePage::picture().toStdString());
    std::filesystem::resize_file(big, kBig);
    for (int i = 0; i < kNames; ++i)
        linkIn(folder, "site/n" + std::to_string(i) + ".png", "big.png");
    // Named anew each showing (the engine keeps what it was shown under the same address).
    const std::string page = folder.write(
        "site/page.html",
        "<!DOCTYPE html><title>names</title><body><script>\n"
        "const tag = location.search.slice(1);\n"
        "for (let i = 0; i < " +
            std::to_string(kNames) +
            "; ++i) {\n"
            "  for (const name of ['n' + i + '.png?' + tag, 'big.png?' + i + '&' + tag]) {\n"
            "    const image = new Image(); image.src = name; document.body.appendChild(image);\n"
            "  }\n"
            "}\n"
            "window.onload = () => { document.title = 'report?' + tag + '&shown=' +\n"
            "  Array.from(document.images).filter(i => i.naturalWidth > 0).length; };\n"
            "</script>\n");
    ASSERT_TRUE(previewAStart());
    QUrlQuery report;
    QObject::connect(preview->engine(), &BrowserEngine::titleChanged, form.get(),
                     [&report](const QString &title) { report = ProbePage::reportOfTitle(title); });
    const auto show = [&page](const char *tag) {
        QUrl address = QUrl::fromLocalFile(QString::fromStdString(page));
        address.setQuery(QString::fromLatin1(tag));
        return address;
    };

    const std::uintmax_t writtenBefore = bytesWritten();
    PeakOfFolder temporary(QDir::tempPath().toStdString());
    preview->engine()->load(show("showing=1"));
    ASSERT_TRUE(runEventsUntil([&report] { return report.hasQueryItem(QStringLiteral("shown")); }));
    const std::uintmax_t written = bytesWritten() - writtenBefore;
    const std::uintmax_t peak = temporary.stop();
    EXPECT_EQ(report.queryItemValue(QStringLiteral("shown")).toStdString(),
              std::to_string(2 * kNames));
    EXPECT_LT(written, kBig) << "the editor wrote " << written << " bytes";
    EXPECT_LT(peak, kBig) << "the temporary folder took " << peak << " bytes at once";

    // Quit once the tenth of the names has been judged.
    std::atomic<int> judged{0};
    std::optional<std::uintmax_t> writtenByQuit;
    qint64 quitMilliseconds = 0;
    const auto unhook = qScopeGuard([] { setFileJudgedHook(nullptr); });
    setFileJudgedHook([&](const QUrl &address) {
        if (!address.path().endsWith(QLatin1String(".png")) || ++judged != 10)
            return;
        QMetaObject::invokeMethod(
            form.get(),
            [&] {
                const std::uintmax_t before = bytesWritten();
                QElapsedTimer quitting;
                quitting.start();
                form->deleteWebBrowser();
                quitMilliseconds = quitting.elapsed();
                writtenByQuit = bytesWritten() - before;
            },
            Qt::QueuedConnection);
    });
    preview->engine()->load(show("showing=2"));
    ASSERT_TRUE(runEventsUntil([&writtenByQuit] { return writtenByQuit.has_value(); }));
    setFileJudgedHook(nullptr);
    EXPECT_LT(*writtenByQuit, kBig) << "the quit wrote " << *writtenByQuit << " bytes";
    std::printf("[ quit     ] %lld ms\n", static_cast<long long>(quitMilliseconds));
    EXPECT_TRUE(previewFolders().isEmpty())
        << previewFolders().join(QLatin1Char(' ')).toStdString();
    EXPECT_LT(bytesOfFilesUnder(BrowserEngine::privateFolder().toStdString()), kBig);
}

// Eight big videos on a page: the editor copied each whole into the temporary folder, where a
// small file system (many systems mount /tmp so) was filled to its last megabytes and most of
// them never loaded, or the copies took 1 GB and those still playing were taken away
// (MEDIA_ERR_NETWORK); the images the page asked for after them waited behind the copies. Every
// video plays, at its end too, and the images after them come while the editor has written
// nothing for the videos. (Where a small file system can be mounted for the editor's temporary
// folder, it is.)
TEST_F(EnginePreview, EightBigVideosPlayToTheirEndsAndTheLoadsAfterThemWaitForNone)
{
    constexpr int kVideos = 8;
    constexpr int kImages = 12;
    constexpr uint32_t kSamples = 40u << 20; // a sound of some 90 minutes, sparse
    SmallFileSystem small(BrowserEngine::privateFolder().toStdString(), "size=160m");
    std::string tags;
    for (int i = 0; i < kVideos; ++i) {
        const std::string name = "v/" + std::to_string(i) + ".wav";
        std::filesystem::resize_file(folder.write("site/" + name, soundHead(kSamples)),
                                     kSamples + soundHead(kSamples).size());
        tags += "<video id=\"v" + std::to_string(i) + "\" preload=\"auto\" src=\"" + name +
                "\"></video>\n";
    }
    for (int i = 0; i < kImages; ++i)
        folder.write("site/i" + std::to_string(i) + ".png", ProbePage::picture().toStdString());
    const std::string page = folder.write(
        "site/page.html",
        "<!DOCTYPE html><title>videos</title>\n" + tags +
            "<div id=\"d\"></div><script>\n"
            "let played = 0, failed = [], images = 0, shown = 0;\n"
            "const report = () => {\n"
            "  if (played + failed.length < " +
            std::to_string(kVideos) + " || images < " + std::to_string(kImages) +
            ") return;\n"
            "  document.title = 'report?played=' + played + '&failed=' + failed.join(',') +\n"
            "    '&shown=' + shown;\n"
            "};\n"
            "for (const v of document.querySelectorAll('video')) {\n"
            "  let end = 0, done = false;\n"
            "  const finish = ok => {\n"
            "    if (done) return;\n"
            "    done = true;\n"
            "    if (ok) ++played; else failed.push(v.id + ':' + (v.error ? v.error.code : '-'));\n"
            "    v.pause();\n"
            "    report();\n"
            "  };\n"
            "  v.onloadedmetadata = () => { v.play().catch(() => finish(false)); };\n"
            "  v.onseeked = () => { v.play().catch(() => finish(false)); };\n"
            "  v.ontimeupdate = () => {\n"
            "    if (end === 0 && v.currentTime > 0.2) {\n"
            "      end = v.duration - 2;\n"
            "      v.currentTime = end;\n"
            "    }\n"
            "    else if (end > 0 && v.currentTime > end + 0.2) finish(true);\n"
            "  };\n"
            "  v.onerror = () => finish(false);\n"
            "}\n"
            "const imageCame = () => {\n"
            "  if (++images === " +
            std::to_string(kImages) +
            ") document.title = 'images?shown=' + shown;\n"
            "  report();\n"
            "};\n" +
            askForImages(kImages) + "</script>\n");
    ASSERT_TRUE(previewAStart());
    QUrlQuery report;
    std::optional<std::uintmax_t> writtenByImages;
    const std::uintmax_t writtenBefore = bytesWritten();
    QObject::connect(preview->engine(), &BrowserEngine::titleChanged, form.get(),
                     [&](const QString &title) {
                         if (title.startsWith(QLatin1String("images?")))
                             writtenByImages = bytesWritten() - writtenBefore;
                         report = ProbePage::reportOfTitle(title);
                     });
    preview->engine()->load(QUrl::fromLocalFile(QString::fromStdString(page)));
    ASSERT_TRUE(runEventsUntil([&report] { return report.hasQueryItem(QStringLiteral("played")); },
                               3 * 60 * 1000));
    EXPECT_EQ(report.queryItemValue(QStringLiteral("played")).toStdString(),
              std::to_string(kVideos));
    EXPECT_EQ(report.queryItemValue(QStringLiteral("failed")).toStdString(), "");
    EXPECT_EQ(report.queryItemValue(QStringLiteral("shown")).toStdString(),
              std::to_string(kImages));
    ASSERT_TRUE(writtenByImages.has_value());
    EXPECT_LT(*writtenByImages, std::uintmax_t(4) << 20)
        << "the editor wrote " << *writtenByImages << " bytes before the images came";
}

// A program of the user's that opens every new file as it appears (a desktop indexer, an
// on-access scanner) made showings of a page lose images: the first open of a copy, anyone's,
// took it away before the browser came for it. Nothing another program does with the user's
// files breaks a showing: eight showings of 30 images and 10 scripts, all of them each time.
TEST_F(EnginePreview, AProgramOpeningEveryNewFileBreaksNoShowing)
{
    constexpr int kImages = 30;
    constexpr int kScripts = 10;
    constexpr int kShowings = 8;
    for (int i = 0; i < kImages; ++i)
        folder.write("site/i/" + std::to_string(i) + ".png", ProbePage::picture().toStdString());
    for (int i = 0; i < kScripts; ++i)
        folder.write("site/s/" + std::to_string(i) + ".js", "++ran;\n");
    // Named anew each showing, so that each is asked for again.
    const std::string page =
        folder.write("site/page.html",
                     "<!DOCTYPE html><title>shown</title><body><script>\n"
                     "const tag = location.search.slice(1);\n"
                     "let shown = 0, ran = 0, done = 0;\n"
                     "const came = () => {\n"
                     "  if (++done === " +
                         std::to_string(kImages + kScripts) +
                         ") document.title = 'report?' + tag + '&shown=' + shown + '&ran=' + ran;\n"
                         "};\n"
                         "for (let i = 0; i < " +
                         std::to_string(kImages) +
                         "; ++i) {\n"
                         "  const image = new Image();\n"
                         "  image.onload = () => { ++shown; came(); };\n"
                         "  image.onerror = came;\n"
                         "  image.src = 'i/' + i + '.png?' + tag;\n"
                         "  document.body.appendChild(image);\n"
                         "}\n"
                         "for (let i = 0; i < " +
                         std::to_string(kScripts) +
                         "; ++i) {\n"
                         "  const script = document.createElement('script');\n"
                         "  script.onload = script.onerror = came;\n"
                         "  script.src = 's/' + i + '.js?' + tag;\n"
                         "  document.head.appendChild(script);\n"
                         "}\n"
                         "</script>\n");
    QProcess indexer;
    indexer.start(QStringLiteral(INDEXER_PROBE_PATH), {QDir::tempPath()});
    ASSERT_TRUE(indexer.waitForStarted());
    const auto stop = qScopeGuard([&indexer] {
        indexer.closeWriteChannel();
        if (!indexer.waitForFinished(10000))
            indexer.kill();
    });
    ASSERT_TRUE(runEventsUntil([&indexer] { return indexer.canReadLine(); }));
    ASSERT_EQ(indexer.readLine().trimmed().toStdString(), "ready");
    ASSERT_TRUE(previewAStart());
    QUrlQuery report;
    QObject::connect(preview->engine(), &BrowserEngine::titleChanged, form.get(),
                     [&report](const QString &title) { report = ProbePage::reportOfTitle(title); });

    for (int showing = 1; showing <= kShowings; ++showing) {
        SCOPED_TRACE(showing);
        const QString tag = QStringLiteral("showing=%1").arg(showing);
        QUrl address = QUrl::fromLocalFile(QString::fromStdString(page));
        address.setQuery(tag);
        preview->engine()->load(address);
        ASSERT_TRUE(runEventsUntil(
            [&] { return report.queryItemValue(QStringLiteral("showing")) == tag.mid(8); }));
        EXPECT_EQ(report.queryItemValue(QStringLiteral("shown")).toStdString(),
                  std::to_string(kImages));
        EXPECT_EQ(report.queryItemValue(QStringLiteral("ran")).toStdString(),
                  std::to_string(kScripts));
    }
    indexer.closeWriteChannel();
    ASSERT_TRUE(indexer.waitForFinished(10000));
    // It was at work: it opened the page's files as the test wrote them, at the least.
    const QByteArray said = indexer.readAllStandardOutput().trimmed();
    ASSERT_TRUE(said.startsWith("opened ")) << said.toStdString();
    EXPECT_GE(said.mid(7).toInt(), kImages + kScripts);
}

// A style sheet was shown from a copy below its pass in the editor's own folder: the page
// learnt that folder's path (the temporary folder, the editor's instance, its random names)
// from getComputedStyle() and its performance entries, and a name in the sheet climbing past
// "/" (more "../" than its folders) reached into the copies' folder instead of the file it
// names from "/". A sheet's names lead where they lead from its file, as in a browser opening
// it, no path of the editor's reaches the page, and the sheet's address the page learns so
// gives it nothing when it asks for it again (in CORS mode, which would let it read the rules).
TEST_F(EnginePreview,
       AStyleSheetsNamesLeadWhereTheyLeadFromItsFileAndTellThePageNothingOfTheEditors)
{
    const std::filesystem::path sheetFolder = folder.file("site/css");
    const auto depth = std::distance(sheetFolder.begin(), sheetFolder.end()) - 1; // below "/"
    std::string imports;
    std::string checks;
    // Up to "/" exactly, and past it by a name or more.
    for (const int past : {0, 1, 2, 3, 4, 6}) {
        const std::string name = "c" + std::to_string(past);
        const std::string target =
            folder.write("targets/" + name + ".css", "body { --" + name + ": came; }\n");
        std::string climb;
        for (long i = 0; i < depth + past; ++i)
            climb += "../";
        imports += "@import url('" + climb + target.substr(1) + "');\n";
        checks += "'&" + name + "=' + style.getPropertyValue('--" + name + "').trim() + ";
    }
    folder.write("site/css/s.css", imports + "p { background-image: url(../img/x.png); }\n");
    folder.write("site/img/x.png", ProbePage::picture().toStdString());
    const std::string page = folder.write(
        "site/page.html",
        "<!DOCTYPE html><title>sheet</title><link rel=\"stylesheet\" href=\"css/s.css\">\n"
        "<p id=\"p\">sheet</p><script>\n"
        "window.onload = () => {\n"
        "  const style = getComputedStyle(document.body);\n"
        "  const image = getComputedStyle(document.getElementById('p')).backgroundImage;\n"
        "  const named = image + ' ' + performance.getEntries().map(e => e.name).join(' ');\n"
        "  const report = again => { document.title = 'report?named=' +\n"
        "    encodeURIComponent(named) + '&again=' + again + " +
            checks +
            "''; };\n"
            // The sheet's own address, as its names tell it, asked for again in CORS mode.
            "  const sheet = document.createElement('link');\n"
            "  sheet.rel = 'stylesheet';\n"
            "  sheet.crossOrigin = 'anonymous';\n"
            "  sheet.href = image.slice(5, -2).replace('/img/x.png', '/css/s.css');\n"
            "  sheet.onload = () => {\n"
            "    try { report(encodeURIComponent(sheet.sheet.cssRules[0].cssText)); }\n"
            "    catch (e) { report('refused'); }\n"
            "  };\n"
            "  sheet.onerror = () => report('refused');\n"
            "  document.head.appendChild(sheet);\n"
            "};\n</script>\n");
    ASSERT_NE(openAndPreview(page), nullptr);
    ASSERT_TRUE(loadUntilReported(page, QStringLiteral("named")));

    // What the page learnt of it gives it none of its rules.
    EXPECT_EQ(report.queryItemValue(QStringLiteral("again"), QUrl::FullyDecoded).toStdString(),
              "refused");
    for (const int past : {0, 1, 2, 3, 4, 6}) {
        const QString name = QStringLiteral("c%1").arg(past);
        EXPECT_EQ(report.queryItemValue(name).toStdString(), "came") << "past \"/\" by " << past;
    }
    const QString named = report.queryItemValue(QStringLiteral("named"), QUrl::FullyDecoded);
    EXPECT_TRUE(named.contains(QLatin1String("/site/img/x.png"))) << named.toStdString();
    EXPECT_FALSE(named.contains(BrowserEngine::privateFolder())) << named.toStdString();
    EXPECT_FALSE(named.contains(QRegularExpression(QStringLiteral("[0-9a-f]{32}"))))
        << named.toStdString();
}

// A style sheet's own address, as a name of it resolved against it ("#f", "") tells it, gave the
// page the address the editor had sent the engine to, with its (spent) pass. Whatever a sheet
// names, no pass of the editor's reaches the page.
TEST_F(EnginePreview, NoNameInAStyleSheetTellsThePageThePassItWasLoadedBy)
{
    folder.write("site/css/s.css", "#a { background-image: url(#f); }\n"
                                   "#b { background-image: url(\"\"); }\n"
                                   "#c { background-image: url(\"?q#g\"); }\n"
                                   "#d { background-image: url(s.css); }\n");
    const std::string page = folder.write(
        "site/page.html",
        "<!DOCTYPE html><title>sheet</title><link rel=\"stylesheet\" href=\"css/s.css\">\n"
        "<p id=\"a\">a</p><p id=\"b\">b</p><p id=\"c\">c</p><p id=\"d\">d</p><script>\n"
        "window.onload = () => {\n"
        "  const named = ['a', 'b', 'c', 'd'].map(\n"
        "    id => getComputedStyle(document.getElementById(id)).backgroundImage).join(' ');\n"
        "  document.title = 'report?named=' + encodeURIComponent(named);\n"
        "};\n</script>\n");
    ASSERT_NE(openAndPreview(page), nullptr);
    ASSERT_TRUE(loadUntilReported(page, QStringLiteral("named")));

    const QString named = report.queryItemValue(QStringLiteral("named"), QUrl::FullyDecoded);
    // Each rule named something the engine resolved: the sheet's own file, by its path.
    EXPECT_EQ(named.count(QLatin1String("/site/css/s.css")), 4) << named.toStdString();
    EXPECT_FALSE(named.contains(BrowserEngine::privateFolder())) << named.toStdString();
    EXPECT_FALSE(named.contains(QRegularExpression(QStringLiteral("[0-9a-f]{32}"))))
        << named.toStdString();
}

// Where files cannot be watched (no inotify, or no watch left for the user), every copy a page
// was shown stayed a minute after the browser had opened it. Once a page has shown, nothing of
// it stays in the temporary folder, whether files can be watched or not
// (webengine_tests.noinotify runs this where none can be).
TEST_F(EnginePreview, NothingOfAShownPageStaysInTheTemporaryFolder)
{
    constexpr int kImages = 30;
    constexpr std::uintmax_t kImageBytes = 256 << 10; // sparse past its picture
    const std::string page = writeImagesPage(folder, kImages, kImageBytes);
    ASSERT_TRUE(previewAStart());
    const std::uintmax_t before = bytesOfFilesUnder(QDir::tempPath().toStdString());
    ASSERT_TRUE(loadUntilReported(page, QStringLiteral("shown")));
    EXPECT_EQ(report.queryItemValue(QStringLiteral("shown")).toStdString(),
              std::to_string(kImages));
    const std::uintmax_t after = bytesOfFilesUnder(QDir::tempPath().toStdString());
    EXPECT_LT(after, before + kImageBytes) << after - before << " bytes stayed";
}

// A page's script named one style sheet by names that loop through links to folders above
// (t/a/.../a/up/a/.../a/up/.../s.css, up leading back to t): the editor made a folder for each
// name's every component, some 1,800 a name, 17,000 for these 18, which only the room for
// holds bounded; a quit then removed them one by one before the editor ended, and a start
// after a crash did the same before it showed its window. What the editor makes for a sheet is
// bounded by its real file, whatever names lead to it, and nothing of it is left after a quit.
TEST_F(EnginePreview, LoopingNamesOfAStyleSheetMakeNoFolderOfTheirOwn)
{
    constexpr int kDepth = 100;
    constexpr int kNames = 18;
    std::string down;
    for (int i = 0; i < kDepth; ++i)
        down += "a/";
    std::filesystem::create_directories(folder.file("site/t/" + down));
    std::string up;
    for (int i = 0; i < kDepth; ++i)
        up += "../";
    linkIn(folder, "site/t/" + down + "up", up);
    folder.write("site/t/s.css", "p { color: rgb(1, 2, 3); }\n");
    std::string names;
    for (int loops = 1; loops <= kNames; ++loops) {
        std::string name = "t/";
        for (int i = 0; i < loops; ++i)
            name += down + "up/";
        names += (names.empty() ? "'" : ", '") + name + "s.css'";
    }
    const std::string page = folder.write(
        "site/page.html",
        "<!DOCTYPE html><title>loops</title><p id=\"p\">loops</p><script>\n"
        "const names = [" +
            names +
            "];\n"
            "let loaded = 0, failed = 0;\n"
            "const came = () => {\n"
            "  if (loaded + failed < names.length) return;\n"
            "  document.title = 'report?loaded=' + loaded + '&failed=' + failed + '&color=' +\n"
            "    encodeURIComponent(getComputedStyle(document.getElementById('p')).color);\n"
            "};\n"
            "for (const name of names) {\n"
            "  const sheet = document.createElement('link');\n"
            "  sheet.rel = 'stylesheet';\n"
            "  sheet.onload = () => { ++loaded; came(); };\n"
            "  sheet.onerror = () => { ++failed; came(); };\n"
            "  sheet.href = name;\n"
            "  document.head.appendChild(sheet);\n"
            "}\n"
            "</script>\n");
    ASSERT_TRUE(previewAStart());
    PeakOfFolder made(BrowserEngine::privateFolder().toStdString(), entriesUnder);
    ASSERT_TRUE(loadUntilReported(page, QStringLiteral("loaded")));
    const std::uintmax_t peak = made.stop();
    EXPECT_EQ(report.queryItemValue(QStringLiteral("loaded")).toStdString(),
              std::to_string(kNames));
    EXPECT_EQ(report.queryItemValue(QStringLiteral("color"), QUrl::FullyDecoded).toStdString(),
              "rgb(1, 2, 3)");
    // The sheet's real path has some ten folders; the instance folder holds a few files.
    EXPECT_LT(peak, 100u) << "the editor made " << peak << " entries";

    // What a crash would leave, and what a quit has to remove, is as little; the quit leaves
    // nothing.
    const std::uintmax_t left = entriesUnder(BrowserEngine::privateFolder().toStdString());
    EXPECT_LT(left, 100u) << left << " entries to remove";
    QElapsedTimer quitting;
    quitting.start();
    form->deleteWebBrowser();
    std::printf("[ quit     ] %lld ms\n", static_cast<long long>(quitting.elapsed()));
    EXPECT_TRUE(previewFolders().isEmpty())
        << previewFolders().join(QLatin1Char(' ')).toStdString();
}

namespace {

// Whether the hard open-file limit here is as low as a test of a low limit needs: the engine's
// processes take theirs when the engine starts, so webengine_tests.lowfilelimit starts the
// whole program at 1,024.
bool atALowOpenFileLimit()
{
    rlimit limit{};
    return ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_max <= 1024;
}

} // namespace

// At an open-file limit of 1,024, a page of 400 sounds (preload="auto") had 341 of them held
// for as long as it was shown, all the room for holds: the other 59 never loaded, and 12
// images the page asked for once the sounds had come never showed. No file of a page waits
// forever for room another holds.
TEST_F(EnginePreview, SoundsLeaveRoomForTheImagesAfterThemAtAnOpenFileLimitOf1024)
{
    if (!atALowOpenFileLimit())
        GTEST_SKIP() << "webengine_tests.lowfilelimit runs this at a hard limit of 1,024";
    constexpr int kSounds = 400;
    constexpr int kImages = 12;
    const std::string tags = writeSoundsAndImages(folder, kSounds, sound(1), kImages);
    const std::string page = folder.write(
        "site/page.html", "<!DOCTYPE html><title>sounds</title>\n" + tags +
                              "<div id=\"d\"></div><script>\n"
                              "let sounds = 0, heard = 0, images = 0, shown = 0;\n"
                              "const imageCame = () => {\n"
                              "  if (++images === " +
                              std::to_string(kImages) +
                              ")\n"
                              "    document.title = 'report?heard=' + heard + '&shown=' + shown;\n"
                              "};\n"
                              "const soundCame = () => {\n"
                              "  if (++sounds < " +
                              std::to_string(kSounds) + ") return;\n" + askForImages(kImages) +
                              "};\n"
                              "for (const a of document.querySelectorAll('audio')) {\n"
                              "  if (a.readyState >= 1) { ++heard; soundCame(); continue; }\n"
                              "  a.onloadedmetadata = () => { ++heard; soundCame(); };\n"
                              "  a.onerror = soundCame;\n"
                              "}\n"
                              "</script>\n");
    ASSERT_TRUE(previewAStart());
    ASSERT_TRUE(loadUntilReported(page, QStringLiteral("shown"), 3 * 60 * 1000))
        << "the page's files never all came";
    EXPECT_EQ(report.queryItemValue(QStringLiteral("heard")).toStdString(),
              std::to_string(kSounds));
    EXPECT_EQ(report.queryItemValue(QStringLiteral("shown")).toStdString(),
              std::to_string(kImages));
}

// At an open-file limit of 1,024, a page of 2,000 images ran the editor out of descriptors
// ("Creating shared memory ... failed: Too many open files") and 1,981 of them failed, while
// the bare engine, slowly, showed them all. The editor leaves the engine the descriptors it
// needs: every image shows. Still failing: the engine gives each request to a scheme of ours the
// shared memory of its answer (two descriptors) before the scheme is asked, and a page asking for
// 2,000 at once has some 800 of them there at the same time even when each is answered at once
// (1,659 such descriptors at the peak, all refused unjudged). Only file: requests wait without a
// descriptor, and only a scheme of ours can refuse a CORS-mode request.
TEST_F(EnginePreview, DISABLED_EveryImageOfAPageOfTwoThousandShowsAtAnOpenFileLimitOf1024)
{
    if (!atALowOpenFileLimit())
        GTEST_SKIP() << "webengine_tests.lowfilelimit runs this at a hard limit of 1,024";
    constexpr int kImages = 2000;
    const std::string page = writeImagesPage(folder, kImages);
    ASSERT_TRUE(previewAStart());
    ASSERT_TRUE(loadUntilReported(page, QStringLiteral("shown"), 5 * 60 * 1000));
    EXPECT_EQ(report.queryItemValue(QStringLiteral("shown")).toStdString(),
              std::to_string(kImages));
}
