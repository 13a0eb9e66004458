#pragma once

#include "validator/vyx_api.h"

// The callbacks the editor registers with the validator library when it loads it.
// The spell-check bridge fills its two slots; a null slot is registered as 0.
struct ValidatorCallbacks
{
    VyxSpellServiceCallback spellService = nullptr;              // pointer id 30002
    VyxMainDictionaryNameCallback mainDictionaryName = nullptr;  // pointer id 30003
};
extern ValidatorCallbacks validatorCallbacks;

// Pointer id 30004: a command string from the library goes to the command queue.
void ValidatorPostCommand(const char16_t *command);
// Pointer id 30005: the library's questions and notices go through TaskMessageBox, on
// the user-interface thread whatever thread the library calls from.
int32_t ValidatorMessageBox(intptr_t ownerWindow, const char16_t *text, const char16_t *caption,
                            int32_t type);
