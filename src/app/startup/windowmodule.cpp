#include "app/startup/windowmodule.h"

#include "app/qstringadapter.h"
#include "app/settings/programfolders.h"
#include "app/startup/startup.h"
#include "platform/lazylibrary.h"

#include <QString>

#include <cstdio>
#include <dlfcn.h>

int runWindowModule(int argc, char **argv)
{
    QString why;
    for (const StrStoreW &folder : programLibraryFolders()) {
        const QString path =
            toQString(folder) + QLatin1Char('/') + QLatin1String(kWindowModuleFile);
        // Global: the browser engine's module, loaded later, takes its base class from it.
        // Lazy: of the functions it and its libraries call, a start calls few, and each is
        // looked up when first called (Qt's own libraries are bound whole, as they ask).
        void *module =
            dlopen(path.toUtf8().constData(), RTLD_LAZY | RTLD_GLOBAL | ownLibrariesFirstFlag());
        if (module == nullptr) {
            if (const char *error = dlerror())
                why += QString::fromLocal8Bit(error) + QLatin1Char('\n');
            continue;
        }
        const auto run = reinterpret_cast<RunWindowFunction>(dlsym(module, kWindowModuleEntry));
        if (run != nullptr)
            return run(argc, argv); // the module stays loaded until the process ends
        why += path + QStringLiteral(": no ") + QLatin1String(kWindowModuleEntry) +
               QLatin1Char('\n');
        dlclose(module);
    }
    std::fprintf(stderr, "tessaline: can't load the program's window part %s:\n%s\n",
                 kWindowModuleFile, qPrintable(why.trimmed()));
    return kExitWindowPartMissing;
}
