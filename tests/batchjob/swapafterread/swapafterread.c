// Preloaded into a program under test, swaps a file for a symbolic link at the exact moment
// the program has read it to its end, as another user may between a program's reading a file
// and its writing it back, without timing. SWAPREAD_PAGE=PATH: the file (its real path) whose
// end of file does it, once; SWAPREAD_LINK_TO=PATH: what the link at its name then leads to.
// The link gets the owner of the folder it lies in, as if that folder's owner had made it.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <limits.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "preloadedlibrary.h"

static atomic_int swapped;

static void swapForLink(const char *page, const char *target)
{
    char folder[PATH_MAX];
    snprintf(folder, sizeof folder, "%s", page);
    char *slash = strrchr(folder, '/');
    if (slash == NULL)
        return;
    *slash = '\0';
    struct stat owner;
    if (stat(folder, &owner) != 0 || unlink(page) != 0 || symlink(target, page) != 0)
        return;
    if (lchown(page, owner.st_uid, owner.st_gid) != 0)
        return;
}

ssize_t read(int fd, void *buffer, size_t size)
{
    const ssize_t got =
        ((ssize_t(*)(int, void *, size_t))dlsym(RTLD_NEXT, "read"))(fd, buffer, size);
    const char *page = getenv("SWAPREAD_PAGE");
    const char *target = getenv("SWAPREAD_LINK_TO");
    if (got == 0 && size > 0 && page != NULL && target != NULL && atomic_load(&swapped) == 0 &&
        descriptorLeadsTo(fd, page, strlen(page)) && atomic_exchange(&swapped, 1) == 0)
        swapForLink(page, target);
    return got;
}
