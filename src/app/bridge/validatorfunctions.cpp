/*
 * Fills and clears the one table of library entry points from a shared list of names, and counts
 * each bind and clear so that a holder of a handle can tell when the library load behind it is
 * over.
 */
#include "app/bridge/validatorfunctions.h"

#include <dlfcn.h>

#include <atomic>

ValidatorFunctions vyxFn;

namespace {

std::atomic<uint32_t> g_generation = 1;

} // namespace

int BindValidatorFunctions(void *module)
{
    // Counted even if a name is then missing, since the slots are overwritten either way.
    ++g_generation;
    int result = 0;
#define VYX_BIND(name)                                                                             \
    vyxFn.name = module ? reinterpret_cast<name##Fn>(dlsym(module, #name)) : nullptr;              \
    if (vyxFn.name == nullptr)                                                                     \
        result = -1;
    VYX_FUNCTIONS(VYX_BIND)
#undef VYX_BIND
    return result;
}

void UnbindValidatorFunctions()
{
    ++g_generation;
    vyxFn = ValidatorFunctions();
}

uint32_t validatorLibraryGeneration()
{
    return g_generation.load();
}

bool validatorFunctionsBound()
{
#define VYX_CHECK(name)                                                                            \
    if (vyxFn.name == nullptr)                                                                     \
        return false;
    VYX_FUNCTIONS(VYX_CHECK)
#undef VYX_CHECK
    return true;
}
