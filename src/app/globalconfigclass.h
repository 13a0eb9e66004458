#pragma once

#include "app/opaqueowner.h"
#include "foundation/strstorew.h"

class QvRegistryExW;

// Folders of the program and of the user, and the program's one registry object.
class GlobalConfigClass
{
public:
    GlobalConfigClass() = default;
    GlobalConfigClass(const GlobalConfigClass &) = delete;
    GlobalConfigClass &operator=(const GlobalConfigClass &) = delete;

    // Fills the folders from the executable and the user's application-data folder.
    // appDataFolderSetting is the registry value "AppDataFolder" (null when absent):
    // exactly "none", in any case, keeps the per-user folder off.
    void Load(const StrStoreW *appDataFolderSetting);

    // True for the value that switches the per-user data folder off.
    static bool switchesPerUserFolderOff(const StrStoreW *appDataFolderSetting);

    OpaqueOwner<QvRegistryExW> registry; // the shared registry object; set up by the registry layer
    bool perUserFolderOn = false;
    StrStoreW appDataFolder;   // the user's application-data folder
    StrStoreW userDataFolder;  // appDataFolder + "/Brindlecote/Tessaline/15.0"
    StrStoreW programFolder;   // folder of the executable
};
