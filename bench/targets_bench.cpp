// Sorts 100,000 Batch Wizard targets by the Full Target column and by the Results column, and
// GNU sort on the same paths, one per line, under the same locale in the same run; prints the
// medians and the ratio of the two sorts of ours to one run of sort.
#include "batchjob/batchwiztargetclass.h"
#include "batchjob/batchwizardjobclass.h"
#include "batchjob/targetorder.h"
#include "benchtiming.h"
#include "platform/utf.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Creates one set of targets and writes the same paths to a text file, then times both sorts in
// alternating turns. makeTargets appends each path to the shared line buffer as it creates the
// target, so both sides get the same names in the same order. Each turn sorts fresh copies of a
// pointer list, adds the two timings into one sample and then runs sort on the file. The targets
// stay owned by one vector in main, which has to outlive the raw pointers being sorted.
constexpr int kTargets = 100000;
constexpr int kTurns = 7;

// Paths spread over nested folders, with results on two targets in three.
std::vector<std::unique_ptr<BatchWizTargetClass>> makeTargets(std::string &lines)
{
    std::vector<std::unique_ptr<BatchWizTargetClass>> targets;
    unsigned seed = 4711;
    // The seed is fixed and unsigned arithmetic wraps, so every run draws the same sequence.
    // Dropping the low 16 bits and masking leaves values from 0 to 32767.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    for (int i = 0; i < kTargets; ++i) {
        std::string path = "/srv/site/section" + std::to_string(next() % 40) + "/topic" +
                           std::to_string(next() % 300) + "/page" + std::to_string(next()) +
                           (i % 5 == 0 ? ".HTM" : ".html");
        lines += path;
        lines += '\n';
        const std::u16string text = utf8ToUtf16(path);
        auto *target = BatchWizardJobClass::createTarget(
            nullptr, text.c_str(), nullptr,
            BatchWizardJobClass::kTargetFile | BatchWizardJobClass::kTargetNoDisplayData);
        // Targets 0, 3, 6 and so on keep the results createTarget left them with; the others get 0
        // to 149 errors and 0 to 19 warnings.
        if (i % 3 != 0) {
            target->errors = static_cast<int32_t>(next() % 150);
            target->warnings = static_cast<int32_t>(next() % 20);
        }
        targets.emplace_back(target);
    }
    return targets;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    std::string lines;
    const std::vector<std::unique_ptr<BatchWizTargetClass>> targets = makeTargets(lines);
    char folder[] = "/tmp/targets-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return 1;
    const std::string input = std::string(folder) + "/paths.txt";
    const std::string output = std::string(folder) + "/sorted.txt";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before sort reads it.
    std::ofstream(input, std::ios::binary) << lines;

    std::vector<BatchWizTargetClass *> unsorted;
    for (const auto &target : targets)
        unsorted.push_back(target.get());

    std::vector<bench::Sample> ours, fullTarget, results, peer;
    bool ok = true;
    for (int turn = 0; turn < kTurns && ok; ++turn) {
        fullTarget.push_back(bench::measure([&] {
            // Copying inside the timed part restores the creation order; sorting one shared list
            // would hand later turns input that is already in order.
            std::vector<BatchWizTargetClass *> order = unsorted;
            sortTargets(order, kSortFullTarget | kSortAscending);
        }));
        results.push_back(bench::measure([&] {
            std::vector<BatchWizTargetClass *> order = unsorted;
            sortTargets(order, kSortResults | kSortAscending);
        }));
        // Adding per turn makes the reported figure a median of sums: 0.20 s and 0.30 s in one
        // turn count as 0.50 s.
        bench::Sample both;
        both.wallSeconds = fullTarget.back().wallSeconds + results.back().wallSeconds;
        both.processorSeconds = fullTarget.back().processorSeconds + results.back().processorSeconds;
        ours.push_back(both);
        peer.push_back(bench::runProgram({"sort", input}, output, ok));
    }
    std::remove(input.c_str());
    std::remove(output.c_str());
    rmdir(folder);
    if (!ok) {
        std::fprintf(stderr, "sort could not be run\n");
        return 1;
    }
    std::printf("%d targets, locale %s\n", kTargets,
                std::getenv("LC_ALL") ? std::getenv("LC_ALL")
                                      : (std::getenv("LANG") ? std::getenv("LANG") : "C"));
    bench::printMedians("targets by Full Target", fullTarget);
    bench::printMedians("targets by Results", results);
    bench::printMedians("targets (Full Target + Results)", ours);
    bench::printMedians("sort", peer);
    std::printf("ratio (targets / sort): %.2f\n", bench::medianWall(ours) / bench::medianWall(peer));
    return 0;
}
