// Typing in a 100,000-line document of which 20,000 lines carry message marks, beside typing in
// the same document without marks, in one run: one keystroke (the key event and the repaint it
// causes) timed in alternating turns, medians printed. Also prints how long marking the 20,000
// lines takes, one mark at a time as the results do. Goal: a keystroke costs about the same
// with the marks as without.
#include "benchtiming.h"

#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "model/editdocument.h"

#include <QApplication>
#include <QKeyEvent>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kLines = 100000;
constexpr int kMarkedLines = 20000;
constexpr int kTurns = 101;

std::shared_ptr<SciEditDocument> generatedDocument()
{
    std::vector<std::u16string> lines;
    lines.reserve(kLines);
    for (int i = 0; i < kLines; ++i)
        lines.push_back(u"<p class=\"line\">text of line " + std::u16string(1, u'a' + i % 26) +
                        u" with some words</p>");
    auto document = std::make_shared<SciEditDocument>();
    document->setLines(lines);
    return document;
}

void typeOneKey(EditorView &view)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::sendEvent(&view, &press);
    QCoreApplication::sendEvent(&view, &release);
    view.viewport()->repaint();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    std::shared_ptr<SciEditDocument> marked = generatedDocument();
    std::shared_ptr<SciEditDocument> plain = generatedDocument();
    EditorView markedView;
    EditorView plainView;
    for (auto [view, document] : {std::pair{&markedView, marked}, std::pair{&plainView, plain}}) {
        view->setEditDocument(document);
        view->resize(900, 700);
        view->show();
        // Type in the middle of the marked part, where a keystroke shifts most marks.
        view->setCursorPosition(kLines / 2, 3);
    }
    QApplication::processEvents();

    const bench::Sample marking = bench::measure([&] {
        for (int i = 0; i < kMarkedLines; ++i) {
            const int32_t line = i * (kLines / kMarkedLines);
            const std::u16string name = u"line" + QString::number(line).toStdU16String();
            (void)marked->addMark(EditDocument::kLineMarks, name, marked->lineStart(line),
                                  1 + i % 3);
        }
    });
    std::printf("marking %d lines one at a time: %.1f ms\n", kMarkedLines,
                marking.wallSeconds * 1000);

    std::vector<bench::Sample> withMarks;
    std::vector<bench::Sample> withoutMarks;
    for (int turn = 0; turn < kTurns; ++turn) {
        withMarks.push_back(bench::measure([&] { typeOneKey(markedView); }));
        withoutMarks.push_back(bench::measure([&] { typeOneKey(plainView); }));
    }
    bench::printMedians("keystroke with 20,000 marked lines", withMarks);
    bench::printMedians("keystroke without marks", withoutMarks);
    const double with = bench::medianWall(withMarks);
    const double without = bench::medianWall(withoutMarks);
    std::printf("A: keystroke with marks, B: keystroke without\n");
    std::printf("ratio (A / B): %.2f\n", without > 0 ? with / without : 0.0);
    return EXIT_SUCCESS;
}
