/* Preloaded, a system where no process may watch files any more (no inotify instance left for
 * the user, or none built in). */
#include <errno.h>

int inotify_init(void)
{
    errno = EMFILE;
    return -1;
}

int inotify_init1(int flags)
{
    (void)flags;
    errno = EMFILE;
    return -1;
}
