#include "support/testsandbox.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // What the program sets before its application object: the engine shares its contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return runTestsInSandbox<QApplication>(argc, argv);
}
