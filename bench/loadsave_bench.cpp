// Loads a generated 50 MB HTML file (mixed line ends) into an edit document and saves it back,
// in turns alternating with `cat file > /dev/null` and `cp file copy` on the same file, and
// prints the medians and the ratios. The save goes through a temporary file that is synced and
// renamed into place; cp does not sync, so on a disk the save pays for its durability.
#include "benchtiming.h"

#include "foundation/strstorew.h"
#include "model/documentfile.h"
#include "model/fileinfoclass.h"
#include "model/memoryeditdocument.h"
#include "platform/utf.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr size_t kFileBytes = 50 * 1000 * 1000;
constexpr int kTurns = 7;

} // namespace

int main()
{
    char pattern[] = "/tmp/tessaline-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const std::string folder = pattern;
    const std::string input = folder + "/input.html";
    const std::string saved = folder + "/saved.html";
    const std::string copied = folder + "/copied.html";
    {
        const std::string html = bench::generatedHtml(kFileBytes, true);
        FILE *out = std::fopen(input.c_str(), "wb");
        if (out == nullptr || std::fwrite(html.data(), 1, html.size(), out) != html.size())
            return 1;
        std::fclose(out);
    }
    const double megabytes = static_cast<double>(std::filesystem::file_size(input)) / 1e6;
    const StrStoreW inputName(std::u16string_view(utf8ToUtf16(input)));

    bool ok = true;
    int32_t lines = 0;
    std::vector<bench::Sample> loads, reads, saves, copies;
    for (int turn = 0; turn < kTurns; ++turn) {
        MemoryEditDocument document;
        loads.push_back(bench::measure([&] {
            StrStoreW error;
            ok = ok && loadDocumentFromFile(inputName, &document, -1, error) == 0;
        }));
        lines = document.lineCount();
        reads.push_back(bench::runProgram({"cat", input}, "/dev/null", ok));
        saves.push_back(bench::measure([&] {
            std::u16string error;
            ok = ok && writeDocumentFile(saved, document, document.codePage(),
                                         document.hasByteOrderMark(), UnwritableCharacters::Refuse,
                                         error) == DocumentWrite::Written;
        }));
        copies.push_back(bench::runProgram({"cp", input, copied}, "/dev/null", ok));
        ok = ok && std::filesystem::file_size(saved) == std::filesystem::file_size(input);
    }
    std::filesystem::remove_all(folder);
    if (!ok) {
        std::fprintf(stderr, "a step failed\n");
        return 1;
    }
    std::printf("file: %.1f MB, %d lines, mixed line ends\n", megabytes, lines);
    bench::printMedians("load into an edit document", loads);
    bench::printMedians("cat file > /dev/null", reads);
    bench::printMedians("save (synced, renamed)", saves);
    bench::printMedians("cp file copy", copies);
    std::printf("load ratio in wall time (load / cat): %.2f\n",
                bench::medianWall(loads) / bench::medianWall(reads));
    std::printf("save ratio in wall time (save / cp): %.2f\n",
                bench::medianWall(saves) / bench::medianWall(copies));
    std::printf("ratio (load + save / cat + cp, wall time): %.2f\n",
                (bench::medianWall(loads) + bench::medianWall(saves)) /
                    (bench::medianWall(reads) + bench::medianWall(copies)));
    return 0;
}
