#include "platform/heldfolders.h"

#include "platform/pathnames.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace {

std::mutex holdsLock;
// The open scope's holds by the path asked for; null while no scope is open.
std::map<std::string, std::shared_ptr<const PinnedFile>> *scopeHolds = nullptr;
int openScopes = 0;

std::shared_ptr<const PinnedFile> walkTo(const std::string &path, int &error)
{
    auto held = std::make_shared<PinnedFile>();
    if (!held->pin(path, error))
        return nullptr;
    if (!S_ISDIR(held->status().st_mode)) {
        error = ENOTDIR;
        return nullptr;
    }
    // The same rule as for the pages: another user's link is followed by no one but him.
    if (held->foreignLink() != nullptr) {
        error = EACCES;
        return nullptr;
    }
    return held;
}

} // namespace

HeldFolders::Scope::Scope()
{
    std::lock_guard lock(holdsLock);
    if (openScopes++ == 0)
        scopeHolds = new std::map<std::string, std::shared_ptr<const PinnedFile>>();
}

HeldFolders::Scope::~Scope()
{
    std::lock_guard lock(holdsLock);
    if (--openScopes == 0) {
        delete scopeHolds;
        scopeHolds = nullptr;
    }
}

std::shared_ptr<const PinnedFile> HeldFolders::hold(const std::string &path, int &error)
{
    std::lock_guard lock(holdsLock);
    if (scopeHolds != nullptr)
        if (auto found = scopeHolds->find(path); found != scopeHolds->end())
            return found->second;
    std::shared_ptr<const PinnedFile> held = walkTo(path, error);
    // A folder that could not be held is walked again when asked again: it may be made meanwhile.
    if (held != nullptr && scopeHolds != nullptr)
        scopeHolds->emplace(path, held);
    return held;
}

DIR *HeldFolders::list(const std::string &path)
{
    int error = 0;
    const std::shared_ptr<const PinnedFile> held = hold(path, error);
    const int fd = held != nullptr ? held->openFolder(error) : -1;
    DIR *listing = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (listing == nullptr && fd >= 0)
        ::close(fd);
    return listing;
}

HeldName::HeldName(const std::string &path)
    : m_folder(HeldFolders::hold(folderOfPath(path), m_error)), m_name(fileNameOfPath(path))
{
    if (m_folder == nullptr)
        errno = m_error;
}

bool HeldName::status(struct stat &out, bool followLink) const
{
    if (m_folder == nullptr) {
        errno = m_error;
        return false;
    }
    return ::fstatat(m_folder->descriptor(), m_name.c_str(), &out,
                     followLink ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
}
