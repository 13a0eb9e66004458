#pragma once

#include "foundation/strstorew.h"

class QvRegistryExW;

// Folders of the program and of the user, and the program's one registry object.
class GlobalConfigClass
{
public:
    GlobalConfigClass() = default;
    GlobalConfigClass(const GlobalConfigClass &) = delete;
    GlobalConfigClass &operator=(const GlobalConfigClass &) = delete;
    ~GlobalConfigClass();

    // Fills the folders, reading the user's "AppDataFolder" value under
    // "Software\Brindlecote\Tessaline v4", then creates the shared registry object.
    void Load();
    // The folders for a given "AppDataFolder" value (null when absent): exactly
    // "none", in any case, keeps the per-user folder off.
    void loadFolders(const StrStoreW *appDataFolderSetting);

    // True for the value that switches the per-user data folder off.
    static bool switchesPerUserFolderOff(const StrStoreW *appDataFolderSetting);

    QvRegistryExW *registry = nullptr; // owned; the shared object, default-user fallback on
    bool perUserFolderOn = false;
    StrStoreW appDataFolder;  // the user's application-data folder
    StrStoreW userDataFolder; // appDataFolder + "/Brindlecote/Tessaline/15.0"
    StrStoreW programFolder;  // folder of the executable
};
