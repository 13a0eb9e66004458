#pragma once

#include "validator/vyx_api.h"

#include <string>

namespace validator {

// Callbacks the editor registered (null when none).
VyxSpellServiceCallback spellService();
VyxMainDictionaryNameCallback dictionaryNameService();
VyxPostCommandCallback postCommandService();
VyxMessageBoxCallback messageBoxService();

// Shows a message through the editor's message box; without one, returns `fallback`.
int32_t showMessage(intptr_t owner, const std::u16string &text, const std::u16string &caption,
                    int32_t type, int32_t fallback);

} // namespace validator
