#include "batchjob/targetfiles.h"

#include "platform/pathnames.h"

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
        struct stat status
        {
        };
        std::optional<std::pair<dev_t, ino_t>> found;
        if (::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
            found.emplace(status.st_dev, status.st_ino);
        known = m_folders.emplace(folder, found).first;
    }
    if (!known->second)
        return entry;
    entry.folderDevice = known->second->first;
    entry.folderInode = known->second->second;
    entry.name = std::move(name);
    entry.known = true;
    return entry;
}

const std::u16string *TargetFiles::takenBy(const Entry &entry) const
{
    if (!entry.known)
        return nullptr;
    const auto taken = m_names.find(entry);
    return taken != m_names.end() ? &taken->second : nullptr;
}

void TargetFiles::take(const Entry &entry, std::u16string_view name)
{
    if (entry.known)
        m_names.try_emplace(entry, name);
}

size_t TargetFiles::EntryHash::operator()(const Entry &entry) const
{
    const size_t folder =
        std::hash<ino_t>()(entry.folderInode) * 31 + std::hash<dev_t>()(entry.folderDevice);
    return folder * 31 + std::hash<std::string>()(entry.name);
}
