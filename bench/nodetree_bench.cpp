// Reads and writes a generated 20 MB file of nested elements with the node
// tree, parses the same file with `xmllint --noout`, and prints the medians
// and the ratio of reading to xmllint in processor time (goal: at most 1.0)
// and the memory both take. Reading runs, like xmllint, in a process of its
// own that loads the file into a tree, frees it and ends, so both start from a
// fresh heap; turns alternate between the two.
#include "benchtiming.h"

#include "foundation/qvnodeclassw.h"
#include "platform/utf.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

constexpr int kTurns = 9;

// Groups of targets three levels deep, indented, with attributes, references,
// texts and comments, as target lists and inserter files hold them.
std::string generate(size_t bytes)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<targetlist version=\"3\">\n";
    unsigned seed = 20261212;
    int group = 0;
    while (text.size() < bytes) {
        text += " <group name=\"Group " + std::to_string(group) + "\" open=\"1\">\n";
        for (int t = 0; t < 40; ++t) {
            seed = seed * 1103515245u + 12345u;
            const std::string id = std::to_string(seed % 100000);
            text += "  <target url=\"https://example.com/p" + id +
                    "/index.html?a=1&amp;b=2\" kind=\"1\" depth=\"" + std::to_string(t % 5) +
                    "\">\n";
            text += "   <fiec flags=\"0\" agent=\"Tessaline &quot;15&quot;\" "
                    "acceptlanguage=\"de-DE, en\"/>\n";
            text += "   <note>Checked &amp; fine \xC3\xA9t\xC3\xA9 " + id + "</note>\n";
            if (t % 8 == 0)
                text += "   <!-- reviewed on day " + id + " -->\n";
            text += "   <options>\n    <option key=\"links\" value=\"" + id +
                    "\"/>\n    <option key=\"css\">on</option>\n   </options>\n";
            text += "  </target>\n";
        }
        text += " </group>\n";
        ++group;
    }
    text += "</targetlist>\n";
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::string(argv[1]) == "--read") {
        auto root = std::make_unique<QvNodeClassW>();
        const int result =
            root->loadNodeTreeFromFile(StrStoreW(utf8ToUtf16(argv[2])), QvNodeClassW::kReadToEnd);
        root.reset();
        return result == 2 ? 0 : 1;
    }
    if (argc == 3 && std::string(argv[1]) == "--generate") {
        // The file alone, for profiling the reader on it.
        const std::string text = generate(20u * 1024 * 1024);
        FILE *file = std::fopen(argv[2], "wb");
        const bool ok =
            file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
        if (file != nullptr)
            std::fclose(file);
        return ok ? 0 : 1;
    }
    const char *tmp = std::getenv("TMPDIR");
    const std::string folder = tmp != nullptr && *tmp != 0 ? tmp : "/tmp";
    const std::string path = folder + "/nodetree_bench_" + std::to_string(getpid()) + ".xml";
    const std::string written = folder + "/nodetree_bench_" + std::to_string(getpid()) + "_w.xml";
    {
        const std::string text = generate(20u * 1024 * 1024);
        FILE *file = std::fopen(path.c_str(), "wb");
        if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::fclose(file);
        std::printf("file: %zu bytes\n", text.size());
    }
    const StrStoreW name(utf8ToUtf16(path));
    const StrStoreW outName(utf8ToUtf16(written));

    bool readOk = true;
    bool xmllintOk = true;
    std::vector<bench::Sample> reads, parses;
    for (int turn = 0; turn < kTurns; ++turn) {
        reads.push_back(bench::runProgram({"/proc/self/exe", "--read", path}, "/dev/null", readOk));
        parses.push_back(bench::runProgram({"xmllint", "--noout", path}, "/dev/null", xmllintOk));
    }
    QvNodeClassW root;
    int result = 0;
    const bench::Sample loading =
        bench::measure([&] { result = root.loadNodeTreeFromFile(name, QvNodeClassW::kReadToEnd); });
    int saved = 0;
    std::vector<bench::Sample> writes;
    for (int turn = 0; turn < 3; ++turn) {
        writes.push_back(
            bench::measure([&] { saved = root.saveNodeTree(outName, 65001, 0, 0, 1); }));
    }
    std::remove(path.c_str());
    std::remove(written.c_str());

    std::printf("read result %d (process %s), save result %d, xmllint %s\n", result,
                readOk ? "ok" : "FAILED", saved,
                xmllintOk ? "ok" : "FAILED (is libxml2-utils installed?)");
    bench::printMedians("QvNodeClassW read (own process)", reads);
    bench::printMedians("xmllint --noout", parses);
    bench::printMedians("QvNodeClassW load in this process", {loading});
    bench::printMedians("QvNodeClassW write", writes);
    const double ourMemory = bench::medianMemoryMegabytes(reads);
    const double peerMemory = bench::medianMemoryMegabytes(parses);
    std::printf("peak memory: read %.1f MB, xmllint %.1f MB (%.2f)\n", ourMemory, peerMemory,
                ourMemory / peerMemory);
    std::printf("ratio in wall time: %.2f\n", bench::medianWall(reads) / bench::medianWall(parses));
    std::printf("ratio (read / xmllint, processor time): %.2f (goal <= 1.00)\n",
                bench::medianProcessor(reads) / bench::medianProcessor(parses));
    return result == 2 && readOk && saved == 0 && xmllintOk ? 0 : 1;
}
