// First content of a page that trickles: its server sends the first part at once and the rest
// never. The time from the load to the first part's script (which names the page) in the
// browser engine, against a bare QWebEngineView loading the same page. Alternating turns in
// one run, each at an address of its own; medians.
#include "benchtiming.h"
#include "webenginebench.h"
#include "webserver/testwebserver.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr int kTurns = 9;
// The first part: a title set by a script, some text; the Content-Length promises far more.
TestWebServer::Reply trickle(const TestWebServer::Request &)
{
    QByteArray body = "<!DOCTYPE html><html><head><title>loading</title></head><body>\n"
                      "<script>document.title = 'first';</script>\n";
    for (int line = 0; line < 200; ++line)
        body += "<p>The first part of a page whose rest is still coming.</p>\n";
    TestWebServer::Reply reply = TestWebServer::text(body);
    reply.mode = TestWebServer::BodyMode::Stalled;
    reply.declaredLength = 64 * 1024 * 1024;
    return reply;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir sandbox;
    if (!bench::prepareWebEngine(sandbox))
        return 1;
    QApplication application(argc, argv);

    TestWebServer server;
    server.route("/trickle.html", trickle);

    bench::TwoViews views;
    WebEngineBrowser &browser = views.browser;
    QWebEngineView &bare = views.bare;
    QString &ourTitle = views.ourTitle;
    QString &bareTitle = views.bareTitle;

    std::vector<bench::Sample> ours;
    std::vector<bench::Sample> theirs;
    bool failed = false;
    for (int turn = 0; turn <= kTurns && !failed; ++turn) {
        const auto address = [&server, turn](const char *who) {
            return QUrl(server.url(
                QStringLiteral("/trickle.html?turn=%1&who=%2").arg(turn).arg(QLatin1String(who))));
        };
        ourTitle.clear();
        const bench::Sample shown = bench::measure([&] {
            browser.load(address("ours"));
            failed = failed || !bench::runUntil([&] { return ourTitle == QLatin1String("first"); });
        });
        browser.stop();
        bareTitle.clear();
        const bench::Sample bareShown = bench::measure([&] {
            bare.load(address("bare"));
            failed =
                failed || !bench::runUntil([&] { return bareTitle == QLatin1String("first"); });
        });
        bare.stop();
        if (turn > 0) { // the first turn warms both
            ours.push_back(shown);
            theirs.push_back(bareShown);
        }
    }
    if (failed) {
        std::fprintf(stderr, "a page's first part did not show\n");
        return 1;
    }
    bench::printMedians("browser engine: first part of a trickling page shown: ", ours);
    bench::printMedians("bare QWebEngineView: first part of the same page shown: ", theirs);
    std::printf("ratio (browser engine / bare view): %.2f\n",
                bench::medianWall(ours) / bench::medianWall(theirs));
    return 0;
}
