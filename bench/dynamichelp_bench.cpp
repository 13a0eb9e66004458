// One dynamic-help tick's reading and scanning with the caret in the middle of a 20 MB page of
// a single line, against the same tick on a line of 100 characters: the tick reads a bounded
// window around the caret, so both should cost about the same. Medians in wall time, then the
// ratio.
//
// Usage: dynamichelp_bench [megabytes]   (default 20)

#include "benchtiming.h"

#include "editor/editorview.h"
#include "results/dynamichelp.h"
#include "validator/vyx_api.h"

#include <Qsci/qsciscintillabase.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kTurns = 7;
constexpr int kTicksPerTurn = 2000;

class FixedTables : public DynamicHelpLibrary
{
public:
    bool knows(int32_t table, std::u16string_view word) override
    {
        return table == vyx::kCfgKnownProperty && word == u"color";
    }
    std::u16string text(int32_t, std::u16string_view) override { return {}; }
};

// A line of about length units with "color: red;" and the caret in its middle.
std::string lineOf(size_t length)
{
    std::string line(length, 'x');
    const size_t middle = length / 2;
    for (size_t i = 0; i < line.size(); i += 40)
        line[i] = ' ';
    line.replace(middle - 10, 20, "p { color: red; } ab");
    return line;
}

// Ticks with the caret at two places in turn, as a moving caret makes every tick look.
void ticks(EditorView &view, int middle, FixedTables &tables, int &found)
{
    for (int i = 0; i < kTicksPerTurn; ++i) {
        view.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, middle - 4 + (i % 2));
        const CaretWindow window = caretWindow(view);
        found += scanDynamicHelpTopic(window.text, window.caret, tables).isEmpty() ? 0 : 1;
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const long megabytes = argc > 1 ? std::atol(argv[1]) : 20;
    const std::string longLine = lineOf(static_cast<size_t>(megabytes) * 1000000);
    const std::string shortLine = lineOf(100);
    EditorView longView;
    EditorView shortView;
    longView.setText(QString::fromStdString(longLine));
    shortView.setText(QString::fromStdString(shortLine));
    FixedTables tables;
    int foundLong = 0;
    int foundShort = 0;
    std::vector<bench::Sample> longTicks, shortTicks;
    for (int turn = 0; turn < kTurns; ++turn) {
        longTicks.push_back(bench::measure([&] {
            ticks(longView, static_cast<int>(longLine.size() / 2), tables, foundLong);
        }));
        shortTicks.push_back(bench::measure([&] {
            ticks(shortView, static_cast<int>(shortLine.size() / 2), tables, foundShort);
        }));
    }
    if (foundLong != kTurns * kTicksPerTurn || foundShort != kTurns * kTicksPerTurn) {
        std::fprintf(stderr, "a tick found no topic (%d, %d)\n", foundLong, foundShort);
        return 1;
    }
    std::printf("page: one line of %ld MB; %d ticks a turn\n", megabytes, kTicksPerTurn);
    bench::printMedians("ticks on the long line", longTicks);
    bench::printMedians("ticks on a 100-character line", shortTicks);
    std::printf("ratio (long line / short line, wall time): %.2f\n",
                bench::medianWall(longTicks) / bench::medianWall(shortTicks));
    return 0;
}
