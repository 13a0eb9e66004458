#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

// The local files a run's file targets read, so that one page named several ways ("b.html",
// "./b.html", "sub/../b.html", a folder's entry) is one target: the first name that takes a
// file keeps it. A file is known by its device and inode and by those of the folder its name
// lies in, for a page's relative links lead from that folder: a hard or symbolic link to it
// from another folder stays a page of its own. Control thread only.
class TargetFiles
{
public:
    // A file as reached through one name; unknown when the name leads to nothing.
    struct File
    {
        dev_t device = 0;
        ino_t inode = 0;
        dev_t folderDevice = 0;
        ino_t folderInode = 0;
        bool known = false;
        bool operator==(const File &) const = default;
    };

    // The file the path (bytes) names, its symbolic links followed.
    File fileOf(const std::string &path);
    // The name that took the file; null when none did or the file is unknown.
    const std::u16string *takenBy(const File &file) const;
    // The name takes the file unless another took it first; an unknown file is never taken.
    void take(const File &file, std::u16string_view name);

private:
    struct FileHash
    {
        size_t operator()(const File &file) const;
    };
    std::unordered_map<File, std::u16string, FileHash> m_names;
    // Folders already looked at, by path: their device and inode; none when unreadable.
    std::unordered_map<std::string, std::optional<std::pair<dev_t, ino_t>>> m_folders;
};
