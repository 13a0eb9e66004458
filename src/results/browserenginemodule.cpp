#include "results/browserenginemodule.h"

#include "app/qstringadapter.h"
#include "app/settings/programfolders.h"
#include "platform/teardownhold.h"

#include <QCoreApplication>
#include <QString>

#include <dlfcn.h>

namespace {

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
    const StrStoreW data = userApplicationDataFolder();
    return data.isEmpty() ? QString() : toQString(data) + QStringLiteral("/WebBrowser");
}

void installBrowserEngineModule()
{
    // The engine shares its rendering contexts with the window; this must be set before the
    // application object exists, long before the module is loaded.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    setBrowserEngineFactory([](QWidget *parent, QString &error) -> std::unique_ptr<BrowserEngine> {
        const CreateBrowserEngineFunction create = loadModule(error);
        if (create == nullptr)
            return nullptr;
        return std::unique_ptr<BrowserEngine>(create(parent, browserProfileFolder()));
    });
}
