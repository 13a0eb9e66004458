#pragma once

#include "foundation/strstorew.h"

#include <functional>

#include <string>
#include <string_view>

class StringArrayStoreW;

// Hides the password written inside an address ("http://user:secret@host/" becomes
// "http://user:***@host/"; an http or https one read as the browser engine reads it), so that a
// text meant for the screen, a log, a report or an export never shows it; the user name stays, as
// it tells which account the address uses. Any other text is left as it is.
void hideAddressPassword(StrStoreW &text);
// The same without a copy when there is nothing to hide: a view of text itself, or of scratch,
// which then holds text with its password hidden. For exports that go through many addresses.
std::u16string_view hideAddressPassword(const StrStoreW &text, StrStoreW &scratch);
// The same for a text that is no StrStoreW, as a new string.
std::u16string withAddressPasswordHidden(std::u16string_view text);
// The address without its password at all ("http://user@host/"), for what is kept: the user
// name stays. Any other text as it is.
std::u16string withAddressPasswordRemoved(std::u16string_view text);
// Takes the password out of every address of a kept list (withoutPassword gives one without
// it), keeping once the entries that become equal; true when one held one. For lists an
// earlier version kept with passwords.
bool removeAddressPasswords(StringArrayStoreW &list,
                            const std::function<std::u16string(std::u16string_view)>
                                &withoutPassword = withAddressPasswordRemoved);
// An http or https address as the browser engine reads it (the URL Standard's parse), for a
// parser that reads only the usual spelling: "http:\\user:p@ss@host\a?b" is
// "http://user:p%40ss@host/a?b". Any other text, or one that is no address, as it is.
std::u16string engineSpelledAddress(std::u16string_view text);
// Whether text begins as an http: or https: address (case aside): one the program fetches
// rather than a name on disk.
bool isHttpAddress(std::u16string_view text);
// Whether the credentials kept for folder (an http or https address of a folder; a file name
// after its last '/' is not part of it) go with a request for address: the same scheme, host
// and port, and a path at or below the folder's, compared with case (escapes of other
// characters read as those characters). Below the folder, an escaped '/', '.' or '\\'
// ("%2F", "%2E", "%5C" in any case), a '\\' and a "." or ".." segment never count as below:
// a server that decodes or folds them first would serve a file outside the folder.
bool addressLiesBelowFolder(std::u16string_view address, std::u16string_view folder);
