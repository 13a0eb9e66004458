#include "support/testsandbox.h"

#include <QApplication>

// The editor control is a widget: an application object.
int main(int argc, char **argv)
{
    return runTestsInSandbox<QApplication>(argc, argv);
}
