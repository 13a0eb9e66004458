#include "app/startup/startup.h"
#include "editor/editorinstallation.h"
#include "mainwindow/tvyxqeform.h"
#include "model/insertersettings.h"
#include "results/resultswindow.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // Copied before QApplication takes its own options out of argv.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tessaline"));
    QApplication::setOrganizationName(QStringLiteral("Brindlecote"));
    // The program is put together here: the core below, the editor control and the main
    // window above it.
    EditorInstallation editor;
    // The settings reader asks the inserters for their part.
    installInserterSettingsHooks();
    return runProgram(arguments, [&editor] {
        auto form = std::make_unique<TVYXQEForm>(editor);
        installResultsWindow(*form);
        return form;
    });
}
