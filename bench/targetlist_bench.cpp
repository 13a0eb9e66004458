// Reads and writes a 100,000-target XML Batch Wizard list, and runs xmllint --noout on the
// same file in the same run; prints the medians and the ratio of our read to xmllint's.
// Before that, the memory a list entry costs: lists of 200,000 targets in the XML form, the
// text form and the line form, each read in a process of its own started afresh, with the
// peak resident memory the read adds and the heap the read list keeps, per target.
#include "batchjob/batchwizardjobclass.h"
#include "batchjob/batchwizclass2.h"
#include "batchjob/batchwiztargetclass.h"
#include "batchjob/targetlistfile.h"
#include "benchtiming.h"
#include "platform/utf.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kTargets = 100000;
constexpr int kTurns = 5;
constexpr int kMemoryTargets = 200000;
constexpr int kMemoryTurns = 3;

bool isUrlTarget(int i)
{
    return i % 3 == 2;
}

std::string targetText(int i)
{
    const std::string number = std::to_string(i);
    const std::string section = "section" + std::to_string(i % 50);
    return isUrlTarget(i) ? "http://example.com/" + section + "/page" + number + ".html"
                          : "/srv/site/" + section + "/page" + number + ".html";
}

void fillList(TargetList &list, int count)
{
    for (int i = 0; i < count; ++i) {
        const std::u16string text = utf8ToUtf16(targetText(i));
        BatchWizTargetClass *target = nullptr;
        (void)BatchWizardJobClass::addTarget(
            nullptr, &list, text.c_str(),
            (isUrlTarget(i) ? BatchWizardJobClass::kAddUrl : BatchWizardJobClass::kAddFile) |
                BatchWizardJobClass::kAddNoListView | BatchWizardJobClass::kAddNoDuplicateCheck,
            nullptr, &target);
        if (target != nullptr && i % 4 == 0)
            target->setValue(nullptr, 3, BatchWizTargetClass::kValueDepth);
    }
}

bool writeFile(const std::string &path, const std::string &bytes)
{
    FILE *out = std::fopen(path.c_str(), "wb");
    const bool written =
        out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return out != nullptr && std::fclose(out) == 0 && written;
}

// The list of count targets in a form: "xml" as the program saves it, "text" the older block
// form, "line" one "File: " or "URL : " line a target.
bool writeList(const std::string &form, int count, const std::string &path)
{
    if (form == "xml") {
        TargetList list;
        fillList(list, count);
        return saveTargetListAsXml(list, nullptr, StrStoreW(utf8ToUtf16(path)), nullptr) == 0;
    }
    std::string bytes = form == "text" ? "<VYXBATCHWIZARDTARGETLIST>\nVERSION=8\n" : "";
    for (int i = 0; i < count; ++i) {
        const std::string text = targetText(i);
        if (form == "line") {
            bytes += (isUrlTarget(i) ? "URL : " : "File: ") + text + "\n";
            continue;
        }
        bytes += "<TARGET>\nFLAGS=" + std::string(isUrlTarget(i) ? "1069547540" : "1069547537") +
                 "\nTARGET=" + text + "\n";
        if (i % 4 == 0)
            bytes += "FLDEPTHLIMIT=3\n";
        if (isUrlTarget(i))
            bytes += "<FIEC>\nVERSION=1\nFLAGS=0\nURL=" + text + "\n</FIEC>\n";
        bytes += "</TARGET>\n";
    }
    if (form == "text")
        bytes += "</VYXBATCHWIZARDTARGETLIST>\n";
    return writeFile(path, bytes);
}

struct MemoryFigures
{
    double seconds = 0;
    long peakBytes = 0; // the peak resident memory the read adds
    long keptBytes = 0; // the heap the read list holds
    long targets = 0;
};

// In a process of its own: reads the small list (so that what any read sets up once is in
// place), then the large one; prints "seconds peak-bytes kept-bytes targets".
int measureRead(const char *smallPath, const char *largePath)
{
    int argc = 1;
    char name[] = "targetlist_bench";
    char *argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    auto read = [](const char *path, TargetList &list) {
        OpaqueOwner<batchwizclass2> options;
        return parseTargetList(list, options, StrStoreW(utf8ToUtf16(path)), nullptr, nullptr);
    };
    {
        TargetList warm;
        if (read(smallPath, warm) != 0)
            return 1;
    }
    malloc_trim(0);
    if (!bench::resetPeakResident())
        return 1;
    const long baseline = bench::statusBytes("VmRSS");
    const size_t heapBefore = mallinfo2().uordblks;
    TargetList list;
    int result = 0;
    const bench::Sample sample = bench::measure([&] { result = read(largePath, list); });
    if (result != 0)
        return 1;
    const long peak = bench::statusBytes("VmHWM") - baseline;
    const long kept = static_cast<long>(mallinfo2().uordblks) - static_cast<long>(heapBefore);
    std::printf("%f %ld %ld %u\n", sample.wallSeconds, peak, kept, list.getInArray());
    return 0;
}

bool spawnMeasure(const std::string &smallPath, const std::string &largePath,
                  MemoryFigures &figures)
{
    const std::string output = largePath + ".out";
    // A failed run may still have left its output file.
    const bool ran = bench::runSelf({"memory", smallPath, largePath}, output);
    FILE *in = ran ? std::fopen(output.c_str(), "r") : nullptr;
    const bool read =
        in != nullptr && std::fscanf(in, "%lf %ld %ld %ld", &figures.seconds, &figures.peakBytes,
                                     &figures.keptBytes, &figures.targets) == 4;
    if (in != nullptr)
        std::fclose(in);
    std::remove(output.c_str());
    return read;
}

// Prints the medians of one form's figures per target; false when its lists could not be
// written or read back.
bool measureForm(const char *form, const std::string &small, const std::string &large)
{
    if (!writeList(form, 3, small) || !writeList(form, kMemoryTargets, large)) {
        std::fprintf(stderr, "the %s list could not be written\n", form);
        return false;
    }
    std::vector<double> seconds, peak, kept;
    for (int turn = 0; turn < kMemoryTurns; ++turn) {
        MemoryFigures figures;
        if (!spawnMeasure(small, large, figures) || figures.targets != kMemoryTargets) {
            std::fprintf(stderr, "the %s list did not read back\n", form);
            return false;
        }
        seconds.push_back(figures.seconds);
        peak.push_back(static_cast<double>(figures.peakBytes) / kMemoryTargets);
        kept.push_back(static_cast<double>(figures.keptBytes) / kMemoryTargets);
    }
    std::printf("%s form, %d targets: read %.0f ms, peak %.0f bytes a target, kept %.0f "
                "bytes a target\n",
                form, kMemoryTargets, bench::median(seconds) * 1000, bench::median(peak),
                bench::median(kept));
    return true;
}

// Each form in turn; its lists go whether or not it was measured. False when one failed.
bool measureMemory(const std::string &folder)
{
    for (const char *form : {"xml", "text", "line"}) {
        const std::string small = folder + "/small-" + form + ".lst";
        const std::string large = folder + "/large-" + form + ".lst";
        const bool measured = measureForm(form, small, large);
        std::remove(small.c_str());
        std::remove(large.c_str());
        if (!measured)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "memory") == 0)
        return measureRead(argv[2], argv[3]);
    QCoreApplication application(argc, argv);
    char folder[] = "/tmp/targetlist-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return 1;
    const std::string listPath = std::string(folder) + "/list.lst";
    const std::string copyPath = std::string(folder) + "/copy.lst";
    // The lists and their folder go however the run ends.
    struct Scratch
    {
        const std::string &list, &copy;
        const char *folder;
        ~Scratch()
        {
            std::remove(list.c_str());
            std::remove(copy.c_str());
            rmdir(folder);
        }
    } scratch{listPath, copyPath, folder};
    if (!measureMemory(folder))
        return 1;
    const StrStoreW path(utf8ToUtf16(listPath));
    const StrStoreW copy(utf8ToUtf16(copyPath));
    {
        TargetList list;
        fillList(list, kTargets);
        if (saveTargetListAsXml(list, nullptr, path, nullptr) != 0)
            return 1;
    }

    std::vector<bench::Sample> reads, writes, peer;
    bool ok = true;
    for (int turn = 0; turn < kTurns && ok; ++turn) {
        TargetList list;
        OpaqueOwner<batchwizclass2> options;
        int result = 0;
        reads.push_back(bench::measure(
            [&] { result = parseTargetList(list, options, path, nullptr, nullptr); }));
        if (result != 0 || list.getInArray() != static_cast<uint32_t>(kTargets)) {
            std::fprintf(stderr, "the list did not read back (%d)\n", result);
            return 1;
        }
        writes.push_back(bench::measure(
            [&] { result = saveTargetListAsXml(list, options.get(), copy, nullptr); }));
        peer.push_back(bench::runProgram({"xmllint", "--noout", listPath}, "/dev/null", ok));
    }
    if (!ok) {
        std::fprintf(stderr, "xmllint could not be run\n");
        return 1;
    }
    std::printf("%d targets\n", kTargets);
    bench::printMedians("list read", reads);
    bench::printMedians("list write", writes);
    bench::printMedians("xmllint --noout", peer);
    std::printf("ratio (list read / xmllint): %.2f\n",
                bench::medianWall(reads) / bench::medianWall(peer));
    return 0;
}
