// A headless link check (-b7) of one page of many distinct links to missing local pages (a
// million by default), and of a page of half as many, against a plain reference over the same
// pages: a program that reads the page, finds each href, looks its file up on disk and writes a
// line for each missing one, holding nothing per link. Each side's peak resident memory and
// wall time are shown for both pages; the batch run's memory should grow with its links by a
// bounded amount per link, and its time should about double with them.
//
// Usage: batch_linkmemory_bench [links] [turns]   (defaults: 1000000, 1)

#include "benchprocess.h"
#include "benchtiming.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A program run to its end (exit code 0 or 1: it finished) with its output discarded: wall
// time and peak resident memory; -1 wall when it did not finish.
bench::Sample run(const std::vector<std::string> &words)
{
    bench::Sample sample;
    sample.wallSeconds = -1;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = bench::spawn(words);
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) > 1)
        return sample;
    sample.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sample.processorSeconds =
        static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    sample.maxResidentKilobytes = usage.ru_maxrss;
    return sample;
}

// The reference: every href of the page looked up beside it, a line for each missing file.
int reference(const std::string &page, const std::string &output)
{
    const std::string text = readAll(page);
    const std::string folder = std::filesystem::path(page).parent_path().string() + "/";
    std::ofstream out(output);
    long missing = 0;
    const std::string mark = "href=\"";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
        at += mark.size();
        const size_t end = text.find('"', at);
        if (end == std::string::npos)
            break;
        const std::string file = folder + text.substr(at, end - at);
        struct stat status
        {
        };
        if (::stat(file.c_str(), &status) != 0) {
            out << "File not found: " << file << " (linked from " << page << ")\n";
            ++missing;
        }
        at = end;
    }
    out << missing << " missing\n";
    return out ? 0 : 1;
}

void writePage(const std::string &folder, long links)
{
    std::filesystem::create_directories(folder);
    std::ofstream page(folder + "/index.html");
    page << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>links</title>"
            "</head><body><p>\n";
    char name[32];
    for (long i = 0; i < links; ++i) {
        std::snprintf(name, sizeof name, "m%07ld.html", i);
        page << "<a href=\"" << name << "\">x</a>\n";
    }
    page << "</p></body></html>\n";
}

struct Side
{
    std::vector<bench::Sample> batch, peer;
};

long medianPeak(const std::vector<bench::Sample> &samples)
{
    std::vector<double> peaks;
    for (const bench::Sample &sample : samples)
        peaks.push_back(static_cast<double>(sample.maxResidentKilobytes));
    return static_cast<long>(bench::median(peaks));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::string(argv[1]) == "--reference")
        return reference(argv[2], argv[3]);
    const long links = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int turns = argc > 2 ? std::atoi(argv[2]) : 1;
    if (links < 2 || turns <= 0) {
        std::fprintf(stderr, "usage: batch_linkmemory_bench [links] [turns]\n");
        return 64;
    }
    char pattern[] = "/tmp/batch-linkmemory-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const std::string folder = pattern;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string program = std::filesystem::path(self).parent_path().string() + "/tessaline";
    const long sizes[2] = {links / 2, links};
    Side sides[2];
    for (int k = 0; k < 2; ++k) {
        const std::string site = folder + "/site" + std::to_string(sizes[k]);
        writePage(site, sizes[k]);
        for (int turn = 0; turn < turns; ++turn) {
            const std::string summary = folder + "/summary.json";
            std::filesystem::remove(summary);
            const bench::Sample batch =
                run({program, "--headless", "-b7", site, "--no-settings", "--report",
                     folder + "/report.html", "--summary-json", summary});
            if (batch.wallSeconds < 0 ||
                readAll(summary).find("\"badLinks\": " + std::to_string(sizes[k]) + ",") ==
                    std::string::npos) {
                std::fprintf(stderr, "the batch run failed or missed bad links; see %s\n",
                             folder.c_str());
                return 1;
            }
            sides[k].batch.push_back(batch);
            const std::string lines = folder + "/reference.txt";
            const bench::Sample peer = run({self, "--reference", site + "/index.html", lines});
            if (peer.wallSeconds < 0 || readAll(lines).find("\n" + std::to_string(sizes[k]) +
                                                            " missing\n") == std::string::npos) {
                std::fprintf(stderr, "the reference failed; see %s\n", folder.c_str());
                return 1;
            }
            sides[k].peer.push_back(peer);
        }
    }
    std::printf("pages of %ld and %ld distinct missing links, %d turn(s)\n", sizes[0], sizes[1],
                turns);
    for (int k = 0; k < 2; ++k) {
        std::printf("%ld links: batch %.2f s, %ld kB peak; reference %.2f s, %ld kB peak\n",
                    sizes[k], bench::medianWall(sides[k].batch), medianPeak(sides[k].batch),
                    bench::medianWall(sides[k].peer), medianPeak(sides[k].peer));
    }
    const double perLink =
        static_cast<double>(medianPeak(sides[1].batch) - medianPeak(sides[0].batch)) * 1024.0 /
        static_cast<double>(sizes[1] - sizes[0]);
    std::printf("batch memory per link: %.0f bytes; time for twice the links: %.2f x\n", perLink,
                bench::medianWall(sides[1].batch) / bench::medianWall(sides[0].batch));
    std::printf("ratio (reference time / batch time): %.3f\n",
                bench::medianWall(sides[1].peer) / bench::medianWall(sides[1].batch));
    std::filesystem::remove_all(folder);
    return 0;
}
