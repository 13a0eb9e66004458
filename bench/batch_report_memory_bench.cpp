// Peak memory of headless batch runs that write their report, over 1,000, 3,000 and 6,000
// targets: hard links, under distinct names, to the pages make_batch_corpus.py writes. What a
// run holds per target (the target, its report part until its page is written) shows as the
// growth of the peak between the sizes, and as the ratio of the largest run's peak to the
// smallest's (near 1 when memory stays bounded, up to 6 if it grew in step with the targets).
//
// Usage: batch_report_memory_bench [workers] [sizes...]   (defaults: the processors; 1000 3000
// 6000)

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

struct Run
{
    bool ok = false;
    double seconds = 0;
    long peakKilobytes = 0;
};

// The run's wall time and the peak resident memory of the program (exit 0 or 1: it finished).
Run runBatch(std::vector<std::string> words)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (spawned != 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status))
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKilobytes = usage.ru_maxrss;
    run.ok = WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1;
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    const int workers = argc > 1 ? std::atoi(argv[1])
                                 : static_cast<int>(std::thread::hardware_concurrency());
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {1000, 3000, 6000}; // within a minute on a busy machine
    if (workers <= 0) {
        std::fprintf(stderr, "usage: batch_report_memory_bench [workers] [sizes...]\n");
        return 64;
    }
    char pattern[] = "/tmp/batch-report-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const std::string folder = pattern;
    const std::string corpus = folder + "/corpus";
    const std::string make = std::string("python3 ") + CORPUS_SCRIPT + " " + corpus + " 500 1";
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "the corpus could not be made\n");
        return 1;
    }
    std::vector<std::string> pages;
    for (const auto &entry : std::filesystem::directory_iterator(corpus))
        pages.push_back(entry.path().string());
    const std::string program =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/tessaline";
    std::printf("%d workers, links to %zu corpus pages\n", workers, pages.size());
    long firstPeak = 0, lastPeak = 0;
    int firstSize = 0, lastSize = 0;
    for (const int size : sizes) {
        const std::string targets = folder + "/targets" + std::to_string(size);
        std::filesystem::create_directories(targets);
        for (int i = 0; i < size; ++i) {
            const std::string link = targets + "/t" + std::to_string(i) + ".html";
            std::error_code error;
            std::filesystem::create_hard_link(pages[static_cast<size_t>(i) % pages.size()], link, error);
            if (error) {
                std::fprintf(stderr, "can't link %s: %s\n", link.c_str(), error.message().c_str());
                return 1;
            }
        }
        const std::string report = folder + "/report" + std::to_string(size);
        std::filesystem::create_directories(report);
        const Run run = runBatch({program, "--headless", "-b", targets, "--no-settings", "--report",
                                  report + "/report.html", "--workers", std::to_string(workers),
                                  "--max-targets", std::to_string(size + 10)});
        if (!run.ok || !std::filesystem::exists(report + "/report.html")) {
            std::fprintf(stderr, "the run over %d targets failed; see %s\n", size, folder.c_str());
            return 1;
        }
        std::printf("%7d targets: %8.1f s, peak memory %8.1f MB", size, run.seconds,
                    static_cast<double>(run.peakKilobytes) / 1024.0);
        if (firstSize == 0) {
            firstPeak = run.peakKilobytes;
            firstSize = size;
            std::printf("\n");
        } else {
            std::printf(", growth per target since %d: %.2f KB\n", firstSize,
                        static_cast<double>(run.peakKilobytes - firstPeak) /
                            static_cast<double>(size - firstSize));
        }
        lastPeak = run.peakKilobytes;
        lastSize = size;
        std::filesystem::remove_all(targets);
        std::filesystem::remove_all(report);
    }
    std::filesystem::remove_all(folder);
    const double growth =
        firstPeak > 0 ? static_cast<double>(lastPeak) / static_cast<double>(firstPeak) : 0.0;
    std::printf("ratio (peak memory at %d targets / peak memory at %d targets): %.2f\n", lastSize,
                firstSize, growth);
    return 0;
}
