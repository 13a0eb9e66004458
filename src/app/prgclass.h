#pragma once

#include "app/globalconfigclass.h"
#include "app/opaqueowner.h"

#include <mutex>

class AutoUpdateClass;
class batchwizclass;
class interfaceclass;
class prgconfigclass;
class toolsclass;
class volatileclass;

// The program root object: created first, destroyed last, reached through `prg`. It
// owns every program-wide state object; the members are built and freed in a fixed
// order so that later constructors can already reach the registry object.
class prgclass
{
public:
    prgclass();
    prgclass(const prgclass &) = delete;
    prgclass &operator=(const prgclass &) = delete;
    ~prgclass();

    // Called with the name of each step as the members are built and freed; for tests.
    static inline void (*lifecycleObserver)(const char *step) = nullptr;

    GlobalConfigClass globalConfig;              // built and loaded first, freed last
    volatileclass *runtime = nullptr;            // owned
    toolsclass *tools = nullptr;                 // owned
    prgconfigclass *preferences = nullptr;       // owned
    std::recursive_mutex poolLock;               // the batch engine's walk of the HTTP client pool
    std::recursive_mutex queueLock;              // the command queue
    OpaqueOwner<AutoUpdateClass> pendingUpdate;  // the downloaded update; null when none
    interfaceclass *interfaceSettings = nullptr; // owned
    batchwizclass *batchWizard = nullptr;        // owned

private:
    void freeMembers();
};

// The one root object; null before it is built and after it is destroyed.
extern prgclass *prg;

// The root object and its run-time state exist, no shutdown has begun and the application is
// not closing down. Window handlers that find it false return at once.
bool isProgramRunning();
