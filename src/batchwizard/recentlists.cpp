/*
 * Keeps the recently used list paths in a store, newest first, and copies that store from and to
 * the current user's registry. Loading and saving use the same key and the same entry limit, so
 * what one writes the other finds.
 */
#include "batchwizard/recentlists.h"

#include "app/settings/settingsregistry.h"
#include "foundation/qvregistryexw.h"
#include "foundation/stringarraystorew.h"
#include "foundation/strstorew.h"

void addRecentList(StringArrayStoreW &lists, const StrStoreW &path)
{
    if (path.isEmpty())
        return;
    lists.addStringEx2(&path, StringArrayStoreW::kPtrStore, nullptr,
                       StringArrayStoreW::kAddAtFront | StringArrayStoreW::kRemoveEqual |
                           StringArrayStoreW::kCaseSensitive);
}

void loadRecentLists(StringArrayStoreW &lists)
{
    // Entries missing from the registry are simply not there: what was read is the list.
    QvRegistryExW registry(true);
    (void)lists.loadFromRegistry(&registry, RegistryRoot::CurrentUser, kRecentListsKey,
                                 kRecentListsShown, 0);
    registry.closeKey();
}

bool saveRecentLists(StringArrayStoreW &lists)
{
    QvRegistryExW &registry = sharedRegistry();
    const bool saved = lists.saveToRegistry(&registry, RegistryRoot::CurrentUser, kRecentListsKey,
                                            kRecentListsShown, 0);
    // close() is called before saved is tested, so the key is closed even after a failed save;
    // true needs both to succeed.
    return registry.close() && saved;
}
