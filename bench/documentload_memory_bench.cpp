// Peak memory of opening a file as a document, as a multiple of the file's size: a generated
// 200 MB HTML file of many lines and a 200 MB file of one line, each opened through the
// program's document loader into the editor's document (the one the program shows) and into
// the document without a view (batch work), each in a process of its own started afresh. In
// the same run `iconv -f UTF-8 -t UTF-16LE` converts each file into a file, for its peak as a
// reference. Ends with the largest multiple (goal: at most 3).
#include "benchtiming.h"

#include "editor/scieditdocument.h"
#include "foundation/strstorew.h"
#include "model/fileinfoclass.h"
#include "model/memoryeditdocument.h"
#include "platform/utf.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr size_t kFileBytes = 200 * 1000 * 1000;

// One load in this process; prints "seconds peak-bytes-above-the-start characters".
int runSide(const std::string &kind, const std::string &file)
{
    int argc = 1;
    char name[] = "documentload_memory_bench";
    char *argv[] = {name, nullptr};
    QApplication application(argc, argv);
    std::unique_ptr<EditDocument> document;
    if (kind == "editor")
        document = std::make_unique<SciEditDocument>();
    else
        document = std::make_unique<MemoryEditDocument>();
    const long baseline = bench::statusBytes("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    StrStoreW error;
    if (loadDocumentFromFile(StrStoreW(std::u16string_view(utf8ToUtf16(file))), document.get(),
                             -1, error) != 0)
        return 1;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%f %ld %d\n", seconds, bench::statusBytes("VmHWM") - baseline,
                document->charCount());
    return 0;
}

struct Outcome
{
    double seconds = 0;
    long peakBytes = 0;
    long characters = 0;
};

bool measure(const char *kind, const std::string &file, Outcome &outcome)
{
    const std::string output = file + "." + kind;
    if (!bench::runSelf({kind, file}, output))
        return false;
    FILE *in = std::fopen(output.c_str(), "r");
    const bool read = in != nullptr && std::fscanf(in, "%lf %ld %ld", &outcome.seconds,
                                                   &outcome.peakBytes, &outcome.characters) == 3;
    if (in != nullptr)
        std::fclose(in);
    return read;
}

bool writeFile(const std::string &path, const std::string &bytes)
{
    FILE *out = std::fopen(path.c_str(), "wb");
    const bool written =
        out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out != nullptr)
        std::fclose(out);
    return written;
}

} // namespace

int main(int argc, char **argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (argc == 3)
        return runSide(argv[1], argv[2]);
    char pattern[] = "/tmp/tessaline-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const std::string folder = pattern;
    const std::string lines = folder + "/lines.html";
    const std::string oneLine = folder + "/oneline.html";
    bool ok = true;
    {
        std::string html = bench::generatedHtml(kFileBytes, true);
        ok = writeFile(lines, html);
        // The same text without its line breaks.
        html.erase(std::remove_if(html.begin(), html.end(),
                                  [](char c) { return c == '\r' || c == '\n'; }),
                   html.end());
        ok = ok && writeFile(oneLine, html);
    }
    double largest = 0;
    const char *kinds[][2] = {{"editor", "editor document (the program's)"},
                              {"memory", "document without a view (batch)"}};
    for (const std::string &file : {lines, oneLine}) {
        const double size = static_cast<double>(std::filesystem::file_size(file));
        std::printf("%s: %.1f MB\n", file == lines ? "many lines" : "one line", size / 1e6);
        for (const auto &kind : kinds) {
            Outcome outcome;
            ok = ok && measure(kind[0], file, outcome);
            if (!ok)
                break;
            const double multiple = static_cast<double>(outcome.peakBytes) / size;
            largest = std::max(largest, multiple);
            std::printf("  %-34s %6.2f s, peak %7.1f MB above the start (%.2f x file), %ld "
                        "characters\n",
                        kind[1], outcome.seconds, outcome.peakBytes / 1e6, multiple,
                        outcome.characters);
        }
        bench::Sample converted =
            bench::runProgram({"iconv", "-f", "UTF-8", "-t", "UTF-16LE", "-o",
                               folder + "/converted.txt", file},
                              "/dev/null", ok);
        std::printf("  %-34s %6.2f s, peak %7.1f MB in all (%.2f x file)\n",
                    "iconv UTF-8 -> UTF-16LE into a file", converted.wallSeconds,
                    converted.maxResidentKilobytes * 1024.0 / 1e6,
                    converted.maxResidentKilobytes * 1024.0 / size);
    }
    std::filesystem::remove_all(folder);
    if (!ok) {
        std::fprintf(stderr, "a load failed\n");
        return 1;
    }
    std::printf("ratio (peak load memory / file size): %.2f (goal <= 3)\n", largest);
    return 0;
}
