#include "support/testsandbox.h"

#include <QApplication>

// Widget tests need an application object.
int main(int argc, char **argv)
{
    return runTestsInSandbox<QApplication>(argc, argv);
}
