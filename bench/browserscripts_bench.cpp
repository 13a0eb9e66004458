// A local page that names kScripts script files of its own in its markup, as a large
// generated site or a test harness does: the time until every one of them ran in the browser
// engine, against a bare QWebEngineView showing the same page from file:, whose engine reads
// the scripts itself. Alternating turns in one run; medians.
#include "benchtiming.h"
#include "webenginebench.h"

#include "support/tempfolder.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kTurns = 3;
constexpr int kScripts = 3000;

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir sandbox;
    if (!bench::prepareWebEngine(sandbox))
        return 1;
    QApplication application(argc, argv);

    const TempFolder site;
    std::string markup = "<!DOCTYPE html><title>loading</title><script>var ran = 0;</script>\n";
    for (int i = 0; i < kScripts; ++i) {
        const std::string name = "js/" + std::to_string(i) + ".js";
        site.write(name, "++ran;\n");
        markup += "<script src=\"" + name + "\"></script>\n";
    }
    markup += "<script>document.title = 'ran ' + ran;</script>\n";
    const QString page = QString::fromStdString(site.write("page.html", markup));
    const QString ranAll = QStringLiteral("ran %1").arg(kScripts);

    bench::TwoViews views;
    std::vector<bench::Sample> ours;
    std::vector<bench::Sample> theirs;
    const bool failed = !bench::alternateTurns(views, page, kTurns, ranAll, ours, theirs);
    if (failed) {
        std::fprintf(stderr, "a page did not run its %d scripts (titles \"%s\", \"%s\")\n",
                     kScripts, qPrintable(views.ourTitle), qPrintable(views.bareTitle));
        return 1;
    }
    bench::printMedians("preview: a page of 3,000 scripts, until all ran: ", ours);
    bench::printMedians("bare QWebEngineView: the same page from the file: ", theirs);
    std::printf("ratio (preview / bare view): %.2f\n",
                bench::medianWall(ours) / bench::medianWall(theirs));
    return 0;
}
