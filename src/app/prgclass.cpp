/*
 * Builds the root object's members in order and frees them again, reporting each step to the
 * observer. The constructor and the destructor share freeMembers, which nulls each pointer it
 * deletes. isProgramRunning relies on that: it turns false once runtime is null.
 */
#include "app/prgclass.h"

#include "app/settings/batchwizclass.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/prgconfigclass.h"
#include "app/settings/toolsclass.h"
#include "app/volatileclass.h"

#include <QCoreApplication>

prgclass *prg = nullptr;

namespace {

void step(const char *name)
{
    if (prgclass::lifecycleObserver)
        prgclass::lifecycleObserver(name);
}

} // namespace

prgclass::prgclass()
{
    step("GlobalConfigClass");
    globalConfig.Load();
    // Set only after Load succeeded, and before the members are built, so their constructors find
    // the registry object through prg.
    prg = this;
    try {
        step("volatileclass");
        runtime = new volatileclass();
        step("toolsclass");
        tools = new toolsclass();
        step("prgconfigclass");
        preferences = new prgconfigclass();
        step("interfaceclass");
        interfaceSettings = new interfaceclass(globalConfig.registry, runtime);
        step("batchwizclass");
        batchWizard = new batchwizclass();
    } catch (...) {
        // The destructor does not run when a constructor throws; members not yet built are still
        // null, and deleting null does nothing.
        freeMembers();
        prg = nullptr;
        throw;
    }
}

prgclass::~prgclass()
{
    freeMembers();
    step("~GlobalConfigClass");
    if (prg == this)
        prg = nullptr;
}

void prgclass::freeMembers()
{
    step("~interfaceclass");
    delete interfaceSettings;
    interfaceSettings = nullptr;
    step("~prgconfigclass");
    delete preferences;
    preferences = nullptr;
    step("~toolsclass");
    delete tools;
    tools = nullptr;
    step("~pending update");
    pendingUpdate.reset();
    step("~batchwizclass");
    delete batchWizard;
    batchWizard = nullptr;
    step("~volatileclass");
    // Freed after interfaceSettings, which holds this pointer.
    delete runtime;
    runtime = nullptr;
}

bool isProgramRunning()
{
    return prg != nullptr && prg->runtime != nullptr && !prg->runtime->shuttingDown &&
           !QCoreApplication::closingDown();
}
