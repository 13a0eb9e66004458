// Preloaded into a program under test, changes one name at an exact moment of the program's
// own work, as another user's process could between two of its steps, without timing.
// NAMESWAP_PATH: the name changed (absolute). It becomes a symbolic link that says
// NAMESWAP_LINK (made beside it and renamed onto it, belonging to the user NAMESWAP_OWNER
// when set; what stood there is first renamed to NAMESWAP_AWAY when set, as a folder must
// be), or the file NAMESWAP_FROM is renamed onto it. NAMESWAP_WHEN says when, once:
// "listed:FOLDER" when the program closes its listing of FOLDER (opendir, or fdopendir of a
// descriptor of FOLDER); "entry" when the program's listing of the name's folder gives it the
// name (readdir), before it has looked at what the name holds; "missed" after the program's
// first look-up of the name (openat beside its folder, or open by the whole name) that finds
// nothing there; "looked" after the program's first look at the name beside its folder
// (fstatat); "unseen" after the program's first look at the name beside its folder (fstatat)
// that finds nothing there; "reopened" when the program opens the file the name holds through
// /proc/self/fd. NAMESWAP_NTH=N: at the N-th such moment rather than the first.
// NAMESWAP_PROC_ERRNO=N: every open of /proc/self/fd/... fails with errno N, as where /proc
// is not mounted or is closed to the program.
// Just before the program's first exchange of two names (renameat2 with RENAME_EXCHANGE, a
// rewrite putting its temporary in a page's place): NAMESWAP_EXCHANGE_IN=fifo removes what is
// at the first name (the temporary's) and puts a FIFO there (=file: a file of its own; =taken
// first renames what is there to NAME.away, as another user who takes the temporary, and puts
// a FIFO there), NAMESWAP_EXCHANGE_PAGE=FILE renames FILE onto the
// second (the page's); just after it, NAMESWAP_EXCHANGED_PAGE=FILE renames FILE onto the
// second, as an editor saves; just before the second exchange, NAMESWAP_EXCHANGE_BACK=gone
// takes the first name away, and NAMESWAP_EXCHANGE_BACK_PAGE=FILE renames FILE onto the
// second; just before the third, NAMESWAP_EXCHANGE_AGAIN_PAGE=FILE renames FILE onto the second.
// NAMESWAP_BACKUP=FILE saves the page as editors that keep a backup do (the page renamed to
// NAME~, then FILE renamed onto its name), once: NAMESWAP_BACKUP_WHEN says when, "exchange"
// just before the first exchange of names, "exchanged" just after it, "judging" after the
// program's first look at a name (fstatat) that follows it.
// NAMESWAP_AS_UID=N: what NAMESWAP_EXCHANGE_IN does is done by a process of that user (and
// group NAMESWAP_AS_GID), as another user who may write the page's folder would.
// NAMESWAP_PROC_GONE=1: just before the first exchange of names, a file system is mounted over
// /proc, as where /proc goes during a run; only in a mount namespace of the program's own (the
// test starts it in one), never in that of the process that started it.
// NAMESWAP_APPEND=TEXT appends TEXT to a page in place, once, as its owner's `>>` or an editor
// that writes into the file itself: just before the first exchange (to its second name), or
// when the program opens a page to write into it in place (openat for reading and writing,
// never through a link, making nothing, not appending).
// NAMESWAP_SAVES=N: just before each of the program's first N exchanges of names, a new file
// holding "<p>save K</p>" (K from 1) is renamed onto the second name, as an editor saves.
// NAMESWAP_READ_APPEND=TEXT appends TEXT to the file NAMESWAP_READ_PAGE (a real path) once,
// just after the program's first read of it, as its owner's `>>` while the program reads it.
// NAMESWAP_CUT=PATH cuts the file at PATH (a real path) to half its size once, just before the
// program's first read of it at an offset (pread), as its owner may while the program copies it.
// NAMESWAP_UP_FROM=PATH, NAMESWAP_UP_TO=PATH: after the program's first exchange of names, just
// before its NAMESWAP_UP_NTH-th (1 when not set) hold of a folder's ".." (openat of ".." with
// O_PATH, as a walk up to the root takes), FROM is renamed to TO, once: a folder on the way
// renamed while the program finds a folder's path without /proc.
// NAMESWAP_EDIT=PATH (a real path) edits that page in place within one second, for file systems
// that keep whole seconds: when the program opens it through /proc/self/fd its times are set to
// now, and just before the first exchange of names its first bytes are written over with as many
// of NAMESWAP_EDIT_TEXT (its size stays). NAMESWAP_EDIT_REPORT names a file that then says
// "same" where its change time is still the second it was given, else "different".
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include "preloadedlibrary.h"

static atomic_int swapped;
static atomic_int exchanges;
static _Atomic(DIR *) listing;
static atomic_int moments;

#define NEXT(type, name) ((type)dlsym(RTLD_NEXT, name))

static atomic_int appended;

static void appendInPlace(int folder, const char *name)
{
    const char *text = getenv("NAMESWAP_APPEND");
    if (text == NULL || atomic_exchange(&appended, 1) != 0)
        return;
    const int saved = errno;
    const int fd = NEXT(int (*)(int, const char *, int, ...),
                        "openat")(folder, name, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        if (write(fd, text, strlen(text)) < 0) {
            // The test finds the page without the text.
        }
        close(fd);
    }
    errno = saved;
}

static atomic_int readAppended;
static atomic_int cut;
static atomic_int edited;
static atomic_int touched;
static struct timespec touchedAt;

// After a read of fd: NAMESWAP_READ_APPEND.
static void afterRead(int fd, ssize_t result)
{
    const char *text = getenv("NAMESWAP_READ_APPEND");
    const char *page = getenv("NAMESWAP_READ_PAGE");
    if (text == NULL || page == NULL || result <= 0 || atomic_load(&readAppended) != 0)
        return;
    const int saved = errno;
    if (descriptorLeadsTo(fd, page, strlen(page)) && atomic_exchange(&readAppended, 1) == 0) {
        const int out = NEXT(int (*)(const char *, int, ...),
                             "open")(page, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
        if (out >= 0) {
            if (write(out, text, strlen(text)) < 0) {
                // The test finds the page without the text.
            }
            close(out);
        }
    }
    errno = saved;
}

// Before a read of fd at an offset: NAMESWAP_CUT.
static void beforeReadAt(int fd)
{
    const char *page = getenv("NAMESWAP_CUT");
    if (page == NULL || atomic_load(&cut) != 0)
        return;
    const int saved = errno;
    struct stat status;
    if (descriptorLeadsTo(fd, page, strlen(page)) && atomic_exchange(&cut, 1) == 0 &&
        stat(page, &status) == 0)
        truncate(page, status.st_size / 2);
    errno = saved;
}

// NAMESWAP_EDIT when the program opens the page's hold: its times become now.
static void touchEdited(const char *procPath)
{
    const char *page = getenv("NAMESWAP_EDIT");
    static const char prefix[] = "/proc/self/fd/";
    if (page == NULL || strncmp(procPath, prefix, sizeof prefix - 1) != 0 ||
        atomic_load(&touched) != 0 ||
        !descriptorLeadsTo(atoi(procPath + sizeof prefix - 1), page, strlen(page)))
        return;
    struct stat status;
    if (atomic_exchange(&touched, 1) == 0 && utimensat(AT_FDCWD, page, NULL, 0) == 0 &&
        stat(page, &status) == 0)
        touchedAt = status.st_ctim;
}

// NAMESWAP_EDIT just before the first exchange: the same number of bytes written over its
// start, and whether that stayed within the second it was touched in.
static void editInPlace(void)
{
    const char *page = getenv("NAMESWAP_EDIT");
    const char *text = getenv("NAMESWAP_EDIT_TEXT");
    const char *report = getenv("NAMESWAP_EDIT_REPORT");
    if (page == NULL || text == NULL || atomic_exchange(&edited, 1) != 0)
        return;
    struct stat before, after;
    const int fd =
        NEXT(int (*)(const char *, int, ...), "open")(page, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || fstat(fd, &before) != 0)
        return;
    size_t length = strlen(text);
    if ((off_t)length > before.st_size)
        length = (size_t)before.st_size;
    const ssize_t put = pwrite(fd, text, length, 0);
    const int same = put == (ssize_t)length && fstat(fd, &after) == 0 &&
                     after.st_ctim.tv_sec == touchedAt.tv_sec && atomic_load(&touched) != 0;
    close(fd);
    if (report != NULL) {
        FILE *out = fopen(report, "w");
        if (out != NULL) {
            fputs(same ? "same" : "different", out);
            fclose(out);
        }
    }
}

// Whether flags open a file that exists to write into it, never through a link.
static int writesInPlace(int flags)
{
    return (flags & O_ACCMODE) == O_RDWR && (flags & O_NOFOLLOW) && !(flags & (O_CREAT | O_APPEND));
}

static int when(const char *moment)
{
    const char *wanted = getenv("NAMESWAP_WHEN");
    return wanted != NULL && strcmp(wanted, moment) == 0;
}

static int backupWhen(const char *moment)
{
    const char *wanted = getenv("NAMESWAP_BACKUP_WHEN");
    return wanted != NULL && strcmp(wanted, moment) == 0;
}

static void swapName(void)
{
    const char *path = getenv("NAMESWAP_PATH");
    const char *nth = getenv("NAMESWAP_NTH");
    if (path == NULL || atomic_fetch_add(&moments, 1) + 1 < (nth != NULL ? atoi(nth) : 1) ||
        atomic_exchange(&swapped, 1) != 0)
        return;
    const int saved = errno;
    const char *link = getenv("NAMESWAP_LINK");
    const char *from = getenv("NAMESWAP_FROM");
    if (link != NULL) {
        char beside[PATH_MAX];
        snprintf(beside, sizeof beside, "%s.nameswap", path);
        unlink(beside);
        if (symlink(link, beside) == 0) {
            const char *owner = getenv("NAMESWAP_OWNER");
            const char *away = getenv("NAMESWAP_AWAY");
            if (owner != NULL)
                lchown(beside, (uid_t)atol(owner), (gid_t)-1);
            if (away != NULL)
                rename(path, away);
            rename(beside, path);
        }
    } else if (from != NULL) {
        rename(from, path);
    }
    errno = saved;
}

static void afterLookUp(int folder, const char *name, int result, int error)
{
    const char *path = getenv("NAMESWAP_PATH");
    if (result >= 0 || error != ENOENT || path == NULL || !when("missed"))
        return;
    const char *slash = strrchr(path, '/');
    if (slash == NULL || strcmp(name, slash + 1) != 0)
        return;
    if (folder != AT_FDCWD && descriptorLeadsTo(folder, path, (size_t)(slash - path)))
        swapName();
}

// Whether an open of path is one through /proc/self/fd that the program may not make.
static int refusedReopen(const char *path)
{
    static const char prefix[] = "/proc/self/fd/";
    touchEdited(path);
    if (strncmp(path, prefix, sizeof prefix - 1) != 0)
        return 0;
    const char *name = getenv("NAMESWAP_PATH");
    if (name != NULL && when("reopened") &&
        descriptorLeadsTo(atoi(path + sizeof prefix - 1), name, strlen(name)))
        swapName();
    const char *error = getenv("NAMESWAP_PROC_ERRNO");
    if (error == NULL)
        return 0;
    errno = atoi(error);
    return 1;
}

static void afterOpen(const char *path, int result, int error)
{
    const char *name = getenv("NAMESWAP_PATH");
    if (result < 0 && error == ENOENT && name != NULL && when("missed") && strcmp(path, name) == 0)
        swapName();
}

int open(const char *path, int flags, ...)
{
    MODE_ARGUMENT(flags, mode);
    if (refusedReopen(path))
        return -1;
    const int result = NEXT(int (*)(const char *, int, ...), "open")(path, flags, mode);
    const int error = errno;
    afterOpen(path, result, error);
    errno = error;
    return result;
}

int open64(const char *path, int flags, ...)
{
    MODE_ARGUMENT(flags, mode);
    if (refusedReopen(path))
        return -1;
    const int result = NEXT(int (*)(const char *, int, ...), "open64")(path, flags, mode);
    const int error = errno;
    afterOpen(path, result, error);
    errno = error;
    return result;
}

int __open_2(const char *path, int flags)
{
    if (refusedReopen(path))
        return -1;
    return NEXT(int (*)(const char *, int), "__open_2")(path, flags);
}

int __open64_2(const char *path, int flags)
{
    if (refusedReopen(path))
        return -1;
    return NEXT(int (*)(const char *, int), "__open64_2")(path, flags);
}

static atomic_int upHolds;

// NAMESWAP_UP_FROM: before a hold of "..".
static void beforeUpHold(const char *name, int flags)
{
    const char *from = getenv("NAMESWAP_UP_FROM");
    const char *to = getenv("NAMESWAP_UP_TO");
    const char *nth = getenv("NAMESWAP_UP_NTH");
    if (from == NULL || to == NULL || strcmp(name, "..") != 0 || !(flags & O_PATH) ||
        atomic_load(&exchanges) == 0)
        return;
    if (atomic_fetch_add(&upHolds, 1) + 1 == (nth != NULL ? atoi(nth) : 1)) {
        const int saved = errno;
        rename(from, to);
        errno = saved;
    }
}

int openat(int folder, const char *name, int flags, ...)
{
    MODE_ARGUMENT(flags, mode);
    if (refusedReopen(name))
        return -1;
    beforeUpHold(name, flags);
    if (writesInPlace(flags))
        appendInPlace(folder, name);
    const int result =
        NEXT(int (*)(int, const char *, int, ...), "openat")(folder, name, flags, mode);
    const int error = errno;
    afterLookUp(folder, name, result, error);
    errno = error;
    return result;
}

int openat64(int folder, const char *name, int flags, ...)
{
    MODE_ARGUMENT(flags, mode);
    if (refusedReopen(name))
        return -1;
    beforeUpHold(name, flags);
    if (writesInPlace(flags))
        appendInPlace(folder, name);
    const int result =
        NEXT(int (*)(int, const char *, int, ...), "openat64")(folder, name, flags, mode);
    const int error = errno;
    afterLookUp(folder, name, result, error);
    errno = error;
    return result;
}

DIR *opendir(const char *path)
{
    DIR *folder = NEXT(DIR * (*)(const char *), "opendir")(path);
    const char *moment = getenv("NAMESWAP_WHEN");
    if (folder != NULL && moment != NULL && strncmp(moment, "listed:", 7) == 0 &&
        strcmp(moment + 7, path) == 0)
        atomic_store(&listing, folder);
    return folder;
}

DIR *fdopendir(int fd)
{
    const char *moment = getenv("NAMESWAP_WHEN");
    const int listed = moment != NULL && strncmp(moment, "listed:", 7) == 0 &&
                       descriptorLeadsTo(fd, moment + 7, strlen(moment + 7));
    DIR *folder = NEXT(DIR * (*)(int), "fdopendir")(fd);
    if (folder != NULL && listed)
        atomic_store(&listing, folder);
    return folder;
}

// Whether path names the entry name of the folder open as folder.
static int namesEntry(int folder, const char *name, const char *path)
{
    const char *slash = strrchr(path, '/');
    return folder != AT_FDCWD && slash != NULL && strcmp(name, slash + 1) == 0 &&
           descriptorLeadsTo(folder, path, (size_t)(slash - path));
}

// Whether the listing folder gave the name NAMESWAP_PATH ends with, from its folder.
static int givesTheName(DIR *folder, const char *name)
{
    const char *path = getenv("NAMESWAP_PATH");
    return path != NULL && when("entry") && namesEntry(dirfd(folder), name, path);
}

struct dirent *readdir(DIR *folder)
{
    struct dirent *entry = NEXT(struct dirent * (*)(DIR *), "readdir")(folder);
    if (entry != NULL && givesTheName(folder, entry->d_name))
        swapName();
    return entry;
}

struct dirent64 *readdir64(DIR *folder)
{
    struct dirent64 *entry = NEXT(struct dirent64 * (*)(DIR *), "readdir64")(folder);
    if (entry != NULL && givesTheName(folder, entry->d_name))
        swapName();
    return entry;
}

int closedir(DIR *folder)
{
    DIR *expected = folder; // never null: a null listing is never remembered
    if (atomic_compare_exchange_strong(&listing, &expected, NULL))
        swapName();
    return NEXT(int (*)(DIR *), "closedir")(folder);
}

// NAMESWAP_BACKUP_WHEN=judging: after the first look at a name that follows the first exchange.
static void afterExchangeLook(void);

static void afterLook(int folder, const char *name, int result, int error)
{
    const char *path = getenv("NAMESWAP_PATH");
    if (path == NULL || !namesEntry(folder, name, path))
        return;
    if ((result == 0 && when("looked")) || (result != 0 && error == ENOENT && when("unseen")))
        swapName();
}

int fstatat(int folder, const char *name, struct stat *status, int flags)
{
    const int result = NEXT(int (*)(int, const char *, struct stat *, int),
                            "fstatat")(folder, name, status, flags);
    const int error = errno;
    afterLook(folder, name, result, error);
    afterExchangeLook();
    errno = error;
    return result;
}

int fstatat64(int folder, const char *name, struct stat64 *status, int flags)
{
    const int result = NEXT(int (*)(int, const char *, struct stat64 *, int),
                            "fstatat64")(folder, name, status, flags);
    const int error = errno;
    afterLook(folder, name, result, error);
    afterExchangeLook();
    errno = error;
    return result;
}

static atomic_int backedUp;
static atomic_int backupFolder = -1; // the page's folder at the first exchange (the program's)
static char backupName[NAME_MAX + 1];

// NAMESWAP_BACKUP: the page at name in folder saved as editors that keep a backup save it.
static void saveWithBackup(int folder, const char *name)
{
    const char *file = getenv("NAMESWAP_BACKUP");
    if (file == NULL || atomic_exchange(&backedUp, 1) != 0)
        return;
    const int saved = errno;
    char backup[NAME_MAX + 2];
    snprintf(backup, sizeof backup, "%s~", name);
    renameat(folder, name, folder, backup);
    renameat(AT_FDCWD, file, folder, name);
    errno = saved;
}

// NAMESWAP_PROC_GONE: /proc hidden from here on, where this process has mounts of its own.
static void hideProc(void)
{
    if (getenv("NAMESWAP_PROC_GONE") == NULL)
        return;
    char own[64] = "", starter[64] = "", starterLink[64];
    snprintf(starterLink, sizeof starterLink, "/proc/%d/ns/mnt", (int)getppid());
    const ssize_t ownLength = readlink("/proc/self/ns/mnt", own, sizeof own - 1);
    const ssize_t starterLength = readlink(starterLink, starter, sizeof starter - 1);
    if (ownLength <= 0 || starterLength <= 0 || strcmp(own, starter) == 0)
        return; // the mounts of the test that started it, the machine's: never
    mount("none", "/proc", "tmpfs", 0, "size=4k");
}

// Runs NAMESWAP_EXCHANGE_IN's change of name in folder, in a process of NAMESWAP_AS_UID when
// set; 0 where it was made.
static int meddle(const char *how, int folder, const char *name)
{
    const char *uid = getenv("NAMESWAP_AS_UID");
    const char *gid = getenv("NAMESWAP_AS_GID");
    pid_t child = 0;
    if (uid != NULL) {
        child = fork();
        if (child < 0)
            return -1;
        if (child > 0) {
            int status = 0;
            return waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status)
                                                                            : -1;
        }
        const long group = gid != NULL ? atol(gid) : atol(uid);
        if (syscall(SYS_setgroups, 0, NULL) != 0 ||
            syscall(SYS_setresgid, group, group, group) != 0 ||
            syscall(SYS_setresuid, atol(uid), atol(uid), atol(uid)) != 0)
            _exit(2);
    }
    int failed = 1;
    if (strcmp(how, "taken") == 0) {
        char away[PATH_MAX];
        snprintf(away, sizeof away, "%s.away", name);
        failed = renameat(folder, name, folder, away) != 0 || mkfifoat(folder, name, 0644) != 0;
    } else if (strcmp(how, "fifo") == 0) {
        failed = unlinkat(folder, name, 0) != 0 || mkfifoat(folder, name, 0644) != 0;
    } else if (strcmp(how, "file") == 0 && unlinkat(folder, name, 0) == 0) {
        const int fd = NEXT(int (*)(int, const char *, int, ...),
                            "openat")(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        failed = fd < 0;
        if (fd >= 0) {
            if (write(fd, "<p>intruder</p>\n", 16) < 0) {
                // The test finds an empty file there.
            }
            close(fd);
        }
    }
    if (child == 0 && uid != NULL)
        _exit(failed);
    return failed;
}

int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned int flags)
{
    if (flags & RENAME_EXCHANGE) {
        const int call = atomic_fetch_add(&exchanges, 1);
        const int saved = errno;
        const char *in = getenv("NAMESWAP_EXCHANGE_IN");
        const char *page = getenv("NAMESWAP_EXCHANGE_PAGE");
        const char *back = getenv("NAMESWAP_EXCHANGE_BACK");
        if (call == 0 && in != NULL)
            meddle(in, fromFolder, from);
        if (call == 0)
            hideProc();
        if (call == 0 && backupWhen("exchange"))
            saveWithBackup(toFolder, to);
        const char *saves = getenv("NAMESWAP_SAVES");
        if (saves != NULL && call < atoi(saves)) {
            char name[64], text[64];
            snprintf(name, sizeof name, ".nameswap-save-%d", call + 1);
            const int length = snprintf(text, sizeof text, "<p>save %d</p>\n", call + 1);
            const int fd = NEXT(int (*)(int, const char *, int, ...), "openat")(
                toFolder, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd >= 0) {
                if (write(fd, text, (size_t)length) < 0) {
                    // The test finds the save short.
                }
                close(fd);
                renameat(toFolder, name, toFolder, to);
            }
        }
        if (call == 0)
            editInPlace();
        if (call == 0 && page != NULL)
            renameat(AT_FDCWD, page, toFolder, to);
        if (call == 0)
            appendInPlace(toFolder, to);
        if (call == 1 && back != NULL && strcmp(back, "gone") == 0)
            unlinkat(fromFolder, from, 0);
        const char *backPage = getenv("NAMESWAP_EXCHANGE_BACK_PAGE");
        if (call == 1 && backPage != NULL)
            renameat(AT_FDCWD, backPage, toFolder, to);
        const char *againPage = getenv("NAMESWAP_EXCHANGE_AGAIN_PAGE");
        if (call == 2 && againPage != NULL)
            renameat(AT_FDCWD, againPage, toFolder, to);
        errno = saved;
    }
    const int result = NEXT(int (*)(int, const char *, int, const char *, unsigned int),
                            "renameat2")(fromFolder, from, toFolder, to, flags);
    const char *editorSave = getenv("NAMESWAP_EXCHANGED_PAGE");
    if ((flags & RENAME_EXCHANGE) && result == 0 && editorSave != NULL &&
        atomic_load(&exchanges) == 1) {
        const int error = errno;
        renameat(AT_FDCWD, editorSave, toFolder, to);
        errno = error;
    }
    if ((flags & RENAME_EXCHANGE) && result == 0 && atomic_load(&exchanges) == 1) {
        if (backupWhen("exchanged"))
            saveWithBackup(toFolder, to);
        if (atomic_load(&backupFolder) < 0 && strlen(to) < sizeof backupName) {
            strcpy(backupName, to);
            atomic_store(&backupFolder, toFolder);
        }
    }
    return result;
}

ssize_t read(int fd, void *buffer, size_t size)
{
    const ssize_t result = NEXT(ssize_t(*)(int, void *, size_t), "read")(fd, buffer, size);
    afterRead(fd, result);
    return result;
}

ssize_t pread(int fd, void *buffer, size_t size, off_t offset)
{
    beforeReadAt(fd);
    return NEXT(ssize_t(*)(int, void *, size_t, off_t), "pread")(fd, buffer, size, offset);
}

ssize_t pread64(int fd, void *buffer, size_t size, off_t offset)
{
    beforeReadAt(fd);
    return NEXT(ssize_t(*)(int, void *, size_t, off_t), "pread64")(fd, buffer, size, offset);
}

static void afterExchangeLook(void)
{
    if (backupWhen("judging") && atomic_load(&backupFolder) >= 0)
        saveWithBackup(atomic_load(&backupFolder), backupName);
}
