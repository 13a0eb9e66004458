#include "app/startup/displaycheck.h"
#include "app/startup/startup.h"
#include "app/startup/windowmodule.h"
#include "batchjob/headlessbatch.h"
#include "platform/allocation.h"
#include "platform/pathnames.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

// A window's start allocates some 7 MB from the heap.
constexpr size_t kStartHeapBytes = size_t(16) << 20;

} // namespace

// The program's entry: a batch command without a window runs here on QtCore alone; every
// other start loads the window part.
int main(int argc, char **argv)
{
    reserveHugePageHeap(kStartHeapBytes);
    QStringList arguments;
    // A name is bytes: one that is not UTF-8 keeps them (as the program's names do everywhere).
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromStdU16String(pathToUtf16(argv[i])));
    // Window or not, and before anything is handed to a running editor.
    if (const int status = checkProgramArguments(arguments); status >= 0)
        return status;
    const bool display = displayReachable();
    // A batch command without a display (or with --headless) runs the batch engine alone,
    // before anything looks for a running editor to hand the command to.
    if (isHeadlessBatchCommand(arguments, display)) {
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("tessaline"));
        QCoreApplication::setOrganizationName(QStringLiteral("Brindlecote"));
        return runHeadlessBatch(arguments);
    }
    if (!display) {
        reportNoDisplay();
        return kExitNoDisplay;
    }
    if (const int status = checkWindowBatchArguments(arguments); status >= 0)
        return status;
    return runWindowModule(argc, argv);
}
