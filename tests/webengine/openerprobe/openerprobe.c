/* Stands in for the desktop's opener (named xdg-open on PATH by a test): appends one line to
 * the file $OPENER_PROBE_LOG, "<its argument> limit=<its soft open-file limit> fds=<every
 * descriptor it was started with from 3 on>", written whole, and opens nothing. */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    const char *log = getenv("OPENER_PROBE_LOG");
    if (log == NULL)
        return 2;
    char fds[4096] = "";
    size_t used = 0;
    DIR *folder = opendir("/proc/self/fd");
    const int own = folder != NULL ? dirfd(folder) : -1;
    for (struct dirent *entry; folder != NULL && (entry = readdir(folder)) != NULL;) {
        const int fd = atoi(entry->d_name);
        if (entry->d_name[0] == '.' || fd < 3 || fd == own || used + 16 > sizeof fds)
            continue;
        used += (size_t)snprintf(fds + used, sizeof fds - used, " %d", fd);
    }
    if (folder != NULL)
        closedir(folder);
    struct rlimit limit;
    getrlimit(RLIMIT_NOFILE, &limit);
    char line[8192];
    const int length = snprintf(line, sizeof line, "%s limit=%llu fds=%s\n",
                                argc > 1 ? argv[1] : "", (unsigned long long)limit.rlim_cur, fds);
    const int out = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (out < 0 || length <= 0 || (size_t)length >= sizeof line)
        return 1;
    const int whole = write(out, line, (size_t)length) == length;
    close(out);
    return whole ? 0 : 1;
}
