/* Stands in for a desktop indexer or an on-access scanner of the user's: watches the folder
 * given and every folder made below it, and opens every file that appears there as soon as it
 * is told (read a little, closed again). Says "ready" on its standard output once it watches;
 * ends when its standard input ends, saying how many files it opened. */
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/inotify.h>
#include <unistd.h>

enum { kMostWatches = 4096 };

static int watches;
static char *places[kMostWatches]; /* by watch descriptor, the folder watched */
static unsigned long opened;

static void openFile(const char *path)
{
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    char byte;
    (void)!read(fd, &byte, 1);
    close(fd);
    ++opened;
}

/* Watches folder and what it holds already (made before the watch began). */
static void watchFolder(const char *folder)
{
    const int watch =
        inotify_add_watch(watches, folder, IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ONLYDIR);
    if (watch < 0 || watch >= kMostWatches)
        return;
    if (places[watch] == NULL)
        places[watch] = strdup(folder);
    DIR *listing = opendir(folder);
    for (struct dirent *entry; listing != NULL && (entry = readdir(listing)) != NULL;) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
            continue;
        char path[PATH_MAX];
        if (snprintf(path, sizeof path, "%s/%s", folder, entry->d_name) >= (int)sizeof path)
            continue;
        if (entry->d_type == DT_DIR)
            watchFolder(path);
        else
            openFile(path);
    }
    if (listing != NULL)
        closedir(listing);
}

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    watches = inotify_init1(IN_CLOEXEC);
    if (watches < 0)
        return 2;
    watchFolder(argv[1]);
    printf("ready\n");
    fflush(stdout);
    struct pollfd waits[2] = {{watches, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        if (poll(waits, 2, -1) < 0 && errno != EINTR)
            break;
        if (waits[1].revents != 0) {
            char rest[256];
            if (read(STDIN_FILENO, rest, sizeof rest) <= 0)
                break;
        }
        if (!(waits[0].revents & POLLIN))
            continue;
        char events[64 * 1024] __attribute__((aligned(__alignof__(struct inotify_event))));
        const ssize_t got = read(watches, events, sizeof events);
        for (ssize_t at = 0; at < got;) {
            const struct inotify_event *event = (const struct inotify_event *)(events + at);
            at += (ssize_t)(sizeof *event + event->len);
            if (event->len == 0 || event->wd < 0 || event->wd >= kMostWatches ||
                places[event->wd] == NULL)
                continue;
            char path[PATH_MAX];
            if (snprintf(path, sizeof path, "%s/%s", places[event->wd], event->name) >=
                (int)sizeof path)
                continue;
            if (event->mask & IN_ISDIR)
                watchFolder(path);
            else
                openFile(path);
        }
    }
    printf("opened %lu\n", opened);
    return 0;
}
