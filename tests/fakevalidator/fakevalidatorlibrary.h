#pragma once

#include "app/bridge/validatorfunctions.h"
#include "fakevalidator/fakevalidator.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>
#include "testpaths.h"

// The fake validator library bound into the program's function slots for the life of the
// scope, with its state reset: code that calls the library through vyxFn talks to the fake.
// The test program must define FAKE_VALIDATOR_DIR (the build's fakevalidator folder) and
// depend on fakevalidator_full.
class FakeValidatorLibrary
{
public:
    FakeValidatorLibrary()
    {
        const std::string path = std::string(FAKE_VALIDATOR_DIR) + "/full/libvyxvalidatorV150.so";
        m_module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (m_module == nullptr)
            throw std::runtime_error(dlerror());
        auto stateOf =
            reinterpret_cast<FakeValidatorStateFn>(dlsym(m_module, "fakeValidatorState"));
        m_state = stateOf();
        m_state->reset();
        BindValidatorFunctions(m_module);
    }
    FakeValidatorLibrary(const FakeValidatorLibrary &) = delete;
    FakeValidatorLibrary &operator=(const FakeValidatorLibrary &) = delete;
    ~FakeValidatorLibrary()
    {
        UnbindValidatorFunctions();
        dlclose(m_module);
    }

    FakeValidatorState &state() { return *m_state; }
    FakeValidatorState *operator->() { return m_state; }

private:
    void *m_module = nullptr;
    FakeValidatorState *m_state = nullptr; // inside the loaded library
};
