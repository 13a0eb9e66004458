/*
 * Works out the folders of the program and the user, then builds the shared registry object. Load
 * reads one setting through a short-lived reader and passes it, or null, to loadFolders, which
 * touches no registry itself. A second Load frees the earlier registry object, so pointers to it
 * must not be kept across the call.
 */
#include "app/globalconfigclass.h"

#include "app/settings/programfolders.h"
#include "foundation/qvregistryexw.h"
#include "platform/charclass.h"
#include "platform/exception.h"

GlobalConfigClass::~GlobalConfigClass()
{
    delete registry;
}

bool GlobalConfigClass::switchesPerUserFolderOff(const StrStoreW *appDataFolderSetting)
{
    return appDataFolderSetting != nullptr && appDataFolderSetting->getLength() == 4 &&
           compareNoCase(appDataFolderSetting->getString(), u"none") == 0;
}

void GlobalConfigClass::Load()
{
    StrStoreW setting;
    bool found = false;
    {
        QvRegistryExW reader(false);
        try {
            reader.registry().setRootKey(RegistryRoot::CurrentUser);
            if (reader.openKeyReadOnly(u"Software\\Brindlecote\\Tessaline v4") &&
                reader.valueExists(u"AppDataFolder"))
                found = reader.readString(u"AppDataFolder", setting, 0);
        } catch (const Exception &) {
            found = false; // unreadable settings: the per-user folder as without the value
        }
    }
    loadFolders(found ? &setting : nullptr);
    delete registry;
    // Cleared first because the constructor below may throw, and the destructor would then delete
    // the freed object again.
    registry = nullptr;
    registry = new QvRegistryExW(true);
}

void GlobalConfigClass::loadFolders(const StrStoreW *appDataFolderSetting)
{
    programFolder = programFolderFromExecutable();
    // Reset before the early returns, so a reload that ends there keeps no folder from before.
    perUserFolderOn = false;
    appDataFolder.setString(u"");
    userDataFolder.setString(u"");
    if (switchesPerUserFolderOff(appDataFolderSetting))
        return;
    StrStoreW found = userApplicationDataFolder();
    if (found.isEmpty())
        return;
    perUserFolderOn = true;
    appDataFolder = found;
    userDataFolder = found;
    userDataFolder.append(u"/Brindlecote/Tessaline/15.0");
}
