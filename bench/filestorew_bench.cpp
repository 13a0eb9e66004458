// Loads a generated 50 MB UTF-8 HTML file into a FileStoreW and converts the
// same file with `iconv -f UTF-8 -t UTF-16LE` writing to /dev/null, in
// alternating turns, and prints the medians and the ratio of the speeds in
// processor time (goal: at least 0.6). Each load goes into a fresh record; its
// destruction is timed apart. The first load, into memory new to the process, is
// shown on its own. Saving is timed too.
#include "benchtiming.h"

#include "foundation/filestorew.h"
#include "platform/utf.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t kFileBytes = 50 * 1000 * 1000;
constexpr int kTurns = 9;

} // namespace

int main()
{
    char pattern[] = "/tmp/tessaline-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const std::string folder = pattern;
    const std::string input = folder + "/input.html";
    {
        const std::string html = bench::generatedHtml(kFileBytes, false);
        FILE *out = std::fopen(input.c_str(), "wb");
        if (out == nullptr || std::fwrite(html.data(), 1, html.size(), out) != html.size())
            return 1;
        std::fclose(out);
    }
    const double megabytes = static_cast<double>(std::filesystem::file_size(input)) / 1e6;
    const std::u16string inputName = utf8ToUtf16(input);
    const StrStoreW outputName(std::u16string_view(utf8ToUtf16(folder + "/output.html")));

    bool ok = true;
    int lines = 0;
    std::vector<bench::Sample> loads, destructions, conversions;
    for (int turn = 0; turn < kTurns; ++turn) {
        auto file = std::make_unique<FileStoreW>();
        loads.push_back(bench::measure(
            [&] { ok = ok && file->loadFileEx(inputName.c_str(), u"rb", 65001, 0) == 1; }));
        lines = file->getLineCount();
        destructions.push_back(bench::measure([&] { file.reset(); }));
        conversions.push_back(
            bench::runProgram({"iconv", "-f", "UTF-8", "-t", "UTF-16LE", input}, "/dev/null", ok));
    }
    FileStoreW file;
    ok = ok && file.loadFileEx(inputName.c_str(), u"rb", 65001, 0) == 1;
    std::vector<bench::Sample> saves;
    for (int turn = 0; turn < 3; ++turn)
        saves.push_back(bench::measure(
            [&] { ok = ok && file.saveFile(outputName, 65001, -1, nullptr, 0) == 0; }));
    std::filesystem::remove_all(folder);
    if (!ok) {
        std::fprintf(stderr, "a step failed (is iconv installed?)\n");
        return 1;
    }
    std::printf("file: %.1f MB, %d lines\n", megabytes, lines);
    bench::printMedians("FileStoreW::loadFileEx (UTF-8)", loads);
    std::printf("first load (memory new to the process): wall %.1f ms, processor %.1f ms\n",
                loads.front().wallSeconds * 1e3, loads.front().processorSeconds * 1e3);
    bench::printMedians("FileStoreW destroyed after loading", destructions);
    bench::printMedians("iconv UTF-8 -> UTF-16LE >/dev/null", conversions);
    bench::printMedians("FileStoreW::saveFile (UTF-8)", saves);
    std::printf("load %.1f MB/s, iconv %.1f MB/s (processor time)\n",
                megabytes / bench::medianProcessor(loads),
                megabytes / bench::medianProcessor(conversions));
    std::printf("speed ratio in wall time: %.2f\n",
                bench::medianWall(conversions) / bench::medianWall(loads));
    std::printf("ratio (load speed / iconv speed): %.2f (goal >= 0.60)\n",
                bench::medianProcessor(conversions) / bench::medianProcessor(loads));
    return 0;
}
