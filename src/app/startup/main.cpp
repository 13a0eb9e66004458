#include "app/startup/displaycheck.h"
#include "app/startup/startup.h"
#include "app/startup/windowmodule.h"
#include "batchjob/headlessbatch.h"
#include "platform/allocation.h"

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
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // A batch command without a display (or with --headless) runs the batch engine alone,
    // before anything looks for a running editor to hand the command to.
    if (isHeadlessBatchCommand(arguments, displayReachable())) {
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("tessaline"));
        QCoreApplication::setOrganizationName(QStringLiteral("Brindlecote"));
        return runHeadlessBatch(arguments);
    }
    if (!displayReachable()) {
        reportNoDisplay();
        return kExitNoDisplay;
    }
    return runWindowModule(argc, argv);
}
