// A rewriting run (-b2 --allow-modify, the Uppercase Tags tool) over 2,000 pages of one folder,
// each page written afresh before every turn so that every run rewrites each of them, against a
// validating run (-b) of the same pages; with another program given (an earlier build, say),
// against that program's rewriting run of them instead. Turns alternate, so a busy machine
// weighs on both alike.
//
// Usage: batch_rewrite_bench [turns] [pages] [other program]   (defaults: 5, 2000)

#include "benchtiming.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Resolves the /proc/self/exe link, so the program under test is found beside this benchmark
// whatever the working directory; read_symlink throws if the link can't be read.
std::string programFolder()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

// The tags are all written in lower case, which gives the Uppercase Tags tool something to change
// in each paragraph. The number only alters the title, so pages differ in size by a few digits at
// most.
std::string lowerCasePage(int number)
{
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<title>Page " +
                       std::to_string(number) + "</title>\n</head>\n<body>\n<h1>Page</h1>\n";
    for (int i = 0; i < 40; ++i)
        page += "<p>Paragraph " + std::to_string(i) + " with <em>some</em> text.</p>\n";
    return page + "</body>\n</html>\n";
}

// Deletes the folder first, so nothing a previous run left in it is carried into the next one.
// Each temporary stream closes at the end of its statement, so the pages are written out before a
// run starts.
void writePages(const std::string &site, int pages)
{
    std::filesystem::remove_all(site);
    std::filesystem::create_directories(site);
    for (int i = 0; i < pages; ++i)
        std::ofstream(site + "/p" + std::to_string(i) + ".html") << lowerCasePage(i);
}

// Only builds the command line; bench::runProgram starts it. The name keeps the reports of the
// different runs apart in the shared folder.
std::vector<std::string> run(const std::string &program, const char *tool, const std::string &site,
                             const std::string &folder, const char *name)
{
    std::vector<std::string> words = {program,
                                      "--headless",
                                      tool,
                                      site,
                                      "--no-settings",
                                      "--report",
                                      folder + "/" + name + ".html",
                                      "--max-targets",
                                      "100000"};
    // Converted to std::string because comparing the bare pointers with != would test addresses,
    // not text.
    if (std::string(tool) != "-b")
        words.push_back("--allow-modify");
    return words;
}

} // namespace

int main(int argc, char **argv)
{
    // atoi gives 0 for text that is not a number, so such an argument ends in the usage message
    // below.
    const int turns = argc > 1 ? std::atoi(argv[1]) : 5;
    const int pages = argc > 2 ? std::atoi(argv[2]) : 2000;
    const std::string other = argc > 3 ? argv[3] : std::string();
    if (turns <= 0 || pages <= 0) {
        std::fprintf(stderr, "usage: batch_rewrite_bench [turns] [pages] [other program]\n");
        return 64;
    }
    // mkdtemp replaces the X characters in place, so this must be a writable array.
    char pattern[] = "/tmp/batch-rewrite-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const std::string folder = pattern;
    const std::string site = folder + "/site";
    const std::string program = programFolder() + "/tessaline";
    std::vector<bench::Sample> ours, peer;
    bool ok = true;
    for (int i = 0; i < turns && ok; ++i) {
        writePages(site, pages);
        ours.push_back(
            bench::runProgram(run(program, "-b2", site, folder, "ours"), folder + "/ours.out", ok));
        // The validating run reads the pages as the rewriting run left them, and without
        // --allow-modify.
        if (other.empty()) {
            peer.push_back(bench::runProgram(run(program, "-b", site, folder, "validated"),
                                             folder + "/validated.out", ok));
        } else {
            // The first run has already put the tags in upper case; without fresh pages the other
            // program would have nothing left to rewrite.
            writePages(site, pages);
            peer.push_back(bench::runProgram(run(other, "-b2", site, folder, "peer"),
                                             folder + "/peer.out", ok));
        }
    }
    // The folder is kept on this path so that the output files can be read.
    if (!ok) {
        std::fprintf(stderr, "a run failed; see %s\n", folder.c_str());
        return 1;
    }
    const std::string count = std::to_string(pages);
    // The trailing spaces bring both default labels to the same length, 28 characters for 2000
    // pages.
    const std::string peerLabel = other.empty() ? "validating run (" + count + " pages) "
                                                : "the other program's rewriting run";
    bench::printMedians(("rewriting run (" + count + " pages)  ").c_str(), ours);
    bench::printMedians(peerLabel.c_str(), peer);
    // Above 1 means our rewriting run was the slower: medians of 3 s and 2 s print 1.50.
    std::printf("ratio (%s): %.2f\n",
                other.empty() ? "rewriting / validating" : "rewriting / other's rewriting",
                bench::medianWall(ours) / bench::medianWall(peer));
    std::filesystem::remove_all(folder);
    return 0;
}
