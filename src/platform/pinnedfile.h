#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

// A file held by what its path leads to without being opened for reading: what it is, where
// it really lies and which symbolic links led to it can be judged before a byte of it is read,
// and it is then opened through the hold, so that the file judged is the file read even when
// its path is changed meanwhile. The path is walked one name at a time, each name opened
// beside the folder held before it, so that every link met is judged as met (its owner, where
// it lies) and the place found is the place of the file held, not of a name looked up again.
class PinnedFile
{
public:
    // A symbolic link the walk followed.
    struct Link
    {
        std::string path;   // where the link itself lies (a real path)
        std::string target; // what it says, as written
        uid_t owner = 0;
    };

    PinnedFile() = default;
    PinnedFile(const PinnedFile &) = delete;
    PinnedFile &operator=(const PinnedFile &) = delete;
    ~PinnedFile();

    // Holds the file path leads to; false with error set (an errno value) when it cannot.
    // A link in a folder every user may write that belongs neither to the runner nor to the
    // folder's owner is not followed (EACCES), as the system refuses it to a plain open.
    [[nodiscard]] bool pin(const std::string &path, int &error);
    // Holds the entry name of the held folder folder itself: a symbolic link there is held as
    // the link, never followed. The real path is left unknown (empty).
    [[nodiscard]] bool pinEntry(int folder, const std::string &name, int &error);
    const struct stat &status() const { return m_status; }
    // Where the file lies (no symbolic link, "." or ".." in it); empty when that cannot be
    // told (a file removed meanwhile).
    const std::string &realPath() const { return m_realPath; }
    // The links followed on the way, in the order met.
    const std::vector<Link> &links() const { return m_links; }
    // The held folder the file lies in (O_PATH, owned by this hold; -1 for "/" or a file
    // reached by "..") and the file's name there.
    int folderDescriptor() const { return m_folderFd; }
    const std::string &leafName() const { return m_leafName; }
    // A link that belongs to another user than the runner and root and leads to a file that
    // is not that user's own; null when none. Such a link is followed by no one but its owner
    // (web servers' "follow links if the owners match"): another user could otherwise make the
    // runner read whatever the runner may read.
    const Link *foreignLink() const;
    // Whether every user of the machine may read it: a regular file readable by others, each
    // folder on the way to it searchable by others.
    bool openToEveryone() const;
    // Whether every user of the machine may find it by its path: each folder on the way to it
    // searchable by others.
    bool reachableByEveryone() const;
    // The held file opened for reading (a descriptor the caller closes); -1 with error set.
    // Only a regular file is opened: a FIFO or a device is refused without being waited for.
    [[nodiscard]] int openForReading(int &error) const;
    // The held folder opened for listing (a descriptor the caller closes, for fdopendir); -1
    // with error set.
    [[nodiscard]] int openFolder(int &error) const;
    // The hold itself (O_PATH; owned by this hold), for looking up names in a held folder.
    int descriptor() const { return m_fd; }

private:
    void release();

    int m_fd = -1;       // owned; O_PATH
    int m_folderFd = -1; // owned; O_PATH
    struct stat m_status
    {
    };
    std::string m_realPath;
    std::string m_leafName;
    std::vector<Link> m_links;
    std::vector<mode_t> m_folderModes; // of each folder from "/" to the file's
};

// Whether path (a real path) is folder or lies below it; "/" holds everything.
bool pathLiesIn(std::string_view path, std::string_view folder);

// Whether a page may lead the program to read the file held: one that lies in one of the
// folders it was given (real paths), or one that every user of the machine may read. A run
// as root would otherwise read, and publish, another user's private file that a page names.
bool linkedFileMayBeRead(const PinnedFile &file, const std::vector<std::string> &folders);
// Whether a page may lead the program to tell what stands at path (a file, a folder, nothing):
// the place lies in one of the folders it was given, or every user of the machine may look
// there (each folder on the way searchable by others). A run as root would otherwise tell
// which names another user's private folder holds.
bool linkedPlaceMayBeLookedAt(const std::string &path, const std::vector<std::string> &folders);
