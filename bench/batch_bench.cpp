// A headless batch run over a one-page target list against `tidy -q -e` on the same page, both
// started as processes, in alternating turns: what a batch check costs beyond checking the
// page (start, settings, the library, the run's threads and its log).
//
// Usage: batch_bench [turns]   (default 15)

#include "benchtiming.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string programFolder()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

std::string cleanPage()
{
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<title>A page</title>\n</head>\n<body>\n<h1>A page</h1>\n";
    for (int i = 0; i < 200; ++i)
        page += "<p>Paragraph " + std::to_string(i) +
                " with <a href=\"#top\">a link</a> and <em>some</em> text.</p>\n";
    return page + "</body>\n</html>\n";
}

} // namespace

int main(int argc, char **argv)
{
    const int turns = argc > 1 ? std::atoi(argv[1]) : 15;
    if (turns <= 0) {
        std::fprintf(stderr, "usage: batch_bench [turns]\n");
        return 64;
    }
    char pattern[] = "/tmp/batch-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const std::string folder = pattern;
    const std::string page = folder + "/page.html";
    const std::string list = folder + "/one.lst";
    std::ofstream(page) << cleanPage();
    std::ofstream(list) << "File: " << page << "\n";
    const std::string program = programFolder() + "/tessaline";
    const std::vector<std::string> batch = {program, "--headless", "-b", list, "--no-settings",
                                            "--report", folder + "/report.html", "--workers", "1"};
    const std::vector<std::string> tidy = {"tidy", "-q", "-e", page};
    std::vector<bench::Sample> ours, peer;
    bool ok = true;
    for (int i = 0; i < turns && ok; ++i) {
        ours.push_back(bench::runProgram(batch, folder + "/batch.out", ok));
        peer.push_back(bench::runProgram(tidy, folder + "/tidy.out", ok));
    }
    if (!ok) {
        std::fprintf(stderr, "a run failed; see %s\n", folder.c_str());
        return 1;
    }
    bench::printMedians("headless batch run (one page)", ours);
    bench::printMedians("tidy -q -e (the same page)   ", peer);
    std::printf("ratio (batch / tidy): %.2f\n", bench::medianWall(ours) / bench::medianWall(peer));
    std::filesystem::remove_all(folder);
    return 0;
}
