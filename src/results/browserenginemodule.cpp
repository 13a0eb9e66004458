#include "results/browserenginemodule.h"

#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/settings/programfolders.h"
#include "platform/teardownhold.h"

#include <QCoreApplication>
#include <QLatin1String>
#include <QLoggingCategory>
#include <QMessageLogContext>
#include <QOpenGLContext>
#include <QString>
#include <QSurfaceFormat>

#include <dlfcn.h>

#include <utility>

// QtGui's own: the context every context made later shares with, when contexts are shared.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace {

QOpenGLContext *s_shareContext = nullptr; // made for the engine; goes with the application

void deleteShareContext()
{
    qt_gl_set_global_share_context(nullptr);
    delete s_shareContext;
    s_shareContext = nullptr;
}

// The engine shares its rendering contexts with the window. Asked for before the application
// object exists, Qt makes the shared context as the application starts, which loads the
// graphics driver and makes a context on every start; made here, as Qt would, only a start
// that shows a browser pays for them.
QtMessageHandler s_previousHandler = nullptr;

// Qt warns of the attribute set after the application object exists; here that is on purpose.
void dropLateAttributeWarning(QtMsgType type, const QMessageLogContext &context,
                              const QString &message)
{
    if (message.contains(QLatin1String("AA_ShareOpenGLContexts")))
        return;
    if (s_previousHandler != nullptr)
        s_previousHandler(type, context, message);
}

void shareRenderingContexts()
{
    static bool done = false;
    if (std::exchange(done, true))
        return;
    s_previousHandler = qInstallMessageHandler(dropLateAttributeWarning);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qInstallMessageHandler(s_previousHandler);
    // The engine otherwise prints its rendering set-up on every start of the browser.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    if (QOpenGLContext::globalShareContext() != nullptr)
        return;
    s_shareContext = new QOpenGLContext;
    s_shareContext->setFormat(QSurfaceFormat::defaultFormat());
    s_shareContext->create();
    qt_gl_set_global_share_context(s_shareContext);
    // Before the window system goes, as Qt's own would.
    qAddPostRoutine(deleteShareContext);
}

// The entry of the module, loaded on the first call; null with why set when it cannot be.
// The module stays loaded: Chromium cannot be unloaded.
CreateBrowserEngineFunction loadModule(QString &why)
{
    static CreateBrowserEngineFunction entry = nullptr;
    if (entry != nullptr)
        return entry;
    for (const StrStoreW &folder : programLibraryFolders()) {
        const QString path =
            toQString(folder) + QLatin1Char('/') + QLatin1String(kBrowserEngineModuleFile);
        void *module = dlopen(path.toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            if (const char *error = dlerror())
                why += QString::fromLocal8Bit(error) + QLatin1Char('\n');
            continue;
        }
        entry = reinterpret_cast<CreateBrowserEngineFunction>(
            dlsym(module, kBrowserEngineModuleEntry));
        if (entry != nullptr) {
            // Its profile and processes are ended by the application's teardown.
            TeardownHold::holdForTheRun();
            return entry;
        }
        why += path + QStringLiteral(": no ") + QLatin1String(kBrowserEngineModuleEntry) +
               QLatin1Char('\n');
        dlclose(module);
    }
    why = why.trimmed();
    return nullptr;
}

} // namespace

QString browserProfileFolder()
{
    // The program's own folder, not the user's whole data folder, where "WebBrowser" may be
    // anyone's.
    if (prg == nullptr || prg->globalConfig.userDataFolder.isEmpty())
        return QString();
    return toQString(prg->globalConfig.userDataFolder) + QStringLiteral("/WebBrowser");
}

void installBrowserEngineModule()
{
    setBrowserEngineFactory([](QWidget *parent, QString &error) -> std::unique_ptr<BrowserEngine> {
        // Before the module is loaded: Chromium looks for the shared context as it starts.
        shareRenderingContexts();
        const CreateBrowserEngineFunction create = loadModule(error);
        if (create == nullptr)
            return nullptr;
        return std::unique_ptr<BrowserEngine>(create(parent, browserProfileFolder()));
    });
}
