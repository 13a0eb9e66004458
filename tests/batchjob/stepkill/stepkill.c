// Preloaded into a program under test, ends it with SIGKILL at one exact step of its work on
// files, as the OOM killer or a service manager's stop would at any moment, without timing.
// STEPKILL_AT=N: the Nth step (counted over every thread) of those STEPKILL_CALLS names, a
// list of "rename" (rename, renameat, renameat2), "unlink" (unlink, unlinkat, remove) and
// "ftruncate"; "rename" when not set. STEPKILL_TO=PATH counts only renames onto PATH.
// A rename beside a held folder (renameat) counts by the whole path it renames onto.
// STEPKILL_WHEN=before kills just before the step, else just after it is done.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

enum Kind { kRename = 1, kUnlink = 2, kTruncate = 4 };

static atomic_long steps;

static int counted(int kind, const char *newPath)
{
    const char *at = getenv("STEPKILL_AT");
    if (at == NULL)
        return 0;
    const char *calls = getenv("STEPKILL_CALLS");
    const char *word = kind == kRename ? "rename" : kind == kUnlink ? "unlink" : "ftruncate";
    if (calls != NULL ? strstr(calls, word) == NULL : kind != kRename)
        return 0;
    const char *to = getenv("STEPKILL_TO");
    if (to != NULL && (kind != kRename || newPath == NULL || strcmp(to, newPath) != 0))
        return 0;
    return atomic_fetch_add(&steps, 1) + 1 == atol(at);
}

static int killsBefore(void)
{
    const char *when = getenv("STEPKILL_WHEN");
    return when != NULL && strcmp(when, "before") == 0;
}

static void die(void)
{
    raise(SIGKILL);
}

#define STEP(kind, newPath, call)                                                              \
    do {                                                                                       \
        const int hit = counted(kind, newPath);                                                \
        if (hit && killsBefore())                                                              \
            die();                                                                             \
        const int result = call;                                                               \
        if (hit)                                                                               \
            die();                                                                             \
        return result;                                                                         \
    } while (0)

#define NEXT(type, name) ((type)dlsym(RTLD_NEXT, name))

// The whole path name has beside folder (a descriptor, or AT_FDCWD), in buffer.
static const char *wholePath(int folder, const char *name, char *buffer, size_t size)
{
    if (folder == AT_FDCWD || name == NULL || name[0] == '/')
        return name;
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
    const ssize_t length = readlink(link, buffer, size - 1);
    if (length <= 0)
        return name;
    buffer[length] = '\0';
    const char *leaf = strncmp(name, "./", 2) == 0 ? name + 2 : name;
    snprintf(buffer + length, size - (size_t)length, "/%s", leaf);
    return buffer;
}

int rename(const char *from, const char *to)
{
    STEP(kRename, to, NEXT(int (*)(const char *, const char *), "rename")(from, to));
}

int renameat(int fromFolder, const char *from, int toFolder, const char *to)
{
    char whole[PATH_MAX + 1];
    STEP(kRename, wholePath(toFolder, to, whole, sizeof whole),
         NEXT(int (*)(int, const char *, int, const char *), "renameat")(fromFolder, from,
                                                                          toFolder, to));
}

int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned flags)
{
    char whole[PATH_MAX + 1];
    STEP(kRename, wholePath(toFolder, to, whole, sizeof whole),
         NEXT(int (*)(int, const char *, int, const char *, unsigned), "renameat2")(
             fromFolder, from, toFolder, to, flags));
}

int unlink(const char *path)
{
    STEP(kUnlink, NULL, NEXT(int (*)(const char *), "unlink")(path));
}

int unlinkat(int folder, const char *path, int flags)
{
    STEP(kUnlink, NULL, NEXT(int (*)(int, const char *, int), "unlinkat")(folder, path, flags));
}

int remove(const char *path)
{
    STEP(kUnlink, NULL, NEXT(int (*)(const char *), "remove")(path));
}

int ftruncate(int fd, off_t length)
{
    STEP(kTruncate, NULL, NEXT(int (*)(int, off_t), "ftruncate")(fd, length));
}
