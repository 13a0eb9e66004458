#pragma once

#include "foundation/strstorew.h"

// Folder texts never end with '/' (the root excepted); file names are formed by
// appending '/' and the name.

// The folder of the running executable.
StrStoreW programFolderFromExecutable();
// The user's application-data folder ($XDG_DATA_HOME, else ~/.local/share); empty
// when it cannot be found.
StrStoreW userApplicationDataFolder();
// The private temporary folder of this user: a folder under the system temp folder,
// created with mode 0700 and checked to be this user's own real folder. False and an
// empty text when it cannot be had; folderTried then names the folder it wanted.
[[nodiscard]] bool GetTempFolder(StrStoreW &folder, StrStoreW *folderTried = nullptr);
// path becomes folder + '/' + name.
void appendFileName(StrStoreW &path, const StrStoreW &folder, const char16_t *name);
// Removes trailing '/' characters, keeping a lone root "/".
void removeTrailingSeparators(StrStoreW &folder);
