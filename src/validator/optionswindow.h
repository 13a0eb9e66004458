#pragma once

#include "validator/optionsvalues.h"

#include <cstdint>
#include <string>

namespace validator {

class ValueStore;

// The settings of a configuration as the options window shows them, and back: applying
// changes only what the window shows and leaves every other bit of a flag word as it was.
OptionsValues optionsValues(const ValueStore &values);
void applyOptionsValues(const OptionsValues &options, ValueStore &values);

// The options window's entry, from the module beside this library, loaded on the first call
// and kept; null with the reason in error when the module cannot be loaded.
OptionsWindowFunction optionsWindowEntry(std::u16string &error);

} // namespace validator
