#include "platform/atomicfile.h"

#include "platform/heldfolders.h"
#include "platform/pathnames.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kTemporaryNameAttempts = 100;
constexpr size_t kSuffixLength = 8;
constexpr std::string_view kTemporaryExtension = ".tmp";

std::string randomSuffix()
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, sizeof(kLetters) - 2);
    std::string suffix;
    for (size_t i = 0; i < kSuffixLength; ++i)
        suffix += kLetters[pick(generator)];
    return suffix;
}

// The file a Replace of path writes beside: a symbolic link's target.
std::string writtenTarget(const std::string &path)
{
    char resolved[PATH_MAX];
    struct stat info
    {
    };
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) &&
        realpath(path.c_str(), resolved) != nullptr)
        return resolved;
    return path;
}

std::string temporaryPrefix(const std::string &target)
{
    return folderOfPath(target) + "/." + fileNameOfPath(target) + ".";
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool sameTime(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether a file looked at now still has the size and times it had when it was read: one
// written in place (appended to, or saved by an editor that writes into the file itself) moves
// them. The change time only where nothing of the writer's own has moved it.
bool unchangedSince(const struct stat &now, const struct stat &read, bool changeTime)
{
    return now.st_size == read.st_size && sameTime(now.st_mtim, read.st_mtim) &&
           (!changeTime || sameTime(now.st_ctim, read.st_ctim));
}

// How often a rewrite that is undone exchanges the names again because the page's name was
// given a newer file meanwhile: each time is one more save by someone else, so the bound is
// only against one that never ends.
constexpr int kUndoAttempts = 10000;

// errno of copyContentOver where the file copied from came to its end before its size: it
// was cut short (written to) while it was copied.
constexpr int kSourceCutShort = ENODATA;

// Whether the file open as fd holds exactly bytes.
bool holdsBytes(int fd, std::string_view bytes)
{
    char buffer[65536];
    size_t offset = 0;
    for (;;) {
        const ssize_t got = pread(fd, buffer, sizeof buffer, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return offset == bytes.size();
        const size_t size = static_cast<size_t>(got);
        if (size > bytes.size() - offset || bytes.compare(offset, size, buffer, size) != 0)
            return false;
        offset += size;
    }
}

// Takes the writer's lock on a temporary file just made (path in folder, AT_FDCWD for none).
// False when a cleaner removed the name before the lock was had.
bool lockNewTemporary(int fd, int folder, const std::string &path)
{
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            return true; // no locks here: nothing removes temporaries either
    }
    struct stat opened
    {
    }, named{};
    return fstat(fd, &opened) == 0 &&
           ::fstatat(folder, path.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           sameFile(opened, named);
}

// Writes what stdio still holds and makes it durable; false with errno set.
bool flushAndSync(FILE *stream, bool sync)
{
    if (std::fflush(stream) != 0)
        return false;
    if (std::ferror(stream)) {
        errno = EIO;
        return false;
    }
    if (sync && fsync(fileno(stream)) != 0 && errno != EINVAL && errno != EROFS)
        return false;
    return true;
}

// Makes a rename in the folder (path in at, AT_FDCWD for none) durable. The new file is in
// place already, so a failure here cannot be undone and is not reported.
void syncFolder(int at, const std::string &folder)
{
    const int fd = ::openat(at, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (fsync(fd) != 0) {
        // See above: the file was written and renamed; only its durability is in doubt.
    }
    ::close(fd);
}

// The names of the temporaries in folder (in at, AT_FDCWD for none): ".<target>.<suffix>.tmp"
// for every target name isTarget accepts.
std::vector<std::string> temporaryNamesIn(int at, const std::string &folder,
                                          const std::function<bool(std::string_view)> &isTarget)
{
    std::vector<std::string> found;
    const int fd = ::openat(at, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *directory = fd >= 0 ? fdopendir(fd) : nullptr;
    if (directory == nullptr) {
        if (fd >= 0)
            ::close(fd);
        return found;
    }
    const size_t ending = 1 + kSuffixLength + kTemporaryExtension.size(); // ".<suffix>.tmp"
    while (const dirent *entry = readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (name.size() > 1 + ending && name[0] == '.' && name.ends_with(kTemporaryExtension) &&
            name[name.size() - ending] == '.' && isTarget(name.substr(1, name.size() - 1 - ending)))
            found.emplace_back(name);
    }
    closedir(directory);
    return found;
}

// The temporaries in folder, by their paths.
std::vector<std::string> temporariesIn(const std::string &folder,
                                       const std::function<bool(std::string_view)> &isTarget)
{
    std::vector<std::string> found = temporaryNamesIn(AT_FDCWD, folder, isTarget);
    for (std::string &name : found)
        name = folder + "/" + name;
    return found;
}

// A temporary that holds the only copy of a file's old content, out of reach of the removal of
// stale temporaries (its writer's lock goes with it): the same name ending in ".old", or the
// temporary's own name where it cannot be renamed (both in folder, AT_FDCWD for none).
std::string keptName(int folder, const std::string &temporary)
{
    std::string kept = temporary.substr(0, temporary.size() - kTemporaryExtension.size()) + ".old";
    return ::renameat(folder, temporary.c_str(), folder, kept.c_str()) == 0 ? kept : temporary;
}

// Where a held folder lies, for messages; "." when that cannot be told.
std::string heldFolderPath(int folder)
{
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(folder);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
    return length > 0 && path[0] == '/' ? std::string(path, static_cast<size_t>(length)) : ".";
}

// Removes a temporary that no writer holds any more (path in at, AT_FDCWD for none).
bool removeIfStale(int at, const std::string &path)
{
    const int fd = ::openat(at, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    // A writer holds its lock until the file is renamed or removed.
    struct stat opened
    {
    }, named{};
    const bool removed = flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &opened) == 0 &&
                         S_ISREG(opened.st_mode) &&
                         ::fstatat(at, path.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                         sameFile(opened, named) && ::unlinkat(at, path.c_str(), 0) == 0;
    ::close(fd);
    return removed;
}

// Copies every byte of from over to (from offset 0) and cuts to to that length; false with
// errno set.
bool copyContentOver(int from, int to)
{
    struct stat info
    {
    };
    if (fstat(from, &info) != 0)
        return false;
    char buffer[65536];
    off_t offset = 0;
    while (offset < info.st_size) {
        const ssize_t got = pread(from, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = kSourceCutShort;
            return false;
        }
        ssize_t done = 0;
        while (done < got) {
            const ssize_t put =
                pwrite(to, buffer + done, static_cast<size_t>(got - done), offset + done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                if (put == 0)
                    errno = EIO;
                return false;
            }
            done += put;
        }
        offset += got;
    }
    return ftruncate(to, info.st_size) == 0;
}

// The folder argument of an *at call: a held folder, or the working folder for a path.
int atFolder(int held)
{
    return held >= 0 ? held : AT_FDCWD;
}

} // namespace

AtomicFile::~AtomicFile()
{
    discard();
}

bool AtomicFile::fail(int error)
{
    m_error = error != 0 ? error : EIO;
    return false;
}

bool AtomicFile::open(const std::string &path, Mode mode, mode_t newFileMode)
{
    discard();
    m_error = 0;
    m_keptCopy.clear();
    m_exchangeFault = Exchange::None;
    m_inPlace = false;
    m_folder = -1;
    m_heldFolder.reset();
    m_newFileMode = newFileMode;
    if (mode == Mode::Replace && m_replaceName)
        return openForNewName(path);
    struct stat info
    {
    };
    const bool exists = ::stat(path.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) {
        m_stream = std::fopen(path.c_str(), mode == Mode::Append ? "ab" : "wb");
        if (m_stream == nullptr)
            return fail(errno);
        m_kind = Kind::Direct;
        return true;
    }
    if (mode == Mode::Append) {
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, m_newFileMode);
        if (fd < 0)
            return fail(errno);
        m_stream = fdopen(fd, "ab");
        if (m_stream == nullptr) {
            const int error = errno;
            ::close(fd);
            return fail(error);
        }
        struct stat opened
        {
        };
        if (fstat(fileno(m_stream), &opened) != 0) {
            const int error = errno;
            std::fclose(m_stream);
            m_stream = nullptr;
            return fail(error);
        }
        m_originalSize = opened.st_size;
        m_kind = Kind::Appending;
        m_target = path;
        return true;
    }
    // Replacing a file the user may not write must fail as a plain open would,
    // although the folder would let us rename over it.
    if (exists && access(path.c_str(), W_OK) != 0)
        return fail(errno);
    std::string target = path;
    if (exists) {
        // Write beside the real file, so a symbolic link stays a link.
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved) != nullptr)
            target = resolved;
    }
    if (m_removeStale)
        (void)removeStaleTemporaries(target);
    if (!openTemporary(target))
        return false;
    // A file with other hard links is written in place on commit, so every name keeps
    // seeing it; a rename would give this name a file of its own.
    m_inPlace = m_keepHardLinks && exists && info.st_nlink > 1;
    if (exists) {
        const int fd = fileno(m_stream);
        if (fchown(fd, info.st_uid, info.st_gid) != 0) {
            // Only the owner's own files can keep their owner; the mode still carries over.
        }
        fchmod(fd, info.st_mode & 07777);
    }
    return true;
}

bool AtomicFile::openHeld(int folder, const std::string &leafName, const struct stat &expected)
{
    discard();
    m_error = 0;
    m_keptCopy.clear();
    m_exchangeFault = Exchange::None;
    m_inPlace = false;
    m_folder = -1;
    m_heldFolder.reset();
    if (folder < 0 || leafName.empty() || leafName == "." || leafName == ".." ||
        leafName.find('/') != std::string::npos || !S_ISREG(expected.st_mode))
        return fail(EINVAL);
    struct stat named
    {
    };
    // A name that is gone no longer leads to the file expected either.
    if (::fstatat(folder, leafName.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(errno == ENOENT ? ESTALE : errno);
    if (!sameFile(named, expected))
        return fail(ESTALE);
    if (!unchangedSince(named, expected, true)) {
        m_exchangeFault = Exchange::ChangedSinceRead;
        return fail(ESTALE);
    }
    // As a plain open would refuse it, although the folder would let us exchange it. Judged
    // on the name itself: a link put there meanwhile is found out when the names are exchanged.
    if (::faccessat(folder, leafName.c_str(), W_OK, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(errno);
    m_folder = folder;
    m_expected = expected;
    // Private until it has the owner and mode of the file it replaces.
    m_newFileMode = 0600;
    if (!openTemporary(leafName)) {
        m_folder = -1;
        return false;
    }
    m_inPlace = m_keepHardLinks && expected.st_nlink > 1;
    const int fd = fileno(m_stream);
    if (fchown(fd, expected.st_uid, expected.st_gid) != 0) {
        // Only the owner's own files can keep their owner; the mode still carries over.
    }
    fchmod(fd, expected.st_mode & 07777);
    return true;
}

bool AtomicFile::openForNewName(const std::string &path)
{
    const HeldName held(path);
    if (held.folder() < 0)
        return fail(held.error());
    struct stat named
    {
    };
    if (::fstatat(held.folder(), held.name(), &named, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(named.st_mode))
            return fail(EISDIR);
        // As a plain open would refuse it, although the folder would let us rename over it.
        if (S_ISREG(named.st_mode) &&
            ::faccessat(held.folder(), held.name(), W_OK, AT_SYMLINK_NOFOLLOW) != 0)
            return fail(errno);
    }
    if (m_removeStale) {
        // Beside the name itself: a symbolic link there says nothing about where we write.
        const std::string name = held.name();
        for (const std::string &temporary : temporaryNamesIn(
                 held.folder(), ".", [&name](std::string_view target) { return target == name; }))
            (void)removeIfStale(held.folder(), temporary);
    }
    m_heldFolder = held.holder();
    m_folder = held.folder();
    if (!openTemporary(held.name())) {
        m_folder = -1;
        m_heldFolder.reset();
        return false;
    }
    return true;
}

bool AtomicFile::openTemporary(const std::string &target)
{
    const std::string prefix = temporaryPrefix(target);
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        const std::string candidate = prefix + randomSuffix() + std::string(kTemporaryExtension);
        // Created with the new file's mode, so a file meant to be private never exists
        // readable by others, not even for a moment.
        // Readable too: a commit in place copies from it.
        const int fd = ::openat(atFolder(m_folder), candidate.c_str(),
                                O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, m_newFileMode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return fail(errno);
        }
        if (!lockNewTemporary(fd, atFolder(m_folder), candidate)) {
            ::close(fd);
            continue;
        }
        m_stream = fdopen(fd, "wb");
        if (m_stream == nullptr) {
            const int error = errno;
            ::close(fd);
            removeTemporary(candidate);
            return fail(error);
        }
        m_kind = Kind::Temporary;
        m_target = target;
        m_temporary = candidate;
        return true;
    }
    return fail(EEXIST);
}

bool AtomicFile::commit()
{
    if (m_stream == nullptr)
        return fail(EBADF);
    const bool written = flushAndSync(m_stream, m_sync && m_kind != Kind::Direct);
    const int writeError = errno;
    if (!written) {
        discard();
        return fail(writeError);
    }
    if (m_kind == Kind::Temporary && m_inPlace)
        return commitInPlace();
    if (m_kind == Kind::Temporary && m_folder >= 0 && m_heldFolder == nullptr)
        return commitHeld();
    FILE *stream = m_stream;
    m_stream = nullptr;
    const Kind kind = m_kind;
    m_kind = Kind::None;
    if (std::fclose(stream) != 0) {
        const int error = errno;
        if (kind == Kind::Temporary)
            removeTemporary(m_temporary);
        else if (kind == Kind::Appending && truncate(m_target.c_str(), m_originalSize) != 0) {
            // Nothing more can be done; the close error is what gets reported.
        }
        return fail(error);
    }
    if (kind == Kind::Temporary && !renameIntoPlace()) {
        const int error = errno;
        removeTemporary(m_temporary);
        return fail(error);
    }
    return true;
}

bool AtomicFile::renameIntoPlace() const
{
    const int at = atFolder(m_folder);
    if (::renameat(at, m_temporary.c_str(), at, m_target.c_str()) != 0)
        return false;
    if (m_sync && m_syncFolder)
        syncFolder(at, m_folder >= 0 ? "." : folderOfPath(m_target));
    return true;
}

void AtomicFile::removeTemporary(const std::string &temporary) const
{
    ::unlinkat(atFolder(m_folder), temporary.c_str(), 0);
}

int AtomicFile::openHeldTarget() const
{
    // Never through a link, and a FIFO put at the name does not hold the writer up.
    const int fd = ::openat(m_folder, m_target.c_str(),
                            O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // Gone, or a link now: either way not the file expected.
        if (errno == ENOENT || errno == ELOOP)
            errno = ESTALE;
        return -1;
    }
    struct stat opened
    {
    };
    if (fstat(fd, &opened) != 0 || !sameFile(opened, m_expected)) {
        ::close(fd);
        errno = ESTALE;
        return -1;
    }
    return fd;
}

bool AtomicFile::commitHeld()
{
    FILE *stream = m_stream;
    m_stream = nullptr;
    m_kind = Kind::None;
    struct stat fresh
    {
    };
    const bool statted = fstat(fileno(stream), &fresh) == 0;
    // Kept open until the exchange is judged: a file closed and removed meanwhile would free
    // its inode for whatever is made at its name next, which would then pass for it.
    struct Kept
    {
        int fd;
        ~Kept()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } const kept{::fcntl(fileno(stream), F_DUPFD_CLOEXEC, 0)};
    if (std::fclose(stream) != 0 || !statted || kept.fd < 0) {
        const int error = errno;
        removeTemporary(m_temporary);
        return fail(error);
    }
    const char *temporary = m_temporary.c_str();
    const char *name = m_target.c_str();
    struct stat named
    {
    };
    // The change time moves with the exchange itself, so it is compared before; size and
    // modification time are compared on what the exchange takes out, after it.
    if (::fstatat(m_folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(named, m_expected) && !unchangedSince(named, m_expected, true)) {
        removeTemporary(m_temporary);
        m_exchangeFault = Exchange::ChangedSinceRead;
        return fail(ESTALE);
    }
    bool exchanged = ::renameat2(m_folder, temporary, m_folder, name, RENAME_EXCHANGE) == 0;
    if (!exchanged && errno != EINVAL && errno != ENOSYS) {
        // The temporary is there: a missing name is the file's, gone meanwhile.
        const int error = errno == ENOENT ? ESTALE : errno;
        removeTemporary(m_temporary);
        return fail(error);
    }
    if (!exchanged) {
        // A file system without exchange: the name is looked at, then renamed over (which
        // replaces whatever has the name by then, a link included, and follows none).
        if (::fstatat(m_folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !sameFile(named, m_expected)) {
            removeTemporary(m_temporary);
            return fail(ESTALE);
        }
        if (!unchangedSince(named, m_expected, true) || !holdsReadContent(name)) {
            removeTemporary(m_temporary);
            m_exchangeFault = Exchange::ChangedSinceRead;
            return fail(ESTALE);
        }
        if (::renameat(m_folder, temporary, m_folder, name) != 0) {
            const int error = errno;
            removeTemporary(m_temporary);
            return fail(error);
        }
    } else if (!judgeExchange(fresh, kept.fd)) {
        return false;
    }
    if (m_sync && m_syncFolder)
        syncFolder(m_folder, ".");
    m_temporary.clear();
    return true;
}

bool AtomicFile::judgeExchange(const struct stat &fresh, int freshFd)
{
    // Both sides are judged: what came out must be the file read, unchanged, and what went in
    // the temporary written.
    const char *temporary = m_temporary.c_str();
    const char *name = m_target.c_str();
    struct stat tookOut
    {
    }, putIn{};
    const bool outLooked = ::fstatat(m_folder, temporary, &tookOut, AT_SYMLINK_NOFOLLOW) == 0;
    const bool inLooked = ::fstatat(m_folder, name, &putIn, AT_SYMLINK_NOFOLLOW) == 0;
    const bool tookOutRead = outLooked && sameFile(tookOut, m_expected);
    const bool putInWritten = inLooked && sameFile(putIn, fresh);
    if (putInWritten && tookOutRead && unchangedSince(tookOut, m_expected, false) &&
        holdsReadContent(temporary)) {
        removeTemporary(m_temporary); // the old file, out of its name now
        return true;
    }
    Exchange fault = tookOutRead ? Exchange::ChangedSinceRead : Exchange::None;
    if (!putInWritten) {
        // Whether the text written went in is told by where it lost its name: a file that
        // still has one was moved away before; one that lost it at the temporary's name was
        // removed from there before the exchange, and what went in was another file put there;
        // one that lost it at the page's name went in, and the name was given another file
        // since (as editors save).
        struct stat freshNow
        {
        };
        const bool freshElsewhere = fstat(freshFd, &freshNow) == 0 && freshNow.st_nlink > 0;
        const LastName last = freshElsewhere ? LastName::Temporary : lastNameOf(freshFd);
        if (last != LastName::Temporary) {
            // That file stays, and the text written is what loses. What came out of the name
            // goes with the temporary's name, as on success; where it cannot be told whether
            // the text went in, it is kept.
            if (last == LastName::Page)
                removeTemporary(m_temporary);
            else
                keepTemporary();
            m_exchangeFault = Exchange::NameChangedAfterWriting;
            return fail(ESTALE);
        }
        fault = freshElsewhere ? Exchange::TemporaryTaken : Exchange::TemporaryRemoved;
    }
    // What came out goes back: the page changed before the exchange (replaced, or written in
    // place), or what went in was not the text written.
    if (!undoExchange(inLooked ? putIn : fresh))
        return false;
    m_exchangeFault = m_exchangeFault == Exchange::None ? fault : m_exchangeFault;
    return fail(ESTALE);
}

AtomicFile::LastName AtomicFile::lastNameOf(int freshFd) const
{
    // The system names an open file that lost its last name by the name it had, with
    // " (deleted)" behind it.
    const std::string folder = heldFolderPath(m_folder);
    char had[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(freshFd);
    const ssize_t length = ::readlink(link.c_str(), had, sizeof had);
    if (folder == "." || length <= 0 || static_cast<size_t>(length) >= sizeof had)
        return LastName::Unknown;
    const std::string_view name(had, static_cast<size_t>(length));
    const std::string base = folder == "/" ? folder : folder + "/";
    if (name == base + fileNameOfPath(m_target) + " (deleted)")
        return LastName::Page;
    if (name == base + fileNameOfPath(m_temporary) + " (deleted)")
        return LastName::Temporary;
    return LastName::Unknown;
}

bool AtomicFile::holdsReadContent(const char *name) const
{
    if (!m_hasReadContent)
        return true;
    const int fd =
        ::openat(m_folder, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return true;
    struct stat opened
    {
    };
    const bool holds =
        fstat(fd, &opened) != 0 || !sameFile(opened, m_expected) || holdsBytes(fd, m_readContent);
    ::close(fd);
    return holds;
}

void AtomicFile::keepTemporary()
{
    m_keptCopy = heldFolderPath(m_folder) + "/" + fileNameOfPath(keptName(m_folder, m_temporary));
}

bool AtomicFile::undoExchange(struct stat takenOut)
{
    const char *temporary = m_temporary.c_str();
    const char *name = m_target.c_str();
    // Each exchange back is judged by what it took out of the name: where that is not the file
    // the last exchange put there, the name was given a newer file meanwhile (as editors save),
    // which goes back in turn. What the name was given last stays there; what comes out for
    // good is older than it, and goes with the temporary's name.
    for (int attempt = 0; attempt < kUndoAttempts; ++attempt) {
        struct stat goingIn
        {
        };
        const bool known = ::fstatat(m_folder, temporary, &goingIn, AT_SYMLINK_NOFOLLOW) == 0;
        if (::renameat2(m_folder, temporary, m_folder, name, RENAME_EXCHANGE) != 0) {
            const int error = errno;
            m_exchangeFault = Exchange::TextLeftAtName;
            return fail(error);
        }
        struct stat back
        {
        };
        if (::fstatat(m_folder, temporary, &back, AT_SYMLINK_NOFOLLOW) != 0 ||
            sameFile(back, takenOut)) {
            removeTemporary(m_temporary);
            return true;
        }
        m_exchangeFault = Exchange::NameChangedAfterWriting;
        if (!known)
            break;
        takenOut = goingIn;
    }
    // Given up while the name keeps changing: what stands at it stays, and what came out of it
    // last, newer than that, is kept.
    keepTemporary();
    return true;
}

bool AtomicFile::commitInPlace()
{
    // The old content is kept in a second temporary until the new one is whole in the file,
    // so a failed write puts it back.
    const int target =
        m_folder >= 0 ? openHeldTarget() : ::open(m_target.c_str(), O_RDWR | O_CLOEXEC);
    if (target < 0) {
        const int error = errno;
        discard();
        return fail(error);
    }
    FILE *fresh = m_stream;
    const std::string freshPath = m_temporary;
    const bool sync = m_sync;
    m_stream = nullptr;
    m_kind = Kind::None;
    bool ok = openTemporary(m_target);
    FILE *backup = m_stream;
    const std::string backupPath = m_temporary;
    m_stream = nullptr;
    m_kind = Kind::None;
    int error = m_error;
    if (ok && !(copyContentOver(target, fileno(backup)) && flushAndSync(backup, sync))) {
        ok = false;
        error = errno;
        // Cut short while it was copied: written to since it was read, below.
        if (error == kSourceCutShort && m_folder >= 0) {
            error = ESTALE;
            m_exchangeFault = Exchange::ChangedSinceRead;
        } else if (error == kSourceCutShort) {
            error = EIO;
        }
    }
    // The last look before the file itself is written: a page written in place since it was
    // read (its owner appended to it) keeps what he wrote, and the text of the run is dropped.
    // The copy just made is what the page holds now.
    struct stat now
    {
    };
    if (ok && m_folder >= 0 &&
        (fstat(target, &now) != 0 || !unchangedSince(now, m_expected, true) ||
         (m_hasReadContent && !holdsBytes(fileno(backup), m_readContent)))) {
        ok = false;
        error = ESTALE;
        m_exchangeFault = Exchange::ChangedSinceRead;
    }
    // Where the old content could not be put back, its copy is the only one left: it stays.
    bool keepBackup = false;
    if (ok && !(copyContentOver(fileno(fresh), target) && (!sync || fsync(target) == 0))) {
        ok = false;
        error = errno;
        keepBackup = !copyContentOver(fileno(backup), target);
    }
    ::close(target);
    std::fclose(fresh);
    removeTemporary(freshPath);
    if (backup != nullptr) {
        std::fclose(backup);
        if (!keepBackup)
            removeTemporary(backupPath);
        else if (m_folder >= 0)
            m_keptCopy =
                heldFolderPath(m_folder) + "/" + fileNameOfPath(keptName(m_folder, backupPath));
        else
            m_keptCopy = keptName(AT_FDCWD, backupPath);
    }
    m_temporary.clear();
    return ok || fail(error);
}

bool AtomicFile::publish()
{
    if (m_stream == nullptr || m_kind != Kind::Temporary || m_inPlace ||
        (m_folder >= 0 && m_heldFolder == nullptr))
        return fail(EBADF);
    if (!flushAndSync(m_stream, m_sync) || !renameIntoPlace()) {
        const int error = errno;
        discard();
        return fail(error);
    }
    m_kind = Kind::Direct; // the file at its name from here on
    m_temporary.clear();
    return true;
}

void AtomicFile::discard()
{
    if (m_stream == nullptr)
        return;
    if (m_kind == Kind::Appending) {
        // Close first, so buffered bytes cannot land after the cut.
        const int fd = dup(fileno(m_stream));
        std::fclose(m_stream);
        if (fd >= 0) {
            if (ftruncate(fd, m_originalSize) != 0) {
                // The failure that led here is what gets reported.
            }
            ::close(fd);
        }
    } else {
        std::fclose(m_stream);
        if (m_kind == Kind::Temporary)
            removeTemporary(m_temporary);
    }
    m_stream = nullptr;
    m_kind = Kind::None;
}

std::vector<std::string> AtomicFile::temporariesOf(const std::string &target)
{
    const std::string resolved = writtenTarget(target);
    const std::string name = fileNameOfPath(resolved);
    return temporariesIn(folderOfPath(resolved),
                         [&name](std::string_view target) { return target == name; });
}

int AtomicFile::removeStaleTemporaries(const std::string &target)
{
    int removed = 0;
    for (const std::string &path : temporariesOf(target))
        removed += removeIfStale(AT_FDCWD, path) ? 1 : 0;
    return removed;
}

int AtomicFile::removeStaleTemporariesIn(const std::string &folder,
                                         const std::function<bool(std::string_view)> &isTarget)
{
    // Beside the folder's hold, as the files it cleans up after are written.
    int error = 0;
    const std::shared_ptr<const PinnedFile> held = HeldFolders::hold(folder, error);
    if (held == nullptr)
        return 0;
    int removed = 0;
    for (const std::string &name : temporaryNamesIn(held->descriptor(), ".", isTarget))
        removed += removeIfStale(held->descriptor(), name) ? 1 : 0;
    return removed;
}

std::u16string keptCopyNote(const AtomicFile &file)
{
    if (file.keptCopy().empty())
        return {};
    return u" The old content is kept in \"" + printablePath(file.keptCopy()) + u"\".";
}
