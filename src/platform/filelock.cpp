#include "platform/filelock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

FileLock::FileLock(std::string path) : m_path(std::move(path))
{
    for (;;) {
        int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
        if (fd < 0) {
            m_error = errno;
            return;
        }
        int locked;
        while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (locked != 0) {
            m_error = errno;
            ::close(fd);
            return;
        }
        // The previous holder removes the file as it lets go; holding a removed file
        // would lock nobody else out.
        struct stat held;
        struct stat current;
        if (::fstat(fd, &held) == 0 && ::stat(m_path.c_str(), &current) == 0 &&
            held.st_dev == current.st_dev && held.st_ino == current.st_ino) {
            m_fd = fd;
            return;
        }
        ::close(fd);
    }
}

FileLock::~FileLock()
{
    if (m_fd < 0)
        return;
    // Removed while still held, so no one can take the lock on it any more.
    ::unlink(m_path.c_str());
    ::close(m_fd);
}
