// Folder targets of a run expanded into the files (and subfolders) they hold.
#include "batchjob/batchwizardjobclass.h"

#include "batchjob/batchwiztargetclass.h"
#include "batchjob/batchwizclass2.h"
#include "batchjob/wizardoptions.h"
#include "model/fileinfoclass.h"
#include "platform/charclass.h"
#include "platform/fileservices.h"
#include "platform/formatter.h"
#include "platform/pathnames.h"
#include "platform/pinnedfile.h"
#include "platform/userdatabase.h"
#include "script/interpreterw.h"
#include "script/variablestore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using Job = BatchWizardJobClass;
using Target = BatchWizTargetClass;

// addTarget flags of folder entries: a file (0x189), a folder with subfolders (0x1D1).
constexpr uint32_t kAddFileEntry = 0x189;
constexpr uint32_t kAddFolderEntry = 0x1D1;
constexpr int32_t kKindHtml = 1;
constexpr int32_t kKindCss = 11;

struct Counts
{
    int32_t added = 0;
    int32_t excluded = 0;
};

struct FolderEntry
{
    std::string name;
    uint8_t type; // the folder's own word on the entry's kind (DT_*); DT_UNKNOWN: ask
};

// The entries of the folder open as fd (which stays open); false when it cannot be read
// (error then holds the errno value).
bool readFolderEntries(int fd, std::vector<FolderEntry> &entries, int &error)
{
    const int listingFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR *folder = listingFd >= 0 ? ::fdopendir(listingFd) : nullptr;
    if (folder == nullptr) {
        error = errno;
        if (listingFd >= 0)
            ::close(listingFd);
        return false;
    }
    while (const dirent *entry = ::readdir(folder))
        entries.push_back({entry->d_name, entry->d_type});
    ::closedir(folder);
    return true;
}

std::u16string quotedPath(std::u16string_view path)
{
    return u"\"" + printableName(path) + u"\"";
}

// The folder target a folder found while expanding came from.
const BatchWizTargetClass *topFolderOf(const BatchWizTargetClass &folder)
{
    const BatchWizTargetClass *top = &folder;
    while (top->parent != nullptr && top->parent->isFolder())
        top = top->parent;
    return top;
}

// Through its group or as everyone's.
bool othersMayWrite(const struct stat &folder)
{
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

std::string joinedPath(const std::string &folder, const std::string &name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

} // namespace

std::u16string BatchWizardJobClass::cannotExpandFolderText(std::u16string_view path, int error)
{
    const std::u16string start = u"Can't expand folder target " + quotedPath(path);
    if (error == ENOENT || error == ENOTDIR || error == 0)
        return start + u". Does it exist?";
    std::u16string reason = errnoText(error);
    // "Permission denied" reads as part of the sentence.
    if (!reason.empty() && reason[0] >= u'A' && reason[0] <= u'Z' &&
        (reason.size() < 2 || !(reason[1] >= u'A' && reason[1] <= u'Z')))
        reason[0] = static_cast<char16_t>(reason[0] + (u'a' - u'A'));
    return start + u": " + reason + u".";
}

bool BatchWizardJobClass::isPageOrStyleSheetName(const StrStoreW &path)
{
    const int32_t kind = getFileKindFromPath(path, nullptr, 0);
    return kind == kKindHtml || kind == kKindCss;
}

bool BatchWizardJobClass::liesInFolderTarget(const BatchWizTargetClass &folder,
                                             const std::string &real) const
{
    const auto known = folderTargetRoots.find(topFolderOf(folder));
    if (known == folderTargetRoots.end())
        return false;
    const std::string &root = known->second;
    if (root.empty() || real.empty())
        return false;
    return real != root && pathLiesIn(real, root);
}

bool BatchWizardJobClass::isFolderTargetItself(const BatchWizTargetClass &folder,
                                               const std::string &real) const
{
    const auto known = folderTargetRoots.find(topFolderOf(folder));
    return known != folderTargetRoots.end() && !real.empty() && known->second == real;
}

bool BatchWizardJobClass::walkLeavesThroughClosedFolder(const BatchWizTargetClass &folder,
                                                        const PinnedFile &walk) const
{
    // Where the list takes files wherever links lead, what they lead to is the list's to take.
    if (followsLinksOutOfFolders)
        return false;
    const auto known = folderTargetRoots.find(topFolderOf(folder));
    std::vector<std::string> given;
    if (known != folderTargetRoots.end() && !known->second.empty())
        given.push_back(known->second);
    return !closedFolderOnWalk(walk, given).empty();
}

std::u16string BatchWizardJobClass::foreignLinkReason(const PinnedFile &file)
{
    const PinnedFile::Link *link = file.foreignLink();
    if (link == nullptr)
        return {};
    const std::u16string user = printableName(pathToUtf16(userNameOf(link->owner)));
    return u"the symbolic link " + quotedPath(pathToUtf16(link->path)) + u" of the user " + user +
           u" leads to " +
           quotedPath(pathToUtf16(file.realPath().empty() ? link->target : file.realPath())) +
           u", a file that is not " + user + u"'s";
}

std::u16string BatchWizardJobClass::notAPageReason(const std::string &real)
{
    return u"it leads to " + quotedPath(pathToUtf16(real)) + u", which is no page or style sheet";
}

std::u16string BatchWizardJobClass::sameFileReason(std::u16string_view earlier)
{
    return u"it names the same file as " + quotedPath(earlier);
}

std::u16string BatchWizardJobClass::skippingText(std::u16string_view path,
                                                 std::u16string_view reason)
{
    return u"Skipping " + quotedPath(path) + u": " + std::u16string(reason) + u".";
}

void BatchWizardJobClass::countSkippedFile(std::u16string_view path)
{
    std::lock_guard lock(countsLock);
    if (skippedFiles.emplace(path).second)
        ++skippedCount;
}

void BatchWizardJobClass::findGivenFolders()
{
    // Another user's list gives the run no folder: what his pages lead to outside the folders
    // of the runner's own targets is judged as any such place is.
    std::vector<std::string> found;
    for (const auto &[folder, root] : folderTargetRoots)
        if (!root.empty() && listOwnerOf(*folder) == nullptr)
            found.push_back(root);
    std::unordered_set<std::string> looked;
    for (uint32_t i = 0; i < targets->getCount(); ++i) {
        const Target *target = targets->getAt(i);
        // The files expansion found lie in their folder target already.
        if (target == nullptr || !target->isFile() || target->followedLink ||
            (target->parent != nullptr && target->parent->isFolder()) ||
            listOwnerOf(*target) != nullptr)
            continue;
        const std::string folder = folderOfPath(pathToBytes(target->text.view()));
        if (!looked.insert(folder).second)
            continue;
        // A page in /tmp does not make all of /tmp the run's: another user's files there
        // would be read as though the run had been given them. Nor does any other folder that
        // others may write, or one that another user's link leads to.
        PinnedFile held;
        int error = 0;
        if (held.pin(folder, error) && held.foreignLink() == nullptr && !held.realPath().empty() &&
            held.realPath() != "/" && S_ISDIR(held.status().st_mode) &&
            !othersMayWrite(held.status()))
            found.push_back(held.realPath());
    }
    // Sorted with a '/' behind each, a folder's subfolders come right after it.
    for (std::string &folder : found)
        if (folder.back() != '/')
            folder.push_back('/');
    std::sort(found.begin(), found.end());
    givenFolders.clear();
    givenFoldersText.clear();
    for (const std::string &folder : found) {
        if (!givenFolders.empty() && folder.starts_with(givenFolders.back()))
            continue;
        givenFolders.push_back(folder);
    }
    for (std::string &folder : givenFolders) {
        if (folder.size() > 1)
            folder.pop_back();
        if (folder.find('\n') != std::string::npos)
            continue;
        givenFoldersText += pathToUtf16(folder);
        givenFoldersText.push_back(u'\n');
    }
}

bool BatchWizardJobClass::mayReadLinkedFile(const PinnedFile &file) const
{
    return linkedFileMayBeRead(file, givenFolders);
}

std::u16string BatchWizardJobClass::privateLinkedFileReason()
{
    return u"it leads out of the folders the run was given, to a file that not every user may "
           u"read";
}

void BatchWizardJobClass::findListOwners()
{
    listOwners.clear();
    for (uint32_t i = 0; i < targets->getCount(); ++i)
        for (const Target *target = targets->getAt(i); target != nullptr; target = target->parent)
            if (target->listOwner != Target::kNoListOwner &&
                !listOwners.contains(target->listOwner))
                listOwners.emplace(target->listOwner, UserReach::of(target->listOwner));
}

const UserReach *BatchWizardJobClass::listOwnerOf(const BatchWizTargetClass &target) const
{
    if (listOwners.empty())
        return nullptr;
    for (const Target *at = &target; at != nullptr; at = at->parent)
        if (at->listOwner != Target::kNoListOwner) {
            const auto found = listOwners.find(at->listOwner);
            return found != listOwners.end() ? &found->second : nullptr;
        }
    return nullptr;
}

std::u16string BatchWizardJobClass::listOwnerReason(const UserReach &owner)
{
    return u"the target list is the user " + printableName(pathToUtf16(userNameOf(owner.uid))) +
           u"'s, who may not read it";
}

std::u16string BatchWizardJobClass::linkLeadingOutText(std::u16string_view path)
{
    return u"Skipping the symbolic link " + quotedPath(path) +
           u": it leads out of the folder target.";
}

void BatchWizardJobClass::logLinkLeadingOut(const StrStoreW &path)
{
    addMessage(1, linkLeadingOutText(path.view()).c_str(), kLinePlain);
}

void BatchWizardJobClass::askExpandFolderHook(BatchWizTargetClass &folder, StrStoreW &path)
{
    if (!functionsLoaded.load())
        return;
    std::lock_guard lock(interpreterLock);
    if (!hookDefined(u"onTargetExpandFolder", &hookIndexTargetExpandFolder))
        return;
    {
        const auto counted = interpreter->countedScope();
        scriptVariable(u"otef_folder", true)->setString(path);
        if (!runHook(u"onTargetExpandFolder", &hookIndexTargetExpandFolder, &folder, 0))
            return;
    }
    // The folder the script leaves: a string's text or a number's; none empties the path.
    path.setString(u"");
    if (VariableStore *value = scriptVariable(u"otef_folder", false)) {
        if (value->isString())
            path.assignFrom(value->getText());
        else if (const StrStoreW *number = value->getNumberText())
            path.assignFrom(*number);
    }
}

bool BatchWizardJobClass::reachedTargetLimit()
{
    if (!isValidatingTool() || static_cast<int64_t>(targets->getCount()) - folderTargets <
                                   static_cast<int64_t>(maxTargets) + mediaSkippedCount)
        return false;
    reportTargetLimitReached();
    return true;
}

namespace {

// Whether the folder open as fd is the one place was found as.
bool isFolderOfPlace(int fd, const BatchWizardJobClass::FolderPlace &place)
{
    struct stat status
    {
    };
    return ::fstat(fd, &status) == 0 && status.st_dev == place.device &&
           status.st_ino == place.inode;
}

} // namespace

void BatchWizardJobClass::releaseListedFolders(int pass)
{
    std::erase_if(heldListedFolders, [pass](const auto &entry) {
        if (entry.second.pass >= pass)
            return false;
        ::close(entry.second.fd);
        return true;
    });
}

int BatchWizardJobClass::openFolderPlace(const FolderPlace &place, int &error) const
{
    // The places from this one up to the first whose folder is kept open, or to the folder
    // target when none is.
    std::vector<const FolderPlace *> chain{&place};
    int base = -1;      // the folder the walk goes on from
    bool owned = false; // base is the walk's own, not a folder kept
    while (chain.back()->parent != nullptr) {
        const BatchWizTargetClass *parent = chain.back()->parent;
        if (const auto kept = heldListedFolders.find(parent); kept != heldListedFolders.end()) {
            base = kept->second.fd;
            break;
        }
        const auto found = expandedFolderPlaces.find(parent);
        if (found == expandedFolderPlaces.end()) {
            error = ENOENT;
            return -1;
        }
        chain.push_back(&found->second);
    }
    if (base < 0) {
        // The folder target, walked again by its path and judged again as at first.
        const FolderPlace &top = *chain.back();
        chain.pop_back();
        PinnedFile held;
        if (!held.pin(top.path, error))
            return -1;
        if (held.foreignLink() != nullptr) {
            error = ESTALE;
            return -1;
        }
        base = held.openFolder(error);
        if (base < 0)
            return -1;
        owned = true;
        if (!isFolderOfPlace(base, top)) {
            error = ESTALE;
            ::close(base);
            return -1;
        }
    }
    // Each subfolder beside the folder it was listed in, while it still is the very folder
    // listed: a link put in its place since is never entered.
    for (auto next = chain.rbegin(); next != chain.rend(); ++next) {
        const int fd =
            ::openat(base, (*next)->path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int openError = errno;
        if (owned)
            ::close(base);
        if (fd < 0) {
            error = openError == ELOOP || openError == ENOTDIR ? ESTALE : openError;
            return -1;
        }
        base = fd;
        owned = true;
        if (!isFolderOfPlace(base, **next)) {
            error = ESTALE;
            ::close(base);
            return -1;
        }
    }
    return base;
}

bool BatchWizardJobClass::openFolderToExpand(BatchWizTargetClass &folder, const StrStoreW &path,
                                             bool renamedByHook, ListedFolder &listed)
{
    listed.path = pathToBytes(path.view());
    const BatchWizTargetClass *top = topFolderOf(folder);
    int error = 0;
    auto known = expandedFolderPlaces.find(&folder);
    // A subfolder found by expansion is opened beside the folder it was listed in, unless a
    // hook named another folder in its place.
    const bool listedBefore =
        known != expandedFolderPlaces.end() && known->second.parent != nullptr && !renamedByHook;
    const UserReach *owner = listOwnerOf(folder);
    if (listedBefore) {
        listed.fd = openFolderPlace(known->second, error);
        listed.real = known->second.real;
        // Listing it would tell the list's owner what it holds.
        if (listed.fd >= 0 && owner != nullptr && !userMayList(*owner, listed.fd)) {
            ::close(listed.fd);
            addMessage(1, skippingText(path.view(), listOwnerReason(*owner)).c_str(), kLinePlain);
            return false;
        }
    } else {
        PinnedFile held;
        held.judgeFor(owner);
        const bool pinned = held.pin(listed.path, error);
        // Whatever stands there, or nothing, is not the list owner's to know where he may not
        // look himself: asked for and not checked.
        if (owner != nullptr && (!pinned ? !held.reachableByUser() : !held.readableByUser())) {
            folderTargetRoots.try_emplace(top, std::string());
            addMessage(1, skippingText(path.view(), listOwnerReason(*owner)).c_str(),
                       kLinePlain | kLineError);
            folder.typeFlags.fetch_or(Target::kTypeSkipped | Target::kTypeFailed);
            countSkippedFile(path.view());
            std::lock_guard lock(countsLock);
            ++problemCount;
            return false;
        }
        if (pinned) {
            // A folder another user's link leads to is not that link's to give: it is neither
            // listed nor one of the folders the run was given. Named by the list (or a hook),
            // it was asked for and not checked, as a file skipped so would be.
            if (const std::u16string foreign = foreignLinkReason(held); !foreign.empty()) {
                folderTargetRoots.try_emplace(top, std::string());
                addMessage(1, skippingText(path.view(), foreign).c_str(), kLinePlain | kLineError);
                folder.typeFlags.fetch_or(Target::kTypeSkipped | Target::kTypeFailed);
                countSkippedFile(path.view());
                std::lock_guard lock(countsLock);
                ++problemCount;
                return false;
            }
            listed.fd = held.openFolder(error);
            listed.real = held.realPath();
            if (listed.fd >= 0)
                expandedFolderPlaces[&folder] = {nullptr, listed.path, listed.real,
                                                 held.status().st_dev, held.status().st_ino};
        }
        // The first of a chain expanded is its folder target (a clone's parent may be the
        // window's target it was cloned from): the folder it reads stands for the chain.
        folderTargetRoots.try_emplace(top, listed.fd >= 0 ? listed.real : std::string());
    }
    if (listed.fd >= 0 && ::fstat(listed.fd, &listed.status) != 0) {
        error = errno;
        ::close(listed.fd);
        listed.fd = -1;
    }
    if (listed.fd >= 0)
        return true;
    // A subfolder changed since its folder was listed (its owner swapped or removed it) is
    // a target not checked; only a folder the list names that cannot be used is a fault of
    // the run's setting.
    const bool changed = listedBefore && (error == ESTALE || error == ENOENT || error == ENOTDIR);
    addMessage(1,
               (error == ESTALE ? u"Can't expand folder target " + quotedPath(path.view()) +
                                      u": another file stands at its name since its folder was "
                                      u"listed."
                                : cannotExpandFolderText(path.view(), error))
                   .c_str(),
               kLineError);
    if (!changed) {
        ++missingFolders;
        return false;
    }
    folder.typeFlags.fetch_or(Target::kTypeFailed);
    std::lock_guard lock(countsLock);
    ++problemCount;
    return false;
}

int BatchWizardJobClass::expandFolderTargets()
{
    const auto started = std::chrono::steady_clock::now();
    const batchwizclass2 *list = currentListOptions();
    followsLinksOutOfFolders =
        list != nullptr && (list->optionWord & batchwizclass2::kFollowLinksOutOfFolders);
    Counts counts;
    bool expanded = true;
    bool ended = false;
    for (int pass = 0; expanded && !ended; ++pass) {
        releaseListedFolders(pass - 1);
        expanded = false;
        const uint32_t count = targets->getCount();
        for (uint32_t i = 0; i < count && !ended; ++i) {
            // The limit does not end the walk: the folders are still read, so missing ones
            // are named and the files left out are counted.
            if (isStopped()) {
                ended = true;
                break;
            }
            Target *folder = targets->getAt(i);
            if (folder == nullptr || !(folder->flags & Target::kProcess) || !folder->isFolder())
                continue;
            folder->flags &= ~Target::kProcess; // the folder itself is not processed
            expanded = true;
            StrStoreW path(folder->text);
            if (path.getLength() > 1 && path.endsWith(u"/", 0))
                path.removeLast(1);
            const std::u16string named(path.view());
            askExpandFolderHook(*folder, path);
            ListedFolder listed;
            if (!openFolderToExpand(*folder, path, path.view() != named, listed))
                continue;
            std::vector<FolderEntry> entries;
            int error = 0;
            awaitOldReportRemovalUnder(listed.real); // never list a page about to go
            if (!readFolderEntries(listed.fd, entries, error)) {
                ::close(listed.fd);
                ++missingFolders;
                addMessage(1, cannotExpandFolderText(path.view(), error).c_str(), kLineError);
                continue;
            }
            addMessage(1, (u"Expanding folder target " + quotedPath(path.view()) + u"...").c_str(),
                       kLinePlain);
            const int32_t foldersBefore = folderTargets;
            for (const FolderEntry &entry : entries) {
                expandFolderEntry(*folder, listed, entry.name, counts.added, counts.excluded,
                                  entry.type);
                if (isStopped()) {
                    ended = true;
                    break;
                }
            }
            if (folderTargets > foldersBefore && heldListedFolders.size() < kHeldListedFolders)
                heldListedFolders[folder] = {listed.fd, pass};
            else
                ::close(listed.fd);
        }
    }
    releaseListedFolders(INT_MAX);
    targetsSize = targets->getCount();
    if (isStopped()) {
        addMessage(1, nullptr, kLineAbortNotice);
        return 0;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    addMessage(1,
               (u"Finished expanding folders in " + formatFixed(seconds, 2) + u" seconds. " +
                formatText(u"%d file ", {counts.added}) +
                BatchWizardJobClass::pluralText(u"target", counts.added) +
                formatText(u" added, %d excluded.", {counts.excluded}))
                   .c_str(),
               kLinePlain);
    return 0;
}

void BatchWizardJobClass::expandFolderEntry(BatchWizTargetClass &folder, const ListedFolder &listed,
                                            const std::string &name, int32_t &added,
                                            int32_t &excluded, uint8_t entryType)
{
    if (name == "." || name == "..")
        return;
    const std::string localPath = joinedPath(listed.path, name);
    // Names that are not UTF-8 keep their bytes, and are shown with them escaped.
    const StrStoreW fullPath(pathToUtf16(localPath));
    const std::u16string nameText = pathToUtf16(name);
    const bool verbose = isMessageLevelShown(2);
    // The entry's lines are made only when level 2 is shown.
    auto log = [&](auto makeLine) {
        if (verbose)
            addMessage(2, makeLine(u"\"" + printableName(nameText) + u"\"").c_str(), kLinePlain);
    };
    // Looked at beside the folder held, never followed: a symbolic link to a folder is never
    // entered (a loop would never end), and only regular files become targets. The folder
    // says what a plain file is; the file's time is needed only for a day limit, a folder's
    // identity to open it again from this folder.
    struct stat status
    {
    };
    if (entryType == DT_REG && folder.dayLimit <= 0.0)
        status.st_mode = S_IFREG;
    else if (::fstatat(listed.fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    // A link's file is left unread by a rule of the run only when its name would have it read.
    auto countSkippedPage = [&] {
        if (isPageOrStyleSheetName(fullPath))
            countSkippedFile(fullPath.view());
    };
    // Where a symbolic link leads, by the file it reaches (empty for any other entry).
    std::string linkReaches;
    if (S_ISLNK(status.st_mode)) {
        PinnedFile reached;
        int error = 0;
        const bool held = reached.pin(localPath, error);
        // A walk that looked into a folder not every user may look into left the folder
        // target on its way; it is told so whatever it found there, a file, a folder,
        // another's link or nothing, as each would tell what that folder holds.
        if (walkLeavesThroughClosedFolder(folder, reached)) {
            logLinkLeadingOut(fullPath);
            countSkippedPage();
            ++excluded;
            return;
        }
        if (held && S_ISDIR(reached.status().st_mode)) {
            // Never entered; one that leads out would otherwise be left without a word, and
            // one back to the folder target itself would read as though it led out.
            if (!(folder.flags & Target::kSubfolders))
                return;
            if (isFolderTargetItself(folder, reached.realPath()))
                addMessage(1,
                           (u"Skipping the symbolic link " + quotedPath(fullPath.view()) +
                            u": it leads back to the folder target itself, which is listed "
                            u"already.")
                               .c_str(),
                           kLinePlain);
            else if (!liesInFolderTarget(folder, reached.realPath()))
                logLinkLeadingOut(fullPath);
            return;
        }
        if (!held || !S_ISREG(reached.status().st_mode)) {
            // A page's name left out by a rule (of the walk, as protected links, or regular
            // files only) is said; a dangling link is no page at all.
            if ((held || error != ENOENT) && isPageOrStyleSheetName(fullPath)) {
                addMessage(1,
                           skippingText(fullPath.view(),
                                        held ? u"it leads to no regular file"
                                             : u"it could not be held (" + errnoText(error) + u")")
                               .c_str(),
                           kLinePlain);
                countSkippedFile(fullPath.view());
            }
            ++excluded;
            return;
        }
        if (const std::u16string foreign = foreignLinkReason(reached); !foreign.empty()) {
            addMessage(1, skippingText(fullPath.view(), foreign).c_str(), kLinePlain);
            countSkippedPage();
            ++excluded;
            return;
        }
        // A link may lead anywhere the run can read (/etc/shadow, another user's files):
        // only where the list says so does one leave the folder target, and its file lands
        // in a report.
        if (!followsLinksOutOfFolders && !liesInFolderTarget(folder, reached.realPath())) {
            logLinkLeadingOut(fullPath);
            countSkippedPage();
            ++excluded;
            return;
        }
        status = reached.status();
        linkReaches = reached.realPath();
    }
    if (S_ISDIR(status.st_mode)) {
        if (!(folder.flags & Target::kSubfolders))
            return;
        // Skipped by name, as they are by default: always named, so that no folder of pages
        // goes unchecked without a word.
        if (folder.flags & Target::kSkipUnderscoreFolders) {
            const char16_t *reason =
                !name.empty() && name[0] == '_' ? u" due to underscore and option set to do so."
                : compareNoCase(nameText.c_str(), u"cvs") == 0
                    ? u" because the option is set to exclude this folder name."
                    : nullptr;
            if (reason != nullptr) {
                addMessage(1, (u"Excluding folder target " + quotedPath(nameText) + reason).c_str(),
                           kLinePlain);
                return;
            }
        }
        if (!canAddTarget(fullPath)) {
            log([&](const std::u16string &name) {
                return u"Excluding folder target " + name +
                       u" because the full path matches an exclude string.";
            });
            return;
        }
        Target *added_ = nullptr;
        if (addTarget(this, targets.get(), fullPath.getString(), kAddFolderEntry, nullptr,
                      &added_) == kAdded &&
            added_ != nullptr) {
            added_->parent = &folder;
            expandedFolderPlaces[added_] = {&folder, name, joinedPath(listed.real, name),
                                            status.st_dev, status.st_ino};
            Target::copyFollowSettings(added_, &folder,
                                       Target::kCopyFollowLists | Target::kCopyFollowBits);
            added_->flags |= Target::kSubfolders;
            ++folderTargets;
            log([&](const std::u16string &name) { return u"Added folder target " + name + u"."; });
        }
        return;
    }
    if (!S_ISREG(status.st_mode)) {
        // A page's name on a FIFO, a device or a socket is said and counted, as a link to one is.
        if (isPageOrStyleSheetName(fullPath)) {
            addMessage(1, skippingText(fullPath.view(), u"it is not a regular file").c_str(),
                       kLinePlain);
            countSkippedFile(fullPath.view());
        }
        ++excluded;
        return;
    }
    if (!isPageOrStyleSheetName(fullPath)) {
        ++excluded;
        return;
    }
    // "a.html" that leads to ../.env: the file read is judged by its own name.
    if (!linkReaches.empty() && !isPageOrStyleSheetName(StrStoreW(pathToUtf16(linkReaches)))) {
        addMessage(1, skippingText(fullPath.view(), notAPageReason(linkReaches)).c_str(),
                   kLinePlain);
        countSkippedFile(fullPath.view());
        ++excluded;
        return;
    }
    // Each reason is tested, and logged, on its own: the target filter (and its hook) sees
    // every candidate.
    bool take = true;
    // An earlier report: the report's own name with a page suffix, in the report's folder
    // (a folder that merely begins with the report's name holds pages, not reports), and a
    // report's page indeed, not a page of the site that bears such a name.
    const std::u16string_view path = fullPath.view();
    if (!reportBaseName.isEmpty() && path.size() >= reportBaseName.getLength() &&
        compareNoCase(std::u16string(path.substr(0, reportBaseName.getLength())).c_str(),
                      reportBaseName.getString()) == 0 &&
        path.find(u'/', reportBaseName.getLength()) == std::u16string_view::npos &&
        isEarlierReportPage(localPath, listed.fd)) {
        log([&](const std::u16string &name) {
            return u"Excluding file target " + name +
                   u" because it appears to be a report file from a previous Batch Wizard run.";
        });
        take = false;
    }
    // A copy the editor made for a preview or a check is the page it copies, not another one.
    if (nameText.starts_with(fileinfoclass::kTemporaryNamePrefix)) {
        log([&](const std::u16string &name) {
            return u"Excluding file target " + name +
                   u" because it is a temporary copy the editor made.";
        });
        take = false;
    }
    if (!canAddTarget(fullPath)) {
        log([&](const std::u16string &name) {
            return u"Excluding file target " + name +
                   u" because the full path and filename matches an exclude string.";
        });
        take = false;
    }
    if (folder.dayLimit > 0.0) {
        const auto age =
            static_cast<float>(static_cast<double>(std::time(nullptr) - status.st_mtime) / 86400.0);
        if (age > static_cast<float>(folder.dayLimit)) {
            log([&](const std::u16string &name) {
                return u"Excluding file target " + name + u" because it's too old (" +
                       formatFixed(age, 2) + u" days old). The limit is " +
                       formatFixed(folder.dayLimit, 2) + u" days.";
            });
            take = false;
        }
    }
    if (!take) {
        ++excluded;
        return;
    }
    // A page the list names, or another folder target holds, under another name.
    const TargetFiles::Entry entry =
        TargetFiles::entryIn(listed.status.st_dev, listed.status.st_ino, name);
    if (targetFiles.takenBy(entry) != nullptr) {
        ++excluded;
        return;
    }
    if (reachedTargetLimit()) {
        leaveOutTargets(1);
        return;
    }
    Target *file = nullptr;
    if (addTarget(this, targets.get(), fullPath.getString(), kAddFileEntry, nullptr, &file) !=
            kAdded ||
        file == nullptr) {
        ++excluded;
        return;
    }
    targetFiles.take(entry, file->text.view());
    file->parent = &folder;
    Target::copyFollowSettings(file, &folder, Target::kCopyFollowLists | Target::kCopyFollowBits);
    ++added;
    log([&](const std::u16string &name) { return u"Added file target " + name + u"."; });
}
