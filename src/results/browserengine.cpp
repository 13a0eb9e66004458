#include "results/browserengine.h"

namespace {

BrowserEngineFactory &factorySlot()
{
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
