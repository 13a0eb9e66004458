/*
 * Finds the home folder: an absolute HOME wins, then the real user's database entry, otherwise an
 * empty string.
 */
#include "platform/homefolder.h"

#include "platform/userdatabase.h"

#include <unistd.h>

#include <cstdlib>

std::string homeFolder()
{
    if (const char *home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return home;
    UserEntry user = userEntryOf(::getuid());
    if (!user.found || user.home.empty() || user.home[0] != '/')
        return {};
    return std::move(user.home);
}
