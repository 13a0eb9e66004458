#include "app/startup/startup.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // Copied before QApplication takes its own options out of argv.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tessaline"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tessaline Professional"));
    QApplication::setOrganizationName(QStringLiteral("Brindlecote"));
    return runProgram(arguments);
}
