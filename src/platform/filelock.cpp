#include "platform/filelock.h"

#include "platform/heldfolders.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The process id written at the start of a lock file; 0 when none is there.
pid_t holderNamedIn(int fd)
{
    char text[24];
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    pid_t holder = 0;
    if (got <= 0 || std::from_chars(text, text + got, holder).ec != std::errc() || holder < 0)
        return 0;
    return holder;
}

void nameHolder(int fd)
{
    const std::string text = std::to_string(::getpid()) + '\n';
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
        // The lock is held all the same; a second run then only cannot name this one.
    }
}

} // namespace

FileLock::FileLock(std::string path, Attempt attempt)
    : m_path(std::move(path)), m_attempt(attempt)
{
    for (;;) {
        int fd = attempt == Attempt::Once
                     ? openOwnLockFile()
                     : ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
        if (fd < 0) {
            if (attempt == Attempt::Wait)
                m_error = errno;
            return;
        }
        const int operation = attempt == Attempt::Once ? LOCK_EX | LOCK_NB : LOCK_EX;
        int locked;
        while ((locked = ::flock(fd, operation)) != 0 && errno == EINTR) {
        }
        if (locked != 0) {
            m_error = errno;
            if (m_error == EWOULDBLOCK)
                m_holder = holderNamedIn(fd);
            ::close(fd);
            return;
        }
        // The previous holder removes the file as it lets go; holding a removed file
        // would lock nobody else out.
        if (stillNamed(fd)) {
            if (attempt == Attempt::Once)
                nameHolder(fd);
            m_fd = fd;
            return;
        }
        ::close(fd);
    }
}

// A lock file of the runner's own is never reached through a link, so its name is the file
// itself; it is looked at beside its folder's hold.
bool FileLock::stillNamed(int fd) const
{
    struct stat held;
    struct stat current;
    const int named = m_attempt == Attempt::Once
                          ? (m_folder != nullptr ? ::fstatat(m_folder->descriptor(), m_name.c_str(),
                                                             &current, AT_SYMLINK_NOFOLLOW)
                                                 : -1)
                          : ::stat(m_path.c_str(), &current);
    return ::fstat(fd, &held) == 0 && named == 0 && held.st_dev == current.st_dev &&
           held.st_ino == current.st_ino;
}

int FileLock::openOwnLockFile()
{
    if (m_folder == nullptr) {
        const HeldName held(m_path);
        if (held.folder() < 0) {
            m_error = held.error();
            return -1;
        }
        m_folder = held.holder();
        m_name = held.name();
    }
    // Non-blocking: a FIFO at the name must not hold the run.
    const int fd = ::openat(m_folder->descriptor(), m_name.c_str(),
                            O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = errno;
        return -1;
    }
    struct stat status;
    if (::fstat(fd, &status) != 0)
        m_error = errno;
    else if (!S_ISREG(status.st_mode))
        m_error = EINVAL;
    else if (status.st_uid != ::geteuid())
        m_error = EPERM;
    else if (status.st_nlink != 1)
        m_error = EMLINK;
    if (m_error != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

FileLock::~FileLock()
{
    if (m_fd < 0)
        return;
    // Removed while still held, so no one can take the lock on it any more; only while the
    // name is still this file, never another put in its place.
    if (m_attempt == Attempt::Wait)
        ::unlink(m_path.c_str());
    else if (stillNamed(m_fd))
        ::unlinkat(m_folder->descriptor(), m_name.c_str(), 0);
    ::close(m_fd);
}
