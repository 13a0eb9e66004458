#include "app/globalconfigclass.h"

#include "app/programfolders.h"
#include "platform/charclass.h"

bool GlobalConfigClass::switchesPerUserFolderOff(const StrStoreW *appDataFolderSetting)
{
    return appDataFolderSetting != nullptr && appDataFolderSetting->getLength() == 4 &&
           compareNoCase(appDataFolderSetting->getString(), u"none") == 0;
}

void GlobalConfigClass::Load(const StrStoreW *appDataFolderSetting)
{
    programFolder = programFolderFromExecutable();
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
