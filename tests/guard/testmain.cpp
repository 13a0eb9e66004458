/*
 * Runs the tests inside runTestsInSandbox with a QApplication, which widgets need.
 */
#include "support/testsandbox.h"

#include <QApplication>

int main(int argc, char **argv)
{
    return runTestsInSandbox<QApplication>(argc, argv);
}
