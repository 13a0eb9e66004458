#pragma once

#include <memory>
#include <string>

#include <sys/types.h>

class PinnedFile;

// An exclusive lock between processes, held for the object's lifetime, on a lock file
// that exists only while it is held: the holder removes it on release, and a waiter
// that was handed a file removed meanwhile takes the new one. A holder that is killed leaves
// the file, but the system lets go of its lock, so the next taker finds it free.
class FileLock
{
public:
    enum class Attempt {
        Wait, // until the lock is held
        // Once, on a lock file of the runner's own: a regular file with this one name in the
        // folder held once (HeldFolders), never reached through a symbolic link (a file planted in
        // a shared folder could otherwise be held by its planter, or lead anywhere). The holder's
        // process id is written into it for those who find it held.
        Once,
    };

    // path in UTF-8.
    explicit FileLock(std::string path, Attempt attempt = Attempt::Wait);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    bool isLocked() const { return m_fd >= 0; }
    // The errno of a failure to take the lock; 0 when it is held. Attempt::Once adds:
    // EWOULDBLOCK another process holds it, ELOOP a symbolic link is there, EPERM another
    // user's file, EMLINK a file with other names, EINVAL no regular file.
    int error() const { return m_error; }
    // With EWOULDBLOCK: the process that holds it, when it said so; 0 otherwise.
    pid_t holder() const { return m_holder; }
    const std::string &path() const { return m_path; }

private:
    // Attempt::Once: opens the lock file and checks it is one of the runner's own; -1 with
    // m_error set otherwise.
    int openOwnLockFile();
    // Whether the name still leads to the file open as fd.
    bool stillNamed(int fd) const;

    std::string m_path;
    // Attempt::Once: the hold of the lock file's folder (HeldFolders); its name is taken there.
    std::shared_ptr<const PinnedFile> m_folder;
    std::string m_name;
    Attempt m_attempt = Attempt::Wait;
    int m_fd = -1;
    int m_error = 0;
    pid_t m_holder = 0;
};
