// Opens a generated 50 MB HTML file into an edit document given to the two views of a split
// editor (the second hidden, as it is until the user splits), coloured, with word wrap off and
// then on; in the same run a bare QScintilla widget at its best (room for the text made at
// once, no undo copy, layouts kept for the screen only) loads the same file with the same
// lexer and wrap mode. Each side runs in a process of its own so its peak memory can be told
// apart, in alternating turns (one a side unless EDITOR_BENCH_ROUNDS says more). Measured: the
// time to the first painting of the text; for the edit document with word wrap, how long the
// window keeps working in the background afterwards, the longest it left its events waiting in
// the ten seconds after the title (goal: under 100 ms) and the processor time it uses in the
// ten seconds after those (goal: under 0.2 s); with EDITOR_BENCH_TO_END set, the time to the
// end of the text, painted. Ends with the ratio of the open times with word wrap on (goal: at
// most 1.5).
#include "benchtiming.h"
#include "editor/documentfile.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "foundation/errorstorew.h"
#include "platform/fileservices.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QString>

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <time.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kFileBytes = 50 * 1000 * 1000;
// After the text is shown: the time the window has to end its background work, and the idle
// time measured after it.
constexpr int kGraceSeconds = 10;
constexpr int kIdleSeconds = 10;
constexpr double kIdleGoalSeconds = 0.2; // processor time in kIdleSeconds
// Processor time in a second of idling below which the window counts as at rest.
constexpr double kQuietProcessorSeconds = 0.05;
constexpr int kTickMilliseconds = 20;

std::string generatedHtml()
{
    const char *pieces[] = {
        "<p class=\"note\">Caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
        "e</p>\r\n",
        "  <li><a href=\"https://example.com/a?b=c&amp;d=e\">link</a></li>\r\n",
        "<div>\xE2\x82\xAC 12,50 \xE2\x80\x93 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E</div>\r\n",
        "    plain text of a paragraph that goes on for a while before it ends\r\n",
        "<script>var x = 1; /* comment */ if (x < 2) { x++; }</script>\r\n",
        "<style>p { color: #123456; margin: 0 1em; }</style>\r\n",
    };
    std::string html = "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"></head><body>\r\n";
    unsigned seed = 7;
    while (html.size() < kFileBytes) {
        seed = seed * 1103515245u + 12345u;
        html += pieces[(seed >> 16) % 6];
    }
    html += "</body></html>\r\n";
    return html;
}

double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Lets the event loop run for the milliseconds: what the control does while nobody touches it.
void idleFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Lets the window lay itself out for its new text (a scroll bar appears, which narrows the
// text), as it does before a user sees the text.
void settleLayout()
{
    QCoreApplication::sendPostedEvents();
}

void scrollToEndAndPaint(QsciScintilla &view)
{
    view.SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    view.viewport()->grab();
}

// What one side measured.
struct SideResult
{
    double openSeconds = 0; // to the first painting of the top of the text
    double settleSeconds = -1; // then until the window's background work ended; -1 unmeasured
    double endSeconds = -1;    // after the idle check, to the end of the text, painted; -1 unmeasured
    double idleProcessorSeconds = -1; // in kIdleSeconds after kGraceSeconds; -1 unmeasured
    double longestStallSeconds = -1; // the longest turn of the event loop in the grace time
    long peakBytes = 0;
};

// One side of the comparison; prints its SideResult.
int runSide(const std::string &side, bool wrap, const std::string &file)
{
    // The idle check is the goal of the wrapped edit document; the other turns skip its
    // twenty seconds.
    const bool measureIdle = side == "ours" && wrap;
    int argc = 1;
    char name[] = "editor_bench";
    char *argv[] = {name, nullptr};
    QApplication application(argc, argv);
    const long baseline = bench::statusBytes("VmRSS");
    const QsciScintilla::WrapMode wrapMode = wrap ? QsciScintilla::WrapWord : QsciScintilla::WrapNone;
    SideResult result;
    auto start = Clock::now();
    std::unique_ptr<EditorView> views[2];
    std::unique_ptr<QsciScintilla> bareView;
    QsciLexerHTML lexer;
    QsciScintilla *shown = nullptr;
    if (side == "ours") {
        views[0] = std::make_unique<EditorView>();
        views[1] = std::make_unique<EditorView>();
        EditorView &first = *views[0];
        EditorView &second = *views[1];
        auto document = std::make_shared<SciEditDocument>();
        // As the main window does: both views of the split editor exist, wrapped as the options
        // say, before the file's document is given to them; the second is hidden until the
        // user splits the editor.
        for (EditorView *view : {&first, &second}) {
            view->resize(800, 600);
            view->setWrapMode(wrapMode);
        }
        first.show();
        document->setSyntaxSchemeName(u"HTML");
        document->setMaxLineLengthToParse(2000);
        ErrorStoreW error;
        if (!loadDocumentFile(QString::fromStdString(file), -1, *document, error))
            return 1;
        for (EditorView *view : {&first, &second})
            view->setEditDocument(document);
        settleLayout();
        first.viewport()->grab();
        shown = &first;
    } else {
        // The bare control at its best: room for the text made at once, no undo copy of it.
        bareView = std::make_unique<QsciScintilla>();
        QsciScintilla &bare = *bareView;
        std::string bytes;
        int readError = 0;
        if (!readWholeFile(file, bytes, readError))
            return 1;
        bare.setUtf8(true);
        // Set before the text: set after it, the control would colour all of it at once.
        bare.setLexer(&lexer);
        bare.resize(800, 600);
        bare.show();
        bare.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0UL);
        bare.SendScintilla(QsciScintillaBase::SCI_ALLOCATE, bytes.size() + 1);
        bare.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, bytes.size(), bytes.data());
        // Wrapping set once the text is in: set before, the control wraps as the text arrives.
        // The layouts of the screen kept only: the control's own choice, one for every line,
        // slows its wrapping with every line.
        bare.setWrapMode(wrapMode);
        bare.SendScintilla(QsciScintillaBase::SCI_SETLAYOUTCACHE,
                           static_cast<unsigned long>(QsciScintillaBase::SC_CACHE_PAGE));
        settleLayout();
        bare.viewport()->grab();
        shown = &bare;
    }
    result.openSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (measureIdle) {
        // The window has kGraceSeconds to finish its work in the background (wrapping what
        // is not shown), answering events meanwhile; then it is left alone for
        // kIdleSeconds, in which it should do nothing.
        const auto settleStart = Clock::now();
        // A timer due every kTickMilliseconds: how late it comes is how long events wait.
        QTimer ticks;
        ticks.setTimerType(Qt::PreciseTimer);
        auto lastTick = Clock::now();
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            const auto now = Clock::now();
            result.longestStallSeconds = std::max(
                result.longestStallSeconds,
                std::chrono::duration<double>(now - lastTick).count() - kTickMilliseconds / 1e3);
            lastTick = now;
        });
        ticks.start(kTickMilliseconds);
        bool settled = false;
        for (int second = 0; second < kGraceSeconds; ++second) {
            const double sliceStart = processSeconds();
            idleFor(1000);
            if (!settled && processSeconds() - sliceStart < kQuietProcessorSeconds) {
                settled = true;
                result.settleSeconds =
                    std::chrono::duration<double>(Clock::now() - settleStart).count();
            }
        }
        ticks.stop();
        if (!settled)
            result.settleSeconds = std::chrono::duration<double>(Clock::now() - settleStart).count();
        const double idleStart = processSeconds();
        idleFor(kIdleSeconds * 1000);
        result.idleProcessorSeconds = processSeconds() - idleStart;
    }
    // Reaching the end colours tens of megabytes (and with word wrap lays them out) on both
    // sides: up to a minute a turn, so measured only when asked for.
    if (std::getenv("EDITOR_BENCH_TO_END") != nullptr) {
        start = Clock::now();
        scrollToEndAndPaint(*shown);
        result.endSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    result.peakBytes = bench::statusBytes("VmHWM") - baseline;
    std::printf("%f %f %f %f %ld %f\n", result.openSeconds, result.endSeconds,
                result.settleSeconds, result.idleProcessorSeconds, result.peakBytes,
                result.longestStallSeconds);
    std::fflush(stdout);
    // Leaving at once: tearing down gigabytes of control is no part of the measure.
    std::_Exit(0);
}

// Runs this program for one side and reads what it printed.
bool measure(const char *side, bool wrap, const std::string &file, SideResult &result)
{
    const std::string output = file + "." + side;
    if (!bench::runSelf({side, wrap ? "wrap" : "nowrap", file}, output))
        return false;
    FILE *in = std::fopen(output.c_str(), "r");
    const bool read =
        in != nullptr &&
        std::fscanf(in, "%lf %lf %lf %lf %ld %lf", &result.openSeconds, &result.endSeconds,
                    &result.settleSeconds, &result.idleProcessorSeconds, &result.peakBytes,
                    &result.longestStallSeconds) == 6;
    if (in != nullptr)
        std::fclose(in);
    return read;
}

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The medians of a side's turns.
SideResult medianResult(const std::vector<SideResult> &turns)
{
    SideResult result;
    std::vector<double> open, end, settle, idle, peak, stall;
    for (const SideResult &turn : turns) {
        open.push_back(turn.openSeconds);
        settle.push_back(turn.settleSeconds);
        end.push_back(turn.endSeconds);
        idle.push_back(turn.idleProcessorSeconds);
        peak.push_back(static_cast<double>(turn.peakBytes));
        stall.push_back(turn.longestStallSeconds);
    }
    result.openSeconds = medianOf(open);
    result.endSeconds = medianOf(end);
    result.settleSeconds = medianOf(settle);
    result.idleProcessorSeconds = medianOf(idle);
    result.peakBytes = static_cast<long>(medianOf(peak));
    result.longestStallSeconds = medianOf(stall);
    return result;
}

void printSide(const char *label, const SideResult &result, double size)
{
    if (result.endSeconds >= 0)
        std::printf("  %-30s open %6.2f s; to the end %6.2f s; peak %6.1f MB (%.2f x file)\n",
                    label, result.openSeconds, result.endSeconds, result.peakBytes / 1e6,
                    result.peakBytes / size);
    else
        std::printf("  %-30s open %6.2f s; peak %6.1f MB (%.2f x file)\n", label,
                    result.openSeconds, result.peakBytes / 1e6, result.peakBytes / size);
    if (result.idleProcessorSeconds >= 0)
        std::printf("  %-30s background work %4.1f s (longest stall %4.0f ms); in the %d s from "
                    "%d s after the title %5.2f s of processor\n",
                    "", result.settleSeconds, result.longestStallSeconds * 1e3, kIdleSeconds,
                    kGraceSeconds, result.idleProcessorSeconds);
}

} // namespace

int main(int argc, char **argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // "editor_bench ours|bare wrap|nowrap <file>": one side alone (for a profiler).
    if (argc == 4)
        return runSide(argv[1], std::strcmp(argv[2], "wrap") == 0, argv[3]);
    const char *roundsSetting = std::getenv("EDITOR_BENCH_ROUNDS");
    // One turn a side by default, so that a run ends within a minute on a busy machine; the
    // medians come from several runs.
    const int rounds = roundsSetting != nullptr ? std::max(1, std::atoi(roundsSetting)) : 1;
    char pattern[] = "/tmp/tessaline-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const std::string folder = pattern;
    const std::string file = folder + "/page.html";
    {
        const std::string html = generatedHtml();
        FILE *out = std::fopen(file.c_str(), "wb");
        if (out == nullptr || std::fwrite(html.data(), 1, html.size(), out) != html.size())
            return 1;
        std::fclose(out);
    }
    const double size = static_cast<double>(std::filesystem::file_size(file));
    std::printf("file: %.1f MB of HTML, %d alternating turns per side\n", size / 1e6, rounds);
    double lastRatio = 0;
    bool ok = true;
    for (const bool wrap : {false, true}) {
        std::vector<SideResult> ours, bare;
        for (int round = 0; round < rounds && ok; ++round) {
            // Alternating which side goes first, so a busy machine weighs on both alike.
            SideResult oursTurn, bareTurn;
            if (round % 2 == 0)
                ok = measure("ours", wrap, file, oursTurn) && measure("bare", wrap, file, bareTurn);
            else
                ok = measure("bare", wrap, file, bareTurn) && measure("ours", wrap, file, oursTurn);
            ours.push_back(oursTurn);
            bare.push_back(bareTurn);
        }
        if (!ok)
            break;
        const SideResult oursMedian = medianResult(ours);
        const SideResult bareMedian = medianResult(bare);
        std::printf("word wrap %s:\n", wrap ? "on" : "off");
        printSide("edit document, split editor:", oursMedian, size);
        printSide("bare QScintilla, same lexer:", bareMedian, size);
        lastRatio = oursMedian.openSeconds / bareMedian.openSeconds;
        std::printf("  open, wrap %s (edit document / bare QScintilla): %.2f (goal <= 1.5)",
                    wrap ? "on" : "off", lastRatio);
        if (oursMedian.endSeconds >= 0 && bareMedian.endSeconds >= 0)
            std::printf("; to the end: %.2f", (oursMedian.openSeconds + oursMedian.endSeconds) /
                                                  (bareMedian.openSeconds + bareMedian.endSeconds));
        std::printf("\n");
        if (oursMedian.idleProcessorSeconds >= 0)
            std::printf("  idle check, wrap %s: %s (%.2f s of processor in %d s from %d s after "
                        "the title; goal < %.1f s); longest wait of an event %.0f ms (goal < "
                        "100 ms)\n",
                        wrap ? "on" : "off",
                        oursMedian.idleProcessorSeconds < kIdleGoalSeconds ? "idle" : "BUSY",
                        oursMedian.idleProcessorSeconds, kIdleSeconds, kGraceSeconds,
                        kIdleGoalSeconds, oursMedian.longestStallSeconds * 1e3);
        std::fflush(stdout);
    }
    std::filesystem::remove_all(folder);
    if (!ok) {
        std::fprintf(stderr, "a side failed\n");
        return 1;
    }
    std::printf("ratio (edit document opened with word wrap / bare QScintilla with word wrap): "
                "%.2f\n",
                lastRatio);
    return 0;
}
