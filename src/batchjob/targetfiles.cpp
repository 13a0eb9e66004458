/*
 * Turns a path into a key, its folder's device and inode plus the last name, and remembers which
 * target first claimed each key. Only the folder is looked up on disk; the name is compared as
 * bytes. entryOf and entryIn give equal keys for the same folder and name, so takenBy finds what
 * take stored through either.
 */
#include "batchjob/targetfiles.h"

#include "platform/pathnames.h"
#include "platform/pinnedfile.h"

#include <sys/stat.h>

#include <functional>

TargetFiles::Entry TargetFiles::entryOf(const std::string &path)
{
    Entry entry;
    std::string name = fileNameOfPath(path);
    if (name.empty() || name == "." || name == "..")
        return entry;
    const std::string folder = folderOfPath(path);
    auto known = m_folders.find(folder);
    if (known == m_folders.end()) {
        // Walked as every path the run reads is, links judged on the way.
        PinnedFile held;
        int error = 0;
        std::optional<std::pair<dev_t, ino_t>> found;
        if (held.pin(folder, error) && S_ISDIR(held.status().st_mode))
            found.emplace(held.status().st_dev, held.status().st_ino);
        // A failed lookup is stored too, so that folder path stays unknown for this object's life,
        // even if the folder appears later.
        known = m_folders.emplace(folder, found).first;
    }
    if (!known->second)
        return entry;
    return entryIn(known->second->first, known->second->second, std::move(name));
}

TargetFiles::Entry TargetFiles::entryIn(dev_t folderDevice, ino_t folderInode, std::string name)
{
    Entry entry;
    entry.folderDevice = folderDevice;
    entry.folderInode = folderInode;
    entry.name = std::move(name);
    entry.known = true;
    return entry;
}

const std::u16string *TargetFiles::takenBy(const Entry &entry) const
{
    if (!entry.known)
        return nullptr;
    const auto taken = m_names.find(entry);
    // The pointer outlasts later take calls: rehashing moves no map element, and nothing here
    // erases one.
    return taken != m_names.end() ? &taken->second : nullptr;
}

void TargetFiles::take(const Entry &entry, std::u16string_view name)
{
    if (entry.known)
        m_names.try_emplace(entry, name);
}

size_t TargetFiles::EntryHash::operator()(const Entry &entry) const
{
    // Leaving out known is harmless, as only known entries reach the map.
    const size_t folder =
        std::hash<ino_t>()(entry.folderInode) * 31 + std::hash<dev_t>()(entry.folderDevice);
    return folder * 31 + std::hash<std::string>()(entry.name);
}
