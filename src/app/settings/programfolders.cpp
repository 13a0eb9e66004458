#include "app/settings/programfolders.h"

#include "app/qstringadapter.h"
#include "platform/homefolder.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>
#include <sys/auxv.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The claims held now: a program that ends without its teardown (std::quick_exit) lets them
// go as their owners' destructors would have.
struct LiveClaims
{
    std::mutex mutex;
    std::vector<TempFolderClaim *> claims;
    std::vector<InstanceFolderClaim *> instanceClaims;
};

LiveClaims &liveClaims()
{
    static LiveClaims *live = new LiveClaims; // outlives every claim, static or not
    return *live;
}

void releaseLiveClaims()
{
    std::vector<TempFolderClaim *> claims;
    std::vector<InstanceFolderClaim *> instanceClaims;
    {
        std::scoped_lock lock(liveClaims().mutex);
        claims = liveClaims().claims;
        instanceClaims = liveClaims().instanceClaims;
    }
    // The instance folders first: they live in the temporary folders.
    for (InstanceFolderClaim *claim : instanceClaims)
        claim->release();
    for (TempFolderClaim *claim : claims)
        claim->release();
}

template <typename Claim>
std::vector<Claim *> &claimsOf(LiveClaims &live)
{
    if constexpr (std::is_same_v<Claim, InstanceFolderClaim>)
        return live.instanceClaims;
    else
        return live.claims;
}

template <typename Claim>
void addLiveClaim(Claim *claim)
{
    LiveClaims &live = liveClaims();
    std::scoped_lock lock(live.mutex);
    static const bool registered = std::at_quick_exit(releaseLiveClaims) == 0;
    (void)registered;
    claimsOf<Claim>(live).push_back(claim);
}

template <typename Claim>
void removeLiveClaim(Claim *claim)
{
    LiveClaims &live = liveClaims();
    std::scoped_lock lock(live.mutex);
    std::vector<Claim *> &claims = claimsOf<Claim>(live);
    claims.erase(std::remove(claims.begin(), claims.end(), claim), claims.end());
}

// A folder this user owns alone: a real folder (no link), owned by us, mode 0700.
bool isPrivateFolder(const std::string &path)
{
    struct stat info
    {
    };
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    if ((info.st_mode & 0777) != 0700 && ::chmod(path.c_str(), 0700) != 0)
        return false;
    return true;
}

} // namespace

void appendFileName(StrStoreW &path, const StrStoreW &folder, const char16_t *name)
{
    path = folder;
    path.append(u"/");
    path.append(name);
}

void removeTrailingSeparators(StrStoreW &folder)
{
    int n = 0;
    for (uint32_t i = folder.getLength(); i > 1 && folder[i - 1] == u'/'; --i)
        ++n;
    if (n > 0)
        folder.removeLast(n);
}

StrStoreW programFolderFromExecutable()
{
    // The system's own link to the executable; where /proc is not mounted, the name the
    // program was started by, taken from the working folder it started in (never changed).
    QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const auto *started = reinterpret_cast<const char *>(getauxval(AT_EXECFN));
    if (executable.isEmpty() && started != nullptr)
        executable = QFileInfo(QFile::decodeName(started)).canonicalFilePath();
    StrStoreW folder = toStrStoreW(QFileInfo(executable).absolutePath());
    removeTrailingSeparators(folder);
    return folder;
}

std::vector<StrStoreW> programLibraryFolders()
{
    StrStoreW program = programFolderFromExecutable();
    StrStoreW packaged = program;
    packaged.append(u"/../lib/tessaline");
    std::vector<StrStoreW> folders;
    folders.push_back(std::move(program));
    folders.push_back(std::move(packaged));
    return folders;
}

StrStoreW userHomeFolder()
{
    const std::string home = homeFolder();
    return toStrStoreW(QFile::decodeName(home.empty() ? "/" : home.c_str()));
}

StrStoreW userApplicationDataFolder()
{
    // Without HOME, Qt would take the root folder for the home folder ("//.local/share").
    QString folder = qEnvironmentVariable("XDG_DATA_HOME");
    if (!QDir::isAbsolutePath(folder)) {
        const std::string home = homeFolder();
        if (home.empty())
            return StrStoreW();
        folder = QFile::decodeName(home.c_str()) + QStringLiteral("/.local/share");
    }
    StrStoreW cleaned = toStrStoreW(QDir::cleanPath(folder));
    removeTrailingSeparators(cleaned);
    return cleaned;
}

bool GetTempFolder(StrStoreW &folder, StrStoreW *folderTried)
{
    folder.setString(u"");
    QString base = QDir::tempPath();
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString wanted = base + QStringLiteral("/tessaline-") + QString::number(::geteuid());
    if (folderTried)
        assignQString(*folderTried, wanted);
    const std::string path = wanted.toStdString();
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    if (!isPrivateFolder(path)) {
        // Someone else holds the usual name: take a fresh folder of our own.
        std::string pattern = path + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            return false;
        assignQString(folder, QString::fromStdString(pattern));
        return true;
    }
    assignQString(folder, wanted);
    return true;
}

bool TempFolderClaim::claim(StrStoreW &folder, StrStoreW *folderTried)
{
    release();
    // A process that lets go removes an empty folder; one that was about to claim it
    // then makes it anew.
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (!GetTempFolder(folder, folderTried))
            return false;
        const std::string path = toQString(folder).toStdString();
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        int locked;
        while ((locked = ::flock(fd, LOCK_SH)) != 0 && errno == EINTR) {
        }
        struct stat held
        {
        };
        struct stat current
        {
        };
        if (locked == 0 && ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &current) == 0 &&
            held.st_dev == current.st_dev && held.st_ino == current.st_ino) {
            m_path = path;
            m_fd = fd;
            addLiveClaim(this);
            return true;
        }
        ::close(fd);
    }
    return true; // the folder exists, only unclaimed
}

namespace {

constexpr const char *kInstancePrefix = "instance-";

// The folder of an ended process, locked so that no other start removes it at the same time;
// -1 when it is in use, or not such a folder.
int lockEndedInstanceFolder(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool InstanceFolderClaim::claim(const StrStoreW &tempFolder, StrStoreW &folder)
{
    release();
    if (tempFolder.isEmpty())
        return false;
    const std::string base = toQString(tempFolder).toStdString() + "/" + kInstancePrefix +
                             std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string path = base + "XXXXXX";
        if (::mkdtemp(path.data()) == nullptr)
            return false;
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Another start that took the new folder for an ended one's before the lock holds it,
        // or has removed it: then make another.
        struct stat held
        {
        };
        struct stat current
        {
        };
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
            ::lstat(path.c_str(), &current) == 0 && held.st_dev == current.st_dev &&
            held.st_ino == current.st_ino) {
            m_path = path;
            m_fd = fd;
            addLiveClaim(this);
            assignQString(folder, QString::fromStdString(path));
            return true;
        }
        ::close(fd);
    }
    return false;
}

void InstanceFolderClaim::release()
{
    if (m_fd < 0)
        return;
    removeLiveClaim(this);
    // Only this process writes there, and it is done: the files go with the folder, still
    // locked so that no start takes it for an ended one's meanwhile.
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

namespace {

std::function<void()> &endedFolderHook()
{
    static std::function<void()> hook;
    return hook;
}

void removeEndedInstanceFoldersIn(const std::filesystem::path &base,
                                  const std::function<void()> &hook)
{
    std::error_code error;
    std::vector<std::filesystem::path> candidates;
    for (const auto &entry : std::filesystem::directory_iterator(base, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kInstancePrefix, 0) == 0 && entry.is_directory(error) &&
            !entry.is_symlink(error))
            candidates.push_back(entry.path());
    }
    for (const std::filesystem::path &path : candidates) {
        const int fd = lockEndedInstanceFolder(path.string());
        if (fd < 0)
            continue;
        if (hook)
            hook();
        // Held while its files go, so a start racing this one skips it.
        std::filesystem::remove_all(path, error);
        ::close(fd);
    }
}

} // namespace

void removeEndedInstanceFolders(const StrStoreW &tempFolder)
{
    if (tempFolder.isEmpty())
        return;
    // A crash may have left any amount: the start goes on without it, and a quit never waits
    // for what is left of it (the next start goes on with that).
    try {
        std::thread([base = std::filesystem::path(toQString(tempFolder).toStdString()),
                     hook = endedFolderHook()] {
            removeEndedInstanceFoldersIn(base, hook);
        }).detach();
    } catch (const std::system_error &error) {
        // Waiting for them here would hold the start back: a later start removes them.
        std::fprintf(stderr, "tessaline: what ended editors left stays for now: %s\n",
                     error.what());
    }
}

void setEndedInstanceFolderHook(std::function<void()> hook)
{
    endedFolderHook() = std::move(hook);
}

void TempFolderClaim::release()
{
    if (m_fd < 0)
        return;
    removeLiveClaim(this);
    // Only the last claim gets the folder to itself.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        ::rmdir(m_path.c_str());
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}
