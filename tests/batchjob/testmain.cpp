#include "support/testsandbox.h"

#include <QCoreApplication>

// The batch core runs without a display: a core application only.
int main(int argc, char **argv)
{
    return runTestsInSandbox<QCoreApplication>(argc, argv);
}
