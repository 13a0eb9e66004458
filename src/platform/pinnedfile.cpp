#include "platform/pinnedfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace {

std::string descriptorPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

bool searchableByOthers(const std::string &folder)
{
    struct stat status {};
    return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           (status.st_mode & S_IXOTH) != 0;
}

} // namespace

PinnedFile::~PinnedFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool PinnedFile::pin(const std::string &path, int &error)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_realPath.clear();
    // O_PATH reads nothing and needs no read permission: the file is not opened yet.
    m_fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (m_fd < 0 || ::fstat(m_fd, &m_status) != 0) {
        error = errno;
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        return false;
    }
    char target[PATH_MAX];
    const ssize_t length = ::readlink(descriptorPath(m_fd).c_str(), target, sizeof target);
    // A removed file's name says " (deleted)"; it lies nowhere.
    if (length > 0 && static_cast<size_t>(length) < sizeof target && target[0] == '/' &&
        m_status.st_nlink > 0)
        m_realPath.assign(target, static_cast<size_t>(length));
    return true;
}

bool PinnedFile::openToEveryone() const
{
    if (m_fd < 0 || m_realPath.empty() || !S_ISREG(m_status.st_mode) ||
        (m_status.st_mode & S_IROTH) == 0)
        return false;
    for (size_t slash = m_realPath.find('/'); slash != std::string::npos;
         slash = m_realPath.find('/', slash + 1)) {
        if (!searchableByOthers(slash == 0 ? std::string("/") : m_realPath.substr(0, slash)))
            return false;
    }
    return true;
}

int PinnedFile::openForReading(int &error) const
{
    if (m_fd < 0) {
        error = EBADF;
        return -1;
    }
    if (!S_ISREG(m_status.st_mode)) {
        error = S_ISDIR(m_status.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    // Through /proc the very file held is opened, whatever its path leads to now.
    const int fd =
        ::open(descriptorPath(m_fd).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || opened.st_dev != m_status.st_dev ||
        opened.st_ino != m_status.st_ino) {
        error = ESTALE;
        ::close(fd);
        return -1;
    }
    return fd;
}

bool pathLiesIn(std::string_view path, std::string_view folder)
{
    if (folder.empty() || path.empty())
        return false;
    if (folder == "/")
        return path.front() == '/';
    if (folder.back() == '/')
        folder.remove_suffix(1);
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

bool linkedFileMayBeRead(const PinnedFile &file, const std::vector<std::string> &folders)
{
    if (const std::string &real = file.realPath(); !real.empty())
        for (const std::string &folder : folders)
            if (pathLiesIn(real, folder))
                return true;
    return file.openToEveryone();
}
