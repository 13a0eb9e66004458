#include "mainwindow/recentlists.h"

#include "app/prgclass.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/settingsregistry.h"
#include "foundation/qvregistryexw.h"
#include "foundation/stringarraystorew.h"

namespace {

constexpr int kAddFlags = StringArrayStoreW::kAddAtFront | StringArrayStoreW::kRemoveEqual |
                          StringArrayStoreW::kCaseSensitive;

} // namespace

StringArrayStoreW *recentFilesList()
{
    return (prg != nullptr && prg->interfaceSettings != nullptr)
               ? &prg->interfaceSettings->recentFiles
               : nullptr;
}

StringArrayStoreW *recentFoldersList()
{
    return (prg != nullptr && prg->interfaceSettings != nullptr)
               ? &prg->interfaceSettings->recentFolders
               : nullptr;
}

bool loadRecentLists()
{
    StringArrayStoreW *files = recentFilesList();
    StringArrayStoreW *folders = recentFoldersList();
    if (files == nullptr || folders == nullptr)
        return false;
    QvRegistryExW &registry = sharedRegistry();
    bool read = files->loadFromRegistry(&registry, RegistryRoot::CurrentUser, kRecentFilesKey,
                                        kRecentListEntries, 0);
    read &= folders->loadFromRegistry(&registry, RegistryRoot::CurrentUser, kRecentFoldersKey,
                                      kRecentListEntries, 0);
    registry.closeKey();
    return read;
}

bool addToRecentLists(const StrStoreW &path, int32_t codePage)
{
    StringArrayStoreW *files = recentFilesList();
    StringArrayStoreW *folders = recentFoldersList();
    if (path.isEmpty() || files == nullptr || folders == nullptr)
        return false;
    int index = -1;
    if (files->addStringEx2(&path, StringArrayStoreW::kPtrStore, &index, kAddFlags) && index >= 0 &&
        codePage > 0)
        files->setInt(static_cast<uint32_t>(index), 0, codePage);
    const std::u16string_view full = path.view();
    const size_t slash = full.rfind(u'/');
    if (slash != std::u16string_view::npos) {
        StrStoreW folder;
        folder.append(full.substr(0, slash == 0 ? 1 : slash));
        folders->addStringEx2(&folder, StringArrayStoreW::kPtrStore, nullptr, kAddFlags);
    }
    return true;
}

bool recentFilesContain(const StrStoreW &path)
{
    const StringArrayStoreW *files = recentFilesList();
    return files != nullptr && files->findString(path.getString()) != nullptr;
}

void removeFromRecentFiles(const StrStoreW &path)
{
    StringArrayStoreW *files = recentFilesList();
    if (files == nullptr)
        return;
    for (uint32_t i = files->getCount(); i-- > 0;) {
        const StringArrayStoreObject *entry = files->entry(i);
        if (entry != nullptr && entry->text().view() == path.view())
            files->remove(i);
    }
}
