// Duplicate Nonempty Lines and a case-sensitive sort of 200,000 selected lines in an editor
// view, against awk '!seen[$0]++' and sort on the same lines in a file (C locale, so both sorts
// compare bytes). Turns alternate; prints the medians and the ratio (goal: at most 2).
#include "benchtiming.h"
#include "editor/editorview.h"
#include "editor/editviewtext.h"
#include "editor/scieditdocument.h"
#include "mainwindow/scintillaviewport.h"
#include "mainwindow/selectiontools.h"

#include <QApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kLines = 200000;
constexpr int kTurns = 5;

std::vector<std::u16string> generatedLines()
{
    std::vector<std::u16string> lines;
    lines.reserve(kLines);
    unsigned seed = 11;
    for (int i = 0; i < kLines; ++i) {
        seed = seed * 1103515245u + 12345u;
        // About one line in three repeats an earlier one.
        const unsigned key = (seed >> 8) % (kLines * 2 / 3);
        lines.push_back(u"<li class=\"entry\">Entry " + QString::number(key).toStdU16String() +
                        u" of the list</li>");
    }
    return lines;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    setenv("LC_ALL", "C", 1);
    QApplication application(argc, argv);
    const std::vector<std::u16string> lines = generatedLines();

    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::string input = (folder / "linetools_bench_input.txt").string();
    const std::string output = (folder / "linetools_bench_output.txt").string();
    {
        std::ofstream file(input, std::ios::binary);
        for (const std::u16string &line : lines)
            file << QString::fromStdU16String(line).toStdString() << '\n';
    }

    auto document = std::make_shared<SciEditDocument>();
    EditorView view;
    view.setEditDocument(document);
    std::vector<bench::Sample> ours;
    std::vector<bench::Sample> peers;
    for (int turn = 0; turn < kTurns; ++turn) {
        document->setLines(lines);
        ours.push_back(bench::measure([&] {
            {
                // As the menu command runs it: through the view's port, one undo step.
                ScintillaViewPort port(view);
                port.setSelection(0, port.charCount());
                runTextTool(port, TextTool::DuplicateLines);
            }
            view.selectAll();
            SortSelectedLines(&view, kSortCaseSensitive);
        }));
        bool ok = true;
        const bench::Sample awk = bench::runProgram({"awk", "!seen[$0]++", input}, output, ok);
        const bench::Sample sort = bench::runProgram({"sort", input}, output, ok);
        if (!ok) {
            std::printf("awk or sort could not be run\n");
            return 1;
        }
        peers.push_back({awk.wallSeconds + sort.wallSeconds,
                         awk.processorSeconds + sort.processorSeconds, 0});
    }
    std::filesystem::remove(input);
    std::filesystem::remove(output);
    bench::printMedians("duplicates and sort (ours)", ours);
    bench::printMedians("awk and sort", peers);
    std::printf("ratio (duplicates and sort / awk and sort): %.2f\n",
                bench::medianWall(ours) / bench::medianWall(peers));
    return 0;
}
