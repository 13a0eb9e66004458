#pragma once

#include <cstdint>

// One encoding the editor offers: its code page and the name shown to the user.
struct EncodingName
{
    int32_t codePage;
    const char16_t *name;
};

// The encodings in the order they are offered; a code page may appear more than once, the
// first entry naming it.
const EncodingName *encodingNames(int *count);
// The name of the first entry with the code page; null when none has it.
const char16_t *encodingNameOf(int32_t codePage);
