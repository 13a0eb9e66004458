// Replaces a common word ("the", whole words) in a 50 MB text: through the search engine and
// the editor's document as one undo step, as Replace All does, with a view showing it (also
// timing its undo, and telling how long the window's events had to wait meanwhile); with
// sed -E on the same file; and with a bare global pcre2_substitute over the same UTF-16 text,
// in one run. Our matching is split over the processors the run may use (taskset chooses
// them), as Replace All does it; sed and pcre2_substitute run on one thread, so our replace all
// is also run on one thread, in turns of its own. Prints the ratios to both peers with our
// matching on all threads, then on one; last the one-thread ratio against the bare PCRE2 time,
// like against like. Goal: at most 1.5, the editor's update included.
#include "benchtiming.h"

#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "mainwindow/replacementedit.h"
#include "mainwindow/searchengine.h"
#include "model/editdocument.h"
#include "windowbench.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <QApplication>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <time.h>
#include <vector>

namespace {

// 50 MB unless REPLACEALL_BENCH_MB says otherwise (a smaller run to profile).
size_t textBytes()
{
    bool ok = false;
    const int megabytes = qEnvironmentVariableIntValue("REPLACEALL_BENCH_MB", &ok);
    return size_t(ok && megabytes > 0 ? megabytes : 50) * 1000u * 1000u;
}
constexpr int kTurns = 3;

std::string generatedText()
{
    const char *lines[] = {
        "the quick brown fox jumps over the lazy dog\n",
        "<p>Then the other one said that there was nothing to see.</p>\n",
        "plain words without the common one in them, or with it at the end: the\n",
    };
    const size_t bytes = textBytes();
    std::string text;
    text.reserve(bytes + 100);
    for (unsigned i = 0; text.size() < bytes; ++i)
        text += lines[i % 3];
    return text;
}

// A document of text shown in editor, a view the size of a window's; REPLACEALL_BENCH_WRAP=1:
// the view wraps long lines, as with the option on.
std::shared_ptr<SciEditDocument> shownDocument(const std::string &text, EditorView &editor)
{
    auto document = std::make_shared<SciEditDocument>();
    document->setUtf8Text(text);
    editor.setEditDocument(document);
    if (qEnvironmentVariableIntValue("REPLACEALL_BENCH_WRAP") == 1)
        editor.setWrapMode(QsciScintilla::WrapWord);
    editor.resize(800, 600);
    editor.show();
    QApplication::processEvents();
    return document;
}

// As Replace All without questions: the matching reads a copy of the document's bytes beside
// the window and builds the replaced text; the edit is one change and one undo step; then the
// view catches up. threads 0: the processors the run may use. count gets the replacements (0
// when it failed); pauses, when given, is started once the matching begins. Returns the pieces
// the matching ran in.
size_t replaceAllOnThreads(SciEditDocument &document, unsigned threads, size_t &count,
                           bench::PauseWatch *pauses)
{
    count = 0;
    SearchEngine engine;
    ReplaceSplit split;
    split.threads = threads;
    engine.setSplit(split);
    SearchSpec spec;
    spec.text = u"the";
    spec.wholeWords = true;
    spec.caseSensitive = true;
    std::u16string error;
    if (!engine.prepare(spec, error))
        return 0;
    if (pauses)
        pauses->start();
    if (replaceAllInEditorDocument(document, engine, 0, document.utf8Text().size(), u"a", count) !=
        ReplaceAllEnd::Replaced)
        count = 0;
    QApplication::processEvents();
    return engine.lastPieces();
}

// Processor time of every thread of this process (bench::measure counts the calling thread's).
double processProcessorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir folder;
    const std::string text = generatedText();
    const std::string path = folder.filePath(QStringLiteral("text.txt")).toStdString();
    std::ofstream(path, std::ios::binary) << text;
    const std::u16string units = QString::fromStdString(text).toStdU16String();

    std::vector<bench::Sample> ours, single, sed, bare, undo;
    bool undoneExactly = true;
    bool sameOnOneThread = true;
    std::vector<double> threadedProcessor; // all threads of the process
    size_t replaced = 0;
    size_t pieces = 0;
    double replacePause = 0;
    double undoPause = 0;
    int bareCount = 0;
    for (int turn = 0; turn < kTurns; ++turn) {
        EditorView editor;
        const std::shared_ptr<SciEditDocument> shared = shownDocument(text, editor);
        SciEditDocument &document = *shared;
        bench::PauseWatch pauses;
        const double processorBefore = processProcessorSeconds();
        ours.push_back(bench::measure([&] {
            pieces = replaceAllOnThreads(document, 0, replaced, &pauses);
            replacePause = std::max(replacePause, pauses.stop());
        }));
        threadedProcessor.push_back(processProcessorSeconds() - processorBefore);
        // Undo as the Edit menu does it, through the view; the window catches up.
        undo.push_back(bench::measure([&] {
            pauses.start();
            editor.undo();
            QApplication::processEvents();
            undoPause = std::max(undoPause, pauses.stop());
        }));
        if (document.utf8Text() != text)
            undoneExactly = false;
        bool ok = true;
        sed.push_back(bench::runProgram({"sed", "-E", "s/\\<the\\>/a/g", path},
                                        folder.filePath(QStringLiteral("sed.out")).toStdString(),
                                        ok));
        bare.push_back(bench::measure([&] {
            int code = 0;
            PCRE2_SIZE offset = 0;
            const std::u16string pattern = u"\\bthe\\b";
            pcre2_code_16 *compiled =
                pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(pattern.c_str()), pattern.size(), PCRE2_UTF | PCRE2_UCP, &code,
                                 &offset, nullptr);
            pcre2_jit_compile_16(compiled, PCRE2_JIT_COMPLETE);
            pcre2_match_data_16 *data = pcre2_match_data_create_from_pattern_16(compiled, nullptr);
            std::u16string out(units.size() + 64, u'\0');
            PCRE2_SIZE length = out.size();
            const std::u16string replacement = u"a";
            bareCount = pcre2_substitute_16(
                compiled, reinterpret_cast<PCRE2_SPTR16>(units.data()), units.size(), 0,
                PCRE2_SUBSTITUTE_GLOBAL, data, nullptr,
                reinterpret_cast<PCRE2_SPTR16>(replacement.c_str()), replacement.size(),
                reinterpret_cast<PCRE2_UCHAR16 *>(out.data()), &length);
            pcre2_match_data_free_16(data);
            pcre2_code_free_16(compiled);
        }));
    }
    // Ours on one thread, as the peers run, in turns of their own after the ones above, so that
    // those meet the same state of the heap as without them.
    for (int turn = 0; turn < kTurns; ++turn) {
        EditorView editor;
        const std::shared_ptr<SciEditDocument> shared = shownDocument(text, editor);
        SciEditDocument &document = *shared;
        size_t count = 0;
        single.push_back(bench::measure([&] {
            if (replaceAllOnThreads(document, 1, count, nullptr) != 1)
                sameOnOneThread = false;
        }));
        if (count != replaced)
            sameOnOneThread = false;
    }
    std::printf("replacements: ours %zu, bare PCRE2 %d\n", replaced, bareCount);
    std::printf("our matching ran in %zu piece(s) at once, on as many threads; sed -E and "
                "pcre2_substitute run on one thread, and so does our second run\n",
                pieces);
    std::printf("the same replacements on one thread: %s\n", sameOnOneThread ? "yes" : "NO");
    std::printf("longest time the window's events waited: replace all %.0f ms, undo %.0f ms\n",
                replacePause * 1000, undoPause * 1000);
    const std::string threaded = "editor replace all, " + std::to_string(pieces) + " threads";
    bench::printMedians(threaded.c_str(), ours);
    std::printf("  (processor of all its threads: median %.1f ms)\n",
                bench::median(threadedProcessor) * 1e3);
    bench::printMedians("editor replace all, one thread", single);
    bench::printMedians("undo of the editor's replace all", undo);
    std::printf("undo gave the text back byte for byte: %s\n", undoneExactly ? "yes" : "NO");
    bench::printMedians("sed -E (one thread)", sed);
    bench::printMedians("bare pcre2_substitute (one thread)", bare);
    std::printf("ratio (editor replace all on %zu threads / sed -E on one): %.2f\n", pieces,
                bench::medianWall(ours) / bench::medianWall(sed));
    std::printf("ratio (editor replace all on %zu threads / bare pcre2_substitute on one): %.2f\n",
                pieces, bench::medianWall(ours) / bench::medianWall(bare));
    std::printf("ratio (editor replace all on one thread / sed -E): %.2f\n",
                bench::medianWall(single) / bench::medianWall(sed));
    std::printf("ratio (editor replace all on one thread / bare pcre2_substitute): %.2f\n",
                bench::medianWall(single) / bench::medianWall(bare));
    return replaced > 0 && undoneExactly && sameOnOneThread ? 0 : 1;
}
