// Preloaded into a program under test, writes down every call of the program that takes a
// whole path (one the system looks up from the working folder or from "/"): open, openat and
// the other *at calls from AT_FDCWD, the stat family, opendir, realpath, readlink, chmod,
// chown, rename, unlink. PATHCALLS_LOG=FILE: one line per call, "call path", appended.
// Calls relative to a held folder (a descriptor) are not written: they are what is wanted;
// with PATHCALLS_BESIDE set they are too, as "call-beside name", to count them.
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "preloadedlibrary.h"

// Looks the name up in the libraries loaded after this one, so a wrapper reaches the system's
// function and not itself. Calling open by name inside this library would come back to the wrapper
// below and never end. The type must match the real signature, since the cast is all that tells
// the compiler how to pass the arguments.
#define NEXT(type, name) ((type)dlsym(RTLD_NEXT, name))

// Appends one line to the log and does nothing when no log is set or path is null, so the wrappers
// call it without checks of their own. It runs before the real call, so a call that then fails is
// written down too.
static void note(const char *call, const char *path)
{
    const char *log = getenv("PATHCALLS_LOG");
    if (log == NULL || path == NULL)
        return;
    // Opening, writing and closing the log can change errno. It is put back at the end, so the
    // program sees what its own call sets, even where it cleared errno beforehand to tell an error
    // from a valid result.
    const int saved = errno;
    char line[PATH_MAX + 64];
    const int length = snprintf(line, sizeof line, "%s %s\n", call, path);
    // The log itself is opened past this library, and written in one piece per line.
    const int fd = NEXT(int (*)(const char *, int, ...),
                        "open")(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    // A log that can't be opened leaves the program running as before, with the line missing.
    if (fd >= 0) {
        // O_APPEND moves each write to the current end of the log, so several processes can share
        // one file without writing over each other's lines.
        if (length > 0 && write(fd, line, (size_t)length) < 0) {
            // Nothing to do: the test then misses a line, and says what it saw.
        }
        close(fd);
    }
    errno = saved;
}

// Sorts a call by how the system resolves its path. An absolute path ignores folder, so openat(5,
// "/a/b") counts as a whole path and gives "openat /a/b", while openat(5, "b") gives
// "openat-beside b" with PATHCALLS_BESIDE set and no line without it.
static void noteAt(const char *call, int folder, const char *path)
{
    // The null test must come before path[0]. A null path with a held folder falls to the other
    // branch, where note drops it.
    if (folder == AT_FDCWD || (path != NULL && path[0] == '/')) {
        note(call, path);
    } else if (getenv("PATHCALLS_BESIDE") != NULL) {
        char beside[64];
        snprintf(beside, sizeof beside, "%s-beside", call);
        note(beside, path);
    }
}

// The real function is variadic too, so mode is handed on in each case; it is 0 when the flags ask
// for none.
int open(const char *path, int flags, ...)
{
    MODE_ARGUMENT(flags, mode);
    note("open", path);
    return NEXT(int (*)(const char *, int, ...), "open")(path, flags, mode);
}

// Programs built for large files call the 64 names instead. They are logged under the plain name,
// so a test looks for one word, but must still reach the 64 function.
int open64(const char *path, int flags, ...)
{
    MODE_ARGUMENT(flags, mode);
    note("open", path);
    return NEXT(int (*)(const char *, int, ...), "open64")(path, flags, mode);
}

// The C library's headers turn a two-argument open into this call when fortified building is on.
// Without this wrapper such calls would go by unseen.
int __open_2(const char *path, int flags)
{
    note("open", path);
    return NEXT(int (*)(const char *, int), "__open_2")(path, flags);
}

int __open64_2(const char *path, int flags)
{
    note("open", path);
    return NEXT(int (*)(const char *, int), "__open64_2")(path, flags);
}

int openat(int folder, const char *path, int flags, ...)
{
    MODE_ARGUMENT(flags, mode);
    noteAt("openat", folder, path);
    return NEXT(int (*)(int, const char *, int, ...), "openat")(folder, path, flags, mode);
}

int openat64(int folder, const char *path, int flags, ...)
{
    MODE_ARGUMENT(flags, mode);
    noteAt("openat", folder, path);
    return NEXT(int (*)(int, const char *, int, ...), "openat64")(folder, path, flags, mode);
}

int __openat_2(int folder, const char *path, int flags)
{
    noteAt("openat", folder, path);
    return NEXT(int (*)(int, const char *, int), "__openat_2")(folder, path, flags);
}

int __openat64_2(int folder, const char *path, int flags)
{
    noteAt("openat", folder, path);
    return NEXT(int (*)(int, const char *, int), "__openat64_2")(folder, path, flags);
}

// The C library opens the file inside itself and not through the open above, so fopen needs its
// own wrapper.
FILE *fopen(const char *path, const char *mode)
{
    note("fopen", path);
    return NEXT(FILE * (*)(const char *, const char *), "fopen")(path, mode);
}

FILE *fopen64(const char *path, const char *mode)
{
    note("fopen", path);
    return NEXT(FILE * (*)(const char *, const char *), "fopen64")(path, mode);
}

// Builds a wrapper whose log word and looked-up symbol both come from name. stat64 is therefore
// logged as "stat64", unlike open64, which is logged as "open".
#define STAT_CALL(name, type)                                                                      \
    int name(const char *path, type *status)                                                       \
    {                                                                                              \
        note(#name, path);                                                                         \
        return NEXT(int (*)(const char *, type *), #name)(path, status);                           \
    }
STAT_CALL(stat, struct stat)
STAT_CALL(lstat, struct stat)
STAT_CALL(stat64, struct stat64)
STAT_CALL(lstat64, struct stat64)

int fstatat(int folder, const char *path, struct stat *status, int flags)
{
    noteAt("fstatat", folder, path);
    return NEXT(int (*)(int, const char *, struct stat *, int), "fstatat")(folder, path, status,
                                                                           flags);
}

int fstatat64(int folder, const char *path, struct stat64 *status, int flags)
{
    noteAt("fstatat", folder, path);
    return NEXT(int (*)(int, const char *, struct stat64 *, int), "fstatat64")(folder, path, status,
                                                                               flags);
}

int statx(int folder, const char *path, int flags, unsigned int mask, struct statx *status)
{
    noteAt("statx", folder, path);
    return NEXT(int (*)(int, const char *, int, unsigned int, struct statx *),
                "statx")(folder, path, flags, mask, status);
}

int access(const char *path, int mode)
{
    note("access", path);
    return NEXT(int (*)(const char *, int), "access")(path, mode);
}

DIR *opendir(const char *path)
{
    note("opendir", path);
    return NEXT(DIR * (*)(const char *), "opendir")(path);
}

// Gives one line for the path asked for; the lookups the C library makes to resolve it do not pass
// through these wrappers.
char *realpath(const char *path, char *resolved)
{
    note("realpath", path);
    return NEXT(char *(*)(const char *, char *), "realpath")(path, resolved);
}

ssize_t readlink(const char *path, char *buffer, size_t size)
{
    note("readlink", path);
    return NEXT(ssize_t(*)(const char *, char *, size_t), "readlink")(path, buffer, size);
}

ssize_t readlinkat(int folder, const char *path, char *buffer, size_t size)
{
    // An empty path asks for the link that folder itself refers to, so no name is looked up and
    // there is nothing to count.
    if (path[0] != '\0')
        noteAt("readlinkat", folder, path);
    return NEXT(ssize_t(*)(int, const char *, char *, size_t), "readlinkat")(folder, path, buffer,
                                                                             size);
}

int chmod(const char *path, mode_t mode)
{
    note("chmod", path);
    return NEXT(int (*)(const char *, mode_t), "chmod")(path, mode);
}

int fchmodat(int folder, const char *path, mode_t mode, int flags)
{
    noteAt("fchmodat", folder, path);
    return NEXT(int (*)(int, const char *, mode_t, int), "fchmodat")(folder, path, mode, flags);
}

int chown(const char *path, uid_t owner, gid_t group)
{
    note("chown", path);
    return NEXT(int (*)(const char *, uid_t, gid_t), "chown")(path, owner, group);
}

int lchown(const char *path, uid_t owner, gid_t group)
{
    note("lchown", path);
    return NEXT(int (*)(const char *, uid_t, gid_t), "lchown")(path, owner, group);
}

int fchownat(int folder, const char *path, uid_t owner, gid_t group, int flags)
{
    // With an empty path the call can act on the open file that folder holds, which is no lookup
    // by name.
    if (path[0] != '\0')
        noteAt("fchownat", folder, path);
    return NEXT(int (*)(int, const char *, uid_t, gid_t, int), "fchownat")(folder, path, owner,
                                                                           group, flags);
}

// Both paths are looked up, so one call gives two lines, the old name first.
int rename(const char *from, const char *to)
{
    note("rename", from);
    note("rename", to);
    return NEXT(int (*)(const char *, const char *), "rename")(from, to);
}

// Each side is judged by its own folder. From descriptor 5 to AT_FDCWD, the new name alone is
// logged unless PATHCALLS_BESIDE is set.
int renameat(int fromFolder, const char *from, int toFolder, const char *to)
{
    noteAt("renameat", fromFolder, from);
    noteAt("renameat", toFolder, to);
    return NEXT(int (*)(int, const char *, int, const char *), "renameat")(fromFolder, from,
                                                                           toFolder, to);
}

int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned int flags)
{
    noteAt("renameat2", fromFolder, from);
    noteAt("renameat2", toFolder, to);
    return NEXT(int (*)(int, const char *, int, const char *, unsigned int),
                "renameat2")(fromFolder, from, toFolder, to, flags);
}

int unlink(const char *path)
{
    note("unlink", path);
    return NEXT(int (*)(const char *), "unlink")(path);
}

int unlinkat(int folder, const char *path, int flags)
{
    noteAt("unlinkat", folder, path);
    return NEXT(int (*)(int, const char *, int), "unlinkat")(folder, path, flags);
}
