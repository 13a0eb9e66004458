#pragma once

#include <QStringList>

// The batch command without a window: `tessaline -b[tool] PATH [options]` with no display, or
// with --headless. It reads the settings without writing them back, runs the batch engine on a
// list file, a folder or an address, prints the run's log and ends with an exit code.

// Exit codes of a headless run.
constexpr int kBatchExitClean = 0;       // finished, no errors or bad links
constexpr int kBatchExitProblems = 1;    // finished with errors, bad links or failed targets
constexpr int kBatchExitCannotRun = 2;   // list, folder, report, functions or tool unusable
constexpr int kBatchExitUsage = 64;      // the command line is wrong
constexpr int kBatchExitInternal = 70;   // an internal failure ended the run
constexpr int kBatchExitInterrupt = 130; // stopped by SIGINT
constexpr int kBatchExitTerminate = 143; // stopped by SIGTERM

// Whether the arguments are a batch command ("-b" and at most two characters) to run
// headless: with --headless, or when no display can be reached.
bool isHeadlessBatchCommand(const QStringList &arguments, bool displayReachable);

// Checks the arguments of any start before anything else: "--help" prints the usage on the
// output (0); an argument that begins with "--" and is no option of the program, or a batch
// command whose options are wrong, prints the reason and the usage on standard error
// (kBatchExitUsage). -1 when the start goes on.
int checkProgramArguments(const QStringList &arguments);
// For a batch command the Batch Wizard window is to take: the options it cannot keep are
// refused (kBatchExitUsage, with the reason on standard error). -1 when it takes them all.
int checkWindowBatchArguments(const QStringList &arguments);

// Runs the command (under a QCoreApplication the caller made) and returns the exit code.
int runHeadlessBatch(const QStringList &arguments);
