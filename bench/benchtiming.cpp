/*
 * Produces the figures the benchmarks report and reduces them to medians. Work in the calling
 * thread is timed by a steady clock and that thread's processor clock; a child program is timed
 * from just before its spawn until wait4 returns, which also delivers its rusage. Both ways yield
 * a Sample, and the per-field median functions each copy one field out of a list of Samples and
 * pass it to the common median. Beside these, two helpers read and reset this process's own memory
 * figures through /proc, and a generator builds repeatable HTML as input.
 */
#include "benchtiming.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

namespace bench {

namespace {

// Covers the calling thread alone: work handed to other threads shows up in the wall time but not
// here.
double threadProcessorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double seconds(const timeval &value)
{
    return static_cast<double>(value.tv_sec) + static_cast<double>(value.tv_usec) * 1e-6;
}

} // namespace

Sample measure(const std::function<void()> &work)
{
    using Clock = std::chrono::steady_clock;
    const double processorStart = threadProcessorSeconds();
    const auto wallStart = Clock::now();
    work();
    Sample sample;
    sample.wallSeconds = std::chrono::duration<double>(Clock::now() - wallStart).count();
    sample.processorSeconds = threadProcessorSeconds() - processorStart;
    return sample;
}

Sample runProgram(const std::vector<std::string> &arguments, const std::string &outputPath,
                  bool &ok)
{
    // posix_spawnp wants writable char pointers, so argv points into these copies, which must stay
    // unchanged until the spawn has returned.
    std::vector<std::string> copies = arguments;
    std::vector<char *> argv;
    for (std::string &argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is redirected; the child shares this process's standard input and
    // standard error.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    Sample sample;
    if (spawned != 0) {
        ok = false;
        return sample;
    }
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child, where getrusage would add up all the children
    // waited for so far.
    const bool waited = wait4(child, &status, 0, &usage) == child;
    sample.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sample.processorSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    sample.maxResidentKilobytes = usage.ru_maxrss;
    // ok is cleared here but never set, so one flag can gather several runs; the caller must start
    // it as true.
    ok = ok && waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return sample;
}

bool runSelf(const std::vector<std::string> &arguments, const std::string &outputPath)
{
    // The path contains a slash, so PATH is not searched, and the child still has this program's
    // image when it resolves the link.
    std::vector<std::string> command{"/proc/self/exe"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    bool ok = true;
    (void)runProgram(command, outputPath, ok);
    return ok;
}

long statusBytes(const char *field)
{
    FILE *status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return 0;
    char line[256];
    long kilobytes = 0;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status) != nullptr) {
        // The colon test rejects a field that is only the start of a longer name. For "VmHWM:
        // 2048 kB", strtol skips the blanks and stops after 2048, and the function returns
        // 2097152; a field not found gives 0.
        if (std::strncmp(line, field, length) == 0 && line[length] == ':')
            kilobytes = std::strtol(line + length + 1, nullptr, 10);
    }
    std::fclose(status);
    return kilobytes * 1024L;
}

bool resetPeakResident()
{
    FILE *clear = std::fopen("/proc/self/clear_refs", "w");
    if (clear == nullptr)
        return false;
    const bool written = std::fputs("5", clear) >= 0;
    // The write is buffered, so a refusal by the kernel may surface only in fclose, which is
    // called first so that the file is closed either way.
    return std::fclose(clear) == 0 && written;
}

double median(std::vector<double> values)
{
    // Without this, an empty list would reach values[middle - 1] with middle at 0.
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    // An even count averages the two middle values: 1, 2, 3, 10 gives (2 + 3) / 2 = 2.5.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double medianWall(const std::vector<Sample> &samples)
{
    std::vector<double> values;
    for (const Sample &sample : samples)
        values.push_back(sample.wallSeconds);
    return median(values);
}

double medianProcessor(const std::vector<Sample> &samples)
{
    std::vector<double> values;
    for (const Sample &sample : samples)
        values.push_back(sample.processorSeconds);
    return median(values);
}

// Meant for samples from runProgram; those from measure leave the memory field at 0.
double medianMemoryMegabytes(const std::vector<Sample> &samples)
{
    std::vector<double> values;
    for (const Sample &sample : samples)
        values.push_back(static_cast<double>(sample.maxResidentKilobytes) / 1024.0);
    return median(values);
}

void printMedians(const char *label, const std::vector<Sample> &samples)
{
    std::printf("%-34s median wall %8.1f ms, processor %8.1f ms (%zu turns)\n", label,
                medianWall(samples) * 1e3, medianProcessor(samples) * 1e3, samples.size());
}

std::string generatedHtml(size_t size, bool mixedLineEnds)
{
    // The first literal is split before its final "e" because a hex escape takes every hex digit
    // that follows, and "e" is one.
    const char *pieces[] = {
        "<p class=\"note\">Caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
        "e</p>\r\n",
        "  <li><a href=\"https://example.com/a?b=c&amp;d=e\">link</a></li>\r\n",
        mixedLineEnds
            ? "<div>\xE2\x82\xAC 12,50 \xE2\x80\x93 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E</div>\n"
            : "<div>\xE2\x82\xAC 12,50 \xE2\x80\x93 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E</div>\r\n",
        "    plain text of a paragraph that goes on for a while before it ends\r\n",
    };
    std::string html = "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"></head><body>\r\n";
    unsigned seed = 7;
    while (html.size() < size) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of this generator repeat after a few steps, so the choice uses bits from 16
        // up. Whole pieces are added, so the result runs somewhat past size.
        html += pieces[(seed >> 16) % 4];
    }
    html += "</body></html>\r\n";
    return html;
}

} // namespace bench
