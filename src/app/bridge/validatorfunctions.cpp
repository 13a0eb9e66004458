#include "app/bridge/validatorfunctions.h"

#include <dlfcn.h>

ValidatorFunctions vyxFn;

int BindValidatorFunctions(void *module)
{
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
    vyxFn = ValidatorFunctions();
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
