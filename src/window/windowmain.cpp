#include "app/qstringadapter.h"
#include "app/services/desktopschemes.h"
#include "app/settings/programfolders.h"
#include "app/startup/displaycheck.h"
#include "app/startup/startup.h"
#include "app/ui/taskdialog.h"
#include "app/windows/fontconfigurationwarmup.h"
#include "app/windows/icontheme.h"
#include "app/windows/standardiconstyle.h"
#include "app/startup/qtwindowsystemservices.h"
#include "batchwizard/tbatchwizardform.h"
#include "editor/editorinstallation.h"
#include "mainwindow/tvyxqeform.h"
#include "model/insertersettings.h"
#include "results/browserenginemodule.h"
#include "results/resultswindow.h"

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace {

TempFolderClaim *s_runtimeFolder = nullptr; // stands in for a missing runtime folder

QtMessageHandler s_qtMessages = nullptr;

// A display that is named but cannot be reached makes Qt end the process while the
// application object is built: say what to do instead of aborting.
void catchFatalStart(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        s_qtMessages(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(message));
    reportNoDisplay();
    if (s_runtimeFolder)
        s_runtimeFolder->release();
    std::_Exit(kExitNoDisplay);
}

} // namespace

// The program with its windows, started by the program's entry once it knows a window is
// to be shown and a display is there.
extern "C" int TessalineRunWindow(int argc, char **argv)
{
    // Every window asks for fonts; their configuration is read while the window is made.
    const FontConfigurationWarmUp fontConfiguration;
    // Copied before QApplication takes its own options out of argv.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // Qt looks for a Wayland socket in the runtime folder while it starts and, without
    // one, warns and makes a folder in /tmp that stays. The private temp folder serves.
    TempFolderClaim runtimeFolder;
    const bool noRuntimeFolder = qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR");
    StrStoreW folder;
    if (noRuntimeFolder && runtimeFolder.claim(folder)) {
        s_runtimeFolder = &runtimeFolder;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(toQString(folder)));
    }
    s_qtMessages = qInstallMessageHandler(catchFatalStart);
    // The browser engine's module is loaded, and the rendering context it shares with the
    // window made, when the first browser is made.
    installBrowserEngineModule();
    QApplication application(argc, argv);
    qInstallMessageHandler(s_qtMessages);
    s_runtimeFolder = nullptr;
    if (noRuntimeFolder)
        qunsetenv("XDG_RUNTIME_DIR"); // not passed on to the programs the editor starts
    QApplication::setApplicationName(QStringLiteral("tessaline"));
    QApplication::setOrganizationName(QStringLiteral("Brindlecote"));
    chooseIconTheme();
    installStandardIconStyle();
    // The core's boxes, screens, fonts and cursors are those of Qt's windows here.
    QtTaskDialogPresenter dialogs;
    ScopedServiceRegistration<TaskDialogPresenter> dialogsRegistered(&dialogs);
    QtWindowSystemServices windowSystem;
    ScopedServiceRegistration<WindowSystemServices> windowSystemRegistered(&windowSystem);
    // A page's mailto: or tel: link, opened by the browser engine through Qt.
    const DesktopSchemeRoute desktopSchemes;
    // The program is put together here: the core below, the editor control and the main
    // window above it.
    EditorInstallation editor;
    // The settings reader asks the inserters for their part.
    installInserterSettingsHooks();
    installBatchWizard();
    return runProgram(arguments, [&editor] {
        auto form = std::make_unique<TVYXQEForm>(editor);
        installResultsWindow(*form);
        return form;
    });
}
