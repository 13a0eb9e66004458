#pragma once

#include <cstdint>

// One encoding the editor offers: its code page and the name shown to the user.
struct EncodingName
{
    int32_t codePage;
    const char16_t *name;
};

// The encodings in the order they are offered, each name once.
const EncodingName *encodingNames(int *count);
// The code page under which the list offers the encoding: another code page for the same
// bytes (20932 is EUC-JP as 51932 is) gives the listed one; any other comes back as it is.
int32_t listedCodePage(int32_t codePage);
// The name of the entry with the code page (or the one it is listed under); null when none.
const char16_t *encodingNameOf(int32_t codePage);
