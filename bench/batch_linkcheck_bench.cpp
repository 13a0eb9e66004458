// A headless link-check run (-b7) over a generated folder of 2,000 pages that link to each
// other and to a local web server, against LinkChecker (Debian's `linkchecker`) over the same
// pages, in alternating turns of one run. The server is nginx (keep-alive, static files), so
// its answers are never what is timed. LinkChecker runs at its best: its per-server limit of
// requests per second lifted (the server sends the header it asks for before it allows that)
// and with the better of one thread and the same number of threads as the batch run.
// Each side's result is checked, so a run that did not do the work is never timed.
//
// Usage: batch_linkcheck_bench [threads] [turns] [pages]   (defaults: the processors, 3, 2000)

#include "benchprocess.h"
#include "benchtiming.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A program run to its end with its output in a file: wall and processor seconds, -1 wall when
// it could not run or was killed.
bench::Sample run(const std::vector<std::string> &words, const std::string &output)
{
    std::vector<std::string> copies = words;
    std::vector<char *> argv;
    for (std::string &word : copies)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    bench::Sample sample;
    sample.wallSeconds = -1;
    int status = 0;
    rusage usage{};
    if (spawned != 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status))
        return sample;
    sample.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sample.processorSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return sample;
}

std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t countOf(const std::string &text, const std::string &what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    const int threads = argc > 1 ? std::atoi(argv[1])
                                 : static_cast<int>(std::thread::hardware_concurrency());
    const int turns = argc > 2 ? std::atoi(argv[2]) : 3;
    const int pages = argc > 3 ? std::atoi(argv[3]) : 2000;
    if (threads <= 0 || turns <= 0 || pages <= 1) {
        std::fprintf(stderr, "usage: batch_linkcheck_bench [threads] [turns] [pages]\n");
        return 64;
    }
    char pattern[] = "/tmp/batch-linkcheck-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const std::string folder = pattern;
    // linkchecker, run as root, drops to the user nobody, who must read the pages.
    chmod(folder.c_str(), 0755);
    const int port = bench::freePort();
    const std::string server = "http://127.0.0.1:" + std::to_string(port);
    constexpr int kServed = 200, kMissing = 50;
    std::filesystem::create_directories(folder + "/served");
    for (int i = 0; i < kServed; ++i)
        std::ofstream(folder + "/served/f" + std::to_string(i) + ".html")
            << "<!DOCTYPE html><title>f</title><p>served " << i << "</p>\n";
    std::filesystem::create_directories(folder + "/site");
    {
        std::ofstream index(folder + "/site/index.html");
        index << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>index</title></head><body>\n";
        for (int i = 0; i < pages; ++i)
            index << "<a href=\"p" << i << ".html\">" << i << "</a>\n";
        index << "</body></html>\n";
    }
    for (int i = 0; i < pages; ++i) {
        std::ofstream page(folder + "/site/p" + std::to_string(i) + ".html");
        page << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>p" << i
             << "</title></head><body>\n<p><a href=\"index.html\">index</a> <a href=\"p" << (i + 1) % pages
             << ".html\">next</a> <a href=\"p" << (i * 7) % pages << ".html\">jump</a> <a href=\"" << server
             << "/f" << i % kServed << ".html\">served</a> <a href=\"" << server << "/f"
             << (i * 13) % kServed << ".html\">other</a> <a href=\"" << server << "/missing" << i % kMissing
             << ".html\">missing</a>";
        // One more missing page on the last page only: a side that found it read every page.
        if (i == pages - 1)
            page << " <a href=\"" << server << "/last.html\">last</a>";
        page << "</p>\n</body></html>\n";
    }
    const std::string config = folder + "/linkcheckerrc";
    std::ofstream(config) << bench::kLinkcheckerUnthrottled;
    const pid_t httpServer = bench::startWebServer(port, folder + "/served", folder);
    if (httpServer < 0) {
        std::fprintf(stderr, "the local web server did not start\n");
        return 1;
    }
    const std::string program =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/tessaline";
    const std::string summary = folder + "/summary.json", log = folder + "/batch.log",
                      csv = folder + "/linkchecker.csv";
    // LinkChecker's settings tried: one thread, and the batch run's count.
    std::vector<int> peerThreads = {1};
    if (threads != 1)
        peerThreads.push_back(threads);
    std::vector<bench::Sample> ours;
    std::vector<std::vector<bench::Sample>> peer(peerThreads.size());
    auto fail = [&](const char *what) {
        std::fprintf(stderr, "%s; see %s\n", what, folder.c_str());
        bench::stopWebServer(httpServer);
        return 1;
    };
    for (int turn = 0; turn < turns; ++turn) {
        std::filesystem::remove(summary);
        const bench::Sample batch =
            run({program, "--headless", "-b7", folder + "/site", "--no-settings", "--report",
                 folder + "/report.html", "--workers", std::to_string(threads), "--max-targets",
                 std::to_string(pages + 10), "--summary-json", summary},
                log);
        // Every page has one link to a missing page on the server, the last page two.
        if (batch.wallSeconds < 0 ||
            readAll(summary).find("\"badLinks\": " + std::to_string(pages + 1) + ",") == std::string::npos)
            return fail("the batch run failed or did not find every bad link");
        ours.push_back(batch);
        for (size_t k = 0; k < peerThreads.size(); ++k) {
            const bench::Sample checker =
                run({"linkchecker", "--config", config, "--no-status", "-o", "csv", "--check-extern",
                     "--no-robots", "-t", std::to_string(peerThreads[k]),
                     "file://" + folder + "/site/index.html"},
                    csv);
            // Each missing page reported (once), the last page's too.
            const std::string rows = readAll(csv);
            if (checker.wallSeconds < 0 || countOf(rows, "/missing") < static_cast<size_t>(kMissing) ||
                countOf(rows, "/last.html") == 0)
                return fail("linkchecker failed or did not check every page");
            peer[k].push_back(checker);
        }
    }
    bench::stopWebServer(httpServer);
    std::printf("%d pages, %d threads, %d turns\n", pages, threads, turns);
    bench::printMedians("headless link-check run (-b7)", ours);
    size_t best = 0;
    for (size_t k = 0; k < peerThreads.size(); ++k) {
        const std::string label = "linkchecker -t " + std::to_string(peerThreads[k]);
        bench::printMedians(label.c_str(), peer[k]);
        if (bench::medianWall(peer[k]) < bench::medianWall(peer[best]))
            best = k;
    }
    std::printf("linkchecker at its best: -t %d\n", peerThreads[best]);
    std::printf("ratio (linkchecker time / batch time): %.2f\n",
                bench::medianWall(peer[best]) / bench::medianWall(ours));
    std::filesystem::remove_all(folder);
    return 0;
}
