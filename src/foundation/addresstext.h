#pragma once

#include "foundation/strstorew.h"

#include <string>
#include <string_view>

// Hides the password written inside an address ("http://user:secret@host/" becomes
// "http://user:***@host/"), so that a text meant for the screen, a log, a report or an export
// never shows it; the user name stays, as it tells which account the address uses. Any other
// text is left as it is.
void hideAddressPassword(StrStoreW &text);
// The same without a copy when there is nothing to hide: a view of text itself, or of scratch,
// which then holds text with its password hidden. For exports that go through many addresses.
std::u16string_view hideAddressPassword(const StrStoreW &text, StrStoreW &scratch);
// The same for a text that is no StrStoreW, as a new string.
std::u16string withAddressPasswordHidden(std::u16string_view text);
// Whether text begins as an http: or https: address (case aside): one the program fetches
// rather than a name on disk.
bool isHttpAddress(std::u16string_view text);
