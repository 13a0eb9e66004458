// An inserter item's line-by-line wrap of 50,000 selected lines in an edit document shown in
// a view, against one replacement of the selection by the same finished text in a bare
// QScintilla widget. Turns alternate; prints the medians and the ratio (goal: at most 3).
#include "benchtiming.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "mainwindow/scintillaviewport.h"
#include "mainwindow/textinsertion.h"

#include <QApplication>

#include <Qsci/qsciscintilla.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times three ways of reaching the same finished text: insertText through a viewport on our view,
// one replacement in a bare widget, and one replacement in our view. An untimed wrap first
// supplies the finished text as UTF-8, and the first turn keeps the original and finished texts as
// QStrings for the bare widget. Text and selection are reset outside the timed parts before each
// measurement.
constexpr int kLines = 50000;
constexpr int kTurns = 7;

std::vector<std::u16string> selectedLines()
{
    std::vector<std::u16string> lines;
    lines.reserve(kLines);
    // Every tenth line is empty, so 5,000 of the 50,000 have no text to wrap. The others start
    // with two spaces and hold non-ASCII characters, so their character and UTF-8 byte counts
    // differ.
    for (int i = 0; i < kLines; ++i)
        lines.push_back(i % 10 == 9 ? u"" : u"  item number " + std::u16string(1, u'0' + i % 10) +
                                               u" of the list, caf\u00e9 \u20ac");
    return lines;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to precede the QApplication, which chooses its platform plugin when constructed; a value
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::vector<std::u16string> lines = selectedLines();

    auto document = std::make_shared<SciEditDocument>();
    EditorView view;
    view.setAutoIndent(true);
    view.setEditDocument(document);
    QsciScintilla bare;
    bare.setUtf8(true);
    TextInsertRequest request;
    request.prependEachLine = u"<li>";
    request.appendEachLine = u"</li>";

    QString original;
    QString finished;
    std::vector<bench::Sample> ours;
    std::vector<bench::Sample> peer;
    std::vector<bench::Sample> sameView; // the finished text replaced in our view: the floor
    // The lambda runs at once. Its string stays alive for the whole loop because the replacement
    // message is given a pointer into it.
    const std::string finishedUtf8 = [&] {
        document->setLines(lines);
        view.selectAll();
        ScintillaViewPort port(view);
        insertText(port, request, false);
        return view.text().toStdString();
    }();
    for (int turn = 0; turn < kTurns; ++turn) {
        document->setLines(lines);
        view.selectAll();
        ours.push_back(bench::measure([&] {
            ScintillaViewPort port(view);
            insertText(port, request, false);
        }));
        // At this point the view still holds the wrapped result, so finished is read first;
        // resetting the lines then yields the original as the view presents it.
        if (turn == 0) {
            finished = view.text();
            document->setLines(lines);
            original = view.text();
        }
        bare.setText(original);
        bare.selectAll();
        peer.push_back(bench::measure([&] { bare.replaceSelectedText(finished); }));
        document->setLines(lines);
        view.selectAll();
        sameView.push_back(bench::measure([&] {
            view.SendScintilla(QsciScintillaBase::SCI_REPLACESEL, 0UL, finishedUtf8.c_str());
        }));
    }
    // By now the view holds the last single replacement, so this compares the final turn's result
    // in both widgets with the first turn's wrap.
    if (view.text() != finished || bare.text() != finished) {
        std::printf("the two sides disagree\n");
        return 1;
    }
    bench::printMedians("line-by-line wrap (ours)", ours);
    bench::printMedians("one QScintilla replacement (bare)", peer);
    bench::printMedians("one replacement in our document's view", sameView);
    std::printf("ratio (line-by-line wrap / bare replacement): %.2f\n",
                bench::medianWall(ours) / bench::medianWall(peer));
    return 0;
}
