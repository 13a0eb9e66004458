#include "platform/atomicfile.h"

#include "platform/heldfolders.h"
#include "platform/pathnames.h"

#include <dirent.h>
#include <endian.h>
#include <fcntl.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>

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

// Moves the file named temporary in from out to folder as ".<leafName>.<random>.old", never
// over a name that is there; that name, or empty where it could not be moved.
std::string movedOutAsKept(int from, const std::string &temporary, int folder,
                           const std::string &leafName)
{
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        const std::string kept = "." + leafName + "." + randomSuffix() + ".old";
        if (::renameat2(from, temporary.c_str(), folder, kept.c_str(), RENAME_NOREPLACE) == 0)
            return kept;
        if (errno == EINVAL || errno == ENOSYS) {
            // No such rename here: a name planted there meanwhile is replaced, never followed.
            if (::renameat(from, temporary.c_str(), folder, kept.c_str()) == 0)
                return kept;
            return {};
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

// The name in the folder open as above of the entry that is the file here; empty when none is.
std::string nameOfEntry(int above, const struct stat &here)
{
    const int fd = ::openat(above, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *listing = fd >= 0 ? fdopendir(fd) : nullptr;
    if (listing == nullptr) {
        if (fd >= 0)
            ::close(fd);
        return {};
    }
    std::string found;
    // A mount point lists the inode beneath what is mounted there, so each name is looked at.
    while (const dirent *entry = readdir(listing)) {
        const std::string_view name = entry->d_name;
        struct stat status
        {
        };
        if (name != "." && name != ".." &&
            ::fstatat(above, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(status, here)) {
            found = name;
            break;
        }
    }
    closedir(listing);
    return found;
}

// Where the folder open as folder lies, found without /proc: each folder's name is looked up
// in the folder above it, up to the root. Empty when a folder on the way cannot be listed.
// A folder on the way renamed or moved meanwhile may give a path that leads nowhere.
std::string pathByWalkUp(int folder)
{
    struct stat here
    {
    };
    int current = ::openat(folder, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (current < 0 || fstat(current, &here) != 0) {
        if (current >= 0)
            ::close(current);
        return {};
    }
    std::string path;
    for (int depth = 0; depth < PATH_MAX / 2; ++depth) {
        const int above = ::openat(current, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(current);
        current = above;
        struct stat status
        {
        };
        if (above < 0 || fstat(above, &status) != 0)
            break;
        if (sameFile(status, here)) { // the root is its own ".."
            ::close(above);
            return path.empty() ? "/" : path;
        }
        const std::string name = nameOfEntry(above, here);
        if (name.empty())
            break;
        path = "/" + name + path;
        here = status;
    }
    if (current >= 0)
        ::close(current);
    return {};
}

// How often a walk up is tried again where the path it found no longer leads to the folder:
// a folder on the way renamed meanwhile, once or in a loop.
constexpr int kWalkUpAttempts = 8;

// Where the folder open as folder lies, found without /proc, and only where that path leads to
// it when looked at after the walk; empty when that cannot be told.
std::string folderPathByWalk(int folder)
{
    struct stat held
    {
    };
    if (fstat(folder, &held) != 0)
        return {};
    for (int attempt = 0; attempt < kWalkUpAttempts; ++attempt) {
        const std::string walked = pathByWalkUp(folder);
        struct stat there
        {
        };
        if (walked.empty())
            return {};
        if (::stat(walked.c_str(), &there) == 0 && sameFile(there, held))
            return walked;
    }
    return {};
}

// Where a held folder lies, for messages: as /proc tells, else as its names tell; empty when
// neither can.
std::string heldFolderPath(int folder)
{
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(folder);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
    if (length > 0 && path[0] == '/')
        return std::string(path, static_cast<size_t>(length));
    return folderPathByWalk(folder);
}

// Where the open file fd (status file) has a name now: as /proc tells, else a name of the
// folder open as folder; empty when neither says.
std::string placeOfFile(int fd, const struct stat &file, int folder)
{
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
    const std::string_view told(path, length > 0 ? static_cast<size_t>(length) : 0);
    if (length > 0 && path[0] == '/' && !told.ends_with(" (deleted)"))
        return std::string(told);
    const std::string name = nameOfEntry(folder, file);
    const std::string where = name.empty() ? std::string() : heldFolderPath(folder);
    if (where.empty())
        return {};
    return where == "/" ? "/" + name : where + "/" + name;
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

constexpr const char *kAccessAcl = "system.posix_acl_access";

// The bytes of a listing or a value read by get (a flistxattr or fgetxattr call given a buffer
// and its size); nullopt when it cannot be read.
template <typename Get> std::optional<std::string> readAttributeBytes(Get get)
{
    std::string bytes(256, '\0');
    for (int turn = 0; turn < 4; ++turn) {
        const ssize_t got = get(bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(static_cast<size_t>(got));
            return bytes;
        }
        const ssize_t size = errno == ERANGE ? get(nullptr, 0) : -1;
        if (size < 0)
            return std::nullopt;
        bytes.assign(static_cast<size_t>(size) + 64, '\0');
    }
    return std::nullopt;
}

// Gives the file open as to the extended attributes of the file open as from, its ACL among
// them, as far as this process may set them, and takes from it an ACL it was given by its
// folder's default ACL where from has none: a file replaced is open to the users it was open
// to, no more and no fewer. Called once to has from's owner, before its mode is set.
void carryAttributes(int from, int to)
{
    const std::optional<std::string> names = readAttributeBytes(
        [from](char *buffer, size_t size) { return ::flistxattr(from, buffer, size); });
    if (!names)
        return;
    bool acl = false;
    for (size_t at = 0; at < names->size();) {
        const std::string name = names->c_str() + at;
        at += name.size() + 1;
        if (name.empty() || name == "system.posix_acl_default")
            continue;
        acl = acl || name == kAccessAcl;
        const std::optional<std::string> value =
            readAttributeBytes([from, &name](char *buffer, size_t size) {
                return ::fgetxattr(from, name.c_str(), buffer, size);
            });
        if (value && ::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) != 0) {
            // One this process may not set (a trusted or security attribute) is not carried.
        }
    }
    if (!acl && ::fremovexattr(to, kAccessAcl) != 0) {
        // None to take away (ENODATA), or none the file system keeps.
    }
}

// carryAttributes from the file named name in folder (AT_FDCWD for none), when it still is
// the file of status.
void carryAttributesOf(int folder, const std::string &name, const struct stat &status, int to)
{
    const int original =
        ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    struct stat opened
    {
    };
    if (original >= 0 && fstat(original, &opened) == 0 && sameFile(opened, status))
        carryAttributes(original, to);
    if (original >= 0)
        ::close(original);
}

// Whether a user other than the page's owner and this process's user may write the folder of
// status: its group or others class may (with an ACL the group class is its mask, which bounds
// every named entry), or it is another user's.
bool othersMayWriteFolder(const struct stat &status, uid_t pageOwner)
{
    return (status.st_mode & (S_IWGRP | S_IWOTH)) != 0 ||
           (status.st_uid != pageOwner && status.st_uid != ::geteuid());
}

// Lets user read and change the folder open as fd, which belongs to this process's user, by an
// entry of its ACL (where this process may not give him the folder). False where it cannot.
bool grantFolderTo(int fd, uid_t user)
{
    struct Entry
    {
        uint16_t tag;
        uint16_t perm;
        uint32_t id;
    };
    constexpr auto kNoId = static_cast<uint32_t>(ACL_UNDEFINED_ID);
    const Entry entries[] = {{ACL_USER_OBJ, 07, kNoId},
                             {ACL_USER, 07, static_cast<uint32_t>(user)},
                             {ACL_GROUP_OBJ, 0, kNoId},
                             {ACL_MASK, 07, kNoId},
                             {ACL_OTHER, 0, kNoId}};
    std::string acl(sizeof(posix_acl_xattr_header), '\0');
    const posix_acl_xattr_header header{htole32(POSIX_ACL_XATTR_VERSION)};
    std::memcpy(acl.data(), &header, sizeof header);
    for (const Entry &entry : entries) {
        const posix_acl_xattr_entry bytes{htole16(entry.tag), htole16(entry.perm),
                                          htole32(entry.id)};
        acl.append(reinterpret_cast<const char *>(&bytes), sizeof bytes);
    }
    return ::fsetxattr(fd, kAccessAcl, acl.data(), acl.size(), 0) == 0;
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

void AtomicFile::resetOutcome()
{
    m_error = 0;
    m_keptCopy.clear();
    m_exchangeFault = Exchange::None;
    m_writtenTextKept = false;
    m_writtenTextPlace.clear();
    m_nameHoldsAFile = true;
}

bool AtomicFile::open(const std::string &path, Mode mode, mode_t newFileMode)
{
    discard();
    resetOutcome();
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
        // A file written in place keeps its attributes; a new one takes them over.
        if (!m_inPlace)
            carryAttributesOf(AT_FDCWD, target, info, fd);
        fchmod(fd, info.st_mode & 07777);
    }
    return true;
}

bool AtomicFile::openHeld(int folder, const std::string &leafName, const struct stat &expected)
{
    discard();
    resetOutcome();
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
    // Beside the page, the temporary is the page owner's: what the exchange takes out of the
    // page's name, a save of his among them, is his to read and remove whenever the writer
    // stops. Where yet another user may write the folder, he could take the temporary away or
    // put another file at its name before the exchange, so it goes in a folder of the page
    // owner's alone.
    struct stat folderStatus
    {
    };
    const bool shared =
        fstat(folder, &folderStatus) != 0 || othersMayWriteFolder(folderStatus, expected.st_uid);
    if ((shared && !makePrivateFolder(leafName)) || !openTemporary(leafName)) {
        removePrivateFolder();
        m_folder = -1;
        return false;
    }
    m_inPlace = m_keepHardLinks && expected.st_nlink > 1;
    takeOnPage(fileno(m_stream));
    return true;
}

void AtomicFile::takeOnPage(int fd) const
{
    if (fchown(fd, m_expected.st_uid, m_expected.st_gid) != 0) {
        // Only the owner's own files can keep their owner; the mode still carries over.
    }
    carryAttributesOf(m_folder, m_target, m_expected, fd);
    fchmod(fd, m_expected.st_mode & 07777);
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

bool AtomicFile::holdsFile() const
{
    return m_folder >= 0 && m_heldFolder == nullptr;
}

bool AtomicFile::makePrivateFolder(const std::string &leafName)
{
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        const std::string name =
            "." + leafName + "." + randomSuffix() + std::string(kTemporaryExtension);
        if (::mkdirat(m_folder, name.c_str(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return fail(errno);
        }
        const int fd =
            ::openat(m_folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat made
        {
        };
        // Another's folder put at the name before it was opened is never taken for ours.
        if (fd < 0 || fstat(fd, &made) != 0 || made.st_uid != ::geteuid()) {
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        // A default ACL of the folder it was made in may have opened it to others.
        if ((made.st_mode & 077) != 0 && fchmod(fd, 0700) != 0) {
            const int error = errno;
            ::close(fd);
            ::unlinkat(m_folder, name.c_str(), AT_REMOVEDIR);
            return fail(error);
        }
        // The page owner's, so that what the exchange takes out of the page's name is his to
        // read and remove, whenever the writer stops.
        if (m_expected.st_uid != made.st_uid &&
            fchown(fd, m_expected.st_uid, m_expected.st_gid) != 0 &&
            !grantFolderTo(fd, m_expected.st_uid)) {
            // Neither can be done here: the page's owner keeps what the name gives him back.
        }
        // Held while the writer works: one whose writer was killed can be told by its lock.
        while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        m_privateFolder = fd;
        m_privateName = name;
        return true;
    }
    return fail(EEXIST);
}

void AtomicFile::removePrivateFolder()
{
    if (m_privateFolder < 0)
        return;
    struct stat held
    {
    }, named{};
    if (fstat(m_privateFolder, &held) == 0 &&
        ::fstatat(m_folder, m_privateName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(held, named))
        ::unlinkat(m_folder, m_privateName.c_str(), AT_REMOVEDIR);
    ::close(m_privateFolder);
    m_privateFolder = -1;
    m_privateName.clear();
}

int AtomicFile::temporaryFolder() const
{
    return m_privateFolder >= 0 ? m_privateFolder : atFolder(m_folder);
}

bool AtomicFile::openTemporary(const std::string &target)
{
    const std::string prefix = temporaryPrefix(target);
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        const std::string candidate = prefix + randomSuffix() + std::string(kTemporaryExtension);
        // Created with the new file's mode, so a file meant to be private never exists
        // readable by others, not even for a moment.
        // Readable too: a commit in place copies from it.
        const int fd = ::openat(temporaryFolder(), candidate.c_str(),
                                O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, m_newFileMode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return fail(errno);
        }
        if (!lockNewTemporary(fd, temporaryFolder(), candidate)) {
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
    if (m_kind == Kind::Temporary && (m_inPlace || holdsFile())) {
        const bool committed = m_inPlace ? commitInPlace() : commitHeld();
        removePrivateFolder();
        return committed;
    }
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
    ::unlinkat(temporaryFolder(), temporary.c_str(), 0);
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
    const int aside = temporaryFolder();
    bool exchanged = ::renameat2(aside, temporary, m_folder, name, RENAME_EXCHANGE) == 0;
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
        if (!unchangedSince(named, m_expected, true) || !holdsReadContent(m_folder, name)) {
            removeTemporary(m_temporary);
            m_exchangeFault = Exchange::ChangedSinceRead;
            return fail(ESTALE);
        }
        if (::renameat(aside, temporary, m_folder, name) != 0) {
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
    // No one but the page's owner and this process's user can reach the temporary's name: what
    // went in is the text written, and what the temporary's name holds now came out of the
    // page's name.
    const char *temporary = m_temporary.c_str();
    const int aside = temporaryFolder();
    struct stat tookOut
    {
    };
    const bool tookOutRead = ::fstatat(aside, temporary, &tookOut, AT_SYMLINK_NOFOLLOW) == 0 &&
                             sameFile(tookOut, m_expected);
    if (tookOutRead && unchangedSince(tookOut, m_expected, false) &&
        holdsReadContent(aside, temporary)) {
        removeTemporary(m_temporary); // the page as read, replaced by the text written
        struct stat named
        {
        };
        const bool holds = ::fstatat(m_folder, m_target.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0;
        if (holds && sameFile(named, fresh))
            return true;
        // Given another file since (as editors save), or moved away: that stays.
        noteWrittenTextMoved(freshFd, holds);
        m_exchangeFault = Exchange::NameChangedAfterWriting;
        return fail(ESTALE);
    }
    // The page was replaced, or written in place, before the exchange: what came out goes back.
    if (!undoExchange(fresh, freshFd))
        return false;
    if (m_exchangeFault == Exchange::None && tookOutRead)
        m_exchangeFault = Exchange::ChangedSinceRead;
    return fail(ESTALE);
}

void AtomicFile::noteWrittenTextMoved(int freshFd, bool nameHoldsAFile)
{
    m_nameHoldsAFile = nameHoldsAFile;
    struct stat now
    {
    };
    m_writtenTextKept = fstat(freshFd, &now) == 0 && now.st_nlink > 0;
    if (m_writtenTextKept)
        m_writtenTextPlace = placeOfFile(freshFd, now, m_folder);
}

bool AtomicFile::holdsReadContent(int at, const char *name) const
{
    if (!m_hasReadContent)
        return true;
    const int fd = ::openat(at, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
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

void AtomicFile::keepTemporary(const std::string &temporary)
{
    const std::string kept =
        movedOutAsKept(temporaryFolder(), temporary, m_folder, fileNameOfPath(m_target));
    // Where it cannot leave the temporaries' folder, that folder stays with it.
    const std::string left =
        kept.empty() ? (m_privateFolder >= 0 ? m_privateName + "/" : "") + fileNameOfPath(temporary)
                     : kept;
    const std::string folder = heldFolderPath(m_folder);
    // Where the folder's path cannot be told, the name beside the page says where it is.
    m_keptCopy = folder.empty() ? left : folder == "/" ? "/" + left : folder + "/" + left;
}

bool AtomicFile::undoExchange(const struct stat &fresh, int freshFd)
{
    const char *temporary = m_temporary.c_str();
    const char *name = m_target.c_str();
    const int aside = temporaryFolder();
    // standIn: the file the last exchange put at the page's name in place of what the
    // temporary's name holds. While the name holds it, they are exchanged back, and what comes
    // out is judged by whether it is that file: where it is not, the name was given a newer file
    // meanwhile (as editors save), which goes back in turn.
    struct stat standIn = fresh;
    bool holds = true;
    bool settled = false;
    for (int attempt = 0; attempt < kUndoAttempts && !settled; ++attempt) {
        struct stat named
        {
        }, goingIn{};
        holds = ::fstatat(m_folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0;
        if (!holds || !sameFile(named, standIn)) {
            settled = true; // what the name holds now is newer than what would go back
            break;
        }
        const bool known = ::fstatat(aside, temporary, &goingIn, AT_SYMLINK_NOFOLLOW) == 0;
        if (::renameat2(aside, temporary, m_folder, name, RENAME_EXCHANGE) != 0) {
            const int error = errno;
            struct stat still
            {
            };
            if (error == ENOENT && known &&
                ::fstatat(aside, temporary, &still, AT_SYMLINK_NOFOLLOW) == 0) {
                holds = false; // the name was emptied since it was looked at
                settled = true;
                break;
            }
            m_exchangeFault = Exchange::TextLeftAtName;
            if (known)
                keepTemporary(m_temporary);
            return fail(error);
        }
        struct stat back
        {
        };
        if (::fstatat(aside, temporary, &back, AT_SYMLINK_NOFOLLOW) != 0)
            return true;
        if (sameFile(back, fresh)) {
            removeTemporary(m_temporary); // the text written, never kept
            return true;
        }
        m_exchangeFault = Exchange::NameChangedAfterWriting;
        settled = sameFile(back, standIn) || !known;
        standIn = goingIn;
    }
    m_exchangeFault = Exchange::NameChangedAfterWriting;
    noteWrittenTextMoved(freshFd, holds);
    // Given up while the name keeps changing: what came out last, newer than what stands at
    // the name, is kept. Otherwise what came out of the name for good goes where the text
    // written went, which stood in its place: nowhere where that was replaced or removed (as
    // editors save), else beside the page.
    if (!settled || m_writtenTextKept)
        keepTemporary(m_temporary);
    else
        removeTemporary(m_temporary);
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
    // The page's copy is the page owner's, readable as the page is, wherever the writer stops.
    if (ok && holdsFile())
        takeOnPage(fileno(backup));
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
        else if (holdsFile())
            keepTemporary(backupPath);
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
    if (m_stream == nullptr) {
        removePrivateFolder();
        return;
    }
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
    removePrivateFolder();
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

namespace {

// The page name in a temporary's name ".<name>.<random>.tmp".
std::string pageOfTemporary(const std::string &temporary)
{
    const size_t ending = 1 + kSuffixLength + kTemporaryExtension.size();
    return temporary.substr(1, temporary.size() - 1 - ending);
}

// The entry name of the folder open as folder opened as flags and locked, when it still is the
// entry looked at (status) and no writer holds its lock; -1 otherwise.
int openUnheld(int folder, const std::string &name, const struct stat &status, int flags)
{
    const int fd = ::openat(folder, name.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat opened
    {
    };
    if (fd >= 0 && fstat(fd, &opened) == 0 && sameFile(opened, status) &&
        flock(fd, LOCK_EX | LOCK_NB) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// What one file a killed writer left (name in from, a folder of the page named page in
// folder) becomes: kept beside the page, removed where it holds nothing (Clear), or told.
AtomicFile::Leftover settleLeftover(int from, const std::string &name, const std::string &shown,
                                    int folder, const std::string &page, off_t size,
                                    AtomicFile::Leftovers what)
{
    AtomicFile::Leftover left;
    left.name = shown;
    if (what != AtomicFile::Leftovers::Clear)
        return left;
    if (size == 0)
        left.removed = ::unlinkat(from, name.c_str(), 0) == 0;
    else
        left.kept = movedOutAsKept(from, name, folder, page);
    return left;
}

} // namespace

std::vector<AtomicFile::Leftover>
AtomicFile::leftoversIn(int folder, const std::function<bool(std::string_view)> &isTarget,
                        Leftovers what)
{
    std::vector<Leftover> found;
    for (const std::string &name : temporaryNamesIn(folder, ".", isTarget)) {
        struct stat status
        {
        }, pageStatus{};
        if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const std::string page = pageOfTemporary(name);
        // A writer's are this process's user's or the page owner's: another user's file of
        // such a name is his own business.
        if (status.st_uid != ::geteuid() &&
            (::fstatat(folder, page.c_str(), &pageStatus, AT_SYMLINK_NOFOLLOW) != 0 ||
             status.st_uid != pageStatus.st_uid))
            continue;
        if (S_ISREG(status.st_mode)) {
            const int fd = openUnheld(folder, name, status, O_RDONLY);
            if (fd < 0)
                continue;
            // Kept locked until it is settled: no writer takes its name meanwhile.
            found.push_back(settleLeftover(folder, name, name, folder, page, status.st_size, what));
            ::close(fd);
            continue;
        }
        if (!S_ISDIR(status.st_mode))
            continue;
        const int held = openUnheld(folder, name, status, O_RDONLY | O_DIRECTORY);
        if (held < 0)
            continue;
        bool emptied = true;
        const int listingFd = ::openat(held, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR *listing = listingFd >= 0 ? fdopendir(listingFd) : nullptr;
        if (listing == nullptr && listingFd >= 0)
            ::close(listingFd);
        std::vector<std::pair<std::string, struct stat>> inside;
        while (listing != nullptr) {
            const dirent *entry = readdir(listing);
            if (entry == nullptr)
                break;
            const std::string file = entry->d_name;
            struct stat fileStatus
            {
            };
            if (file != "." && file != ".." &&
                ::fstatat(held, file.c_str(), &fileStatus, AT_SYMLINK_NOFOLLOW) == 0)
                inside.emplace_back(file, fileStatus);
        }
        if (listing != nullptr)
            closedir(listing);
        for (const auto &[file, fileStatus] : inside) {
            Leftover left = settleLeftover(held, file, name + "/" + file, folder, page,
                                           S_ISREG(fileStatus.st_mode) ? fileStatus.st_size : 1,
                                           S_ISREG(fileStatus.st_mode) ? what : Leftovers::Tell);
            emptied = emptied && (left.removed || !left.kept.empty());
            found.push_back(std::move(left));
        }
        struct stat named
        {
        };
        if (what == Leftovers::Clear && emptied &&
            ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(named, status))
            ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
        ::close(held);
    }
    return found;
}

std::u16string keptCopyNote(const AtomicFile &file)
{
    const std::string &kept = file.keptCopy();
    if (kept.empty())
        return {};
    if (kept.front() != '/')
        return u" The old content is kept beside it as \"" + printablePath(kept) + u"\".";
    return u" The old content is kept in \"" + printablePath(kept) + u"\".";
}
