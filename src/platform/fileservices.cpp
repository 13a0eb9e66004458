#include "platform/fileservices.h"

#include "platform/heldfolders.h"
#include "platform/pathnames.h"
#include "platform/utf.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int openRegularFile(const std::string &path, struct stat &status, int &error,
                    ReadStep *failedStep)
{
    auto fail = [&](ReadStep step, int code) {
        error = code;
        if (failedStep)
            *failedStep = step;
        return -1;
    };
    // Without blocking: a FIFO or device in a file's place must not hang the caller.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fail(ReadStep::Open, errno);
    if (::fstat(fd, &status) != 0) {
        const int code = errno;
        ::close(fd);
        return fail(ReadStep::Read, code);
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return fail(ReadStep::Inspect, S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
    }
    return fd;
}

bool readWholeFile(const std::string &path, std::string &bytes, int &error, ReadStep *failedStep,
                   struct stat *info, uint64_t maxBytes)
{
    bytes.clear();
    struct stat status;
    const int fd = openRegularFile(path, status, error, failedStep);
    if (fd < 0)
        return false;
    if (info)
        *info = status;
    const bool read = readOpenFile(fd, status, bytes, error, failedStep, maxBytes);
    ::close(fd);
    return read;
}

bool readOpenFileExactly(int fd, char *buffer, size_t size, int &error, ReadStep *failedStep)
{
    auto fail = [&](ReadStep step, int code) {
        error = code;
        if (failedStep)
            *failedStep = step;
        return false;
    };
    size_t done = 0;
    for (;;) {
        // One byte more than expected tells a file that grew.
        char extra;
        const bool full = done == size;
        const ssize_t got = full ? ::read(fd, &extra, 1) : ::read(fd, buffer + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail(ReadStep::Read, errno);
        if (got == 0)
            return full ? true : fail(ReadStep::Changed, EIO);
        if (full)
            return fail(ReadStep::Changed, EIO);
        done += static_cast<size_t>(got);
    }
}

bool readOpenFile(int fd, const struct stat &status, std::string &bytes, int &error,
                  ReadStep *failedStep, uint64_t maxBytes)
{
    bytes.clear();
    auto fail = [&](ReadStep step, int code) {
        bytes.clear();
        bytes.shrink_to_fit();
        error = code;
        if (failedStep)
            *failedStep = step;
        return false;
    };
    const uint64_t size = status.st_size > 0 ? static_cast<uint64_t>(status.st_size) : 0;
    // Refused before a byte is read: reading gigabytes only to refuse them costs the time and
    // the memory the limit is there to save.
    if (size > maxBytes)
        return fail(ReadStep::TooLarge, EFBIG);
    // One buffer of the file's size: growing it while reading would copy a large file over and
    // over and hold twice its size at the peak.
    bytes.reserve(static_cast<size_t>(size));
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail(ReadStep::Read, errno);
        if (got == 0)
            break;
        if (bytes.size() + static_cast<uint64_t>(got) > maxBytes)
            return fail(ReadStep::TooLarge, EFBIG);
        bytes.append(buffer, static_cast<size_t>(got));
    }
    // A file cut short or written to while it was read gives neither its old nor its new
    // content. Files of the kernel's own (size 0) have no size to compare with.
    if (size > 0 && bytes.size() != size)
        return fail(ReadStep::Changed, EIO);
    return true;
}

namespace {

// The read permissions a file of owner and group holding what source holds must not have, so
// that no one reads it who could not read source.
mode_t readersToDeny(const struct stat &source, uid_t owner, gid_t group)
{
    if ((source.st_mode & S_IROTH) != 0)
        return 0;
    mode_t denied = S_IROTH;
    if (!((source.st_mode & S_IRGRP) && group == source.st_gid))
        denied |= S_IRGRP;
    // The runner read the source to make the copy.
    if (owner != ::geteuid() && !((source.st_mode & S_IRUSR) && owner == source.st_uid))
        denied |= S_IRUSR;
    return denied;
}

} // namespace

mode_t copyCreationMode(const struct stat &source, const std::string &folder)
{
    // A new file takes the folder's group where the folder says so (set-group-ID), else ours.
    // The folder is judged by its hold, where the new file is made.
    int error = 0;
    const std::shared_ptr<const PinnedFile> held = HeldFolders::hold(folder, error);
    const gid_t group =
        held != nullptr && (held->status().st_mode & S_ISGID) ? held->status().st_gid : ::getegid();
    return 0666 & ~readersToDeny(source, ::geteuid(), group);
}

bool limitReadersTo(int fd, const struct stat &source)
{
    struct stat copy
    {
    };
    if (::fstat(fd, &copy) != 0)
        return false;
    const mode_t denied = readersToDeny(source, copy.st_uid, copy.st_gid);
    if ((copy.st_mode & denied) == 0)
        return true;
    return ::fchmod(fd, copy.st_mode & 07777 & ~denied) == 0;
}

std::u16string errnoText(int error)
{
    // strerrordesc_np is never translated.
    const char *text = strerrordesc_np(error);
    if (!text)
        return u"error " + utf8ToUtf16(std::to_string(error));
    return utf8ToUtf16(text);
}

bool makeFolders(const std::string &path, std::u16string &error)
{
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) == 0) {
        if (!path.empty() && !S_ISDIR(info.st_mode)) {
            error = u"cannot create folder " + utf8ToUtf16(path) + u": " + errnoText(ENOTDIR);
            return false;
        }
        return true;
    }
    std::string parent = folderOfPath(path);
    if (parent != path && !makeFolders(parent, error))
        return false;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        error = u"cannot create folder " + utf8ToUtf16(path) + u": " + errnoText(errno);
        return false;
    }
    return true;
}
