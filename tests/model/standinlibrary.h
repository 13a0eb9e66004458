#pragma once

#include "app/bridge/validatorfunctions.h"

#include <dlfcn.h>
#include "testpaths.h"

// The stand-in library bound into the program's slots for the scope. It stays mapped
// afterwards: its link checker may still have a thread.
class StandInLibrary
{
public:
    StandInLibrary()
    {
        m_module = dlopen(VYX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (m_module != nullptr)
            BindValidatorFunctions(m_module);
    }
    StandInLibrary(const StandInLibrary &) = delete;
    StandInLibrary &operator=(const StandInLibrary &) = delete;
    ~StandInLibrary()
    {
        UnbindValidatorFunctions();
        if (m_module != nullptr)
            dlclose(m_module);
    }
    bool loaded() const { return m_module != nullptr && validatorFunctionsBound(); }

private:
    void *m_module = nullptr;
};
