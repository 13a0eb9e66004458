// Prints a document of about 2,000 pages to a PDF file through the editor's printer (a pass
// that counts the pages for "Page n of N", then the printing with header and footer), and in
// the same run a bare QsciPrinter prints the same text from a bare QScintilla widget without
// counting. Turns alternate; medians printed. Goal: at most 2.2 (the count is one more pass).
#include "benchtiming.h"

#include "app/windows/editorprinter.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "foundation/errorstorew.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <Qsci/qsciprinter.h>
#include <Qsci/qsciscintilla.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kLines = 2000 * 64; // about 64 lines fit a page of the default layout
constexpr int kTurns = 3;

std::vector<std::u16string> generatedLines()
{
    std::vector<std::u16string> lines;
    lines.reserve(kLines);
    for (int i = 0; i < kLines; ++i)
        lines.push_back(u"<p class=\"line\">text of line " + std::u16string(1, u'a' + i % 26) +
                        u" with some words to print</p>");
    return lines;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir folder;
    const std::vector<std::u16string> lines = generatedLines();

    auto document = std::make_shared<SciEditDocument>();
    document->setLines(lines);
    EditorView ours;
    ours.setEditDocument(document);

    QsciScintilla bare;
    bare.setUtf8(true);
    bare.setText(QString::fromStdU16String(document->text()));

    EditorPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath(QStringLiteral("ours.pdf")));
    EditorPrintTask task(printer);

    QsciPrinter barePrinter(QPrinter::HighResolution);
    barePrinter.setOutputFormat(QPrinter::PdfFormat);
    barePrinter.setOutputFileName(folder.filePath(QStringLiteral("bare.pdf")));
    barePrinter.setPageLayout(printer.pageLayout());
    barePrinter.setWrapMode(QsciScintilla::WrapWord);

    std::vector<bench::Sample> oursSamples;
    std::vector<bench::Sample> bareSamples;
    int pages = 0;
    for (int turn = 0; turn < kTurns; ++turn) {
        oursSamples.push_back(bench::measure([&] {
            ErrorStoreW error;
            pages = task.print(ours, QStringLiteral("bench.html - Tessaline Pro"), error);
        }));
        bareSamples.push_back(bench::measure([&] { barePrinter.printRange(&bare); }));
    }
    std::printf("pages: %d\n", pages);
    bench::printMedians("editor printer (count + print)", oursSamples);
    bench::printMedians("bare QsciPrinter (print)", bareSamples);
    std::printf("ratio (editor printer / bare QsciPrinter): %.2f\n",
                bench::medianWall(oursSamples) / bench::medianWall(bareSamples));
    return pages > 0 ? 0 : 1;
}
