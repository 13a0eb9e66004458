#include "platform/userdatabase.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

UserEntry userEntryOf(uid_t uid)
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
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
