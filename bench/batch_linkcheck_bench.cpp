// A headless link-check run (-b7) over a generated folder of 2,000 pages that link to each
// other and to a local `python3 -m http.server`, against LinkChecker (Debian's `linkchecker`)
// over the same pages with the same number of threads, in alternating turns of one run.
//
// Usage: batch_linkcheck_bench [threads] [turns] [pages]   (defaults: the processors, 3, 2000)

#include "benchprocess.h"
#include "benchtiming.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using bench::freePort;
using bench::timed;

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
    const int port = freePort();
    const std::string server = "http://127.0.0.1:" + std::to_string(port);
    constexpr int kServed = 200;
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
             << (i * 13) % kServed << ".html\">other</a> <a href=\"" << server << "/missing" << i % 50
             << ".html\">missing</a></p>\n</body></html>\n";
    }
    const pid_t httpServer = bench::startWebServer(port, folder + "/served");
    if (httpServer < 0) {
        std::fprintf(stderr, "the local web server did not start\n");
        return 1;
    }
    const std::string program =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/tessaline";
    std::vector<double> ours, peer;
    for (int turn = 0; turn < turns; ++turn) {
        const double batch = timed({program, "--headless", "-b7", folder + "/site", "--no-settings",
                                    "--report", folder + "/report.html", "--workers",
                                    std::to_string(threads), "--max-targets",
                                    std::to_string(pages + 10)});
        const double checker = timed({"linkchecker", "--no-status", "-o", "none", "--check-extern",
                                      "--no-robots", "-t", std::to_string(threads),
                                      "file://" + folder + "/site/index.html"});
        if (batch < 0 || checker < 0 || !std::filesystem::exists(folder + "/report.html")) {
            std::fprintf(stderr, "a run failed (batch %.3f, linkchecker %.3f); see %s\n", batch,
                         checker, folder.c_str());
            kill(httpServer, SIGTERM);
            waitpid(httpServer, nullptr, 0);
            return 1;
        }
        ours.push_back(batch);
        peer.push_back(checker);
    }
    kill(httpServer, SIGTERM);
    waitpid(httpServer, nullptr, 0);
    const double batchMedian = bench::median(ours);
    const double checkerMedian = bench::median(peer);
    std::printf("%d pages, %d threads, %d turns\n", pages, threads, turns);
    std::printf("headless link-check run (-b7)   median %9.1f ms\n", batchMedian * 1000);
    std::printf("linkchecker -t %-3d --check-extern median %9.1f ms\n", threads, checkerMedian * 1000);
    std::printf("ratio (linkchecker time / batch time): %.2f\n", checkerMedian / batchMedian);
    std::filesystem::remove_all(folder);
    return 0;
}
