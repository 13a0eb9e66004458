#include "results/browserenginemodule.h"
#include "webengine/webenginebrowser.h"

#include <type_traits>

// The module's entry, found by name (kBrowserEngineModuleEntry) once the program loads it.
extern "C" __attribute__((visibility("default"))) BrowserEngine *
TessalineCreateBrowserEngine(QWidget *parent, const QString &engineFolder)
{
    return new WebEngineBrowser(parent, engineFolder);
}

static_assert(std::is_same_v<decltype(&TessalineCreateBrowserEngine), CreateBrowserEngineFunction>,
              "the program calls the entry through CreateBrowserEngineFunction");
