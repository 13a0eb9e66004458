#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

// The local files a run's file targets read, so that one file named several ways ("b.html",
// "./b.html", "sub/../b.html", its folder's entry) is one target: the first name that takes
// it keeps it. A name is judged by the entry it leads to, the folder the system finds (device
// and inode, "sub/.." through a linked "sub" is another folder) and the name in it: a hard or
// symbolic link is an entry of its own and stays a target of its own. Control thread only.
class TargetFiles
{
public:
    // A folder's entry; unknown when the path's folder cannot be found or the path names no
    // entry ("x/..").
    struct Entry
    {
        dev_t folderDevice = 0;
        ino_t folderInode = 0;
        std::string name; // bytes
        bool known = false;
        bool operator==(const Entry &) const = default;
    };

    // The entry the path (bytes) leads to.
    Entry entryOf(const std::string &path);
    // The entry name of the folder of that device and inode.
    static Entry entryIn(dev_t folderDevice, ino_t folderInode, std::string name);
    // The name that took the entry; null when none did or the entry is unknown.
    const std::u16string *takenBy(const Entry &entry) const;
    // The name takes the entry unless another took it first; an unknown entry is never taken.
    void take(const Entry &entry, std::u16string_view name);

    struct EntryHash
    {
        size_t operator()(const Entry &entry) const;
    };

private:
    std::unordered_map<Entry, std::u16string, EntryHash> m_names;
    // Folders already looked at, by path: their device and inode; none when not found.
    std::unordered_map<std::string, std::optional<std::pair<dev_t, ino_t>>> m_folders;
};
