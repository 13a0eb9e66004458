// Save to shown: a 1 MB page previewed in the embedded browser is edited and saved; the time
// from the save to the end of the page's load in the browser (the document and its preview
// copy written, the page reloaded), against a bare QWebEngineView loading the same file.
// Also the whole save command, which stores the page's source after it loaded. Alternating
// turns in one run; medians.
#include "app/addnewfiletabparmclass.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/startup/startupservices.h"
#include "app/volatileclass.h"
#include "benchtiming.h"
#include "editor/editorinstallation.h"
#include "mainwindow/documenttabscontroller.h"
#include "mainwindow/tvyxqeform.h"
#include "model/editdocument.h"
#include "model/fileinfoclass.h"
#include "results/browserengine.h"
#include "results/browserpreview.h"
#include "results/resultswindow.h"
#include "webenginebench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWebEngineView>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kTurns = 7;
constexpr size_t kPageBytes = 1 << 20;

constexpr uint32_t kPreviewMode = 0x40000;     // Flags2V45
constexpr uint32_t kRefreshWhenSaved = 0x200000; // Flags2V45
constexpr uint32_t kAutoRefresh = 0x80000;     // Flags2V45

using bench::runUntil;

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir sandbox;
    if (!bench::prepareWebEngine(sandbox))
        return 1;
    QApplication application(argc, argv);

    const std::string pagePath = sandbox.path().toStdString() + "/page.html";
    {
        std::ofstream out(pagePath, std::ios::binary);
        out << bench::generatedHtml(kPageBytes, false);
    }

    auto program = std::make_unique<prgclass>();
    EditorInstallation editor;
    auto form = std::make_unique<TVYXQEForm>(editor);
    ResultsWindow &results = installResultsWindow(*form);
    CloseSplashWindow();
    prg->runtime->startupCompleted = true;
    prg->runtime->runState &= ~volatileclass::kStartingUp;
    interfaceclass &words = *prg->interfaceSettings;
    words.Flags2V45 |= kPreviewMode | kRefreshWhenSaved;
    words.Flags2V45 &= ~kAutoRefresh;
    form->resize(1200, 900);
    form->show();

    fileinfoclass *document = nullptr;
    AddNewFileTabParmClass request;
    request.result = &document;
    assignQString(request.fileName, QString::fromStdString(pagePath));
    if (form->AddNewFileTab(request) != 0 || document == nullptr) {
        std::fprintf(stderr, "the page did not open\n");
        return 1;
    }
    BrowserPreview &preview = results.browserPreview();
    preview.ToggleWebBrowserPanel(1);
    BrowserEngine *engine = preview.engine();
    if (engine == nullptr) {
        std::fprintf(stderr, "no browser engine\n");
        return 1;
    }
    int loads = 0;
    QElapsedTimer sinceSave;
    double shownSeconds = 0; // the save to the end of the page's load
    QObject::connect(engine, &BrowserEngine::loadFinished, [&](bool) {
        ++loads;
        if (shownSeconds == 0 && sinceSave.isValid())
            shownSeconds = sinceSave.nsecsElapsed() / 1e9;
    });
    if (!runUntil([&] { return !engine->isBusy() && preview.previewedDocument() == document; })) {
        std::fprintf(stderr, "the first preview did not finish\n");
        return 1;
    }
    const QString copy = engine->url().toLocalFile();

    // The peer: a bare view in a window of the same size, loading the copy the preview shows.
    QWebEngineView bare;
    bare.resize(form->size());
    bare.show();
    bool bareDone = false;
    QObject::connect(&bare, &QWebEngineView::loadFinished, [&bareDone](bool) { bareDone = true; });

    std::vector<bench::Sample> ours;   // the save command until it returned
    std::vector<double> shown;         // the save until the page was shown
    std::vector<bench::Sample> theirs;
    bool failed = false;
    for (int turn = 0; turn <= kTurns && !failed; ++turn) {
        EditDocument &text = *document->editDocument;
        if (!text.insertText(0, u"<!-- edited -->\r\n")) {
            failed = true;
            break;
        }
        const int before = loads;
        shownSeconds = 0;
        sinceSave.start();
        const bench::Sample saved = bench::measure([&] {
            if (form->documentTabsController()->SaveFileTab(-1, document, 4, nullptr) != 0)
                failed = true;
            else if (!runUntil([&] { return loads > before && !engine->isBusy(); }))
                failed = true;
        });
        bareDone = false;
        const bench::Sample loaded = bench::measure([&] {
            bare.load(QUrl::fromLocalFile(copy));
            if (!runUntil([&] { return bareDone; }))
                failed = true;
        });
        if (turn > 0) { // the first turn warms both
            ours.push_back(saved);
            shown.push_back(shownSeconds);
            theirs.push_back(loaded);
        }
    }
    if (failed) {
        std::fprintf(stderr, "a save or a load did not finish\n");
        return 1;
    }
    // The save command returns once the page's source was also stored (WB Source); the page
    // shows at the end of its load, before that.
    bench::printMedians("preview: save command, page loaded and its source stored (1 MB page): ",
                        ours);
    std::printf("preview: save to shown (1 MB page): median wall %8.1f ms\n",
                bench::median(shown) * 1000);
    bench::printMedians("bare QWebEngineView load of the file: ", theirs);
    std::printf("ratio (preview save to shown / bare view load): %.2f\n",
                bench::median(shown) / bench::medianWall(theirs));
    form.reset();
    program.reset();
    return 0;
}
