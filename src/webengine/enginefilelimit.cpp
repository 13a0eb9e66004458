/*
 * Lifts the process's soft limit on open files: 1024 under a hard limit of 4096 becomes 4096.
 */
#include "webengine/enginefilelimit.h"

#include <algorithm>

void raiseEngineFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    const rlim_t wanted = std::min(limit.rlim_max, kMostOpenFiles);
    if (limit.rlim_cur >= wanted)
        return;
    limit.rlim_cur = wanted;
    (void)::setrlimit(RLIMIT_NOFILE, &limit);
}
