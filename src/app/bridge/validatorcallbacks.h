#pragma once

#include "validator/vyx_api.h"

// Callbacks the editor registers with the validator library beside the spell-check
// service's two (pointer ids 30002 and 30003).

// Pointer id 30004: a command string from the library goes to the command queue.
void ValidatorPostCommand(const char16_t *command);
// Pointer id 30005: the library's questions and notices go through TaskMessageBox.
int32_t ValidatorMessageBox(intptr_t ownerWindow, const char16_t *text, const char16_t *caption,
                            int32_t type);
