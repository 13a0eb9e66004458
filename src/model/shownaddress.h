#pragma once

#include "foundation/strstorew.h"

#include <string_view>

// An address as it may be shown, logged, exported or put in a comment: a password written
// into it (user:password@host) is left out; the user name stays, as it tells which account
// the address uses. Other texts come back as they are.
StrStoreW addressWithoutPassword(const StrStoreW &url);
// The same without a copy: a view of url itself, or of scratch, which then holds the address
// without its password. For exports that go through many addresses.
std::u16string_view addressWithoutPassword(const StrStoreW &url, StrStoreW &scratch);
