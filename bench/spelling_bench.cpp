// Checks every word of a generated 5 MB page (tags skipped, no dialog) against the American
// English dictionary, and runs `hunspell -l -d en_US` over the same page's text, in
// alternating turns; prints the medians and the ratio of the times (goal: at most 1.5). It
// also times one keystroke in a 100,000-line document with live spelling on and off: the
// edit, and with live spelling the check of the lines in view that follows it.
#include "benchtiming.h"

#include "app/spelling/markupwords.h"
#include "app/spelling/spellchecker.h"
#include "app/services/serviceregistration.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "mainwindow/livespelling.h"
#include "mainwindow/spellcheckrun.h"
#include "platform/utf.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t kPageBytes = 5 * 1000 * 1000;
constexpr int kTurns = 5;
constexpr int kKeystrokes = 50;

// The page's text as a reader sees it: its words, a line of the page to a line.
std::string textOf(const std::u16string &page)
{
    MarkupWords words(page);
    TextWord word;
    std::u16string text;
    size_t copied = 0;
    while (words.next(word)) {
        for (; copied < static_cast<size_t>(word.offset); ++copied)
            if (page[copied] == u'\n')
                text += u'\n';
        text += u' ';
        text.append(page, static_cast<size_t>(word.offset), static_cast<size_t>(word.length));
        copied = static_cast<size_t>(word.offset + word.length);
    }
    return utf16ToUtf8(text);
}

double keystrokeMilliseconds(EditorView &view, LiveSpelling &live, bool liveOn)
{
    live.setEnabled(liveOn);
    std::vector<double> times;
    for (int i = 0; i < kKeystrokes; ++i) {
        const bench::Sample sample = bench::measure([&] {
            view.SendScintilla(QsciScintillaBase::SCI_ADDTEXT, 1UL, "x");
            QCoreApplication::processEvents();
            if (liveOn)
                live.checkLinesInView();
        });
        times.push_back(sample.wallSeconds * 1000);
    }
    return bench::median(times);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    SpellChecker checker;
    checker.addMainDictionary(SpellChecker::kDefaultDictionary);
    if (!checker.hasUsableDictionary()) {
        std::fprintf(stderr, "no en_US dictionary (install hunspell-en-us)\n");
        return 1;
    }
    ScopedServiceRegistration<SpellChecker> registration(&checker);

    char pattern[] = "/tmp/tessaline-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const std::string folder = pattern;
    const std::u16string page = utf8ToUtf16(bench::generatedHtml(kPageBytes, false));
    const std::string textFile = folder + "/page.txt";
    {
        const std::string text = textOf(page);
        FILE *out = std::fopen(textFile.c_str(), "wb");
        if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size())
            return 1;
        std::fclose(out);
    }
    SciEditDocument document;
    document.setText(page);

    bool ok = true;
    int32_t words = 0;
    int32_t misspelled = 0;
    std::vector<bench::Sample> ours, theirs;
    for (int turn = 0; turn < kTurns; ++turn) {
        ours.push_back(bench::measure([&] {
            // A fresh checker each turn: no verdict is carried over from the last one.
            SpellChecker fresh;
            fresh.addMainDictionary(SpellChecker::kDefaultDictionary);
            SpellCheckRun run(document, fresh);
            misspelled = 0;
            while (run.findNext())
                ++misspelled;
            words = run.wordsChecked();
        }));
        theirs.push_back(bench::runProgram({"hunspell", "-l", "-d", "en_US", textFile},
                                           "/dev/null", ok));
    }

    std::vector<std::u16string> lines;
    for (int i = 0; i < 100000; ++i)
        lines.push_back(u"<p>Line " + utf8ToUtf16(std::to_string(i)) +
                        u" has some wrods and <b>text</b> in it.</p>");
    auto big = std::make_shared<SciEditDocument>();
    big->setLines(lines);
    EditorView view;
    view.resize(900, 700);
    view.setEditDocument(big);
    view.show();
    view.SendScintilla(QsciScintillaBase::SCI_GOTOLINE, 50000UL);
    LiveSpelling live(view);
    const double off = keystrokeMilliseconds(view, live, false);
    const double on = keystrokeMilliseconds(view, live, true);
    std::filesystem::remove_all(folder);
    if (!ok) {
        std::fprintf(stderr, "hunspell could not be run (is the hunspell package installed?)\n");
        return 1;
    }
    std::printf("page: %zu UTF-16 units, %d words checked, %d misspelled\n", page.size(), words,
                misspelled);
    bench::printMedians("SpellCheckRun over the page", ours);
    bench::printMedians("hunspell -l -d en_US over its text", theirs);
    std::printf("one keystroke in 100,000 lines: live spelling off %.3f ms, on %.3f ms\n", off,
                on);
    std::printf("ratio (SpellCheckRun time / hunspell -l time): %.2f (goal <= 1.50)\n",
                bench::medianWall(ours) / bench::medianWall(theirs));
    return 0;
}
