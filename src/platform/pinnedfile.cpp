#include "platform/pinnedfile.h"

#include <fcntl.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <endian.h>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// As the system allows before it says ELOOP.
constexpr int kMaxLinksFollowed = 40;

std::string descriptorPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

std::string joinedPath(const std::string &folder, const std::string &name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The names of path pushed so that the first is taken first (last in the stack). A path that
// ends with a slash leaves a "." behind its last name: that name must then be a folder.
void pushNames(std::vector<std::string> &pending, std::string_view path)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos)
            slash = path.size();
        if (slash > start)
            names.emplace_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    if (!path.empty() && path.back() == '/' && !names.empty())
        names.emplace_back(".");
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        pending.push_back(std::move(*name));
}

// An O_PATH hold of name in folder, with its status; -1 with error set.
int holdAt(int folder, const char *name, int flags, struct stat &status, int &error)
{
    const int fd = ::openat(folder, name, O_PATH | O_CLOEXEC | flags);
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        error = errno;
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// A link in a sticky folder every user may write is followed only when it is the runner's
// or the folder's owner's: the rule the system applies to a plain open (protected_symlinks),
// kept where links are followed by hand.
bool linkMayBeFollowed(const struct stat &folder, const struct stat &link)
{
    if ((folder.st_mode & S_ISVTX) == 0 || (folder.st_mode & S_IWOTH) == 0)
        return true;
    return link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// The access ACL of what fd holds (the xattr's bytes; empty when it has none), read by /proc
// where it is there (an O_PATH hold gives no xattr of its own), else through a descriptor
// reopen gives (-1 when it cannot); nullopt when it cannot be read.
template <typename Reopen> std::optional<std::string> accessAcl(int fd, Reopen reopen)
{
    constexpr const char *kName = "system.posix_acl_access";
    // Room for four entries after the header, which most ACLs need; a larger one is asked for
    // at its size.
    std::string value(4 + 4 * sizeof(posix_acl_xattr_entry), '\0');
    const auto read = [&](auto get) -> std::optional<std::string> {
        for (int turn = 0; turn < 4; ++turn) {
            const ssize_t got = get(value.data(), value.size());
            if (got >= 0) {
                value.resize(static_cast<size_t>(got));
                return value;
            }
            if (errno == ENODATA || errno == ENOTSUP)
                return std::string();
            if (errno != ERANGE)
                return std::nullopt;
            const ssize_t size = get(nullptr, 0);
            if (size < 0)
                return std::nullopt;
            value.assign(static_cast<size_t>(size) + sizeof(posix_acl_xattr_entry), '\0');
        }
        return std::nullopt;
    };
    const std::string viaProc = descriptorPath(fd);
    if (auto acl = read([&](char *buffer, size_t size) {
            return ::getxattr(viaProc.c_str(), kName, buffer, size);
        }))
        return acl;
    const int opened = reopen();
    if (opened < 0)
        return std::nullopt;
    auto acl =
        read([&](char *buffer, size_t size) { return ::fgetxattr(opened, kName, buffer, size); });
    ::close(opened);
    return acl;
}

// One entry of an ACL, in the host's byte order.
struct AclEntry
{
    unsigned tag = 0;
    unsigned perm = 0;
    id_t id = 0;
};

// The entries of an ACL's xattr bytes; nullopt for a form not known.
std::optional<std::vector<AclEntry>> aclEntries(std::string_view acl)
{
    posix_acl_xattr_header header{};
    if (acl.size() < sizeof header)
        return std::nullopt;
    std::memcpy(&header, acl.data(), sizeof header);
    if (le32toh(header.a_version) != POSIX_ACL_XATTR_VERSION ||
        (acl.size() - sizeof header) % sizeof(posix_acl_xattr_entry) != 0)
        return std::nullopt;
    std::vector<AclEntry> entries;
    for (size_t at = sizeof header; at < acl.size(); at += sizeof(posix_acl_xattr_entry)) {
        posix_acl_xattr_entry entry{};
        std::memcpy(&entry, acl.data() + at, sizeof entry);
        entries.push_back(
            {le16toh(entry.e_tag), le16toh(entry.e_perm), static_cast<id_t>(le32toh(entry.e_id))});
    }
    return entries;
}

// Whether every entry of the ACL grants permission (ACL_READ, ACL_EXECUTE): a named user or
// group, the owning group or the mask without it leaves someone refused whom the mode's others
// class lets in. An ACL of a form not known is taken as refusing.
bool aclGrantsEveryone(std::string_view acl, unsigned permission)
{
    if (acl.empty())
        return true;
    const std::optional<std::vector<AclEntry>> entries = aclEntries(acl);
    return entries &&
           std::all_of(entries->begin(), entries->end(),
                       [permission](const AclEntry &e) { return (e.perm & permission) != 0; });
}

// Whether no user is refused permission on what fd holds by its mode (owner, group and others
// classes alike) or its ACL; reopen gives a descriptor to read the ACL by where /proc is not.
template <typename Reopen>
bool grantedToEveryone(int fd, mode_t mode, unsigned permission, Reopen reopen)
{
    const mode_t classes =
        permission == ACL_EXECUTE ? (S_IXUSR | S_IXGRP | S_IXOTH) : (S_IRUSR | S_IRGRP | S_IROTH);
    if ((mode & classes) != classes)
        return false;
    const std::optional<std::string> acl = accessAcl(fd, reopen);
    return acl && aclGrantsEveryone(*acl, permission);
}

// Whether every user may look names up in the folder fd holds.
bool searchableByEveryone(int fd, mode_t mode)
{
    return S_ISDIR(mode) && grantedToEveryone(fd, mode, ACL_EXECUTE, [fd] {
               return ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
           });
}

// Whether the ACL's entries grant user every bit of permissions on a file of status, as the
// system checks an access: the owner's class, else his named entry, else the entries of his
// groups (one of them granting it), else the others class; named and group entries within the
// mask. An ACL of a form not known is taken as refusing.
bool aclGrants(std::string_view acl, const UserReach &user, const struct stat &status,
               unsigned permissions)
{
    const std::optional<std::vector<AclEntry>> entries = aclEntries(acl);
    if (!entries)
        return false;
    unsigned mask = 07;
    std::optional<unsigned> named;
    std::optional<unsigned> other;
    std::vector<unsigned> groupEntries; // the entries of groups he is in
    for (const AclEntry &entry : *entries) {
        if (entry.tag == ACL_MASK)
            mask = entry.perm;
        else if (entry.tag == ACL_OTHER)
            other = entry.perm;
        else if (entry.tag == ACL_USER && entry.id == user.uid)
            named = entry.perm;
        else if ((entry.tag == ACL_GROUP_OBJ && user.isIn(status.st_gid)) ||
                 (entry.tag == ACL_GROUP && user.isIn(static_cast<gid_t>(entry.id))))
            groupEntries.push_back(entry.perm);
    }
    if (named)
        return (*named & mask & permissions) == permissions;
    if (!groupEntries.empty())
        return std::any_of(groupEntries.begin(), groupEntries.end(), [&](unsigned perm) {
            return (perm & mask & permissions) == permissions;
        });
    return other && (*other & permissions) == permissions;
}

// Whether user has every bit of permissions (ACL_READ, ACL_EXECUTE) on what fd holds (status)
// by its mode and ACL, as the system would judge his access; reopen gives a descriptor to read
// the ACL by where /proc is not.
template <typename Reopen>
bool grantedTo(const UserReach &user, int fd, const struct stat &status, unsigned permissions,
               Reopen reopen)
{
    if (user.uid == 0)
        return (permissions & ACL_EXECUTE) == 0 || S_ISDIR(status.st_mode) ||
               (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
    if (user.uid == status.st_uid)
        return ((status.st_mode >> 6) & permissions) == permissions;
    const std::optional<std::string> acl = accessAcl(fd, reopen);
    if (!acl)
        return false;
    if (!acl->empty())
        return aclGrants(*acl, user, status, permissions);
    const unsigned granted =
        user.isIn(status.st_gid) ? (status.st_mode >> 3) & 07 : status.st_mode & 07;
    return (granted & permissions) == permissions;
}

// Whether user may look names up in the folder fd holds.
bool searchableBy(const UserReach &user, int fd, const struct stat &status)
{
    return S_ISDIR(status.st_mode) && grantedTo(user, fd, status, ACL_EXECUTE, [fd] {
               return ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
           });
}

} // namespace

// The walk's place: the folder held last, where it lies and its mode.
struct PinnedFile::WalkPlace
{
    int folder = -1; // owned
    std::string path;
    mode_t mode = 0;
    std::optional<bool> everyoneSearches; // judged at the first name looked up here
    std::optional<bool> userSearches;     // likewise, for the user judged

    ~WalkPlace()
    {
        if (folder >= 0)
            ::close(folder);
    }

    void enter(int fd, const std::string &where, mode_t folderMode)
    {
        if (folder >= 0)
            ::close(folder);
        folder = fd;
        path = where;
        mode = folderMode;
        everyoneSearches.reset();
        userSearches.reset();
    }

    bool everyoneMaySearch()
    {
        if (!everyoneSearches)
            everyoneSearches = searchableByEveryone(folder, mode);
        return *everyoneSearches;
    }

    bool userMaySearch(const UserReach *user)
    {
        if (user == nullptr)
            return true;
        if (!userSearches) {
            struct stat status
            {
            };
            userSearches = ::fstat(folder, &status) == 0 && searchableBy(*user, folder, status);
        }
        return *userSearches;
    }

    bool startAtRoot(int &error)
    {
        struct stat status
        {
        };
        const int fd = holdAt(AT_FDCWD, "/", O_DIRECTORY, status, error);
        if (fd < 0)
            return false;
        enter(fd, "/", status.st_mode);
        return true;
    }

    // The working folder, reached from "/" by its name's folders so that their modes are known.
    bool startAtWorkingFolder(std::vector<std::string> &pending, int &error)
    {
        char here[PATH_MAX];
        if (::getcwd(here, sizeof here) == nullptr || here[0] != '/') {
            error = errno != 0 ? errno : ENOENT;
            return false;
        }
        pushNames(pending, here);
        return startAtRoot(error);
    }

    bool goUp(int &error)
    {
        if (path == "/")
            return true;
        const int up = ::openat(folder, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat status
        {
        };
        if (up < 0 || ::fstat(up, &status) != 0) {
            error = errno;
            if (up >= 0)
                ::close(up);
            return false;
        }
        std::string above = path.substr(0, path.find_last_of('/'));
        enter(up, above.empty() ? "/" : above, status.st_mode);
        return true;
    }
};

PinnedFile::~PinnedFile()
{
    release();
}

void PinnedFile::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_folderFd >= 0)
        ::close(m_folderFd);
    m_fd = -1;
    m_folderFd = -1;
    m_status = {};
    m_realPath.clear();
    m_leafName.clear();
    m_links.clear();
    m_lookups.clear();
}

bool PinnedFile::pin(const std::string &path, int &error)
{
    release();
    if (path.empty()) {
        error = ENOENT;
        return false;
    }
    std::vector<std::string> pending; // the next name last
    pushNames(pending, path);
    WalkPlace place;
    if (path.front() == '/' ? !place.startAtRoot(error)
                            : !place.startAtWorkingFolder(pending, error))
        return false;
    return walk(pending, place, error);
}

bool PinnedFile::pinBeside(const PinnedFile &folder, const std::string &path, int &error)
{
    release();
    if (folder.m_fd < 0 || !S_ISDIR(folder.m_status.st_mode) || folder.m_realPath.empty()) {
        error = folder.m_fd < 0 ? EBADF : ENOTDIR;
        return false;
    }
    if (path.empty() || path.front() == '/') {
        error = EINVAL;
        return false;
    }
    WalkPlace place;
    const int fd = ::fcntl(folder.m_fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        error = errno;
        return false;
    }
    place.enter(fd, folder.m_realPath, folder.m_status.st_mode);
    m_lookups = folder.m_lookups;
    m_links = folder.m_links;
    std::vector<std::string> pending;
    pushNames(pending, path);
    return walk(pending, place, error);
}

bool PinnedFile::walk(std::vector<std::string> &pending, WalkPlace &place, int &error)
{
    int linksFollowed = 0;
    while (!pending.empty()) {
        const std::string name = std::move(pending.back());
        pending.pop_back();
        if (name == ".")
            continue;
        if (name == "..") {
            if (!place.goUp(error))
                return false;
            continue;
        }
        // What the name is (there or not) is told by the folder it is looked up in, whether
        // the walk stays there or not.
        m_lookups.push_back(
            {joinedPath(place.path, name), place.everyoneMaySearch(), place.userMaySearch(m_user)});
        // O_PATH with O_NOFOLLOW holds a link itself: what it says is read from that hold.
        struct stat status
        {
        };
        const int fd = holdAt(place.folder, name.c_str(), O_NOFOLLOW, status, error);
        if (fd < 0)
            return false;
        if (S_ISLNK(status.st_mode)) {
            char target[PATH_MAX];
            struct stat folderStatus
            {
            };
            const ssize_t length = ::readlinkat(fd, "", target, sizeof target);
            const int readError = errno;
            ::close(fd);
            if (++linksFollowed > kMaxLinksFollowed) {
                error = ELOOP;
                return false;
            }
            if (length <= 0 || static_cast<size_t>(length) >= sizeof target) {
                error = length < 0 ? readError : length == 0 ? ENOENT : ENAMETOOLONG;
                return false;
            }
            if (::fstat(place.folder, &folderStatus) != 0 ||
                !linkMayBeFollowed(folderStatus, status)) {
                error = EACCES;
                return false;
            }
            const std::string_view written(target, static_cast<size_t>(length));
            m_links.push_back({m_lookups.back().place, std::string(written), status.st_uid});
            pushNames(pending, written);
            if (written.front() == '/' && !place.startAtRoot(error))
                return false;
            continue;
        }
        if (!pending.empty()) {
            if (!S_ISDIR(status.st_mode)) {
                ::close(fd);
                error = ENOTDIR;
                return false;
            }
            place.enter(fd, m_lookups.back().place, status.st_mode);
            continue;
        }
        m_fd = fd;
        m_status = status;
        m_folderFd = place.folder;
        place.folder = -1;
        m_leafName = name;
        // A file removed meanwhile lies nowhere.
        if (status.st_nlink > 0)
            m_realPath = m_lookups.back().place;
        return true;
    }
    // The path ends at a folder ("/", "..", or a slash behind a folder's name).
    m_fd = place.folder;
    place.folder = -1;
    if (::fstat(m_fd, &m_status) != 0) {
        error = errno;
        ::close(m_fd);
        m_fd = -1;
        m_status = {};
        return false;
    }
    m_realPath = place.path;
    return true;
}

bool PinnedFile::pinEntry(int folder, const std::string &name, int &error)
{
    release();
    if (name.empty() || name.find('/') != std::string::npos) {
        error = ENOENT;
        return false;
    }
    m_fd = holdAt(folder, name.c_str(), O_NOFOLLOW, m_status, error);
    if (m_fd < 0)
        return false;
    m_folderFd = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    m_leafName = name;
    return true;
}

const PinnedFile::Link *PinnedFile::foreignLink() const
{
    const uid_t runner = ::geteuid();
    for (const Link &link : m_links)
        if (link.owner != runner && link.owner != 0 && link.owner != m_status.st_uid)
            return &link;
    return nullptr;
}

bool PinnedFile::openToEveryone() const
{
    // The folders judged are those the walk held, not their names looked up again.
    if (m_fd < 0 || m_realPath.empty() || !S_ISREG(m_status.st_mode) || !reachableByEveryone())
        return false;
    return grantedToEveryone(m_fd, m_status.st_mode, ACL_READ, [this] {
        int error = 0;
        return openForReading(error);
    });
}

bool PinnedFile::reachableByEveryone() const
{
    if (m_fd < 0 || m_realPath.empty())
        return false;
    for (const Lookup &lookup : m_lookups)
        if (!lookup.searchableByEveryone)
            return false;
    return true;
}

bool PinnedFile::reachableByUser() const
{
    for (const Lookup &lookup : m_lookups)
        if (!lookup.searchableByUser)
            return false;
    return true;
}

bool PinnedFile::readableByUser() const
{
    if (m_user == nullptr || m_fd < 0 || !reachableByUser())
        return false;
    if (S_ISDIR(m_status.st_mode))
        return grantedTo(*m_user, m_fd, m_status, ACL_READ | ACL_EXECUTE, [this] {
            return ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        });
    return S_ISREG(m_status.st_mode) && grantedTo(*m_user, m_fd, m_status, ACL_READ, [this] {
               int error = 0;
               return openForReading(error);
           });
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
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    // Through /proc the very file held is opened, whatever its path leads to now. Where /proc
    // cannot be used (not mounted, or closed to the program), its name in the folder held is
    // opened, never through a link, and taken only when it still is the file held.
    int fd = ::open(descriptorPath(m_fd).c_str(), kFlags);
    if (fd < 0 && m_folderFd >= 0)
        fd = ::openat(m_folderFd, m_leafName.c_str(), kFlags | O_NOFOLLOW);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    struct stat opened
    {
    };
    if (::fstat(fd, &opened) != 0 || opened.st_dev != m_status.st_dev ||
        opened.st_ino != m_status.st_ino) {
        error = ESTALE;
        ::close(fd);
        return -1;
    }
    return fd;
}

int PinnedFile::openFolder(int &error) const
{
    if (m_fd < 0 || !S_ISDIR(m_status.st_mode)) {
        error = m_fd < 0 ? EBADF : ENOTDIR;
        return -1;
    }
    // "." of the hold is the very folder held, not its name looked up again.
    const int fd = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        error = errno;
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

namespace {

bool liesInAny(const PinnedFile &file, const std::vector<std::string> &folders)
{
    if (const std::string &real = file.realPath(); !real.empty())
        for (const std::string &folder : folders)
            if (pathLiesIn(real, folder))
                return true;
    return false;
}

// Whether place lies in one of folders, or on the way to one: its being there tells nothing
// the run was not given.
bool isOnGivenWay(const std::string &place, const std::vector<std::string> &folders)
{
    for (const std::string &folder : folders)
        if (pathLiesIn(place, folder) || pathLiesIn(folder, place))
            return true;
    return false;
}

} // namespace

std::string closedFolderOnWalk(const PinnedFile &walk, const std::vector<std::string> &folders)
{
    for (const PinnedFile::Lookup &lookup : walk.lookups())
        if (!lookup.searchableByEveryone && !isOnGivenWay(lookup.place, folders)) {
            const size_t slash = lookup.place.find_last_of('/');
            return slash == 0 ? "/" : lookup.place.substr(0, slash);
        }
    return {};
}

bool linkedFileMayBeRead(const PinnedFile &file, const std::vector<std::string> &folders)
{
    return closedFolderOnWalk(file, folders).empty() &&
           (liesInAny(file, folders) || file.openToEveryone());
}

bool userMayList(const UserReach &user, int fd)
{
    struct stat status
    {
    };
    return ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) &&
           grantedTo(user, fd, status, ACL_READ | ACL_EXECUTE,
                     [fd] { return ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
}
