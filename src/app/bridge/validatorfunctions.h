#pragma once

#include "validator/vyx_api.h"

#include <cstdint>

// The validator library's functions, one slot per export, bound by name when the
// library is loaded and null otherwise. Callers go through the checked wrappers where
// a failure must be reported.
struct ValidatorFunctions
{
#define VYX_SLOT(name) name##Fn name = nullptr;
    VYX_FUNCTIONS(VYX_SLOT)
#undef VYX_SLOT
};

// The program-wide slots.
extern ValidatorFunctions vyxFn;

// Binds every slot from the module, trying all 58 names in order even after one is
// missing; 0 when all were found, -1 otherwise.
int BindValidatorFunctions(void *module);
// True when every slot is bound.
bool validatorFunctionsBound();
// Clears every slot (the library is being released).
void UnbindValidatorFunctions();
// Changes whenever the slots are bound or cleared. Handles are only good with the library
// load that made them: a holder keeps the generation with its handle and drops a handle of
// an older one without freeing it.
uint32_t validatorLibraryGeneration();
