// Reads and writes a generated 20 MB file of nested elements with the node
// tree, parses the same file with `xmllint --noout`, and prints the times and
// the ratio of reading to xmllint. Reading runs, like xmllint, in a process of
// its own that loads the file into a tree, frees it and ends, so both start
// from a fresh heap. Times are processor time (user and system) of the best of
// several runs, so other work on the machine does not distort them.
#include "foundation/qvnodeclassw.h"
#include "platform/utf.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

namespace {

double processorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The work returns the seconds it took.
template <class Work> double best(int runs, Work &&work)
{
    double least = 1e9;
    for (int run = 0; run < runs; ++run)
        least = std::min(least, work());
    return least;
}

template <class Work> double bestSeconds(int runs, Work &&work)
{
    return best(runs, [&] {
        const double start = processorSeconds();
        work();
        return processorSeconds() - start;
    });
}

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

// Processor seconds of a child process; ok is cleared when it fails.
double runChild(const char *const *argv, bool &ok)
{
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char **>(argv), environ) != 0) {
        ok = false;
        return 0.0;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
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

    // Turns taken in alternation, so a busy machine weighs on both alike.
    bool readOk = true;
    bool xmllintOk = true;
    const char *readArgs[] = {"/proc/self/exe", "--read", path.c_str(), nullptr};
    const char *xmllintArgs[] = {"xmllint", "--noout", path.c_str(), nullptr};
    double reading = 1e9;
    double xmllint = 1e9;
    for (int turn = 0; turn < 5; ++turn) {
        reading = std::min(reading, runChild(readArgs, readOk));
        xmllint = std::min(xmllint, runChild(xmllintArgs, xmllintOk));
    }
    QvNodeClassW root;
    const double loadStart = processorSeconds();
    const int result = root.loadNodeTreeFromFile(name, QvNodeClassW::kReadToEnd);
    const double loading = processorSeconds() - loadStart;
    int saved = 0;
    const double writing =
        bestSeconds(3, [&] { saved = root.saveNodeTree(outName, 65001, 0, 0, 1); });
    std::remove(path.c_str());
    std::remove(written.c_str());

    std::printf("read result %d (process %s), save result %d, xmllint %s\n", result,
                readOk ? "ok" : "FAILED", saved,
                xmllintOk ? "ok" : "FAILED (is libxml2-utils installed?)");
    std::printf("QvNodeClassW read (own process)  %8.1f ms\n", reading * 1e3);
    std::printf("QvNodeClassW load in this process %7.1f ms\n", loading * 1e3);
    std::printf("QvNodeClassW write               %8.1f ms\n", writing * 1e3);
    std::printf("xmllint --noout                  %8.1f ms\n", xmllint * 1e3);
    std::printf("ratio (read / xmllint): %.2f\n", reading / xmllint);
    return result == 2 && readOk && saved == 0 && xmllintOk ? 0 : 1;
}
