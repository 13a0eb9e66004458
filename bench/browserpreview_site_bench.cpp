// A local site previewed page after page: ten pages, each naming 40 scripts, 6 images and 2
// style sheets of the site; the first page is previewed and the others are loaded into the
// preview in turn, each until its load ended, against a bare QWebEngineView opening the same
// file: pages. Alternating turns in one run; medians.
#include "app/addnewfiletabparmclass.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/startup/startupservices.h"
#include "app/volatileclass.h"
#include "benchtiming.h"
#include "editor/editorinstallation.h"
#include "mainwindow/tvyxqeform.h"
#include "model/fileinfoclass.h"
#include "results/browserengine.h"
#include "results/browserpreview.h"
#include "results/resultswindow.h"
#include "webenginebench.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWebEngineView>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using bench::runUntil;

namespace {

// Turns that count; the loop in main runs one more, so each side loads 6 x 10 pages and 50 of them
// are measured.
constexpr int kTurns = 5;
constexpr int kPages = 10;
constexpr int kScripts = 40;
constexpr int kImages = 6;
constexpr int kSheets = 2;
constexpr uint32_t kPreviewMode = 0x40000; // Flags2V45

// False when the file cannot be opened or when fewer bytes were taken than given. The folder must
// exist already, since QFile does not create it.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The site's pages, each naming every script, image and style sheet of the site.
std::vector<QString> writeSite(const QDir &site)
{
    // The folders come first because the writes below would fail without them.
    site.mkpath(QStringLiteral("js"));
    site.mkpath(QStringLiteral("img"));
    site.mkpath(QStringLiteral("css"));
    // The same bytes are written under six names, so each image tag has a URL of its own to fetch.
    const QByteArray picture =
        QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+"
                               "M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
    // Collects the style sheet links and then the script tags; every page gets this same block.
    QByteArray head;
    for (int i = 0; i < kSheets; ++i) {
        // The trailing spaces bring each sheet to a little over 2000 bytes while it holds a single
        // rule.
        writeFile(site.filePath(QStringLiteral("css/s%1.css").arg(i)),
                  QByteArray(".c") + QByteArray::number(i) + " { color: rgb(1, 2, 3); }\n" +
                      QByteArray(2000, ' '));
        head += "<link rel=\"stylesheet\" href=\"css/s" + QByteArray::number(i) + ".css\">\n";
    }
    for (int i = 0; i < kScripts; ++i) {
        // Each script defines one function under its own name, and the 4000 spaces add bytes to
        // read with hardly anything to run.
        writeFile(site.filePath(QStringLiteral("js/m%1.js").arg(i)),
                  "window.m" + QByteArray::number(i) + " = function () { return " +
                      QByteArray::number(i) + "; };\n" + QByteArray(4000, ' ') + "\n");
        head += "<script src=\"js/m" + QByteArray::number(i) + ".js\"></script>\n";
    }
    QByteArray images;
    for (int i = 0; i < kImages; ++i) {
        writeFile(site.filePath(QStringLiteral("img/p%1.png").arg(i)), picture);
        images += "<img src=\"img/p" + QByteArray::number(i) + ".png\">\n";
    }
    std::vector<QString> pages;
    // The pages differ only in title and file name. Their links are relative, so they must lie
    // beside the js, img and css folders; each names 2 + 40 + 6 = 48 further files.
    for (int p = 0; p < kPages; ++p) {
        pages.push_back(site.filePath(QStringLiteral("page%1.html").arg(p)));
        writeFile(pages.back(), "<!DOCTYPE html><html><head><title>page " + QByteArray::number(p) +
                                    "</title>\n" + head + "</head><body><h1>Page</h1>\n" + images +
                                    "<p>" + QByteArray(3000, 'x') + "</p></body></html>\n");
    }
    return pages;
}

} // namespace

int main(int argc, char **argv)
{
    // Declared first and so destroyed last: the folder with the site outlasts the application and
    // both views that load from it.
    QTemporaryDir sandbox;
    if (!bench::prepareWebEngine(sandbox))
        return 1;
    QApplication application(argc, argv);
    const std::vector<QString> pages = writeSite(QDir(sandbox.path()));

    auto program = std::make_unique<prgclass>();
    EditorInstallation editor;
    auto form = std::make_unique<TVYXQEForm>(editor);
    ResultsWindow &results = installResultsWindow(*form);
    CloseSplashWindow();
    // The window is built directly here, so the state that marks the end of startup is set by
    // hand; clearing the one bit leaves the rest of runState as it was.
    prg->runtime->startupCompleted = true;
    prg->runtime->runState &= ~volatileclass::kStartingUp;
    prg->interfaceSettings->Flags2V45 |= kPreviewMode;
    form->resize(1200, 900);
    form->show();

    // Filled in through request.result, which points here; a zero return with no document still
    // counts as a failure below.
    fileinfoclass *document = nullptr;
    AddNewFileTabParmClass request;
    request.result = &document;
    assignQString(request.fileName, pages.front());
    if (form->AddNewFileTab(request) != 0 || document == nullptr) {
        std::fprintf(stderr, "the first page did not open\n");
        return 1;
    }
    BrowserPreview &preview = results.browserPreview();
    preview.ToggleWebBrowserPanel(1);
    // Asked for only after the panel was switched on, and it can still be null.
    BrowserEngine *engine = preview.engine();
    if (engine == nullptr) {
        std::fprintf(stderr, "no browser engine\n");
        return 1;
    }
    int loads = 0;
    // Counts every load that ended, whether or not it succeeded, since the flag the signal carries
    // is ignored.
    QObject::connect(engine, &BrowserEngine::loadFinished, [&loads](bool) { ++loads; });
    // Waits for a load that ends after the handler was connected, and for the engine to be idle,
    // so that nothing of the first preview runs into the first turn.
    if (!runUntil([&] { return loads > 0 && !engine->isBusy(); })) {
        std::fprintf(stderr, "the first preview did not finish\n");
        return 1;
    }

    // Created once the first preview has finished, so that the start of this view does not overlap
    // with it.
    QWebEngineView bare;
    bare.resize(form->size());
    bare.show();
    int bareLoads = 0;
    QObject::connect(&bare, &QWebEngineView::loadFinished, [&bareLoads](bool) { ++bareLoads; });

    std::vector<bench::Sample> ours;
    std::vector<bench::Sample> theirs;
    bool failed = false;
    // Turn 0 is run but not kept, hence <=: turns 1 to 5 give the five samples.
    for (int turn = 0; turn <= kTurns && !failed; ++turn) {
        const bench::Sample previewed = bench::measure([&] {
            for (int p = 0; p < kPages && !failed; ++p) {
                // Taken before the load starts, so only a later end satisfies the wait: with 11
                // loads counted, it waits for the 12th.
                const int before = loads;
                // Page 0 is the open document, so each turn goes back to it through the preview's
                // own navigation; pages 1 to 9 go straight to its engine.
                if (p == 0)
                    preview.NavigateWebBrowser(nullptr, BrowserPreviewPort::kNavHome);
                else
                    engine->load(QUrl::fromLocalFile(pages[p]));
                // A wait that gives up sets failed, which ends this loop, skips the bare view's
                // pages and stops the turns; no medians are printed then.
                failed = !runUntil([&] { return loads > before && !engine->isBusy(); });
            }
        });
        const bench::Sample opened = bench::measure([&] {
            for (int p = 0; p < kPages && !failed; ++p) {
                const int before = bareLoads;
                bare.load(QUrl::fromLocalFile(pages[p]));
                failed = !runUntil([&] { return bareLoads > before; });
            }
        });
        if (turn > 0) { // the first turn warms both
            ours.push_back(previewed);
            theirs.push_back(opened);
        }
    }
    if (failed) {
        std::fprintf(stderr, "a load did not finish\n");
        return 1;
    }
    bench::printMedians("preview: 10 pages of a local site, page after page: ", ours);
    bench::printMedians("bare QWebEngineView opening the file: pages: ", theirs);
    // Each sample spans all ten pages, so this compares whole passes: 600 ms against 400 ms prints
    // 1.50, and above 1 the preview is the slower.
    std::printf("ratio (preview / bare view): %.2f\n",
                bench::medianWall(ours) / bench::medianWall(theirs));
    // The window goes before the program object, and both while loads, which the engine's handler
    // refers to, still exists.
    form.reset();
    program.reset();
    return 0;
}
