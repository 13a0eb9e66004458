#pragma once

#include "app/settings/recentlistkeys.h"
#include "foundation/strstorew.h"

#include <cstdint>

class StringArrayStoreW;

// The recent files and recent folders lists of the interface settings. Paths are compared
// exactly: on Linux two names that differ in case are two files.

// The path to the front of the recent files (an equal entry goes), with the code page as its
// integer when above 0, and its folder to the front of the recent folders. False for an empty
// path or without settings.
bool addToRecentLists(const StrStoreW &path, int32_t codePage);
bool recentFilesContain(const StrStoreW &path);
void removeFromRecentFiles(const StrStoreW &path);
// Reads both lists from the settings, in place of what they held. False when one could not be
// read whole (what was read stays).
bool loadRecentLists();
// The settings' lists; null without settings.
StringArrayStoreW *recentFilesList();
StringArrayStoreW *recentFoldersList();
