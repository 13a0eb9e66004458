#pragma once

#include "foundation/strstorew.h"

// Hides the password written inside an address ("http://user:secret@host/" becomes
// "http://user:***@host/"), so that a text meant for the screen, a log or a report never
// shows it. Any other text is left as it is.
void hideAddressPassword(StrStoreW &text);
