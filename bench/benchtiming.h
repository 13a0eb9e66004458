#pragma once

// Measuring for the benchmarks: our work in this thread and a peer program in
// a child process, each turn timed in wall-clock and processor time, turns
// taken in alternation so a busy machine weighs on both alike, and medians.

#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Sample
{
    double wallSeconds = 0;
    double processorSeconds = 0;   // user and system
    long maxResidentKilobytes = 0; // child processes only
};

// Times work in this thread.
Sample measure(const std::function<void()> &work);
// Runs a program (found on PATH) with its output sent to outputPath, and times
// it from its rusage; ok is cleared when it cannot be run or fails.
Sample runProgram(const std::vector<std::string> &arguments, const std::string &outputPath,
                  bool &ok);

// Runs this program again with the arguments (after its name) and its output sent to
// outputPath, in a process of its own started afresh; true when it ends with status 0.
bool runSelf(const std::vector<std::string> &arguments, const std::string &outputPath);

// A "VmRSS" or "VmHWM" line of /proc/self/status, in bytes: the resident memory now and its
// peak, which starts afresh with the program (unlike getrusage's, which a spawned program
// inherits from its parent).
long statusBytes(const char *field);
// Starts the peak ("VmHWM") afresh from the resident memory now; false where the system
// cannot.
bool resetPeakResident();

double median(std::vector<double> values);
double medianWall(const std::vector<Sample> &samples);
double medianProcessor(const std::vector<Sample> &samples);
double medianMemoryMegabytes(const std::vector<Sample> &samples);
// "<label> median wall ... ms, processor ... ms (n turns)"
void printMedians(const char *label, const std::vector<Sample> &samples);

// About size bytes of UTF-8 HTML with CR LF line ends, the same in every run; with
// mixedLineEnds one kind of line in four ends with a bare LF, as files edited on two
// systems do.
std::string generatedHtml(size_t size, bool mixedLineEnds);

} // namespace bench
