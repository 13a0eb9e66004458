// A headless link-check run (-b7) that crawls a generated site of 1,000 pages served by nginx
// on 127.0.0.1, following its links from the start address, against LinkChecker (Debian's
// `linkchecker`) crawling the same site with the same number of concurrent requests, in
// alternating turns of one run. The server is never the bottleneck (keep-alive, static files),
// and LinkChecker's per-server rate limit is lifted (the server allows it), so what is timed is
// each side's own work.
//
// Usage: batch_crawl_bench [requests] [turns] [pages]   (defaults: 10, 3, 1000)

#include "benchprocess.h"
#include "benchtiming.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
    const int threads = argc > 1 ? std::atoi(argv[1]) : 10;
    const int turns = argc > 2 ? std::atoi(argv[2]) : 3;
    const int pages = argc > 3 ? std::atoi(argv[3]) : 1000; // within a minute on a busy machine
    if (threads <= 0 || turns <= 0 || pages <= 1) {
        std::fprintf(stderr, "usage: batch_crawl_bench [requests] [turns] [pages]\n");
        return 64;
    }
    char pattern[] = "/tmp/batch-crawl-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const std::string folder = pattern;
    // nginx serves as, and linkchecker run as root drops to, the user nobody.
    chmod(folder.c_str(), 0755);
    const int port = freePort();
    const std::string server = "http://127.0.0.1:" + std::to_string(port);
    std::filesystem::create_directories(folder + "/site");
    {
        std::ofstream index(folder + "/site/index.html");
        index << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>index</title></head><body>\n";
        for (int i = 0; i < pages; i += 50)
            index << "<a href=\"p" << i << ".html\">" << i << "</a>\n";
        index << "</body></html>\n";
    }
    // Every page is reached only by crawling: each links the index, the next page and one
    // further on, and one address that is missing.
    for (int i = 0; i < pages; ++i) {
        std::ofstream page(folder + "/site/p" + std::to_string(i) + ".html");
        page << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>p" << i
             << "</title></head><body>\n<p><a href=\"index.html\">index</a> <a href=\"p" << (i + 1) % pages
             << ".html\">next</a> <a href=\"p" << (i * 7) % pages << ".html\">jump</a> <a href=\"missing"
             << i % 50 << ".html\">missing</a></p>\n</body></html>\n";
    }
    const std::string start = server + "/index.html";
    {
        std::ofstream list(folder + "/site.xml");
        list << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             << "<vyxbatchwizardtargetlist version=\"8\">\n"
             << " <target flags=\"1069547668\" target=\"" << start << "\"/>\n"
             << "</vyxbatchwizardtargetlist>\n";
    }
    const std::string config = folder + "/linkcheckerrc";
    std::ofstream(config) << bench::kLinkcheckerUnthrottled;
    const pid_t httpServer = bench::startWebServer(port, folder + "/site", folder);
    if (httpServer < 0) {
        std::fprintf(stderr, "the local web server did not start\n");
        return 1;
    }
    const std::string program =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/tessaline";
    std::vector<double> ours, peer;
    for (int turn = 0; turn < turns; ++turn) {
        const double batch = timed({program, "--headless", "-b7", folder + "/site.xml", "--no-settings",
                                    "--report", folder + "/report.html", "--max-http",
                                    std::to_string(threads), "--max-targets",
                                    std::to_string(pages + 10)});
        const double checker = timed({"linkchecker", "--config", config, "--no-status", "-o",
                                      "none", "--no-robots", "-t", std::to_string(threads), start});
        if (batch < 0 || checker < 0 || !std::filesystem::exists(folder + "/report.html")) {
            std::fprintf(stderr, "a run failed (batch %.3f, linkchecker %.3f); see %s\n", batch,
                         checker, folder.c_str());
            bench::stopWebServer(httpServer);
            return 1;
        }
        ours.push_back(batch);
        peer.push_back(checker);
    }
    bench::stopWebServer(httpServer);
    const double batchMedian = bench::median(ours);
    const double checkerMedian = bench::median(peer);
    std::printf("%d pages crawled over HTTP, %d concurrent requests, %d turns\n", pages, threads, turns);
    std::printf("headless link-check run (-b7)   median %9.1f ms\n", batchMedian * 1000);
    std::printf("linkchecker -t %-3d               median %9.1f ms\n", threads, checkerMedian * 1000);
    std::printf("ratio (linkchecker time / batch time): %.2f\n", checkerMedian / batchMedian);
    std::filesystem::remove_all(folder);
    return 0;
}
