#include "results/browserenginemodule.h"
#include "webengine/webenginebrowser.h"

#include <QCoreApplication>

void installWebEngineBrowser()
{
    // The engine shares its rendering contexts with the window.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    setBrowserEngineFactory([](QWidget *parent, QString &) -> std::unique_ptr<BrowserEngine> {
        return std::make_unique<WebEngineBrowser>(parent, browserProfileFolder());
    });
}
