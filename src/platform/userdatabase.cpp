/*
 * Looks users up in the system's user and group databases by numeric id. Both userEntryOf and
 * UserReach::of go through passwdEntryOf, which leaves the entry's texts in the caller's buffer,
 * so each takes what it needs before that buffer goes.
 */
#include "platform/userdatabase.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

// The database's entry of uid, its texts in buffer; null when it has none.
const passwd *passwdEntryOf(uid_t uid, passwd &entry, std::vector<char> &buffer)
{
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    buffer.assign(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
    passwd *found = nullptr;
    // ERANGE means the texts did not fit: the buffer doubles, say from 16384 to 32768, until it
    // has reached 1 MiB; an entry still too large then counts as not found.
    while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    return found;
}

} // namespace

UserEntry userEntryOf(uid_t uid)
{
    passwd entry{};
    std::vector<char> buffer;
    const passwd *found = passwdEntryOf(uid, entry, buffer);
    UserEntry user;
    if (found == nullptr)
        return user;
    user.found = true;
    if (found->pw_name != nullptr)
        user.name = found->pw_name;
    if (found->pw_dir != nullptr)
        user.home = found->pw_dir;
    return user;
}

std::string userNameOf(uid_t uid)
{
    UserEntry user = userEntryOf(uid);
    return user.found && !user.name.empty() ? std::move(user.name) : std::to_string(uid);
}

UserReach UserReach::of(uid_t uid)
{
    UserReach user;
    user.uid = uid;
    passwd entry{};
    std::vector<char> buffer;
    const passwd *found = passwdEntryOf(uid, entry, buffer);
    if (found == nullptr || found->pw_name == nullptr)
        return user;
    // getgrouplist says how many there are when the room given is too small.
    int count = 32;
    std::vector<gid_t> groups;
    // A call that finds 40 groups with room for 32 fails and leaves 40 in count, so the next turn
    // has room.
    for (int turn = 0; turn < 4; ++turn) {
        groups.resize(static_cast<size_t>(count));
        if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) >= 0) {
            groups.resize(static_cast<size_t>(count));
            break;
        }
        groups.clear();
    }
    // When no turn succeeded, the primary group alone stands.
    if (groups.empty())
        groups.push_back(found->pw_gid);
    // isIn searches by halves, which needs this order.
    std::sort(groups.begin(), groups.end());
    user.groups = std::move(groups);
    return user;
}
