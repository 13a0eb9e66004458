#pragma once

#include "foundation/strstorew.h"

// An address as it may be shown, logged, exported or put in a comment: a password written
// into it (user:password@host) is left out; the user name stays, as it tells which account
// the address uses. Other texts come back as they are.
StrStoreW addressWithoutPassword(const StrStoreW &url);
