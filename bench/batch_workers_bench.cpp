// A headless batch run with N workers over the evaluation-style corpus that
// make_batch_corpus.py writes (500 pages, 2 to 200 KB, UTF-8 and windows-1252, HTML5, HTML 4.01
// and XHTML, a fixed seed), its HTML report written, against `xargs -P N tidy -q -e` over the
// same files, in alternating turns of one run. tidy writes its messages to a file (-f): on
// standard error, which is unbuffered, it makes a system call per character, which took it
// several times as long on a busy machine.
//
// Usage: batch_workers_bench [workers] [turns] [pages]   (defaults: the processors, 3, 500)

#include "benchtiming.h"

#include <fcntl.h>
#include <spawn.h>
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

extern char **environ;

namespace {

// Runs a program with its input and output redirected; its wall time, or -1 when it failed.
// okCodes: exit statuses that count as a finished check.
double timed(std::vector<std::string> words, const std::string &input,
             const std::vector<int> &okCodes)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (int code : okCodes)
        if (WEXITSTATUS(status) == code)
            return seconds;
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    const int workers = argc > 1 ? std::atoi(argv[1])
                                 : static_cast<int>(std::thread::hardware_concurrency());
    const int turns = argc > 2 ? std::atoi(argv[2]) : 3;
    // Within a minute on a busy machine.
    const int pages = argc > 3 ? std::atoi(argv[3]) : 500;
    if (workers <= 0 || turns <= 0 || pages <= 0) {
        std::fprintf(stderr, "usage: batch_workers_bench [workers] [turns] [pages]\n");
        return 64;
    }
    char pattern[] = "/tmp/batch-workers-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const std::string folder = pattern;
    const std::string corpus = folder + "/corpus";
    const std::string make = std::string("python3 ") + CORPUS_SCRIPT + " " + corpus + " " +
                             std::to_string(pages) + " 1";
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "the corpus could not be made\n");
        return 1;
    }
    // The file list for xargs, NUL-separated.
    std::vector<std::string> files;
    for (const auto &entry : std::filesystem::directory_iterator(corpus))
        files.push_back(entry.path().string());
    {
        std::ofstream list(folder + "/files");
        for (const std::string &file : files)
            list << file << '\0';
    }
    const size_t batch = std::max<size_t>(1, files.size() / (static_cast<size_t>(workers) * 8));
    const std::string program =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/tessaline";
    std::vector<double> ours, peer;
    for (int i = 0; i < turns; ++i) {
        double batchSeconds =
            timed({program, "--headless", "-b", corpus, "--no-settings", "--report",
                   folder + "/report.html", "--workers", std::to_string(workers),
                   "--max-targets", std::to_string(pages + 10)},
                  "/dev/null", {0, 1});
        const double tidySeconds =
            timed({"xargs", "-0", "-P", std::to_string(workers), "-n", std::to_string(batch),
                   "tidy", "-q", "-e", "-f", "/dev/null"},
                  folder + "/files", {0, 123});
        // The batch run's time includes its report: the summary page must be there.
        if (!std::filesystem::exists(folder + "/report.html"))
            batchSeconds = -1;
        if (batchSeconds < 0 || tidySeconds < 0) {
            std::fprintf(stderr, "a run failed (batch %.3f, tidy %.3f); see %s\n", batchSeconds,
                         tidySeconds, folder.c_str());
            return 1;
        }
        ours.push_back(batchSeconds);
        peer.push_back(tidySeconds);
    }
    const double batchMedian = bench::median(ours);
    const double tidyMedian = bench::median(peer);
    std::printf("%d pages, %d workers, %d turns\n", pages, workers, turns);
    std::printf("headless batch run             median %8.1f ms\n", batchMedian * 1000);
    std::printf("xargs -P %-3d -n %-5zu tidy -q -e -f /dev/null median %8.1f ms\n", workers, batch,
                tidyMedian * 1000);
    std::printf("ratio (tidy -P N time / batch time): %.2f\n", tidyMedian / batchMedian);
    std::filesystem::remove_all(folder);
    return 0;
}
