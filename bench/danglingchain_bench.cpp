// A headless link check (-b7) of a page whose hrefs all pass through one chain of 39 symbolic
// links that leads nowhere (c1 -> c2 -> ... -> c39 -> a missing folder, outside the run's
// folders), against the same run over a page of as many plain missing names, in alternating
// turns. Each href walks the chain once: the chain's run stays near the plain one however long
// the chain is (a walk per level of the chain made it quadratic in its length).
//
// Usage: danglingchain_bench [turns] [hrefs]   (defaults: 3, 2000)

#include "benchtiming.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kChainLength = 39;

std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A site whose one page links hrefs times to prefix + "n<i>.html".
void writeSite(const std::string &folder, const std::string &prefix, int hrefs)
{
    std::filesystem::create_directories(folder);
    std::ofstream page(folder + "/index.html");
    page << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>i</title>"
            "</head><body><p>\n";
    for (int i = 0; i < hrefs; ++i)
        page << "<a href=\"" << prefix << "n" << i << ".html\">" << i << "</a>\n";
    page << "</p></body></html>\n";
}

} // namespace

int main(int argc, char **argv)
{
    const int turns = argc > 1 ? std::atoi(argv[1]) : 3;
    const int hrefs = argc > 2 ? std::atoi(argv[2]) : 2000;
    if (turns <= 0 || hrefs <= 0) {
        std::fprintf(stderr, "usage: danglingchain_bench [turns] [hrefs]\n");
        return 64;
    }
    char pattern[] = "/tmp/danglingchain-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const std::string folder = pattern;
    // Every user may look there: the links are checked, not left "not checked".
    ::chmod(folder.c_str(), 0755);
    std::filesystem::create_directories(folder + "/chain");
    for (int level = 1; level <= kChainLength; ++level) {
        const std::string next =
            level == kChainLength ? std::string("nowhere") : "c" + std::to_string(level + 1);
        if (::symlink(next.c_str(), (folder + "/chain/c" + std::to_string(level)).c_str()) != 0)
            return 1;
    }
    writeSite(folder + "/chained", "../chain/c1/", hrefs);
    writeSite(folder + "/plain", "", hrefs);
    const std::string program =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/tessaline";
    std::vector<bench::Sample> chained, plain;
    for (int turn = 0; turn < turns; ++turn) {
        for (const char *site : {"chained", "plain"}) {
            const std::string summary = folder + "/" + site + ".json";
            std::filesystem::remove(summary);
            bool ok = true;
            const bench::Sample sample = bench::runProgram(
                {program, "--headless", "-b7", folder + "/" + site, "--no-settings", "--report",
                 folder + "/" + site + "-report.html", "--summary-json", summary},
                folder + "/" + site + ".log", ok);
            // Every href is a bad link: a run that did not look them up is never timed.
            if (readAll(summary).find("\"badLinks\": " + std::to_string(hrefs) + ",") ==
                std::string::npos) {
                std::fprintf(stderr, "the %s run did not find every bad link; see %s\n", site,
                             folder.c_str());
                return 1;
            }
            (std::string(site) == "chained" ? chained : plain).push_back(sample);
        }
    }
    std::printf("%d hrefs, a chain of %d links, %d turns\n", hrefs, kChainLength, turns);
    bench::printMedians("hrefs through the chain", chained);
    bench::printMedians("plain missing hrefs", plain);
    std::printf("ratio (chain / plain): %.2f\n",
                bench::medianWall(chained) / bench::medianWall(plain));
    std::filesystem::remove_all(folder);
    return 0;
}
