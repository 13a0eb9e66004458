#pragma once

#include "platform/userdatabase.h"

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

    // A name the walk looked up in a folder: what it tells, whether the name is there and what
    // it is, is told by the folder it was looked up in.
    struct Lookup
    {
        std::string place; // the folder's real path and the name ("/" between)
        // Whether every user may look names up in the folder: its mode grants it to the
        // owner, group and others classes, and its ACL to every entry.
        bool searchableByEveryone = false;
        // Whether the user judgeFor named may (true when none was named).
        bool searchableByUser = true;
    };

    PinnedFile() = default;
    PinnedFile(const PinnedFile &) = delete;
    PinnedFile &operator=(const PinnedFile &) = delete;
    ~PinnedFile();

    // The walks of pin and pinBeside judge each folder they look a name up in for user too,
    // beside every user (user: not owned, alive until the walk ends; null: none).
    void judgeFor(const UserReach *user) { m_user = user; }
    // Holds the file path leads to; false with error set (an errno value) when it cannot.
    // A link in a folder every user may write that belongs neither to the runner nor to the
    // folder's owner is not followed (EACCES), as the system refuses it to a plain open.
    // What the walk looked up is kept when it fails too (lookups()): a name missing behind a
    // folder tells as much as one that is there.
    [[nodiscard]] bool pin(const std::string &path, int &error);
    // Holds what the relative path leads to from the held folder folder, as pin would from
    // folder's own path: the walk goes on from that hold (its lookups and links included).
    [[nodiscard]] bool pinBeside(const PinnedFile &folder, const std::string &path, int &error);
    // Holds the entry name of the held folder folder itself: a symbolic link there is held as
    // the link, never followed. The real path is left unknown (empty).
    [[nodiscard]] bool pinEntry(int folder, const std::string &name, int &error);
    const struct stat &status() const { return m_status; }
    // Where the file lies (no symbolic link, "." or ".." in it); empty when that cannot be
    // told (a file removed meanwhile).
    const std::string &realPath() const { return m_realPath; }
    // The links followed on the way, in the order met.
    const std::vector<Link> &links() const { return m_links; }
    // Every name the walk looked up, in order, the folders it left again by ".." included;
    // after a failed walk, up to the name that failed.
    const std::vector<Lookup> &lookups() const { return m_lookups; }
    // The held folder the file lies in (O_PATH, owned by this hold; -1 for "/" or a file
    // reached by "..") and the file's name there.
    int folderDescriptor() const { return m_folderFd; }
    const std::string &leafName() const { return m_leafName; }
    // A link that belongs to another user than the runner and root and leads to a file that
    // is not that user's own; null when none. Such a link is followed by no one but its owner
    // (web servers' "follow links if the owners match"): another user could otherwise make the
    // runner read whatever the runner may read.
    const Link *foreignLink() const;
    // Whether every user of the machine may read it: a regular file whose mode and ACL refuse
    // reading to no one, each folder on the way to it searchable by every user. A group class
    // or an ACL entry that has less than the others class refuses someone all the same.
    bool openToEveryone() const;
    // Whether every user of the machine may find it by its path: each folder the walk looked a
    // name up in searchable by every user.
    bool reachableByEveryone() const;
    // Whether the user judgeFor named may look up each name the walk did, held or failed (true
    // when none was named): what stands there, or that nothing does, is his to know.
    bool reachableByUser() const;
    // Whether that user may read what is held: a regular file he may read, or a folder he may
    // list (read and search), each folder on the way searchable by him (false when none was
    // named).
    bool readableByUser() const;
    // The held file opened for reading (a descriptor the caller closes); -1 with error set.
    // Only a regular file is opened: a FIFO or a device is refused without being waited for.
    [[nodiscard]] int openForReading(int &error) const;
    // The held folder opened for listing (a descriptor the caller closes, for fdopendir); -1
    // with error set.
    [[nodiscard]] int openFolder(int &error) const;
    // The hold itself (O_PATH; owned by this hold), for looking up names in a held folder.
    int descriptor() const { return m_fd; }

private:
    struct WalkPlace;
    void release();
    // Walks the names pending (the next one last) from place; false with error set.
    bool walk(std::vector<std::string> &pending, WalkPlace &place, int &error);

    int m_fd = -1;       // owned; O_PATH
    int m_folderFd = -1; // owned; O_PATH
    struct stat m_status
    {
    };
    std::string m_realPath;
    std::string m_leafName;
    std::vector<Link> m_links;
    std::vector<Lookup> m_lookups;
    const UserReach *m_user = nullptr; // not owned; see judgeFor()
};

// Whether user may list the folder open as fd (read it and look names up in it), by its mode
// and ACL as the system would judge his access.
bool userMayList(const UserReach &user, int fd);

// Whether path (a real path) is folder or lies below it; "/" holds everything.
bool pathLiesIn(std::string_view path, std::string_view folder);

// Whether a page may lead the program to read the file held: one that lies in one of the
// folders it was given (real paths), or one that every user of the machine may read. A run
// as root would otherwise read, and publish, another user's private file that a page names.
bool linkedFileMayBeRead(const PinnedFile &file, const std::vector<std::string> &folders);
// The first folder of walk's (held or failed) where it looked up a name that lies neither in
// one of folders (real paths) nor on the way to one, in a folder not every user may search;
// empty when there is none. A page may lead the program to tell what stands at a place (a
// file, a folder, nothing) only where that is empty: a run as root would otherwise tell which
// names another user's private folder holds, also by a walk that only passes it ("a/../b").
std::string closedFolderOnWalk(const PinnedFile &walk, const std::vector<std::string> &folders);
