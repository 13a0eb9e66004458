#include "platform/startingfilelimit.h"

#include <algorithm>

#include <sys/resource.h>

namespace {

struct StartingLimit
{
    rlimit limit{};
    bool known = false; // false until read, and when it could not be
};

StartingLimit readLimit()
{
    StartingLimit starting;
    starting.known = ::getrlimit(RLIMIT_NOFILE, &starting.limit) == 0;
    return starting;
}

// Read while the code is loaded, before main and before any library runs code of its own.
const StartingLimit kStartingLimit = readLimit();

} // namespace

void restoreStartingFileLimit()
{
    if (!kStartingLimit.known)
        return;
    rlimit current{};
    if (::getrlimit(RLIMIT_NOFILE, &current) != 0)
        return;
    rlimit wanted = kStartingLimit.limit;
    wanted.rlim_max = std::min(wanted.rlim_max, current.rlim_max);
    wanted.rlim_cur = std::min(wanted.rlim_cur, wanted.rlim_max);
    (void)::setrlimit(RLIMIT_NOFILE, &wanted);
}
