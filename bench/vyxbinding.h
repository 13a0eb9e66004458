#pragma once

#include "validator/vyx_api.h"

#include <dlfcn.h>

// The validator library loaded by path, every export bound by name, as the editor binds it.
struct VyxBinding
{
#define VYX_SLOT(name) name##Fn name = nullptr;
    VYX_FUNCTIONS(VYX_SLOT)
#undef VYX_SLOT

    // False when the library or one of its names is missing (dlerror() says which).
    bool load(const char *path)
    {
        void *module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!module)
            return false;
        bool all = true;
#define VYX_BIND(name)                                                                             \
    name = reinterpret_cast<name##Fn>(dlsym(module, #name));                                       \
    all = all && name != nullptr;
        VYX_FUNCTIONS(VYX_BIND)
#undef VYX_BIND
        return all;
    }
};
