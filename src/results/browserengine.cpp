/*
 * Keeps the one factory that browser engines are made with, and gives engines their links to the
 * running program: desktop scheme routing and the instance folder.
 */
#include "results/browserengine.h"

#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/services/desktopschemes.h"
#include "app/volatileclass.h"

namespace {

BrowserEngineFactory &factorySlot()
{
    // Made on first use, so setting it does not depend on the order in which static objects are
    // initialised.
    static BrowserEngineFactory factory;
    return factory;
}

} // namespace

void setBrowserEngineFactory(BrowserEngineFactory factory)
{
    factorySlot() = std::move(factory);
}

const BrowserEngineFactory &browserEngineFactory()
{
    return factorySlot();
}

void BrowserEngine::routeSchemeToDesktop(const QString &scheme)
{
    DesktopSchemeRoute::add(scheme);
}

QString BrowserEngine::privateFolder()
{
    if (prg == nullptr || prg->runtime == nullptr)
        return QString();
    return toQString(prg->runtime->instanceFolder);
}
