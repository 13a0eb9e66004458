#include "batchjob/targetfiles.h"

#include "platform/pathnames.h"

#include <sys/stat.h>

#include <functional>

TargetFiles::File TargetFiles::fileOf(const std::string &path)
{
    File file;
    struct stat status
    {
    };
    if (::stat(path.c_str(), &status) != 0)
        return file;
    // "sub/.." is looked at as the system resolves it: through a linked "sub" it is not the
    // folder its text names.
    const std::string folder = folderOfPath(path);
    auto known = m_folders.find(folder);
    if (known == m_folders.end()) {
        struct stat folderStatus
        {
        };
        std::optional<std::pair<dev_t, ino_t>> found;
        if (::stat(folder.c_str(), &folderStatus) == 0)
            found.emplace(folderStatus.st_dev, folderStatus.st_ino);
        known = m_folders.emplace(folder, found).first;
    }
    if (!known->second)
        return file;
    file.device = status.st_dev;
    file.inode = status.st_ino;
    file.folderDevice = known->second->first;
    file.folderInode = known->second->second;
    file.known = true;
    return file;
}

const std::u16string *TargetFiles::takenBy(const File &file) const
{
    if (!file.known)
        return nullptr;
    const auto taken = m_names.find(file);
    return taken != m_names.end() ? &taken->second : nullptr;
}

void TargetFiles::take(const File &file, std::u16string_view name)
{
    if (file.known)
        m_names.try_emplace(file, name);
}

size_t TargetFiles::FileHash::operator()(const File &file) const
{
    const size_t inodes =
        std::hash<ino_t>()(file.inode) * 31 + std::hash<ino_t>()(file.folderInode);
    return inodes * 31 + std::hash<dev_t>()(file.device ^ file.folderDevice);
}
