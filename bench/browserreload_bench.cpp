// A local page that adds one script again and again, each load after the last ended (a
// dashboard reloading its data file): the time for kLoads such loads in the browser engine,
// each through a pass of its own, against a bare QWebEngineView showing the same file, whose
// engine reads the script itself. Each load names the script with a query of its own, so that
// neither engine takes it from memory. Alternating turns in one run; medians.
#include "benchtiming.h"
#include "webenginebench.h"

#include "support/tempfolder.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kTurns = 5;
constexpr int kLoads = 300;

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir sandbox;
    if (!bench::prepareWebEngine(sandbox))
        return 1;
    QApplication application(argc, argv);

    const TempFolder site;
    site.write("data.js", "window.loads = (window.loads || 0) + 1;\n");
    const QString page = QString::fromStdString(
        site.write("page.html", "<!DOCTYPE html><title>loading</title><script>\n"
                                "const load = left => {\n"
                                "  if (left === 0) { document.title = 'loaded ' + window.loads; "
                                "return; }\n"
                                "  const s = document.createElement('script');\n"
                                "  s.src = 'data.js?' + left;\n"
                                "  s.onload = s.onerror = () => { s.remove(); load(left - 1); };\n"
                                "  document.head.appendChild(s);\n"
                                "};\n"
                                "load(" +
                                    std::to_string(kLoads) + ");\n</script>\n"));
    const QString loaded = QStringLiteral("loaded %1").arg(kLoads);

    bench::TwoViews views;
    std::vector<bench::Sample> ours;
    std::vector<bench::Sample> theirs;
    const bool failed = !bench::alternateTurns(views, page, kTurns, loaded, ours, theirs);
    if (failed) {
        std::fprintf(stderr, "a page did not load its script %d times\n", kLoads);
        return 1;
    }
    bench::printMedians("browser engine: a script loaded again and again, one after another: ",
                        ours);
    bench::printMedians("bare QWebEngineView: the same page from the file: ", theirs);
    std::printf("ratio (browser engine / bare view): %.2f\n",
                bench::medianWall(ours) / bench::medianWall(theirs));
    return 0;
}
