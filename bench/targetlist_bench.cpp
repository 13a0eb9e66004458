// Reads and writes a 100,000-target XML Batch Wizard list, and runs xmllint --noout on the
// same file in the same run; prints the medians and the ratio of our read to xmllint's.
#include "batchjob/batchwizardjobclass.h"
#include "batchjob/batchwizclass2.h"
#include "batchjob/batchwiztargetclass.h"
#include "batchjob/targetlistfile.h"
#include "benchtiming.h"
#include "platform/utf.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kTargets = 100000;
constexpr int kTurns = 5;

void fillList(TargetList &list)
{
    for (int i = 0; i < kTargets; ++i) {
        const std::string number = std::to_string(i);
        const std::u16string text =
            utf8ToUtf16(i % 3 == 2 ? "http://example.com/section" + std::to_string(i % 50) +
                                         "/page" + number + ".html"
                                   : "/srv/site/section" + std::to_string(i % 50) + "/page" +
                                         number + ".html");
        BatchWizTargetClass *target = nullptr;
        (void)BatchWizardJobClass::addTarget(
            nullptr, &list, text.c_str(),
            (i % 3 == 2 ? BatchWizardJobClass::kAddUrl : BatchWizardJobClass::kAddFile) |
                BatchWizardJobClass::kAddNoListView | BatchWizardJobClass::kAddNoDuplicateCheck,
            nullptr, &target);
        if (target != nullptr && i % 4 == 0)
            target->setValue(nullptr, 3, BatchWizTargetClass::kValueDepth);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    char folder[] = "/tmp/targetlist-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return 1;
    const std::string listPath = std::string(folder) + "/list.lst";
    const std::string copyPath = std::string(folder) + "/copy.lst";
    const StrStoreW path(utf8ToUtf16(listPath));
    const StrStoreW copy(utf8ToUtf16(copyPath));
    {
        TargetList list;
        fillList(list);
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
    std::remove(listPath.c_str());
    std::remove(copyPath.c_str());
    rmdir(folder);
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
