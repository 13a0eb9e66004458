// Validates a generated folder of HTML pages (20-200 KB each, one in eight broken) with N
// threads, three ways, interleaved over several rounds:
//   - through the validator library, the way the batch engine does it (job 6, the library
//     reads each file itself);
//   - through libtidy called in this process with the library's options, each thread taking
//     the next file (read, parse, clean, diagnostics, every message text fetched);
//   - with `tidy -q -e` under `xargs -P N`.
// Prints the median pages per second of each and the library's ratios to both peers
// (goals: at least 0.9 of libtidy in-process, at least 1.0 of tidy under xargs), and the
// processor time each spends per page: the library checks style sheets and scripts on the
// calling thread while the engine runs on a worker, so with idle cores its pages per second
// can run ahead of its cost.
//
// Usage: validator_bench [pages] [threads] [rounds]   (defaults 600, 4, 5)
#include "validator/vyx_api.h"

#include "baretidy.h"
#include "vyxbinding.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Random
{
    unsigned state = 12345;
    unsigned next(unsigned range)
    {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % range;
    }
};

const char *const kWords[] = {"validation", "markup",      "paragraph",    "document", "element",
                              "attribute",  "caf\xC3\xA9", "na\xC3\xAFve", "quick",    "brown",
                              "fox",        "jumps",       "over",         "the",      "lazy",
                              "dog",        "\xE2\x82\xAC"};

std::string sentence(Random &random, int words)
{
    std::string out;
    for (int i = 0; i < words; ++i) {
        if (i > 0)
            out += ' ';
        out += kWords[random.next(sizeof kWords / sizeof kWords[0])];
    }
    return out;
}

std::string generatePage(Random &random, size_t targetBytes, bool broken)
{
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<title>Page</title>\n<style>\nbody { margin: 0 auto; color: #333; }\n"
                       "p.note { font-size: 12px; }\n</style>\n</head>\n<body>\n";
    int section = 0;
    while (page.size() < targetBytes) {
        switch (random.next(6)) {
        case 0:
            page +=
                "<h2 id=\"s" + std::to_string(++section) + "\">" + sentence(random, 4) + "</h2>\n";
            break;
        case 1:
            page += "<ul>\n";
            for (int i = 0; i < 5; ++i)
                page += "  <li><a href=\"page" + std::to_string(random.next(2000)) + ".html\">" +
                        sentence(random, 3) + "</a></li>\n";
            page += "</ul>\n";
            break;
        case 2:
            page += "<table>\n<tr><th>Name</th><th>Value</th></tr>\n";
            for (int i = 0; i < 4; ++i)
                page += "<tr><td>" + sentence(random, 2) + "</td><td>" +
                        std::to_string(random.next(100000)) + "</td></tr>\n";
            page += "</table>\n";
            break;
        case 3:
            page += "<p class=\"note\"><img src=\"i.png\" alt=\"" + sentence(random, 2) +
                    "\" width=\"10\" height=\"10\"> " + sentence(random, 20) + "</p>\n";
            break;
        default:
            page += "<p>" + sentence(random, 40) + " <em>" + sentence(random, 3) + "</em> " +
                    sentence(random, 15) + " &amp; more.</p>\n";
            break;
        }
        if (broken && random.next(20) == 0) {
            switch (random.next(4)) {
            case 0:
                page += "<p><b>unclosed <i>nesting</b></i>\n";
                break;
            case 1:
                page += "<p>bad &entity; and <foo>unknown</foo></p>\n";
                break;
            case 2:
                page += "<div><p>missing end tags\n";
                break;
            default:
                page += "<img src=x><table><td>cell</table>\n";
                break;
            }
        }
    }
    page += "</body>\n</html>\n";
    return page;
}

// Runs `work(index)` for every file index on `threads` threads, each taking the next index.
double timeOnThreads(size_t count, int threads, const std::function<void(size_t)> &work)
{
    std::atomic<size_t> next{0};
    auto start = Clock::now();
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) {
        pool.emplace_back([&] {
            for (size_t index = next++; index < count; index = next++)
                work(index);
        });
    }
    for (std::thread &thread : pool)
        thread.join();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Library : VyxBinding
{
    // The number of messages, or -1 when the job failed.
    long validateFile(int config, const std::string &file) const
    {
        int job = VyxGetNewHandle(vyx::kHandleJob);
        std::u16string name(file.begin(), file.end());
        VyxSetInteger(job, vyx::kJobCode, static_cast<int32_t>(vyx::JobCode::ValidateHtml));
        VyxSetInteger(job, vyx::kJobInputSource, 1);
        VyxSetFlag(job, vyx::kJobOptions, vyx::kOptFileBit2, 1);
        VyxSetStringW(job, vyx::kJobName, name.c_str());
        int result = VyxRunJob(0, config, job, 0);
        long messages = -1;
        if (result >= 0) {
            messages = VyxGetIntegerEZ(result, vyx::kResultMessageCount);
            VyxFreeHandle(result, 0);
        }
        VyxFreeHandle(job, 0);
        return messages;
    }
};

// Diagnostics of one file with libtidy, the file read in one go.
void tidyFile(const std::string &file, std::atomic<long> &messages)
{
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    messages += checkWithLibtidy(bytes.c_str());
}

// `xargs -P threads -n batch tidy -q -e` over the files listed in `listFile`.
bool runXargsTidy(const std::string &listFile, int threads, size_t batch)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, listFile.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> words = {
        "xargs", "-0", "-P", std::to_string(threads), "-n", std::to_string(batch),
        "tidy",  "-q", "-e"};
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    int spawned = posix_spawnp(&child, "xargs", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // xargs ends with 123 when a tidy ended with 1 or 2 (warnings, errors): a finished check.
    return spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 123);
}

// Processor seconds (user and system) of this process, or of its finished children.
double processorSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    auto seconds = [](const timeval &time) { return time.tv_sec + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    int pages = argc > 1 ? std::atoi(argv[1]) : 600;
    int threads = argc > 2 ? std::atoi(argv[2]) : 4;
    int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    if (pages <= 0 || threads <= 0 || rounds <= 0)
        return 1;
    Library library;
    if (!library.load(VYX_LIBRARY_PATH)) {
        std::fprintf(stderr, "cannot load the library: %s\n", dlerror());
        return 1;
    }

    char pattern[] = "/tmp/tessaline-validator-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string folder = pattern;
    const std::string listFile = folder + "/files.list";
    std::vector<std::string> files;
    Random random;
    double megabytes = 0;
    {
        std::ofstream list(listFile, std::ios::binary);
        for (int i = 0; i < pages; ++i) {
            size_t size = 20000 + random.next(180001);
            std::string page = generatePage(random, size, i % 8 == 0);
            std::string path = folder + "/page" + std::to_string(i) + ".html";
            std::ofstream out(path, std::ios::binary);
            out << page;
            if (!out)
                return 1;
            files.push_back(path);
            list << path << '\0';
            megabytes += static_cast<double>(page.size()) / 1e6;
        }
    }
    std::printf("%d pages, %.1f MB, %d threads, %d rounds\n", pages, megabytes, threads, rounds);

    int config = library.VyxGetNewHandle(vyx::kHandleConfiguration);
    // Several batches per xargs worker, so that the work stays balanced to the end.
    size_t batch = std::max<size_t>(1, files.size() / (static_cast<size_t>(threads) * 8));
    std::vector<double> librarySeconds, tidySeconds, xargsSeconds;
    std::vector<double> libraryCpu, tidyCpu, xargsCpu;
    std::atomic<long> libraryMessages{0}, tidyMessages{0};
    std::atomic<int> failures{0};
    bool xargsOk = true;
    for (int round = 0; round < rounds; ++round) {
        // The order turns each round, so no contender always runs on a warm or cold cache.
        for (int turn = 0; turn < 3; ++turn) {
            int contender = (round + turn) % 3;
            double cpuBefore = processorSeconds(contender == 2 ? RUSAGE_CHILDREN : RUSAGE_SELF);
            switch (contender) {
            case 0:
                libraryMessages = 0;
                librarySeconds.push_back(timeOnThreads(files.size(), threads, [&](size_t i) {
                    long count = library.validateFile(config, files[i]);
                    if (count < 0)
                        ++failures;
                    else
                        libraryMessages += count;
                }));
                break;
            case 1:
                tidyMessages = 0;
                tidySeconds.push_back(timeOnThreads(
                    files.size(), threads, [&](size_t i) { tidyFile(files[i], tidyMessages); }));
                break;
            default: {
                auto start = Clock::now();
                xargsOk = runXargsTidy(listFile, threads, batch) && xargsOk;
                xargsSeconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
                break;
            }
            }
            double cpu =
                processorSeconds(contender == 2 ? RUSAGE_CHILDREN : RUSAGE_SELF) - cpuBefore;
            (contender == 0 ? libraryCpu : contender == 1 ? tidyCpu : xargsCpu).push_back(cpu);
        }
    }
    library.VyxFreeHandle(config, 0);
    std::filesystem::remove_all(folder);

    double libraryRate = pages / median(librarySeconds);
    double tidyRate = pages / median(tidySeconds);
    double xargsRate = pages / median(xargsSeconds);
    auto cpuPerPage = [&](const std::vector<double> &cpu) { return median(cpu) / pages * 1e3; };
    std::printf("library, job 6 (file read by the library)  %8.1f pages/s  %7.1f MB/s  "
                "%6.2f CPU ms/page  %ld messages, %d failed\n",
                libraryRate, megabytes * libraryRate / pages, cpuPerPage(libraryCpu),
                libraryMessages.load(), failures.load());
    std::printf("libtidy in this process                    %8.1f pages/s  %7.1f MB/s  "
                "%6.2f CPU ms/page  %ld messages\n",
                tidyRate, megabytes * tidyRate / pages, cpuPerPage(tidyCpu), tidyMessages.load());
    std::printf("tidy -q -e under xargs -P %-3d -n %-5zu      %8.1f pages/s  %7.1f MB/s  "
                "%6.2f CPU ms/page%s\n",
                threads, batch, xargsRate, megabytes * xargsRate / pages, cpuPerPage(xargsCpu),
                xargsOk ? "" : "  (failed)");
    std::printf("medians of %d interleaved rounds\n", rounds);
    std::printf("processor time per page (libtidy / library): %.2f\n",
                median(tidyCpu) / median(libraryCpu));
    std::printf("ratio (library / tidy under xargs): %.2f (goal >= 1.00)\n",
                libraryRate / xargsRate);
    std::printf("ratio (library / libtidy in-process): %.2f (goal >= 0.90)\n",
                libraryRate / tidyRate);
    return failures == 0 && xargsOk ? 0 : 1;
}
