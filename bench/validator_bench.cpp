// Validates a generated folder of HTML pages (20-200 KB each, one in eight broken) through the
// validator library, the way the batch engine does it (the library reads each file itself),
// and runs `tidy -q -e` on the same files. Prints pages per second for both and the ratio
// (goal: the library is no slower than the tidy command line).
//
// Usage: validator_bench [pages]   (default 2000)
#include "validator/vyx_api.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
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

const char *const kWords[] = {"validation", "markup", "paragraph", "document", "element",
                              "attribute", "caf\xC3\xA9", "na\xC3\xAFve", "quick", "brown",
                              "fox", "jumps", "over", "the", "lazy", "dog", "\xE2\x82\xAC"};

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
            page += "<h2 id=\"s" + std::to_string(++section) + "\">" + sentence(random, 4) +
                    "</h2>\n";
            break;
        case 1:
            page += "<ul>\n";
            for (int i = 0; i < 5; ++i)
                page += "  <li><a href=\"page" + std::to_string(random.next(2000)) +
                        ".html\">" + sentence(random, 3) + "</a></li>\n";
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
            case 0: page += "<p><b>unclosed <i>nesting</b></i>\n"; break;
            case 1: page += "<p>bad &entity; and <foo>unknown</foo></p>\n"; break;
            case 2: page += "<div><p>missing end tags\n"; break;
            default: page += "<img src=x><table><td>cell</table>\n"; break;
            }
        }
    }
    page += "</body>\n</html>\n";
    return page;
}

bool runTidy(const std::string &file)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "tidy", quiet = "-q", errors = "-e", path = file;
    char *argv[] = {program.data(), quiet.data(), errors.data(), path.data(), nullptr};
    pid_t child = 0;
    int spawned = posix_spawnp(&child, "tidy", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // tidy ends with 1 for warnings and 2 for errors: both are a finished check.
    return spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) <= 2;
}

} // namespace

int main(int argc, char **argv)
{
    int pages = argc > 1 ? std::atoi(argv[1]) : 2000;
    if (pages <= 0)
        return 1;
    void *library = dlopen(VYX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "cannot load the library: %s\n", dlerror());
        return 1;
    }
    auto getNewHandle = reinterpret_cast<VyxGetNewHandleFn>(dlsym(library, "VyxGetNewHandle"));
    auto freeHandle = reinterpret_cast<VyxFreeHandleFn>(dlsym(library, "VyxFreeHandle"));
    auto setInteger = reinterpret_cast<VyxSetIntegerFn>(dlsym(library, "VyxSetInteger"));
    auto setFlag = reinterpret_cast<VyxSetFlagFn>(dlsym(library, "VyxSetFlag"));
    auto setString = reinterpret_cast<VyxSetStringWFn>(dlsym(library, "VyxSetStringW"));
    auto runJob = reinterpret_cast<VyxRunJobFn>(dlsym(library, "VyxRunJob"));
    auto getInteger = reinterpret_cast<VyxGetIntegerEZFn>(dlsym(library, "VyxGetIntegerEZ"));
    if (!getNewHandle || !freeHandle || !setInteger || !setFlag || !setString || !runJob ||
        !getInteger)
        return 1;

    char pattern[] = "/tmp/tessaline-validator-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string folder = pattern;
    std::vector<std::string> files;
    Random random;
    double megabytes = 0;
    for (int i = 0; i < pages; ++i) {
        size_t size = 20000 + random.next(180001);
        std::string page = generatePage(random, size, i % 8 == 0);
        std::string path = folder + "/page" + std::to_string(i) + ".html";
        FILE *out = std::fopen(path.c_str(), "wb");
        if (!out || std::fwrite(page.data(), 1, page.size(), out) != page.size())
            return 1;
        std::fclose(out);
        files.push_back(path);
        megabytes += static_cast<double>(page.size()) / 1e6;
    }
    std::printf("%d pages, %.1f MB\n", pages, megabytes);

    int config = getNewHandle(vyx::kHandleConfiguration);
    long messages = 0;
    int failures = 0;
    auto start = Clock::now();
    for (const std::string &file : files) {
        int job = getNewHandle(vyx::kHandleJob);
        std::u16string name(file.begin(), file.end());
        setInteger(job, vyx::kJobCode, static_cast<int32_t>(vyx::JobCode::ValidateHtml));
        setInteger(job, vyx::kJobInputSource, 1);
        setFlag(job, vyx::kJobOptions, vyx::kOptFileBit2, 1);
        setString(job, vyx::kJobName, name.c_str());
        int result = runJob(0, config, job, 0);
        if (result < 0) {
            ++failures;
        } else {
            messages += getInteger(result, vyx::kResultMessageCount);
            freeHandle(result, 0);
        }
        freeHandle(job, 0);
    }
    double librarySeconds = std::chrono::duration<double>(Clock::now() - start).count();
    freeHandle(config, 0);

    int tidyFailures = 0;
    start = Clock::now();
    for (const std::string &file : files)
        tidyFailures += runTidy(file) ? 0 : 1;
    double tidySeconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::filesystem::remove_all(folder);

    double libraryRate = pages / librarySeconds;
    double tidyRate = pages / tidySeconds;
    std::printf("library (job 6, file read by the library) %8.1f pages/s  %7.1f MB/s  "
                "%ld messages, %d failed\n",
                libraryRate, megabytes / librarySeconds, messages, failures);
    std::printf("tidy -q -e                                %8.1f pages/s  %7.1f MB/s  %d failed\n",
                tidyRate, megabytes / tidySeconds, tidyFailures);
    std::printf("ratio (library / tidy): %.2f (goal >= 1.00)\n", libraryRate / tidyRate);
    return failures == 0 && tidyFailures == 0 ? 0 : 1;
}
