#include "support/testsandbox.h"

#include <QApplication>

// The menu bars are widgets.
int main(int argc, char **argv)
{
    return runTestsInSandbox<QApplication>(argc, argv);
}
