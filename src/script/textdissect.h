#pragma once

#include <cstdint>
#include <string_view>

class VariableStore;

// Cuts a "name=value" list into the keys of an array (already an array): mode 1
// at "&", mode 4 at "," and mode 5 at ";", repeated separators counting as one;
// in modes 4 and 5 each piece is trimmed first. A piece without "=" after its
// first character is a name with an undefined value; a name met again overwrites
// the earlier value. Other modes do nothing.
void dissectRP(VariableStore &array, int32_t mode, std::u16string_view text);
