// Moves through a freshly opened, word-wrapped 5 MB HTML page with the keys a user jumps with
// (Ctrl+End, Page Up, Ctrl+Home, Page Down, Ctrl+End again), each timed from the key to the
// text painted where it landed. In the same run, in alternating turns, a bare QScintilla view
// with the same lexer and word wrap on takes the same keys. Measured: the slowest move of a
// turn (goal: the editor view's within half a second); the ratio is of the medians of those.
// WRAPPEDPAGE_BENCH_ROUNDS sets the turns a side (3 by default).
#include "benchtiming.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"

#include <QApplication>
#include <QKeyEvent>

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kPageBytes = 5 * 1000 * 1000;

struct Move
{
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};
const Move kMoves[] = {
    {"Ctrl+End", Qt::Key_End, Qt::ControlModifier},
    {"Page Up", Qt::Key_PageUp, Qt::NoModifier},
    {"Page Up", Qt::Key_PageUp, Qt::NoModifier},
    {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier},
    {"Page Down", Qt::Key_PageDown, Qt::NoModifier},
    {"Page Down", Qt::Key_PageDown, Qt::NoModifier},
    {"Ctrl+End", Qt::Key_End, Qt::ControlModifier},
};

// The slowest move of the keys through the view, in seconds.
double slowestMove(QsciScintilla &view)
{
    double slowest = 0;
    for (const Move &move : kMoves) {
        const auto start = Clock::now();
        QKeyEvent press(QEvent::KeyPress, move.key, move.modifiers);
        QApplication::sendEvent(&view, &press);
        view.viewport()->grab();
        slowest = std::max(slowest, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return slowest;
}

// The editor view as the window shows a document: coloured by its scheme, wrapped.
double editorViewTurn(const std::string &html)
{
    auto document = std::make_shared<SciEditDocument>();
    EditorView view;
    view.resize(800, 600);
    view.setWrapMode(QsciScintilla::WrapWord);
    view.show();
    document->setSyntaxSchemeName(u"HTML");
    document->setMaxLineLengthToParse(2000);
    document->setUtf8Text(html);
    view.setEditDocument(document);
    QCoreApplication::sendPostedEvents();
    view.viewport()->grab();
    return slowestMove(view);
}

// The bare control at its best: lexer set before the text, no undo copy, wrapping set once the
// text is in, layouts kept for the screen only.
double bareTurn(const std::string &html)
{
    QsciLexerHTML lexer;
    QsciScintilla view;
    view.setUtf8(true);
    view.setLexer(&lexer);
    view.resize(800, 600);
    view.show();
    view.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0UL);
    view.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, html.size(), html.data());
    view.setWrapMode(QsciScintilla::WrapWord);
    view.SendScintilla(QsciScintillaBase::SCI_SETLAYOUTCACHE,
                       static_cast<unsigned long>(QsciScintillaBase::SC_CACHE_PAGE));
    QCoreApplication::sendPostedEvents();
    view.viewport()->grab();
    return slowestMove(view);
}

} // namespace

int main(int argc, char **argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    const char *roundsSetting = std::getenv("WRAPPEDPAGE_BENCH_ROUNDS");
    const int rounds = roundsSetting != nullptr ? std::max(1, std::atoi(roundsSetting)) : 3;
    const std::string html = bench::generatedHtml(kPageBytes, false);
    std::printf("page: %.1f MB of HTML, word wrap on, %d alternating turns per side\n",
                double(html.size()) / 1e6, rounds);
    std::vector<double> ours, bare;
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            ours.push_back(editorViewTurn(html));
            bare.push_back(bareTurn(html));
        } else {
            bare.push_back(bareTurn(html));
            ours.push_back(editorViewTurn(html));
        }
    }
    const double oursMedian = bench::median(ours);
    const double bareMedian = bench::median(bare);
    std::printf("editor view: slowest move median %.0f ms\n", oursMedian * 1e3);
    std::printf("bare QScintilla: slowest move median %.0f ms\n", bareMedian * 1e3);
    std::printf("ratio (editor view / bare QScintilla): %.2f\n", oursMedian / bareMedian);
    return 0;
}
