// Preloaded into a program under test, orders two workers that rewrite one page (through its
// name and links to it) at exact moments of their work, without timing. A worker holds the
// page when it opens the page's name with O_PATH, reads it in its rewriting turn (to its end,
// read() giving 0), and waits for a turn in pthread_cond_wait after holding the page. A thread
// that lists folders before it ever held the page (expanding the site, then waiting for the
// workers) is no worker; a worker may list the page's folder after holding it.
// The hold ends when the program looks at the file held (fstat). TURNS_PAGE=PATH: the page
// (its real path). TURNS_ORDER says how:
// "stale": the first worker to hold the page reads it while the other holds it too; the other
//   asks for its turn only after the first has rewritten the page and holds it again.
// "waiting": one worker (the first to wait for a turn) waits for the turn of the page at each
//   of its next TURNS_ROUNDS holds, as another user who keeps putting his copy of the page back
//   (the text TURNS_TEXT) and many workers may make it: before each of these holds, a new
//   copy is put at the page's name; the other worker then holds and reads that copy in its
//   turn, and goes on only once the first waits for that turn.
// TURNS_COUNT=PATH: at the end, how often the waiting worker waited ("waiting").
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "preloadedlibrary.h"

#define NEXT(type, name) ((type)dlsym(RTLD_NEXT, name))

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
static __thread int armed;        // this thread held the page and has not read or waited since
static __thread int holding = -1; // the page's hold, until the program has looked at it
static __thread int lister;       // this thread listed a folder before it held the page
static __thread int everHeld;     // this thread held the page

// "stale"
static pid_t firstHolder, firstReader;
static int stage; // 1: the first reader waits for another hold; 2: it goes on; 3: it held again
// "waiting"
static pid_t waiter;      // the worker that waits
static int rounds;        // its holds that waited for the other's reading
static int waiterHolding; // it put a new copy at the name and holds it once the other reads
static int readerAtEnd;   // the other read that copy in its turn
static int waitsStarted;  // the waiter's waits for a turn
static int waiterInWait;  // the waiter is in any wait

static int (*realCondWait)(pthread_cond_t *, pthread_mutex_t *);

static int order(const char *wanted)
{
    const char *value = getenv("TURNS_ORDER");
    return getenv("TURNS_PAGE") != NULL && value != NULL && strcmp(value, wanted) == 0;
}

static int roundsLeft(void)
{
    const char *limit = getenv("TURNS_ROUNDS");
    return rounds < (limit != NULL ? atoi(limit) : 7);
}

static void waitForChange(void)
{
    if (realCondWait == NULL)
        realCondWait = NEXT(int (*)(pthread_cond_t *, pthread_mutex_t *), "pthread_cond_wait");
    realCondWait(&changed, &lock);
}

static int namesPage(const char *name)
{
    const char *page = getenv("TURNS_PAGE");
    const char *slash = page != NULL ? strrchr(page, '/') : NULL;
    const char *leaf = strrchr(name, '/');
    return slash != NULL && strcmp(leaf != NULL ? leaf + 1 : name, slash + 1) == 0;
}

static void replacePage(void)
{
    const char *page = getenv("TURNS_PAGE");
    const char *text = getenv("TURNS_TEXT");
    char beside[PATH_MAX];
    snprintf(beside, sizeof beside, "%s.turns", page);
    FILE *copy = fopen(beside, "w");
    if (copy == NULL)
        return;
    fputs(text != NULL ? text : "", copy);
    if (fclose(copy) == 0)
        rename(beside, page);
}

// Before a hold of the page by the calling thread.
static void beforeHold(void)
{
    const pid_t self = gettid();
    pthread_mutex_lock(&lock);
    if (order("stale")) {
        if (firstHolder == 0)
            firstHolder = self;
        while (stage == 0 && self != firstHolder)
            waitForChange();
        if (stage == 2 && self == firstReader) {
            stage = 3;
            pthread_cond_broadcast(&changed);
        }
    } else if (order("waiting") && waiter != 0 && self == waiter && roundsLeft()) {
        ++rounds;
        replacePage();
        waiterHolding = 1;
        pthread_cond_broadcast(&changed);
        while (!readerAtEnd)
            waitForChange();
        readerAtEnd = 0;
        waiterHolding = 0;
        pthread_cond_broadcast(&changed);
    } else if (order("waiting") && waiter != 0 && self != waiter) {
        // The other worker holds the copy the waiter put there.
        while (roundsLeft() && !waiterHolding)
            waitForChange();
    }
    pthread_mutex_unlock(&lock);
}

// After the calling thread held the page and looked at what it holds.
static void afterHold(void)
{
    if (!order("stale"))
        return;
    pthread_mutex_lock(&lock);
    if (stage == 1 && gettid() != firstReader) {
        stage = 2;
        pthread_cond_broadcast(&changed);
        while (stage != 3)
            waitForChange();
    }
    pthread_mutex_unlock(&lock);
}

// The calling thread read the page to its end, in its turn.
static void readToTheEnd(void)
{
    armed = 0;
    const pid_t self = gettid();
    pthread_mutex_lock(&lock);
    if (order("stale") && firstReader == 0) {
        firstReader = self;
        stage = 1;
        pthread_cond_broadcast(&changed);
        while (stage < 2)
            waitForChange();
    } else if (order("waiting") && waiter == 0) {
        // The first worker to wait for this reader's turn is the one that waits from now on.
        while (waitsStarted == 0)
            waitForChange();
    } else if (order("waiting") && self != waiter && waiterHolding) {
        const int seen = waitsStarted;
        readerAtEnd = 1;
        pthread_cond_broadcast(&changed);
        while (waitsStarted == seen)
            waitForChange();
    }
    pthread_mutex_unlock(&lock);
}

static int holdsPage(const char *name, int flags)
{
    return !lister && (flags & O_PATH) && getenv("TURNS_PAGE") != NULL && namesPage(name);
}

static int openedAt(const char *which, int folder, const char *name, int flags, mode_t mode)
{
    const int hold = holdsPage(name, flags);
    if (hold)
        beforeHold();
    const int result = NEXT(int (*)(int, const char *, int, ...), which)(folder, name, flags, mode);
    if (hold && result >= 0) {
        armed = 1;
        everHeld = 1;
        holding = result;
        // Each file held stays, so that no later copy gets its inode number (and its turn).
        fcntl(result, F_DUPFD_CLOEXEC, 0);
    }
    return result;
}

static int lookedAt(const char *which, int fd, struct stat *status)
{
    const int result = NEXT(int (*)(int, struct stat *), which)(fd, status);
    if (fd == holding) {
        holding = -1;
        const int error = errno;
        afterHold();
        errno = error;
    }
    return result;
}

int fstat(int fd, struct stat *status)
{
    return lookedAt("fstat", fd, status);
}

int fstat64(int fd, struct stat64 *status)
{
    return lookedAt("fstat64", fd, (struct stat *)status);
}

int openat(int folder, const char *name, int flags, ...)
{
    MODE_ARGUMENT(flags, mode);
    return openedAt("openat", folder, name, flags, mode);
}

int openat64(int folder, const char *name, int flags, ...)
{
    MODE_ARGUMENT(flags, mode);
    return openedAt("openat64", folder, name, flags, mode);
}

DIR *opendir(const char *path)
{
    lister = lister || !everHeld;
    return NEXT(DIR * (*)(const char *), "opendir")(path);
}

DIR *fdopendir(int fd)
{
    lister = lister || !everHeld;
    return NEXT(DIR * (*)(int), "fdopendir")(fd);
}

ssize_t read(int fd, void *buffer, size_t size)
{
    const ssize_t got = NEXT(ssize_t(*)(int, void *, size_t), "read")(fd, buffer, size);
    if (got == 0 && size > 0 && armed && getenv("TURNS_PAGE") != NULL &&
        descriptorLeadsTo(fd, getenv("TURNS_PAGE"), strlen(getenv("TURNS_PAGE")))) {
        const int error = errno;
        readToTheEnd();
        errno = error;
    }
    return got;
}

int pthread_cond_wait(pthread_cond_t *condition, pthread_mutex_t *mutex)
{
    if (realCondWait == NULL)
        realCondWait = NEXT(int (*)(pthread_cond_t *, pthread_mutex_t *), "pthread_cond_wait");
    int waiting = 0;
    if (order("waiting")) {
        const pid_t self = gettid();
        pthread_mutex_lock(&lock);
        // A worker that held the page and waits before reading it waits for its turn.
        if (armed && waiter == 0)
            waiter = self;
        if (self == waiter) {
            waiting = 1;
            ++waiterInWait;
            if (armed) {
                armed = 0;
                ++waitsStarted;
            }
            pthread_cond_broadcast(&changed);
        }
        pthread_mutex_unlock(&lock);
    }
    const int result = realCondWait(condition, mutex);
    if (waiting) {
        pthread_mutex_lock(&lock);
        --waiterInWait;
        pthread_mutex_unlock(&lock);
    }
    return result;
}

__attribute__((destructor)) static void writeCount(void)
{
    const char *path = getenv("TURNS_COUNT");
    FILE *file = path != NULL && order("waiting") ? fopen(path, "w") : NULL;
    if (file == NULL)
        return;
    fprintf(file, "%d\n", waitsStarted);
    fclose(file);
}
